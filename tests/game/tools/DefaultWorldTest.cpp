/*
 * Tests that hold the shipped world to its description: some read the committed asset files as
 * plain JSON, others generate the world anew from the description at kDefault and compare. The
 * fixture DefaultWorldTest runs the chain of description, generated world, content and route graph
 * in that order, so its tests can ask at once for lanes, routes and the files the content builds.
 * The plain tests load the description, run the whole tool or walk the JSON, and those that
 * generate reset the engine first. Output goes to a temporary folder, so the committed assets are
 * only read. Many loops check nothing when they find nothing, which is why counts are asserted
 * beside them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/worldgen/WorldContent.h"
#include "app/worldgen/WorldGenerator.h"
#include "app/worldgen/WorldOutput.h"
#include "game/traffic/RoadArea.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/traffic/WaypointBarrier.h"
#include "game/world/RoadGraph.h"
#include "game/world/RoadGraphTables.h"
#include "game/world/TriggerTile.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul::worldgen {
namespace {

namespace fs = std::filesystem;

// Must stay above kDefault, which is computed from it: constants of one source file are
// initialised in the order they stand.
const fs::path kAssets = LONGHAUL_ASSETS_DIR;
// Folding the ".." is done on the text alone, without touching the disk:
// "x/assets/../worlds/default.json" becomes "x/worlds/default.json". The help zone test takes the
// parent of this path as the description's folder.
const std::string kDefault = (kAssets / ".." / "worlds" / "default.json").lexically_normal().string();

// Opened as binary so that comparisons see the exact bytes, line ends included. A file that cannot
// be opened gives an empty text rather than an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Throws on text that is not JSON, the empty text of an absent file included, so the test that
// called it ends there as failed.
nlohmann::json ReadJson(const fs::path& path) { return nlohmann::json::parse(ReadText(path)); }

// The process id keeps test runs going on at the same time out of each other's folders. Only the
// path is made here; creating and removing the folder is up to the caller.
fs::path TempFolder(const std::string& name) {
    return fs::temp_directory_path() / ("worldgen-" + name + "-" + std::to_string(::getpid()));
}

// The new career's start position, as the committed game config holds it.
Vector3 CommittedStartPosition() {
    // The position is searched for at any depth, so this keeps working when the component that
    // holds it moves within the prefab.
    const nlohmann::json prefab = ReadJson(kAssets / "config" / "GameManager.prefab.json");
    nlohmann::json position;
    // A std::function and not a plain lambda, because the search calls itself by name. It captures
    // itself by reference, so it must not outlive this call.
    std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& value) {
        if (value.is_object()) {
            // The search goes on below a match, so with several "startPosition" keys the last one
            // visited would win.
            if (value.contains("startPosition")) position = value["startPosition"];
            for (const auto& [key, child] : value.items()) find(child);
        } else if (value.is_array()) {
            for (const auto& child : value) find(child);
        }
    };
    find(prefab);
    // Without a start position the result is a point far outside the world. The caller's search
    // for the start along the lane then fails with its own message, where indexing a null value
    // would not.
    if (!position.is_array()) return Vector3(1e9f, 1e9f, 1e9f);
    return Vector3(position[0].get<float>(), position[1].get<float>(), position[2].get<float>());
}

// Whether the point lies in the help zone's box (turned by its yaw about the vertical).
bool InHelpZone(const HelpZoneDesc& zone, const Vector3& point) {
    // The inverse turn brings the offset into the box's own axes, where the test is a plain
    // comparison with the half sizes. For a box 16 by 6 turned a quarter, a point 5 m from the
    // centre along world x lies 5 m along the box's z, past its half size of 3, and is outside;
    // unturned, it would be inside.
    const Vector3 local = Quaternion::Inverse(Quaternion::Euler(0.0f, zone.yaw, 0.0f)) *
                          (point - Vector3(zone.center.x, zone.center.y, zone.center.z));
    // The faces belong to the box, as the comparisons include equality.
    return std::fabs(local.x) <= 0.5f * zone.size.x && std::fabs(local.y) <= 0.5f * zone.size.y &&
           std::fabs(local.z) <= 0.5f * zone.size.z;
}

// Every file of the folder, relative to it.
std::set<std::string> FilesBelow(const fs::path& folder) {
    std::set<std::string> files;
    // Iterating over a folder that does not exist would throw, so an absent folder counts as one
    // without files.
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders themselves are left out. The relative names let files below two different roots
        // be matched by name.
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), folder).string());
    }
    return files;
}

// Runs the tool into a temporary folder and compares both ways: what is generated must equal the
// committed file, and what is committed in the tile and sign folders must have been generated.
TEST(DefaultWorldFilesTest, TheCommittedWorldIsAFreshGeneration) {
    const fs::path out = TempFolder("default");
    std::string error;
    engine::Engine::Reset();
    // The tool reports by its return value, 0 for success, with the reason in error. On failure
    // the comparisons below would have nothing sound to work on, hence the ASSERT.
    ASSERT_EQ(RunWorldTool(kDefault, out.string(), error), 0) << error;
    const std::set<std::string> generated = FilesBelow(out);
    for (const std::string& file : generated) {
        // A file that is not committed reads as empty and so differs from a generated one with
        // content. Comparing inside EXPECT_TRUE keeps a failure to the file's name; EXPECT_EQ
        // would print both texts in full.
        EXPECT_TRUE(ReadText(out / file) == ReadText(kAssets / file))
            << "assets/" << file << " differs from a fresh generation: run scripts/gen-world";
    }
    // No tile or sign of an older generation is left behind.
    for (const std::string folder : {"world", "signs"}) {
        // The names found here are relative to the subfolder, so its name is put back in front
        // before the lookup among names relative to the whole output: "a.json" in "signs" is
        // looked up as "signs/a.json".
        for (const std::string& file : FilesBelow(kAssets / folder)) {
            EXPECT_TRUE(generated.count(folder + "/" + file))
                << "assets/" << folder << "/" << file << " is stale: run scripts/gen-world";
        }
    }
    // The world is within its size budget.
    uintmax_t bytes = 0;
    // The sum is taken over the generated files, which the loop above has matched to the committed
    // ones. The limit is 20 MiB, or 20,971,520 bytes.
    for (const std::string& file : generated) bytes += fs::file_size(out / file);
    EXPECT_LT(bytes, 20u * 1024u * 1024u);
    fs::remove_all(out);
}

// Every border link of the committed tiles names exactly one waypoint of another area, in the
// border waypoint's tile or a neighbouring one.
TEST(DefaultWorldFilesTest, BorderIdsResolveOnceWithinNeighbouringTiles) {
    // Where a waypoint was found: column and row come from the tile's file name, the area is the
    // name of the root object above it.
    struct Place {
        long column, row;
        std::string area;
    };
    // A list per id and not a single place, so that an id used twice shows up as a size of 2
    // instead of overwriting the first.
    std::map<std::string, std::vector<Place>> waypoints;
    struct Border {
        std::string id;
        Place at;
        std::vector<std::string> next;
    };
    std::vector<Border> borders;
    // The place is handed down unchanged, so a waypoint nested at any depth still counts as part
    // of its root object's area and tile.
    std::function<void(const nlohmann::json&, const Place&)> walk = [&](const nlohmann::json& object, const Place& at) {
        for (const auto& component : object.value("components", nlohmann::json::array())) {
            if (component["type"] != "TrafficWaypoint") continue;
            const auto& fields = component["fields"];
            // Recorded before the test for border links, since a link may point at a waypoint that
            // has no links of its own.
            waypoints[fields["id"]].push_back(at);
            if (!fields["nextIds"].empty()) borders.push_back({fields["id"], at, fields["nextIds"]});
        }
        for (const auto& child : object.value("children", nlohmann::json::array())) walk(child, at);
    };
    for (const auto& entry : fs::directory_iterator(kAssets / "world")) {
        long column = 0, row = 0;
        // Requiring two converted numbers passes over other files of the folder, such as the
        // navigation tables. Negative indices are read as well: "Tile_-3_4" gives column -3 and
        // row 4.
        if (std::sscanf(entry.path().filename().string().c_str(), "Tile_%ld_%ld", &column, &row) != 2) continue;
        const nlohmann::json tile = ReadJson(entry.path());
        for (const auto& root : tile["objects"]) {
            walk(root, Place{column, row, root["name"]});
        }
    }
    // The loop over the borders passes trivially on an empty list, so these two minimums make sure
    // that the tiles were read and the field names still match.
    ASSERT_GT(waypoints.size(), 1000u);
    ASSERT_GT(borders.size(), 100u);
    for (const Border& border : borders) {
        for (const std::string& id : border.next) {
            const auto found = waypoints.find(id);
            ASSERT_NE(found, waypoints.end()) << border.id << " -> " << id;
            // Must hold before front() is trusted as the one target. Uniqueness is checked for ids
            // that are linked to.
            ASSERT_EQ(found->second.size(), 1u) << id;
            const Place& target = found->second.front();
            EXPECT_NE(target.area, border.at.area) << border.id << " -> " << id;
            // Column and row are bounded separately, so the same tile, a side neighbour and a
            // diagonal one pass: from (4, 7), tile (5, 8) is allowed and (6, 7) is not.
            EXPECT_LE(std::labs(target.column - border.at.column), 1) << border.id << " -> " << id;
            EXPECT_LE(std::labs(target.row - border.at.row), 1) << border.id << " -> " << id;
        }
    }
}

// Every drop point has a flare lamp over it, and one valley of the world carries a fog zone.
TEST(DefaultWorldFilesTest, DropPointsHaveFlareLampsAndAValleyHasAFogZone) {
    // Looks at the object's own components and not at those of its children, so the callers choose
    // the level: the root for a location or a fog zone, a child for a drop point or a lamp.
    const auto has = [](const nlohmann::json& object, const std::string& type) {
        for (const auto& component : object.value("components", nlohmann::json::array())) {
            if (component["type"] == type) return true;
        }
        return false;
    };
    int locations = 0, fogZones = 0;
    for (const auto& entry : fs::directory_iterator(kAssets / "world")) {
        // A search backwards from position 0 can only match at the very start, so this is a
        // "starts with" test.
        if (entry.path().filename().string().rfind("Tile_", 0) != 0) continue;
        const nlohmann::json tile = ReadJson(entry.path());
        for (const auto& root : tile["objects"]) {
            if (has(root, "FogZoneTrigger")) {
                ++fogZones;
                // Stays false when the object has no box collider at all, so a missing collider
                // fails in the same way as a solid one.
                bool trigger = false;
                for (const auto& component : root["components"]) {
                    if (component["type"] == "BoxCollider") trigger = component["fields"].value("isTrigger", false);
                }
                EXPECT_TRUE(trigger) << root["name"];
            }
            if (!has(root, "JobLocation")) continue;
            ++locations;
            int drops = 0, lamps = 0;
            for (const auto& child : root.value("children", nlohmann::json::array())) {
                if (has(child, "JobPointMarker")) {
                    ++drops;
                    // The bay's trigger volume, which counts the truck's wheel probes.
                    bool trigger = false;
                    for (const auto& component : child["components"]) {
                        if (component["type"] == "BoxCollider") trigger = component["fields"].value("isTrigger", false);
                    }
                    EXPECT_TRUE(trigger) << root["name"] << "/" << child["name"];
                }
                // Both components must be on the same child for it to count as a lamp. Lamps are
                // then held against drop points by number within one location.
                if (has(child, "LightFlareFade") && has(child, "LensFlare")) ++lamps;
            }
            // Without this, a location with neither drop points nor lamps would satisfy the
            // equality below.
            EXPECT_GT(drops, 0) << root["name"];
            EXPECT_EQ(lamps, drops) << root["name"];
        }
    }
    EXPECT_GT(locations, 10);
    EXPECT_EQ(fogZones, 1);
}

// Gives each test a freshly generated default world in memory, with its route graph built. A
// failed ASSERT in SetUp stops googletest from running the test body, so the tests may use content
// without a null check.
class DefaultWorldTest : public engine::test::PlatformTest {
protected:
    // The order is fixed by the data: the platform is set up first, the world is generated from
    // the loaded description, and the content is made from both.
    void SetUp() override {
        PlatformTest::SetUp();
        std::string error;
        ASSERT_TRUE(LoadWorldDescription(kDefault, description, error)) << error;
        ASSERT_TRUE(GenerateWorld(description, GeneratorSettings{}, world, error)) << error;
        content = std::make_unique<WorldContent>(description, world);
        // Tests ask the content for routes and read its graph directly, so the graph is built here
        // once for them.
        ASSERT_TRUE(content->BuildGraph(error)) << error;
    }

    WorldDescription description;
    GeneratedWorld world;
    // Declared last, so it is destroyed before the description and the world it was made from.
    // Held by pointer because it can only be constructed once those two are filled.
    std::unique_ptr<WorldContent> content;
};

// Routes between the delivery points in both directions, and compares the length in one of them
// with the distance stored in the committed world scene.
TEST_F(DefaultWorldTest, EveryPairIsRoutedAndTheTableHoldsTheRouteLengths) {
    // The committed table, by pair.
    std::map<std::pair<std::string, std::string>, int> table;
    const nlohmann::json scene = ReadJson(kAssets / "scenes" / "World.scene.json");
    for (const auto& object : scene["objects"]) {
        for (const auto& component : object.value("components", nlohmann::json::array())) {
            if (component["type"] != "LocationRegistry") continue;
            for (const auto& entry : component["fields"]["distances"]) {
                // Cuts a reference down to the part after its last slash: "a/b/FenwickDepot" gives
                // "FenwickDepot". Without a slash, rfind returns npos, adding 1 wraps to 0, and
                // the whole text is kept.
                auto name = [](const nlohmann::json& ref) {
                    const std::string asset = ref["asset"];
                    return asset.substr(asset.rfind('/') + 1);
                };
                // The key keeps the stored order of the two names. The lookup below asks with the
                // lesser name first, so an entry written the other way round would not be found.
                table[{name(entry["first"]), name(entry["second"])}] = entry["metres"].get<int>();
            }
        }
    }
    std::vector<const LocationDesc*> points;
    for (const LocationDesc& l : description.locations) points.push_back(&l);
    std::sort(points.begin(), points.end(), [](auto* a, auto* b) { return a->name < b->name; });
    ASSERT_GE(points.size(), 16u);
    // One entry per unordered pair: 16 points give 16 * 15 / 2 = 120. Together with the lookups
    // below, this leaves no room for entries about points that are not in the description.
    EXPECT_EQ(table.size(), points.size() * (points.size() - 1) / 2);
    for (const LocationDesc* a : points) {
        for (const LocationDesc* b : points) {
            // Only a point paired with itself is skipped. A to B and B to A are routed separately,
            // since being able to drive one way does not prove the other.
            if (a == b) continue;
            RoutePolyline route;
            const Vector3 from(a->marker.x, a->marker.y, a->marker.z);
            const Vector3 to(b->marker.x, b->marker.y, b->marker.z);
            ASSERT_TRUE(content->Route(from, to, route)) << a->name << " -> " << b->name;
            EXPECT_GE(route.points.size(), 2u);
            // The table holds one distance per pair, so only the direction from the lesser name to
            // the greater is compared with it.
            if (a->name < b->name) {
                const auto entry = table.find({a->name, b->name});
                ASSERT_NE(entry, table.end()) << a->name << " / " << b->name;
                // Whole metres, rounded to the nearest with halves going up: a route of 1234.5 m
                // must be stored as 1235.
                EXPECT_EQ(entry->second, static_cast<int>(std::lround(route.length))) << a->name << " / " << b->name;
            }
        }
    }
}

// First compares the lanes' speeds with the described roads, then checks the shape of the
// description itself: where the two-lane road ends and how many signals, countries, cities and
// locations there are.
TEST_F(DefaultWorldTest, RoadSpeedsAreTheRoadsAndTheMotorwayJoinsTheFarthestCities) {
    std::map<std::string, float> speeds;
    // The description gives km/h while waypoints carry metres per second: 90 km/h becomes 25.
    for (const RoadDesc& road : description.roads) speeds[road.name] = road.speedKmh / 3.6f;
    size_t checked = 0;
    for (const Ref<RoadArea>& area : world.roads) {
        for (const auto& waypoint : area->GetComponentsInChildren<TrafficWaypoint>(true)) {
            // A waypoint's id starts with its road's name up to the first slash, so an id
            // beginning "R8/" belongs to road "R8". This ties road names to ids: a road name with
            // a slash in it would not be found.
            const std::string road = waypoint->id.substr(0, waypoint->id.find('/'));
            // Has to come before speeds[road], which would quietly add an unknown road with a
            // speed of 0.
            ASSERT_TRUE(speeds.count(road)) << waypoint->id;
            EXPECT_FLOAT_EQ(waypoint->speedLimit, speeds[road]) << waypoint->id;
            // A waypoint may ask for less than the limit but not for more.
            EXPECT_LE(waypoint->maxSpeed, waypoint->speedLimit) << waypoint->id;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000u);

    // The two farthest cities are the ends of the two-lane road.
    const CityDesc* far[2] = {nullptr, nullptr};
    float farthest = 0.0f;
    // Each pair of cities comes up twice, once in either order, and the strict comparison keeps
    // the first. The order does not matter, because the ends are compared as a set.
    for (const CityDesc& a : description.cities) {
        for (const CityDesc& b : description.cities) {
            const float d = std::hypot(a.position.x - b.position.x, a.position.z - b.position.z);
            // The commas make this one statement, so the distance and both cities change together
            // under the if.
            if (d > farthest) farthest = d, far[0] = &a, far[1] = &b;
        }
    }
    ASSERT_TRUE(far[0] && far[1]);
    const RoadDesc* motorway = nullptr;
    for (const RoadDesc& road : description.roads) {
        if (road.lanes == 2) motorway = &road;
    }
    ASSERT_TRUE(motorway);
    // A road's chain lists its places in order, so the first and last are its ends. They are
    // junctions, named after the city with " Cross" added.
    std::set<std::string> ends{motorway->chain.front().place, motorway->chain.back().place};
    EXPECT_TRUE(ends.count(far[0]->name + " Cross") && ends.count(far[1]->name + " Cross"))
        << far[0]->name << " / " << far[1]->name;
    int signals = 0;
    for (const JunctionDesc& junction : description.junctions) signals += junction.signals ? 1 : 0;
    EXPECT_GE(signals, 4);
    EXPECT_GE(description.countries.size(), 3u);
    EXPECT_GE(description.cities.size(), 8u);
    for (const CityDesc& city : description.cities) {
        // Counted by city name, which is how a location refers to its city.
        EXPECT_GE(std::count_if(description.locations.begin(), description.locations.end(),
                                [&](const LocationDesc& l) { return l.city == city.name; }),
                  2)
            << city.name;
    }
}

// Checks the committed start pose against the generated lanes: the truck must stand close to a
// lane, face the way that lane runs, and be inside the start depot's zone.
TEST_F(DefaultWorldTest, ANewCareerStartsOnTheDepotLaneInsideItsZone) {
    const nlohmann::json prefab = ReadJson(kAssets / "config" / "GameManager.prefab.json");
    nlohmann::json position, rotation;
    // Collects both values in one walk. Position and rotation are taken independently, so they are
    // expected to belong to the same component.
    std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& value) {
        if (value.is_object()) {
            if (value.contains("startPosition")) position = value["startPosition"];
            if (value.contains("startRotation")) rotation = value["startRotation"];
            for (const auto& [key, child] : value.items()) find(child);
        } else if (value.is_array()) {
            for (const auto& child : value) find(child);
        }
    };
    find(prefab);
    ASSERT_TRUE(position.is_array() && rotation.is_array());
    const Vector3 start(position[0].get<float>(), position[1].get<float>(), position[2].get<float>());
    // The quaternion is stored as x, y, z, w. Only y and w are used, which holds for a truck
    // standing level. With both at 0.7071 the formula below gives (1, 0, 0), a quarter turn from
    // +z; with y 0 and w 1 it gives (0, 0, 1).
    const float qy = rotation[1].get<float>(), qw = rotation[3].get<float>();
    // Forward (+z) turned about the vertical by the quaternion (0, qy, 0, qw).
    const Vector3 forward(2.0f * qy * qw, 0.0f, 1.0f - 2.0f * qy * qy);

    const LocationDesc* depot = description.FindLocation(description.kept.start);
    ASSERT_TRUE(depot);
    // Larger than any distance expected here, so the first lane tried replaces it.
    float nearest = 1e9f;
    Vector3 along;
    for (const Ref<RoadArea>& area : world.roads) {
        for (const auto& lane : area->GetComponentsInChildren<TrafficLane>(true)) {
            Vector3 direction;
            const Vector3 point = lane->GetNearestPoint(start, direction, false);
            // Measured in plan, with the heights zeroed, so a start lifted above the road surface
            // does not count as being off the lane.
            const float d = Vector3::Distance(Vector3(point.x, 0, point.z), Vector3(start.x, 0, start.z));
            if (d < nearest) nearest = d, along = direction;
        }
    }
    EXPECT_LT(nearest, 2.0f);
    // The cosine of the angle between them: 0.95 allows about 18 degrees. The sign matters too, as
    // a truck facing against the lane would give a value near -1.
    EXPECT_GT(Vector3::Dot(forward.normalized(), Vector3(along.x, 0, along.z).normalized()), 0.95f);
    EXPECT_LT(std::fabs(start.x - depot->zoneCenter.x), 0.5f * depot->zoneSize.x);
    EXPECT_LT(std::fabs(start.z - depot->zoneCenter.z), 0.5f * depot->zoneSize.z);
}

// Along the route between the two farthest delivery points, sampled every 25 m (a report a second
// at 25 m/s), the tile under the truck is a trigger tile of the world scene whose sphere holds
// the position, so it is loaded there.
TEST_F(DefaultWorldTest, TheTileUnderTheTruckStreamsAlongTheLongestRoute) {
    std::string error;
    engine::Scene scene = engine::SceneManager::CreateScene("World");
    ASSERT_TRUE(engine::SceneFile::LoadInto(kAssets / "scenes" / "World.scene.json", scene.handle(), error)) << error;
    std::map<std::string, Ref<TriggerTile>> tiles;
    for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
        // Keyed by the name of the scene the tile loads, which must be spelled as TileName spells
        // it for the lookup along the route to succeed.
        for (const auto& tile : root->GetComponentsInChildren<TriggerTile>(true)) tiles[tile->sceneName] = tile;
    }
    ASSERT_FALSE(tiles.empty());
    const LocationDesc* far[2] = {nullptr, nullptr};
    RoutePolyline longest;
    for (const LocationDesc& a : description.locations) {
        for (const LocationDesc& b : description.locations) {
            // Takes each pair once, from the lesser name to the greater, and leaves out a point
            // paired with itself.
            if (a.name >= b.name) continue;
            RoutePolyline route;
            ASSERT_TRUE(content->Route(Vector3(a.marker.x, a.marker.y, a.marker.z), Vector3(b.marker.x, b.marker.y, b.marker.z),
                                       route));
            if (route.length > longest.length) longest = route, far[0] = &a, far[1] = &b;
        }
    }
    // Goes with the count at the end: samples at 0, 25, 50 and so on to 5000 m are already 201.
    ASSERT_GT(longest.length, 5000.0f);
    int reports = 0;
    // How far into the next segment the next sample falls, so the 25 m spacing runs on across the
    // points of the route instead of starting afresh at each.
    float carried = 0.0f;
    for (size_t i = 1; i < longest.points.size(); ++i) {
        const Vector3 a = longest.points[i - 1], b = longest.points[i];
        const float length = Vector3::Distance(a, b);
        float d = carried;
        // With nothing carried, a 40 m segment is sampled at 0 and 25 and d ends at 50. The 10 m
        // over are carried, so the next sample lies 10 m into the following segment. A segment
        // shorter than the carried distance gets no sample and just uses some of it up. A segment
        // of length zero never enters the loop, so the division by length below cannot be by zero.
        for (; d < length; d += 25.0f, ++reports) {
            const Vector3 at = a + (b - a) * (d / length);
            const std::string name = TileName(at.x, at.z, description.tileSize);
            const auto tile = tiles.find(name);
            // An ASSERT, because the next line reads through the iterator.
            ASSERT_NE(tile, tiles.end()) << name << " under " << far[0]->name << " -> " << far[1]->name;
            // The height is dropped: whether a tile is loaded should depend on the place on the
            // map and not on how high the road climbs.
            EXPECT_TRUE(tile->second->Contains(Vector3(at.x, 0.0f, at.z))) << name;
        }
        carried = d - length;
    }
    EXPECT_GT(reports, 200);
}

// A tile's sphere is read by the world manager only: it is switched off, so that the cars and the
// truck on the loaded roads touch none of them, and the tile still holds the points inside it.
TEST_F(DefaultWorldTest, TheTileSpheresStayOutOfThePhysics) {
    std::string error;
    engine::Scene scene = engine::SceneManager::CreateScene("World");
    ASSERT_TRUE(engine::SceneFile::LoadInto(kAssets / "scenes" / "World.scene.json", scene.handle(), error)) << error;
    int tiles = 0;
    for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
        for (const auto& tile : root->GetComponentsInChildren<TriggerTile>(true)) {
            ++tiles;
            // The checks after this one all go through the collider.
            ASSERT_TRUE(tile->collider) << tile->sceneName;
            EXPECT_FALSE(tile->collider->enabled()) << tile->sceneName;
            // The centre of the tile's own sphere is the plainest point it must hold, and it must
            // do so although the collider is disabled.
            EXPECT_TRUE(tile->Contains(tile->collider->transform()->position())) << tile->sceneName;
            // The query covers all layers and asks for triggers too, so neither a layer nor the
            // trigger flag can be what keeps the tile's sphere out of the result.
            const auto touched = engine::Physics::OverlapSphere(tile->collider->transform()->position(), 1.0f, ~0,
                                                                engine::QueryTriggerInteraction::Collide);
            // Only this tile's own collider is looked for; other colliders near the point do not
            // matter.
            EXPECT_EQ(std::count(touched.begin(), touched.end(), Ref<engine::Collider>(tile->collider)), 0)
                << tile->sceneName;
        }
    }
    EXPECT_GT(tiles, 10);
}

// The stored tables read back by the game are the tables the tool built.
TEST_F(DefaultWorldTest, TheStoredTablesReadBackAsBuilt) {
    std::map<std::string, std::vector<nlohmann::json>> extras;
    std::map<std::string, std::string> files;
    std::string error;
    // Build fills both maps: extras with objects grouped by tile, and files with texts by their
    // path below the assets. This test needs only the second.
    ASSERT_TRUE(content->Build(extras, files, error)) << error;
    RoadGraph read;
    // Reads the text from memory, so the stored form is tested without a file. The at() throws if
    // Build left the tables out, where operator[] would pass an empty text to the reader.
    ASSERT_TRUE(RoadGraphTables::Read(files.at("world/Navigation.tables.json"), read, error)) << error;
    const RoadGraph& built = *content->graph();
    // The loop indexes both lists by the same position, so unequal sizes must stop the test here.
    // The same goes for the nodes further down.
    ASSERT_EQ(read.lanes.size(), built.lanes.size());
    for (size_t i = 0; i < built.lanes.size(); ++i) {
        const LaneRecord& a = built.lanes[i];
        const LaneRecord& b = read.lanes[i];
        EXPECT_EQ(b.id, a.id);
        EXPECT_EQ(b.connections, a.connections) << i;
        EXPECT_EQ(b.nodeIndex, a.nodeIndex) << i;
        EXPECT_EQ(b.nodeIds, a.nodeIds) << i;
        EXPECT_EQ(b.siblingIds, a.siblingIds) << i;
        // Compared without a tolerance: the number written to the table must come back as the same
        // float. Rounding it for a smaller file would fail here.
        EXPECT_EQ(b.length, a.length) << i;
        EXPECT_TRUE(b.startPoint == a.startPoint && b.endPoint == a.endPoint) << i;
        EXPECT_TRUE(b.startDirection == a.startDirection && b.endDirection == a.endDirection) << i;
    }
    ASSERT_EQ(read.nodes.size(), built.nodes.size());
    for (size_t i = 0; i < built.nodes.size(); ++i) {
        EXPECT_EQ(read.nodes[i].laneIds, built.nodes[i].laneIds) << i;
        EXPECT_EQ(read.nodes[i].exits, built.nodes[i].exits) << i;
        EXPECT_EQ(read.nodes[i].radius, built.nodes[i].radius) << i;
        // The transitions are compared by number.
        EXPECT_EQ(read.nodes[i].transitions.size(), built.nodes[i].transitions.size()) << i;
    }
}

// Every yard reached through a gate junction has a barrier on the second waypoint of each lane
// entering it, below that lane's road area and facing the oncoming cars.
TEST_F(DefaultWorldTest, EveryYardGateHasItsBarrier) {
    std::map<std::string, std::vector<nlohmann::json>> extras;
    std::map<std::string, std::string> files;
    std::string error;
    ASSERT_TRUE(content->Build(extras, files, error)) << error;
    size_t barriers = 0;
    for (const LocationDesc& l : description.locations) {
        // The gate lanes are filed under the location's name and come from the generation, so they
        // are the same objects that the barriers refer to.
        const auto gate = world.gateLanes.find(l.name);
        ASSERT_NE(gate, world.gateLanes.end()) << l.name << " has no gate";
        for (const Ref<TrafficLane>& lane : gate->second) {
            Ref<RoadArea> area;
            // Climbs from the lane towards the root and stops at the first object that has a road
            // area, the lane's own object included. Running out of parents leaves area null, which
            // the ASSERT catches.
            for (Ref<Transform> t = lane->transform(); t && !area; t = t->parent()) area = t->GetComponent<RoadArea>();
            ASSERT_TRUE(area);
            Ref<WaypointBarrier> found;
            for (const auto& barrier : area->GetComponentsInChildren<WaypointBarrier>(true)) {
                // Matched by identity with the lane's second waypoint and not by position, so a
                // barrier tied to a different waypoint at the same spot would not do.
                if (barrier->waypoint == lane->waypoints[1]) found = barrier;
            }
            ASSERT_TRUE(found) << l.name;
            ++barriers;
            EXPECT_TRUE(found->animator && found->animator->gameObject() == found->gameObject());
            // The direction of travel just past the barrier. It reads the second and third
            // waypoints, so a gate lane needs at least three.
            const Vector3 along = (lane->waypoints[2]->position() - lane->waypoints[1]->position()).normalized();
            // A barrier facing straight against the traffic gives -1. The limit of -0.99 lets it
            // be turned by about 8 degrees.
            EXPECT_LT(Vector3::Dot(found->transform()->forward(), along), -0.99f) << l.name;
            // The yard is where the lane ends.
            const Vector3 end = lane->GetLastWaypoint()->position();
            EXPECT_LT(std::hypot(end.x - l.yard.x, end.z - l.yard.z), 40.0f) << l.name;
        }
    }
    // Counted once per gate lane, so the sums agree when each yard has a single lane entering it.
    // A second entrance to a yard would need this line changed.
    EXPECT_EQ(barriers, description.locations.size());
    // The committed tiles hold them, each naming its waypoint and animator by id.
    size_t written = 0;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& object) {
        for (const auto& component : object.value("components", nlohmann::json::array())) {
            if (component["type"] != "WaypointBarrier") continue;
            ++written;
            const std::string waypoint = component["fields"]["waypoint"]["id"];
            // In the tiles a waypoint is referred to by its id with "w:" in front.
            EXPECT_EQ(waypoint.rfind("w:", 0), 0u) << waypoint;
            // The last part of the id is the waypoint's index, counted from zero, so "/1" is the
            // second one, as waypoints[1] above. The slash is part of the comparison, so index 11
            // does not pass.
            EXPECT_EQ(waypoint.substr(waypoint.size() - 2), "/1") << waypoint;
            EXPECT_TRUE(component["fields"]["animator"].contains("id")) << waypoint;
        }
        for (const auto& child : object.value("children", nlohmann::json::array())) walk(child);
    };
    for (const auto& entry : fs::directory_iterator(kAssets / "world")) {
        if (entry.path().filename().string().rfind("Tile_", 0) != 0) continue;
        const nlohmann::json tile = ReadJson(entry.path());
        for (const auto& object : tile["objects"]) walk(object);
    }
    // Ties the committed tiles to the fresh generation: tiles written before a gate was added
    // would hold fewer barriers than were counted above.
    EXPECT_EQ(written, barriers);
}

// The world scene's relocation root waits inactive and lists one marker per city, each standing
// on a road waypoint near its city.
TEST_F(DefaultWorldTest, TheWorldSceneHasARelocationMarkerPerCity) {
    const nlohmann::json scene = ReadJson(kAssets / "scenes" / "World.scene.json");
    // Points into the scene read above, so the scene must live on and stay unchanged while root is
    // used.
    const nlohmann::json* root = nullptr;
    for (const auto& object : scene["objects"]) {
        if (object["name"] == "Relocation Points") root = &object;
    }
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE((*root)["active"].get<bool>());
    // The list is read from the first component, so the order of the components on this object
    // matters.
    ASSERT_EQ((*root)["components"][0]["type"], "ChildContainerRoot");
    const auto& refs = (*root)["components"][0]["fields"]["pointObjects"];
    const auto& markers = (*root)["children"];
    ASSERT_EQ(markers.size(), description.cities.size());
    // Markers, references and cities are walked with one index below, so the three lists must be
    // equally long and in the same order.
    ASSERT_EQ(refs.size(), markers.size());
    std::vector<Vector3> waypoints;
    for (const Ref<RoadArea>& area : world.roads) {
        for (const auto& w : area->GetComponentsInChildren<TrafficWaypoint>(true)) waypoints.push_back(w->position());
    }
    for (size_t i = 0; i < markers.size(); ++i) {
        const CityDesc& city = description.cities[i];
        EXPECT_EQ(markers[i]["name"], "Relocation " + city.name);
        // A reference to a scene object is its path from the root object down, parent and child
        // joined by a slash.
        EXPECT_EQ(refs[i]["ref"], "Relocation Points/Relocation " + city.name);
        const auto& p = markers[i]["position"];
        const Vector3 at(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
        float nearest = 1e9f;
        for (const Vector3& w : waypoints) nearest = std::min(nearest, Vector3::Distance(w, at));
        // A marker is put exactly on a waypoint, so only the rounding of the written numbers is
        // allowed for: a millimetre.
        EXPECT_LT(nearest, 1e-3f) << city.name;
        EXPECT_LT(std::hypot(at.x - city.position.x, at.z - city.position.z), 600.0f) << city.name;
    }
}

// Adds a city with its gate, depot and roads to a copy of the default description and generates
// both. Ids and point assets of the old world must survive, since other data refers to them by
// name.
TEST(DefaultWorldGrowthTest, AddingACityKeepsEveryPointAndWaypointId) {
    const fs::path base = TempFolder("grown");
    fs::create_directories(base);
    nlohmann::json grown = ReadJson(kDefault);
    // The copy is saved in a temporary folder, so the content folder is given outright and does
    // not depend on where the description lies.
    grown["contentFolder"] = kAssets.string();
    // The JSON library turns a list of pairs that begin with a string into an object, while the
    // two numbers of a position stay an array.
    grown["cities"].push_back({{"name", "Fenwick"}, {"country", "Southvale"}, {"position", {-2600, -1200}}, {"height", 3}});
    grown["junctions"].push_back(
        {{"name", "Fenwick Gate"}, {"position", {-2600, -900}}, {"height", 3}, {"control", "priority"}});
    grown["locations"].push_back(
        {{"city", "Fenwick"}, {"name", "FenwickDepot"}, {"kind", "DepotKind"}, {"yard", {150, 300}}});
    // Hooks the new city onto a junction that the default world already has, so an existing place
    // gains a road. That is the case in which old ids could shift.
    grown["roads"].push_back({{"name", "R8"}, {"chain", {"Elmstead Depot Gate", "Fenwick Gate", "Fenwick"}}, {"lanes", 1},
                              {"speedKmh", 60}, {"class", "country"}});
    grown["roads"].push_back({{"name", "Fenwick Depot Access"}, {"chain", {"Fenwick Gate", "FenwickDepot"}}, {"lanes", 1},
                              {"speedKmh", 30}, {"class", "access"}});
    const fs::path file = base / "grown.json";
    // The unnamed stream is closed at the end of this statement, so the file is complete before it
    // is loaded below.
    std::ofstream(file) << grown.dump(2);

    std::string error;
    WorldDescription before, after;
    ASSERT_TRUE(LoadWorldDescription(kDefault, before, error)) << error;
    ASSERT_TRUE(LoadWorldDescription(file.string(), after, error)) << error;
    engine::Engine::Reset();
    GeneratedWorld a;
    ASSERT_TRUE(GenerateWorld(before, GeneratorSettings{}, a, error)) << error;
    // The ids are copied out as text, so they can still be compared once the engine has been reset
    // and a second world generated.
    std::set<std::string> ids;
    for (const auto& [id, w] : a.waypointsById) ids.insert(id);
    engine::Engine::Reset();
    ASSERT_EQ(RunWorldTool(file.string(), (base / "out").string(), error), 0) << error;
    engine::Engine::Reset();
    // The tool run above leaves only files behind. The grown world is generated once more in
    // memory to get at its waypoints by id.
    GeneratedWorld b;
    ASSERT_TRUE(GenerateWorld(after, GeneratorSettings{}, b, error)) << error;
    for (const std::string& id : ids) EXPECT_TRUE(b.waypointsById.count(id)) << id;
    // Strictly more, which shows that the new roads were really generated and that the loop above
    // did not compare two equal worlds.
    EXPECT_GT(b.waypointsById.size(), ids.size());
    // Every old point asset is written unchanged; the new city's point is there too.
    for (const LocationDesc& l : before.locations) {
        const std::string asset = "definitions/points/" + l.name + ".asset.json";
        // Compared byte for byte with the committed asset, so even a change of formatting in an
        // old point counts.
        EXPECT_EQ(ReadText(base / "out" / asset), ReadText(kAssets / asset)) << asset;
    }
    EXPECT_TRUE(fs::exists(base / "out" / "definitions" / "points" / "FenwickDepot.asset.json"));
    fs::remove_all(base);
}

// The world description's world objects stand in the committed world scene as written: the
// weather areas with their registry, loaded with the world and never alone with a tile.
TEST_F(DefaultWorldTest, TheWorldSceneHoldsTheWeatherAreasWithTheirRegistry) {
    // Points into the fixture's description, which outlives this test's body.
    const nlohmann::json* areas = nullptr;
    for (const auto& object : description.kept.worldObjects) {
        if (object["name"] == "Weather Areas") areas = &object;
    }
    ASSERT_NE(areas, nullptr);
    EXPECT_EQ((*areas)["components"][0]["type"], "AmbienceZoneRegistry");
    // A set, so the order in which the areas are written does not matter.
    std::set<int> indices;
    for (const auto& child : (*areas)["children"]) {
        EXPECT_EQ(child["components"][0]["type"], "AmbienceZone");
        EXPECT_FALSE(child["components"][0]["fields"]["isAudioZone"].get<bool>());
        indices.insert(child["components"][0]["fields"]["index"].get<int>());
    }
    EXPECT_EQ(indices, (std::set<int>{0, 1})) << "one area per weather zone";
    const nlohmann::json committed = ReadJson(kAssets / "scenes" / "World.scene.json");
    int found = 0;
    // Compares the whole object with everything below it. The order of keys is of no account, but
    // the order of children and components is. The object must appear exactly once, so a second
    // copy fails as well.
    for (const auto& object : committed["objects"]) found += object == *areas ? 1 : 0;
    EXPECT_EQ(found, 1) << "the committed world scene is generated from the description";
}

// The start depot's help zone: a trigger child of its location (the payload of the trigger) on
// the zones' layer, named as the truck's collider it waits for, lying across the lane out of the
// yard far enough past the new career's start that the scripted runs, which couple the trailer
// within their first 25 m, reach it only coupled.
TEST_F(DefaultWorldTest, TheStartDepotsHelpZoneIsWrittenAcrossTheWayOutPastTheStart) {
    const LocationDesc* depot = description.FindLocation(description.kept.start);
    ASSERT_TRUE(depot);
    ASSERT_TRUE(depot->helpZone);
    const HelpZoneDesc& help = *depot->helpZone;
    std::map<std::string, std::vector<nlohmann::json>> extras;
    std::map<std::string, std::string> files;
    std::string error;
    ASSERT_TRUE(content->Build(extras, files, error)) << error;
    const nlohmann::json* location = nullptr;
    int zones = 0;
    for (const auto& [tile, objects] : extras) {
        for (const auto& object : objects) {
            // The location object is recognised by its display name, not by the name used in file
            // and table lookups. The pointer stays valid because extras is not changed afterwards.
            if (object["name"] == depot->displayName + " Location") location = &object;
            for (const auto& child : object.value("children", nlohmann::json::array())) {
                for (const auto& component : child.value("components", nlohmann::json::array())) {
                    // Counted over the objects of all tiles and not just the depot's, so a zone
                    // that turned up at another location would raise the sum.
                    zones += component["type"] == "TutorialTriggerZone" ? 1 : 0;
                }
            }
        }
    }
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(zones, 1) << "only the start depot has a help zone";
    const nlohmann::json* zone = nullptr;
    for (const auto& child : (*location)["children"]) {
        // The child bears the collider name from the description.
        if (child["name"] == help.collider) zone = &child;
    }
    ASSERT_NE(zone, nullptr) << "no child named " << help.collider;
    EXPECT_EQ((*zone)["layer"], (*location)["layer"]);
    bool trigger = false, behaviour = false;
    for (const auto& component : (*zone)["components"]) {
        if (component["type"] == "BoxCollider") {
            trigger = component["fields"].value("isTrigger", false);
            EXPECT_EQ(component["fields"]["size"], nlohmann::json::array({help.size.x, help.size.y, help.size.z}));
        }
        behaviour = behaviour || component["type"] == "TutorialTriggerZone";
    }
    EXPECT_TRUE(trigger);
    EXPECT_TRUE(behaviour);
    const auto& p = (*zone)["position"];
    // A child's position is relative to its parent, so the zone's world centre is expected less
    // the centre of the location's zone. One centimetre is left for rounding.
    EXPECT_NEAR(p[0].get<float>(), help.center.x - depot->zoneCenter.x, 0.01f);
    EXPECT_NEAR(p[2].get<float>(), help.center.z - depot->zoneCenter.z, 0.01f);

    // Along the lane out of the yard from the start, a cab two metres over the lane.
    const auto lanes = world.endLanes.find(depot->name);
    ASSERT_NE(lanes, world.endLanes.end());
    std::vector<Vector3> points;
    // Takes the first of the lanes filed under the depot and follows its waypoints in driving
    // order.
    for (const auto& w : lanes->second.front()->waypoints) points.push_back(w->position());
    const Vector3 start = CommittedStartPosition();
    // Below zero means not met yet. The values are distances from the beginning of the lane, not
    // from the start position.
    float along = 0.0f, fromStart = -1.0f, reached = -1.0f;
    // The walk ends as soon as the zone is reached, so the start has to be met before it. If the
    // zone came first, fromStart would stay at -1 and the first ASSERT below would fail.
    for (size_t i = 1; i < points.size() && reached < 0.0f; ++i) {
        const float length = Vector3::Distance(points[i - 1], points[i]);
        for (float d = 0.0f; d < length && reached < 0.0f; d += 0.25f, along += 0.25f) {
            const Vector3 at = points[i - 1] + (points[i] - points[i - 1]) * (d / length);
            // Only the first step within half a metre of the start is kept. With steps of 0.25 m,
            // a lane running through the start cannot jump over that circle.
            if (fromStart < 0.0f && std::hypot(at.x - start.x, at.z - start.z) < 0.5f) fromStart = along;
            if (InHelpZone(help, at + Vector3(0.0f, 2.0f, 0.0f))) reached = along;
        }
    }
    ASSERT_GE(fromStart, 0.0f) << "the start is not on the lane out of the yard";
    ASSERT_GE(reached, 0.0f) << "the way out does not pass the help zone";
    // With the start met at 12.5 m and the zone at 45 m the gap is 32.5 m and passes. The 30 m
    // leave some room beyond the 25 m within which the trailer is coupled.
    EXPECT_GT(reached - fromStart, 30.0f);
}

// Only the player truck has a collider object of the help zone's name, on a layer that the zones'
// layer sees.
TEST(DefaultWorldFilesTest, OnlyThePlayerTrucksColliderBearsTheHelpZonesName) {
    WorldDescription description;
    std::string error;
    ASSERT_TRUE(LoadWorldDescription(kDefault, description, error)) << error;
    const LocationDesc* depot = description.FindLocation(description.kept.start);
    ASSERT_TRUE(depot && depot->helpZone);
    const std::string name = depot->helpZone->collider;
    std::map<std::string, std::vector<int>> layers;  // prefab -> layers of its colliders of that name
    std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& value,
                                                                              const std::string& prefab) {
        if (value.is_object()) {
            bool collider = false;
            for (const auto& component : value.value("components", nlohmann::json::array())) {
                // Matches any component type with "Collider" in its name, so box, sphere and other
                // shapes count alike.
                collider = collider || component.value("type", "").find("Collider") != std::string::npos;
            }
            // The name and the collider must be on the same object. A missing "layer" is taken as
            // layer 0.
            if (collider && value.value("name", "") == name) layers[prefab].push_back(value.value("layer", 0));
            // Descends into every value and not only into "children", so objects nested in other
            // fields are found too.
            for (const auto& [key, child] : value.items()) walk(child, prefab);
        } else if (value.is_array()) {
            for (const auto& child : value) walk(child, prefab);
        }
    };
    for (const auto& entry : fs::recursive_directory_iterator(kAssets / "prefabs")) {
        if (entry.path().filename().string().ends_with(".prefab.json")) {
            walk(ReadJson(entry.path()), fs::relative(entry.path(), kAssets / "prefabs").string());
        }
    }
    // The map has one entry per prefab and its list one per matching collider, so this check and
    // the two after it together say: one prefab, that truck, one collider.
    ASSERT_EQ(layers.size(), 1u) << "another prefab has a collider named " << name;
    ASSERT_EQ(layers.begin()->first, "trucks/StarterTruck.prefab.json");
    ASSERT_EQ(layers.begin()->second.size(), 1u);
    // The truck's layer and the zones' layer by name, and no rule between them ignored.
    const nlohmann::json physics = ReadJson(kAssets / "config" / "Physics.asset.json")["fields"];
    std::map<int, std::string> names;
    // Gives the layer numbers used in prefabs the names that the ignored pairs are written with.
    for (const auto& layer : physics["layers"]) names[layer["layer"].get<int>()] = layer["name"];
    const std::string truck = names[layers.begin()->second.front()];
    EXPECT_EQ(truck, "Vehicle");
    for (const auto& pair : physics["ignoredPairs"]) {
        // As a set the pair has no order, so a rule written from either side is recognised.
        const std::set<std::string> two{pair[0].get<std::string>(), pair[1].get<std::string>()};
        EXPECT_NE(two, (std::set<std::string>{truck, "Zones"}));
    }
}

// A bad help zone is refused naming the location and the field, and nothing is written.
TEST(HelpZoneDescriptionTest, BadValuesAreRefusedNamingTheLocation) {
    const nlohmann::json world = ReadJson(kDefault);
    size_t index = 0;
    while (index < world["locations"].size() && world["locations"][index]["name"] != world["world"]["start"]) ++index;
    // The search stops at the size of the list when no location bears the start's name, and the
    // lines below index with it.
    ASSERT_LT(index, world["locations"].size());
    // The beginning every refusal must carry: the place in the list and the name, for example
    // "locations[3] (FenwickDepot) helpZone".
    const std::string where = "locations[" + std::to_string(index) + "] (" +
                              world["locations"][index]["name"].get<std::string>() + ") helpZone";
    // The zone is JSON text put in place of the whole help zone; expected is a part of the message
    // it must cause.
    struct Case {
        const char* zone;
        const char* expected;
    };
    // A case breaks one thing and keeps the other given fields valid, so the message can be pinned
    // to that fault. A size of 0 is refused just as a negative one is. The last case uses the name
    // of a drop point's object: the zone is found among the location's children by name, so the
    // name has to be its own.
    const Case cases[] = {
        {R"(5)", "not an object"},
        {R"({"center": [0, 0, 0]})", "missing \"size\""},
        {R"({"center": [0, 0], "size": [4, 4, 4]})", "\"center\" is not a point [x, y, z]"},
        {R"({"center": [0, 0, 0], "size": [4, 0, 4]})", "\"size\" is not positive"},
        {R"({"center": [0, 0, 0], "size": [4, 4, -1]})", "\"size\" is not positive"},
        {R"({"center": [0, 0, 0], "size": [4, 4, 4], "yaw": "left"})", "\"yaw\" is not a number"},
        {R"({"center": [0, 0, 0], "size": [4, 4, 4], "collider": ""})", "\"collider\" is not an object name"},
        {R"({"center": [0, 0, 0], "size": [4, 4, 4], "collider": "Bay A"})", "names another child"},
    };
    for (const Case& c : cases) {
        // Starts from an unchanged copy, so no case inherits the damage of the one before.
        nlohmann::json bad = world;
        bad["locations"][index]["helpZone"] = nlohmann::json::parse(c.zone);
        WorldDescription out;
        // The parser is handed JSON and a label instead of a path, so the folder of the
        // description is set by hand.
        out.folder = fs::path(kDefault).parent_path().string();
        std::string error;
        EXPECT_FALSE(ParseWorldDescription(bad, "w.json", out, error)) << c.zone;
        // Checks the whole prefix, from the label passed in to the colon after the field, and not
        // just that parsing failed.
        EXPECT_NE(error.find("w.json: " + where + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // Through the tool: status 2, one line, nothing written.
    const fs::path base = TempFolder("badhelp");
    fs::create_directories(base);
    nlohmann::json bad = world;
    bad["contentFolder"] = kAssets.string();
    // Damages only the size and leaves the rest of the zone as described, so the run gets as far
    // as the help zone check and fails on it.
    bad["locations"][index]["helpZone"]["size"] = {16, 0, 6};
    std::ofstream(base / "bad.json") << bad.dump();
    std::string error;
    engine::Engine::Reset();
    EXPECT_EQ(RunWorldTool((base / "bad.json").string(), (base / "out").string(), error), 2);
    EXPECT_NE(error.find(where), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // The output folder itself must not exist, so the description has to be checked before the
    // tool creates anything.
    EXPECT_FALSE(fs::exists(base / "out"));
    fs::remove_all(base);
}

}  // namespace
}  // namespace longhaul::worldgen
