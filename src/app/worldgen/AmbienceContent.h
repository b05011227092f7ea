#pragma once
// The world's ambience, as world-scene objects made from the description's cities:
// - "Audio Areas": audio zones of two indices, which the audio manager's ambience groups read:
//   one kCountrysideZone over the whole land (centred on the box round the cities, reaching well
//   past it) and a kCityZone round each city. A city's zone is narrow, so its sound leads only in
//   and near the city.
// - "Reflection Probes": the day and the night probe the sky's day-and-night manager switches
//   ("Reflection Probes/Day" and "Reflection Probes/Night"), over the middle of the cities.
// Nothing is written for a description without cities. The zones register with the zone
// registry of the world scene's kept objects, which is loaded before them.
#include <vector>

#include <nlohmann/json.hpp>

#include "app/worldgen/WorldDescription.h"

namespace longhaul::worldgen {

inline constexpr int kCountrysideZone = 0;
inline constexpr int kCityZone = 1;

// Appends the two roots to `worldObjects`.
void AddAmbience(const WorldDescription& description, std::vector<nlohmann::json>& worldObjects);

}  // namespace longhaul::worldgen
