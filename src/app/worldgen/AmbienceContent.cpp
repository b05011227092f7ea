#include "app/worldgen/AmbienceContent.h"

#include <algorithm>
#include <limits>

#include "app/worldgen/SceneWriter.h"

namespace longhaul::worldgen {

namespace {

using json = nlohmann::json;

// Gaussian radius of a city's zone (m).
constexpr float kCityReach = 500.0f;
// The countryside zone reaches this far past the box round the cities (m).
constexpr float kCountryMargin = 2000.0f;
// The probes stand this high over the highest city (m).
constexpr float kProbeHeight = 50.0f;
constexpr float kNightProbeIntensity = 0.3f;

json F(float x) { return ShortFloat(x); }

struct Box {
    float minX = std::numeric_limits<float>::max(), minZ = std::numeric_limits<float>::max();
    float maxX = std::numeric_limits<float>::lowest(), maxZ = std::numeric_limits<float>::lowest();
    float height = std::numeric_limits<float>::lowest();

    void Add(const CityDesc& city) {
        minX = std::min(minX, city.position.x), maxX = std::max(maxX, city.position.x);
        minZ = std::min(minZ, city.position.z), maxZ = std::max(maxZ, city.position.z);
        height = std::max(height, city.height);
    }
    bool empty() const { return minX > maxX; }
};

json Zone(const std::string& name, float x, float y, float z, int index, float sizeX, float sizeZ) {
    return json{{"name", name},
                {"position", json::array({F(x), F(y), F(z)})},
                {"components", json::array({json{{"type", "AmbienceZone"},
                                                 {"fields", json{{"isAudioZone", true},
                                                                 {"index", index},
                                                                 {"size", json::array({F(sizeX), F(sizeZ)})}}}}})}};
}

json Probe(const std::string& name, float intensity, bool enabled) {
    json probe{{"type", "ReflectionProbe"}, {"fields", json{{"intensity", F(intensity)}}}};
    if (!enabled) probe["enabled"] = false;
    return json{{"name", name}, {"position", json::array({0, 0, 0})}, {"components", json::array({probe})}};
}

}  // namespace

void AddAmbience(const WorldDescription& d, std::vector<json>& worldObjects) {
    Box all;
    for (const CityDesc& city : d.cities) all.Add(city);
    if (all.empty()) return;

    // One countryside zone over every city and well past them, nearly even across the land, so
    // that a city's zone dominates only near the city and the countryside takes over between.
    json zones = json::array();
    zones.push_back(Zone("Countryside", 0.5f * (all.minX + all.maxX), all.height, 0.5f * (all.minZ + all.maxZ),
                         kCountrysideZone, 0.5f * (all.maxX - all.minX) + kCountryMargin,
                         0.5f * (all.maxZ - all.minZ) + kCountryMargin));
    for (const CityDesc& city : d.cities) {
        zones.push_back(
            Zone("City " + city.name, city.position.x, city.height, city.position.z, kCityZone, kCityReach, kCityReach));
    }
    worldObjects.push_back(json{{"name", "Audio Areas"}, {"position", json::array({0, 0, 0})}, {"children", zones}});

    // The night probe starts off: the manager's first update switches the right one on.
    worldObjects.push_back(json{
        {"name", "Reflection Probes"},
        {"position", json::array({F(0.5f * (all.minX + all.maxX)), F(all.height + kProbeHeight), F(0.5f * (all.minZ + all.maxZ))})},
        {"children", json::array({Probe("Day", 1.0f, true), Probe("Night", kNightProbeIntensity, false)})}});
}

}  // namespace longhaul::worldgen
