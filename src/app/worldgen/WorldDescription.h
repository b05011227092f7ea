#pragma once
// The compact description of a world: places (cities and junctions) joined by roads given as
// chains of place names with bend points between them.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace longhaul::worldgen {

struct PlaceXZ {
    float x = 0.0f;
    float z = 0.0f;
};

struct CountryDesc {
    std::string name;
    std::string color;
};

struct CityDesc {
    std::string name;
    std::string country;
    PlaceXZ position;
};

struct JunctionDesc {
    std::string name;
    PlaceXZ position;
    // Traffic lights; otherwise priority to the road listed first through the junction.
    bool signals = false;
};

// One element of a road's chain: a place, or a bend point (empty place name).
struct ChainEntry {
    std::string place;
    PlaceXZ bend;
};

struct RoadDesc {
    std::string name;
    std::vector<ChainEntry> chain;
    int lanes = 1;
    float speedKmh = 80.0f;
    std::string roadClass;
};

struct WorldDescription {
    int seed = 0;
    float tileSize = 1000.0f;
    std::vector<CountryDesc> countries;
    std::vector<CityDesc> cities;
    std::vector<JunctionDesc> junctions;
    std::vector<RoadDesc> roads;

    const CityDesc* FindCity(const std::string& name) const;
    const JunctionDesc* FindJunction(const std::string& name) const;
    // The position of a city or junction; false when there is none of that name.
    bool FindPlace(const std::string& name, PlaceXZ& position) const;
};

// Reads a description. On a mistake returns false with one line naming the file and the entry
// ("worlds/x.json: roads[2] (A1): unknown place \"Nowhere\"").
bool ParseWorldDescription(const nlohmann::json& document, const std::string& fileName, WorldDescription& out,
                           std::string& error);
bool LoadWorldDescription(const std::string& path, WorldDescription& out, std::string& error);

}  // namespace longhaul::worldgen
