#pragma once
// The compact description of a world: places (cities and junctions) joined by roads given as
// chains of place names with bend points between them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace longhaul::worldgen {

// The bounds of a world: every position and length within kMaxCoordinate of zero, the places
// spanning at most kMaxWorldSize either way, tiles kMinTileSize to kMaxTileSize wide and at most
// kMaxTileCells tile cells under the places (metres).
inline constexpr float kMaxCoordinate = 100000.0f;
inline constexpr float kMaxWorldSize = 100000.0f;
inline constexpr float kMinTileSize = 100.0f;
inline constexpr float kMaxTileSize = 10000.0f;
inline constexpr long kMaxTileCells = 40000;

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
    float height = 0.0f;
};

struct JunctionDesc {
    std::string name;
    PlaceXZ position;
    float height = 0.0f;
    // Traffic lights; otherwise priority to the road listed first through the junction.
    bool signals = false;
};

struct Point3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct DropPointDesc {
    std::string name;
    Point3 position;  // absolute
    float yaw = 0.0f;
    int kind = 1;
};

// The names of a location's child objects besides its help zone: the job point link, and each
// drop point with its lamp. The writer names them so and the reader keeps the help zone's apart.
inline constexpr std::string_view kLocationLinkName = "Link";
inline std::string DropPointLampName(const std::string& dropPoint) { return dropPoint + " Lamp"; }

// A help trigger box by a location, set off by the truck collider of its name (its child object
// of the location is named so).
struct HelpZoneDesc {
    Point3 center;  // absolute
    Point3 size;
    float yaw = 0.0f;
    std::string collider = "Cab";
};

// A delivery location of a city. Its yard is a place of the location's name where an access
// road may end. Unless given, the parking spot is the yard plus the trailer spot, the marker is
// the yard, the zone is centred on the yard and the drop points stand in a row across the yard.
struct LocationDesc {
    std::string city;
    std::string name;
    std::string displayName;
    std::string kind;
    Point3 yard;  // absolute, from the city's position plus the yard offset or given as such
    PlaceXZ yardSize{40.0f, 40.0f};
    PlaceXZ trailerSpot{10.0f, 10.0f};
    int slots = 2;
    int offers = 2;
    Point3 parking;
    float parkingYaw = 0.0f;
    Point3 marker;
    Point3 zoneCenter;
    Point3 zoneSize{60.0f, 8.0f, 60.0f};
    std::vector<DropPointDesc> dropPoints;
    std::optional<HelpZoneDesc> helpZone;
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
    // "traffic": "cars": the road carries the sensor-driven cars instead of the path-following traffic.
    bool carTraffic = false;
};

// A scene of the build list that is authored by hand.
struct SceneEntry {
    std::string name;
    std::string file;
};

// The parts of the world that are kept as the description gives them.
struct KeptParts {
    int loadDistance = 1000;
    bool loadSharedScenes = true;
    // The registry's tutorial job, as a scene-file value.
    nlohmann::json templateJob;
    // The delivery location where a new career starts, and how far back from the yard along
    // its access lane the truck stands.
    std::string start;
    float startBack = 30.0f;
    // The hand-authored scenes of the build list, in their order (before the tiles).
    std::vector<SceneEntry> scenes;
    // Scene objects in absolute coordinates, each written into the tile of its position.
    std::vector<nlohmann::json> objects;
    // Scene objects written into the world scene as they stand, loaded for as long as the world.
    std::vector<nlohmann::json> worldObjects;
    // The delivery script that drives the tutorial job's route; empty: none.
    std::string driveFile;
    float driveSpeed = 40.0f;
    float driveSpacing = 60.0f;
};

struct WorldDescription {
    int seed = 0;
    float tileSize = 1000.0f;
    // Longer road pieces are cut into sections of at most this length (m); 0: never.
    float sectionLength = 0.0f;
    // The content pack the kinds are checked against and the game config is read from,
    // relative to the description's folder.
    std::string contentFolder = "../assets";
    std::vector<CountryDesc> countries;
    std::vector<CityDesc> cities;
    std::vector<JunctionDesc> junctions;
    std::vector<RoadDesc> roads;
    std::vector<LocationDesc> locations;
    KeptParts kept;
    // The folder of the description file (set by LoadWorldDescription).
    std::string folder = ".";

    const CityDesc* FindCity(const std::string& name) const;
    const JunctionDesc* FindJunction(const std::string& name) const;
    const LocationDesc* FindLocation(const std::string& name) const;
    // The position of a city, junction or yard; false when there is none of that name.
    bool FindPlace(const std::string& name, PlaceXZ& position) const;
    float PlaceHeight(const std::string& name) const;
    std::string ContentPath(const std::string& relative) const;
};

// Reads a description. On a mistake returns false with one line naming the file and the entry
// ("worlds/x.json: roads[2] (A1): unknown place \"Nowhere\"").
bool ParseWorldDescription(const nlohmann::json& document, const std::string& fileName, WorldDescription& out,
                           std::string& error);
bool LoadWorldDescription(const std::string& path, WorldDescription& out, std::string& error);

}  // namespace longhaul::worldgen
