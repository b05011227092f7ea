#pragma once
// The world's signs, made from the description and the generated network:
// - countries and cities are numbered from 1 in description order; the names asset lists them;
// - a country's area is every point nearer to one of its cities than to any other city;
// - the country map: a flat mesh on the map layer under the whole world (the places' bounds
//   plus a margin, on the tile grid, 100 m under the lowest place), its collider, and a readable
//   image of one texel per kTexel metres painted in the countries' colours (each texel in the
//   country of its centre); its renderer is off, as nobody looks at it;
// - the sign registry in the world scene with the country table, the map layer, the names asset
//   and one direction-sign prefab per kind;
// - per country a sign material ("signs/materials/<country>_sign") and a speed-limit prefab
//   variant per limit used ("signs/prefabs/<country>/<country>_SpeedLimit<km/h>");
// - a speed-limit sign on the right of each road piece leaving a junction where pieces of
//   different limits meet, 20 m from the junction;
// - a direction board on the right of each road piece arriving at a junction, 60 m before it: its
//   entries follow the junction's other pieces by their turn (straight within 45 degrees), a
//   straight, a left and a right exit sharing one entry of the kinds that carry two or three
//   cities; each exit names the nearest city by the length of the game's route search from the
//   exit's first lane, 15 m past the junction, to the city's nearest road waypoint, among the
//   routes that leave along the exit (the first in description order among equals); an exit
//   that reaches no city is left off the board;
// - a city name plate where a road piece enters a city (its far end lies in another city's
//   surroundings, or in none's), 150 m before its end, with a backing panel whose material
//   follows the country;
// - the city-name images, one per city ("signs/cities/<city>"; also "signs/cities_special" when
//   a country takes the special set).
// Every sign is written as applied: country, colour read, material or variant, board slots and
// city sprites, so that nothing is refreshed when the world loads.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/worldgen/WorldContent.h"

namespace longhaul::worldgen {

// The country value at a position: that of the nearest city; 0 without cities.
int CountryAt(const WorldDescription& description, float x, float z);

// Adds the signs: `tileExtras` gets the signs, boards and plates per tile, `worldObjects` the map
// and the registry, `files` the assets (images as their bytes). False with one line on a world
// whose signs cannot be made.
bool AddSigns(const WorldDescription& description, const GeneratedWorld& world, const WorldContent& content,
              std::map<std::string, std::vector<nlohmann::json>>& tileExtras, std::vector<nlohmann::json>& worldObjects,
              std::map<std::string, std::string>& files, std::string& error);

}  // namespace longhaul::worldgen
