/*
 * Generates the small world described by kTiny and checks the result from the geometry helpers up
 * to the files on disk. WorldGenTest loads the description and generates the world in memory for
 * each test, so a test may change its own copy freely. The WorldToolTest tests run RunWorldTool on
 * real files instead, in temporary folders named by process id, and reset the engine before each
 * run. The refusal tests feed in a description with a mistake and look for the words in the error
 * that point to it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <utility>
#include <set>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/worldgen/WorldGenerator.h"
#include "app/worldgen/PlainNetwork.h"
#include "app/worldgen/RoadMeshContent.h"
#include "app/worldgen/WorldLayout.h"
#include "app/worldgen/WorldOutput.h"
#include "app/worldgen/WorldOverview.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/RoadArea.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/TrafficLightController.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/world/NavLane.h"
#include "game/world/RoadGraph.h"
#include "game/world/RoadSurface.h"
#include "platform/assets/PngCodec.h"
#include "platform/core/Engine.h"
#include "platform/io/Application.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul::worldgen {
namespace {

namespace fs = std::filesystem;

// The worlds folder is a sibling of the assets folder, hence the step up from the path the build
// passes in.
const std::string kTiny = std::string(LONGHAUL_ASSETS_DIR) + "/../worlds/tiny.json";

// A right-angled path of 200 m: 100 m along +x, then 100 m along +z.
std::vector<Vector3> Corner() { return {Vector3(0, 0, 0), Vector3(100, 0, 0), Vector3(100, 0, 100)}; }

TEST(WorldLayoutTest, ArcReplacesTheCornerAtTheRadius) {
    const std::vector<Vector3> arc = SmoothCorners(Corner(), 30.0f, 5.0f);
    // A quarter circle of radius 30 is about 47 m long, so steps of at most 5 m need ten or more
    // points. The assertion also keeps the indices below in range.
    ASSERT_GT(arc.size(), 5u);
    // The arc starts 30 m before the corner and ends 30 m after it; every arc point is 30 m from
    // the centre (70, 0, 30).
    EXPECT_NEAR(Vector3::Distance(arc[1], Vector3(70, 0, 0)), 0.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(arc[arc.size() - 2], Vector3(100, 0, 30)), 0.0f, 1e-3f);
    // The first and last points are the ends of the original path and do not lie on the arc, so
    // the loop leaves them out.
    for (size_t i = 1; i + 1 < arc.size(); ++i) {
        EXPECT_NEAR(Vector3::Distance(arc[i], Vector3(70, 0, 30)), 30.0f, 1e-2f) << i;
        // Leaves out the gap from the last arc point to the end of the path, a 70 m straight to
        // which the 5 m step does not apply.
        if (i + 2 < arc.size()) {
            EXPECT_LE(Vector3::Distance(arc[i], arc[i + 1]), 5.01f) << i;
        }
    }
}

TEST(WorldLayoutTest, SpacingOffsetAndTrim) {
    // A short straight still gets the minimum count; a long one its spacing.
    EXPECT_EQ(PlaceBySpacing({Vector3(), Vector3(20, 0, 0)}, 40.0f, 6).size(), 6u);
    // 400 m at a spacing of 40 m makes 10 gaps and so 11 points, counting both ends.
    EXPECT_EQ(PlaceBySpacing({Vector3(), Vector3(400, 0, 0)}, 40.0f, 6).size(), 11u);
    // Right of +z is +x in the left-handed frame.
    const std::vector<Vector3> offset = OffsetPolyline({Vector3(), Vector3(0, 0, 10)}, 2.0f);
    EXPECT_EQ(offset[0], Vector3(2, 0, 0));
    // Takes 30 m off the start and 50 m off the end, measured along the path: 200 - 30 - 50 leaves
    // the 120 m checked below.
    const std::vector<Vector3> trimmed = TrimPolyline(Corner(), 30.0f, 50.0f);
    EXPECT_EQ(trimmed.front(), Vector3(30, 0, 0));
    EXPECT_EQ(trimmed.back(), Vector3(100, 0, 50));
    EXPECT_FLOAT_EQ(PolylineLength(trimmed), 120.0f);
}

class WorldGenTest : public engine::test::PlatformTest {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a complete
    // world.
    void SetUp() override {
        PlatformTest::SetUp();
        std::string error;
        ASSERT_TRUE(LoadWorldDescription(kTiny, description, error)) << error;
        ASSERT_TRUE(GenerateWorld(description, GeneratorSettings{}, world, error)) << error;
    }

    // Finds a junction by the name of its object, which is "Junction " followed by the place's
    // name. The result is null when nothing matches.
    Ref<JunctionArea> Junction(const std::string& name) const {
        for (const auto& area : world.junctions) {
            if (area->gameObject()->name() == "Junction " + name) return area;
        }
        return nullptr;
    }

    // Kept next to the world because the surfaces, the overview and the plain node list are made
    // from both, and because some tests extend it.
    WorldDescription description;
    GeneratedWorld world;
};

TEST_F(WorldGenTest, RoadPiecesLanesAndWaypoints) {
    // M1: Westford-Centre, Centre-Eastby; R1: Centre-Fork; R2: Westford-Fork, Fork-Eastby.
    ASSERT_EQ(world.roads.size(), 5u);
    int lanes = 0;
    for (const auto& road : world.roads) {
        // rfind with position 0 can match only at the start, so this asks whether the name begins
        // with the prefix.
        const bool motorway = road->gameObject()->name().rfind("Road M1/", 0) == 0;
        const int perDirection = motorway ? 2 : 1;
        EXPECT_EQ(road->laneCount, perDirection);
        EXPECT_EQ(road->reverseLaneCount, perDirection);
        if (motorway) {
            // The two-lane motorway pieces carry a RoadProfile with their lane count, while the
            // one-lane roads have no linked component at all.
            auto profile = RefCast<RoadProfile>(road->linkedComponent);
            ASSERT_TRUE(profile);
            EXPECT_EQ(profile->lanesPerDirection, 2);
        } else {
            EXPECT_FALSE(road->linkedComponent);
        }
        ASSERT_EQ(road->groups.size(), 2u);
        // Descriptions give km/h and waypoints hold m/s: 100 km/h becomes about 27.78 and 80 km/h
        // about 22.22.
        const float speed = (motorway ? 100.0f : 80.0f) / 3.6f;
        for (const auto& group : road->groups) {
            for (const auto& lane : group->lanes) {
                ++lanes;
                EXPECT_GE(lane->waypoints.size(), 6u) << lane->gameObject()->name();
                float distance = 0.0f;
                for (size_t i = 0; i < lane->waypoints.size(); ++i) {
                    const auto& w = lane->waypoints[i];
                    EXPECT_EQ(w->speedLimit, speed);
                    // The limit is the same along the whole lane, whereas maxSpeed may fall below
                    // it, as it does in a bend.
                    EXPECT_LE(w->maxSpeed, speed);
                    EXPECT_EQ(w->signalValue, 0.0f);
                    EXPECT_FALSE(w->junction);
                    // A waypoint's distance is the running sum of the straight gaps before it, so
                    // the first one of a lane stands at 0.
                    if (i > 0) distance += Vector3::Distance(lane->waypoints[i - 1]->position(), w->position());
                    EXPECT_NEAR(w->distance, distance, 1e-3f);
                }
            }
        }
    }
    // Two motorway pieces with two directions of two lanes make 8, and three one-lane pieces with
    // two directions make 6.
    EXPECT_EQ(lanes, 14);
}

TEST_F(WorldGenTest, TheBendIsDenserAndSlower) {
    for (const auto& road : world.roads) {
        if (road->gameObject()->name() != "Road M1/Centre-Eastby") continue;
        const auto& ws = road->groups[0]->lanes[0]->waypoints;
        // The minimums start far above any real value and the maximum at zero, so the first gap
        // replaces them.
        float minGap = 1e9f, maxGap = 0.0f, minSpeed = 1e9f;
        for (size_t i = 1; i < ws.size(); ++i) {
            const float gap = Vector3::Distance(ws[i - 1]->position(), ws[i]->position());
            minGap = std::min(minGap, gap);
            maxGap = std::max(maxGap, gap);
            minSpeed = std::min(minSpeed, ws[i]->maxSpeed);
        }
        // Waypoints stand at most about 5 m apart somewhere in the bend and more than 30 m apart
        // on a straight. Finding both in one lane shows that the spacing follows the shape of the
        // road.
        EXPECT_LE(minGap, 5.5f);
        EXPECT_GT(maxGap, 30.0f);
        EXPECT_LT(minSpeed, 100.0f / 3.6f);
        // Leaves the test once the piece has been checked. Falling out of the loop means that no
        // road has this name, and that must fail instead of passing without a check.
        return;
    }
    FAIL() << "no bent piece";
}

TEST_F(WorldGenTest, JunctionMovementsConflictsAndEntries) {
    struct Case {
        const char* name;
        size_t movements;
        size_t entries;
        size_t approaches;
        bool lights;
    };
    // Centre: M1 west and east bring 2 lanes each, R1 one; each entry reaches both other roads.
    // Fork: three one-lane approaches.
    const Case cases[] = {{"Centre", 10, 5, 3, true}, {"Fork", 6, 3, 3, false}};
    // Movements are entries times reachable roads: Centre has 5 entries with 2 roads each, so 10,
    // and Fork has 3 entries with 2 roads each, so 6.
    for (const Case& c : cases) {
        Ref<JunctionArea> area = Junction(c.name);
        ASSERT_TRUE(area) << c.name;
        EXPECT_EQ(area->trafficLights, c.lights);
        Ref<TrafficJunction> junction = area->GetComponent<TrafficJunction>();
        EXPECT_EQ(junction->movements.size(), c.movements) << c.name;
        size_t entries = 0;
        for (const auto& w : area->GetComponentsInChildren<TrafficWaypoint>(true)) {
            // Every waypoint under the junction's object refers back to it. Waypoints on road
            // lanes have no junction, as the road test checks.
            EXPECT_EQ(w->junction, junction) << w->id;
            if (w->junctionEntry) ++entries;
        }
        EXPECT_EQ(entries, c.entries) << c.name;
        size_t conflicts = 0;
        for (const auto& movement : junction->movements) {
            // Both ends must be there before their flags are read in the two lines that follow.
            ASSERT_TRUE(movement->entry && movement->exit);
            EXPECT_TRUE(movement->entry->junctionEntry);
            EXPECT_TRUE(movement->exit->junctionExit);
            conflicts += movement->conflicts.size();
        }
        // Paths that cross or merge have to know of each other. The exact number is left open, but
        // a junction with no conflict at all would be wrong.
        EXPECT_GT(conflicts, 0u) << c.name;
        EXPECT_EQ(area->graphNode->id, area->graphNodeId);
        // The navigation lane of each road direction arriving or leaving touches the node; the
        // leaving ones are its exits.
        const RoadGraphNode& node = *area->graphNode;
        // An approach brings one navigation lane in and one out, so three approaches make 6 lanes
        // at the node, of which 3 are exits.
        EXPECT_EQ(node.laneIdList.size(), 2 * c.approaches) << c.name;
        EXPECT_EQ(node.exits.size(), c.approaches) << c.name;
        EXPECT_EQ(node.laneIds, node.laneIdList) << c.name;
    }
}

TEST_F(WorldGenTest, SignalsGovernEveryMovementFromTheOpposedLists) {
    Ref<JunctionArea> area = Junction("Centre");
    Ref<TrafficLightController> controller = area->GetComponent<TrafficLightController>();
    ASSERT_TRUE(controller);
    // M1 west and east lie on one axis (list A), R1 across it (list B).
    EXPECT_EQ(controller->lightsA.size(), 2u);
    EXPECT_EQ(controller->lightsB.size(), 1u);
    // Counts how many movements each light governs. A light that governs none would read as 0 here
    // and fail the counts below.
    std::map<const TrafficLight*, int> uses;
    for (const auto& movement : area->GetComponent<TrafficJunction>()->movements) {
        ASSERT_TRUE(movement->light);
        ++uses[movement->light.get()];
    }
    // Each light governs the movements of its approach: 2 lanes x 2 roads, or 1 x 2.
    for (const auto& light : controller->lightsA) EXPECT_EQ(uses[light.get()], 4);
    // The counts add up to the movements of Centre: 4 + 4 for the two motorway lights and 2 for
    // this one make 10.
    EXPECT_EQ(uses[controller->lightsB[0].get()], 2);
}

TEST_F(WorldGenTest, ThePriorityRoadGoesStraightOnOneLane) {
    Ref<TrafficJunction> junction = Junction("Fork")->GetComponent<TrafficJunction>();
    int straight = 0;
    int worstStraight = 0;
    // Starts above the priorities expected here, so that the first movement that is not straight
    // lowers it.
    int bestOther = 1000;
    for (const auto& movement : junction->movements) {
        // Going straight on keeps to one lane object through the junction, so entry and exit share
        // it. A turning movement enters and leaves on different lanes.
        const bool isStraight = movement->entry->lane == movement->exit->lane;
        const bool onR2 = movement->entry->id.rfind("Fork/R2/", 0) == 0;
        if (isStraight) {
            EXPECT_TRUE(onR2) << movement->entry->id;
            ++straight;
            worstStraight = std::max(worstStraight, movement->priority);
        } else {
            bestOther = std::min(bestOther, movement->priority);
        }
        // Fork is controlled by priority, so its movements have no light to obey.
        EXPECT_FALSE(movement->light);
    }
    // R2 runs through Fork once in each direction. The other 4 of the 6 movements are turns.
    EXPECT_EQ(straight, 2);
    EXPECT_EQ(worstStraight, 0);
    // Straight movements stay at priority 0 and turns begin at 1, so the two groups do not
    // overlap.
    EXPECT_GE(bestOther, 1);
}

TEST_F(WorldGenTest, IdsAreUniqueBordersResolveAndNavigationIsBuilt) {
    std::set<std::string> ids;
    for (const auto& [id, w] : world.waypointsById) {
        EXPECT_EQ(w->id, id);
        ids.insert(id);
    }
    // In the generated world a border waypoint holds its successor both as an id and as a direct
    // link, and the two must agree. After loading from tile files only the id is left, which the
    // tool test checks.
    for (const auto& border : world.borderWaypoints) {
        ASSERT_EQ(border->nextIds.size(), 1u);
        ASSERT_EQ(border->next.size(), 1u) << border->id;
        EXPECT_EQ(border->next[0]->id, border->nextIds[0]);
    }
    // 10 road groups; Centre 3 approach groups and 10 connectors; Fork 3 approach groups and 4
    // connectors (R2 goes straight on its approach lanes).
    ASSERT_EQ(world.navLanes.size(), 30u);
    for (size_t i = 0; i < world.navLanes.size(); ++i) {
        const auto& nav = world.navLanes[i];
        // A lane's id is its index in navLanes, so the ids run from 0 without gaps.
        EXPECT_EQ(nav->record->id, static_cast<int>(i));
        EXPECT_FALSE(nav->points().empty());
        EXPECT_TRUE(nav->container);
        // Densely sampled lanes are exempt from this check; the others must lead on to at least
        // one further lane.
        if (!nav->densePoints) {
            EXPECT_FALSE(nav->record->connections.empty()) << nav->gameObject()->name();
        }
    }
}

// What the route search counts for driving a lane from its first point to its last is the lane's
// length, to within one point step (and the little the lanes of a group differ in a bend), for a
// junction's densely sampled lanes as for the road lanes.
TEST_F(WorldGenTest, ALanesSearchCostIsItsLength) {
    int dense = 0;
    for (const auto& nav : world.navLanes) {
        const LaneRecord& lane = *nav->record;
        // The cost is asked for between point indices, so the last index stands for the end of the
        // lane.
        const int last = static_cast<int>(nav->points().size()) - 1;
        ASSERT_GT(lane.length, 0.0f) << nav->gameObject()->name();
        // The margin is one point step plus 2 m. The step covers rounding to whole points, the 2 m
        // the differences between a group's lanes in a bend.
        EXPECT_NEAR(lane.LaneSpanCost(0, last), lane.length, nav->GetPointSpacing() + 2.0f) << nav->gameObject()->name();
        if (nav->densePoints) ++dense;
    }
    // Without a dense lane among them the loop would pass while checking road lanes alone.
    EXPECT_GT(dense, 0) << "the junctions' lanes are among them";
}

// Whether a triangle of the mesh, placed by the transform, holds the point seen from above.
bool Covers(const Mesh& mesh, const Transform& transform, const Vector3& point) {
    const std::vector<int> t = mesh.triangles();
    const auto& v = mesh.vertices();
    // The sign tells on which side of the line from a to b the point lies, using x and z and
    // leaving height out. For a = (0, 0), b = (1, 0) and p = (0.25, 0.25) the result is 0.25;
    // swapping a and b flips the sign.
    const auto side = [](const Vector3& a, const Vector3& b, const Vector3& p) {
        return (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
    };
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const Vector3 a = transform.TransformPoint(v[t[i]]);
        const Vector3 b = transform.TransformPoint(v[t[i + 1]]);
        const Vector3 c = transform.TransformPoint(v[t[i + 2]]);
        const float ab = side(a, b, point), bc = side(b, c, point), ca = side(c, a, point);
        // The point is inside when it lies on the same side of all three edges. Accepting both
        // signs makes the winding irrelevant, and allowing 0 counts a point on an edge as covered,
        // so neighbouring triangles leave no seam.
        if ((ab <= 0 && bc <= 0 && ca <= 0) || (ab >= 0 && bc >= 0 && ca >= 0)) return true;
    }
    return false;
}

TEST_F(WorldGenTest, EveryAreaIsDrawnByAFlatSurfaceUnderAllItsWaypoints) {
    std::string error;
    // Surfaces are a step of their own after generation. SetUp does not run it, so the areas have
    // no renderer before this call.
    ASSERT_TRUE(AddRoadSurfaces(description, GeneratorSettings{}, world, error)) << error;
    for (const Ref<TrafficArea>& area : world.Areas()) {
        const std::string name = area->gameObject()->name();
        const Ref<MeshRenderer> renderer = area->GetComponent<MeshRenderer>();
        ASSERT_TRUE(renderer) << name;
        // The surface is the area's renderer, and so its box.
        EXPECT_EQ(TrafficArea::FindLargestRenderer(*area->gameObject()), renderer) << name;
        ASSERT_EQ(renderer->sharedMaterials().size(), 1u);
        // Looked up by the material's pointer. A material that was not recorded makes at() throw,
        // which fails the test.
        EXPECT_EQ(world.assetPaths.at(renderer->sharedMaterials()[0].get()), kRoadMaterial);
        const Ref<Mesh> mesh = area->GetComponent<MeshFilter>()->sharedMesh();
        ASSERT_TRUE(mesh) << name;
        const bool junction = RefCast<JunctionArea>(area) != nullptr;
        // A road's surface has a positive width and a junction's does not, so the comparison
        // expects exactly one of the two to hold.
        EXPECT_EQ(area->GetComponent<RoadSurface>()->width > 0.0f, !junction) << name;
        for (const auto& waypoint : area->GetComponentsInChildren<TrafficWaypoint>(true)) {
            const Vector3 p = waypoint->position();
            EXPECT_TRUE(Covers(*mesh, *area->transform(), p)) << name << " " << waypoint->id;
        }
        // At the road's own height: the surface lies on the ground the wheels roll on.
        const Bounds box = renderer->bounds();
        for (const auto& waypoint : area->GetComponentsInChildren<TrafficWaypoint>(true)) {
            EXPECT_GE(waypoint->position().y, box.min().y - 0.1f) << waypoint->id;
            EXPECT_LE(waypoint->position().y, box.max().y + 0.1f) << waypoint->id;
        }
    }
}

TEST_F(WorldGenTest, OverviewShowsLanesWaypointsMovementsAndBorders) {
    // A disabled waypoint shows blue and an inactive one its 500 m line (seen from above: a dot).
    Ref<TrafficWaypoint> odd = world.roads[0]->groups[0]->lanes[0]->waypoints[2];
    // Has to be set before the picture is drawn, since the colour is taken from the waypoint's
    // state at that moment.
    odd->isEnabled = false;
    const OverviewPicture picture = DrawOverview(world, description.tileSize, 1024);
    ASSERT_EQ(picture.width, 1024);
    ASSERT_EQ(picture.height, 1024);  // two by two tiles
    // Turns a world position into a pixel: the distance from the picture's lower corner divided by
    // metres per pixel, cut to a whole number. Rows follow z from minZ, and a pixel takes four
    // bytes, of which the alpha is dropped.
    auto at = [&](const Vector3& p) {
        const int x = static_cast<int>((p.x - picture.minX) / picture.metresPerPixel);
        const int y = static_cast<int>((p.z - picture.minZ) / picture.metresPerPixel);
        const uint8_t* px = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
        return std::array<int, 3>{px[0], px[1], px[2]};
    };
    EXPECT_EQ(at(odd->position()), (std::array<int, 3>{0, 0, 255}));
    // A waypoint of a straight, by its speed: red 80/3.6/50.
    const Ref<TrafficWaypoint> plain = world.roads[0]->groups[0]->lanes[0]->waypoints[3];
    // Speed is scaled so that 50 m/s is full red, then rounded: 22.22 m/s gives 0.444 * 255 + 0.5,
    // cut to 113.
    EXPECT_EQ(at(plain->position()), (std::array<int, 3>{static_cast<int>(plain->maxSpeed / 50.0f * 255.0f + 0.5f), 0, 0}));
    std::map<std::array<int, 3>, int> colours;
    // Counts the pixels of each colour. The totals are lower bounds, so the checks don't depend on
    // the exact drawing. The extra parentheses below keep the commas inside the braces from
    // splitting the macro's arguments.
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        ++colours[{picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]}];
    }
    EXPECT_GT((colours[{0, 0, 0}]), 100);      // lanes
    EXPECT_GT((colours[{255, 255, 0}]), 100);  // movements
    EXPECT_GT((colours[{153, 153, 153}]), 1000);  // tile borders
    EXPECT_FALSE(EncodeOverview(picture).empty());
}

// Delivery locations on top in magenta: the yard outline, the marker's cross and the drop points.
TEST_F(WorldGenTest, OverviewMarksTheDeliveryLocations) {
    // The yard is centred on (500, 500) and measures 200 by 100, so its outline runs from 400 to
    // 600 in x and from 450 to 550 in z. The test points (400, 500) and (500, 550) lie on that
    // outline.
    LocationDesc yard;
    yard.name = "Yard";
    yard.yard = Point3{500.0f, 0.0f, 500.0f};
    yard.yardSize = PlaceXZ{200.0f, 100.0f};
    yard.marker = Point3{450.0f, 0.0f, 480.0f};
    yard.dropPoints.push_back(DropPointDesc{"Bay", Point3{560.0f, 0.0f, 520.0f}, 0.0f, 1});
    description.locations.push_back(yard);
    // The same world without the description. It shows that the checked pixels are magenta because
    // of the locations and not because of something else drawn there.
    const OverviewPicture plain = DrawOverview(world, description.tileSize, 1024);
    const OverviewPicture marked = DrawOverview(world, description.tileSize, 1024, &description);
    auto at = [](const OverviewPicture& picture, float x, float z) {
        const int px = static_cast<int>((x - picture.minX) / picture.metresPerPixel);
        const int py = static_cast<int>((z - picture.minZ) / picture.metresPerPixel);
        const uint8_t* c = &picture.rgba[(static_cast<size_t>(py) * picture.width + px) * 4];
        return std::array<int, 3>{c[0], c[1], c[2]};
    };
    const std::array<int, 3> magenta{255, 0, 255};
    for (const auto& [x, z] : {std::pair{450.0f, 480.0f}, std::pair{560.0f, 520.0f}, std::pair{400.0f, 500.0f},
                               std::pair{500.0f, 550.0f}}) {
        EXPECT_EQ(at(marked, x, z), magenta) << x << ", " << z;
        EXPECT_NE(at(plain, x, z), magenta) << x << ", " << z;
    }
    EXPECT_NE(at(marked, 500.0f, 500.0f), magenta) << "the yard is outlined, not filled";
}

TEST_F(WorldGenTest, AddingACityKeepsEveryWaypointId) {
    // The ids are noted before the world grows. They must not depend on how many places or roads
    // the description lists.
    std::set<std::string> before;
    for (const auto& [id, w] : world.waypointsById) before.insert(id);
    WorldDescription larger = description;
    larger.cities.push_back(CityDesc{"Southend", "Westland", PlaceXZ{900, -900}});
    // The new road meets Centre, an existing junction, so the ids there must also survive an
    // additional approach.
    larger.roads.push_back(RoadDesc{"R3", {{"Centre", {}}, {"Southend", {}}}, 1, 60.0f, "country"});
    GeneratedWorld grown;
    std::string error;
    ASSERT_TRUE(GenerateWorld(larger, GeneratorSettings{}, grown, error)) << error;
    for (const std::string& id : before) EXPECT_TRUE(grown.waypointsById.count(id)) << id;
    // The new road and its approach must add waypoints of their own, so the count has to rise
    // strictly.
    EXPECT_GT(grown.waypointsById.size(), before.size());
}

TEST_F(WorldGenTest, PlainExportListsPlacesAndOneEdgePerPieceAndDirection) {
    const std::string nodes = PlainNodes(description, world);
    // Centre, with its lights, is exported as traffic_light. Fork and the city Westford, which
    // have none, are both exported as priority.
    for (const char* node : {R"(<node id="Centre" x="900" y="200" type="traffic_light"/>)",
                             R"(<node id="Fork" x="900" y="800" type="priority"/>)",
                             R"(<node id="Westford" x="100" y="200" type="priority"/>)"}) {
        EXPECT_NE(nodes.find(node), std::string::npos) << node << "\n" << nodes;
    }
    const std::string edges = PlainEdges(world);
    size_t count = 0;
    // Each search begins one character past the last match, so an edge is counted once. Five
    // pieces in two directions give the 10 expected below.
    for (size_t at = edges.find("<edge "); at != std::string::npos; at = edges.find("<edge ", at + 1)) ++count;
    EXPECT_EQ(count, 10u);
    // The suffix f or r gives the direction, and the reverse edge swaps both its ends and its
    // shape. Speeds are in m/s. The shape lists the bare corner at 1400,-250, not the rounded arc
    // that the lanes follow.
    for (const char* edge :
         {R"(<edge id="M1/Centre-Eastby/f" from="Centre" to="Eastby" numLanes="2" speed="27.777779" shape="900,200 1400,-250 1900,200"/>)",
          R"(<edge id="R1/Centre-Fork/r" from="Fork" to="Centre" numLanes="1" speed="22.222223" shape="900,800 900,200"/>)"}) {
        EXPECT_NE(edges.find(edge), std::string::npos) << edge << "\n" << edges;
    }
}

// The outside simulator's network converter reads the plain export; skipped where it is not
// installed (scripts/setup --bench installs it).
TEST_F(WorldGenTest, ThePlainExportIsReadByTheNetworkConverter) {
    // The shell's exit status is not 0 when the command cannot be found, and the test is then
    // skipped instead of failing.
    if (std::system("command -v netconvert >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "netconvert is not installed (scripts/setup --bench installs it)";
    }
    const fs::path base = fs::temp_directory_path() / ("plain-" + std::to_string(::getpid()));
    fs::create_directories(base);
    // Both streams are unnamed and close at once, so the files are complete before the converter
    // starts.
    std::ofstream(base / "network.nod.xml") << PlainNodes(description, world);
    std::ofstream(base / "network.edg.xml") << PlainEdges(world);
    // Changing into the folder first lets the file names stay relative. Both output streams go to
    // a log, which then serves as the message of a failed check.
    const std::string command = "cd '" + base.string() +
                                "' && netconvert --node-files network.nod.xml --edge-files network.edg.xml"
                                " -o network.net.xml >convert.log 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream log(base / "convert.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(status, 0) << text.str();
    // A zero exit status is not enough by itself; the log must not mention an error either.
    EXPECT_EQ(text.str().find("Error"), std::string::npos) << text.str();
    EXPECT_TRUE(fs::exists(base / "network.net.xml"));
    fs::remove_all(base);
}

TEST(WorldToolTest, TwoRunsGiveTheSameFilesAndBadInputIsRefused) {
    const fs::path base = fs::temp_directory_path() / ("worldgen-" + std::to_string(::getpid()));
    std::string error;
    for (const char* run : {"a", "b"}) {
        // Both runs start from a fresh engine, so nothing left by the first can shape the second.
        engine::Engine::Reset();
        ASSERT_EQ(RunWorldTool(kTiny, (base / run).string(), error), 0) << error;
    }
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(base / "a")) {
        if (!entry.is_regular_file()) continue;
        ++files;
        // The file at the same relative path in the second run. If it is missing, its stream
        // yields no text and the comparison with a file that has content fails.
        const fs::path twin = base / "b" / fs::relative(entry.path(), base / "a");
        std::ifstream x(entry.path()), y(twin);
        std::stringstream sx, sy;
        sx << x.rdbuf();
        sy << y.rdbuf();
        EXPECT_EQ(sx.str(), sy.str()) << entry.path();
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".scene.json")) {
            EXPECT_TRUE(nlohmann::json::parse(sx.str()).contains("objects")) << name;
        }
    }
    // Tiles 0_0, 1_0 (and the cells the pieces' middles fall in).
    EXPECT_GE(files, 2u);

    // The tiles load back with every waypoint, border links as ids only; the signs in them name
    // the sign assets written beside them.
    engine::Engine::Reset();
    // The road surfaces and the ground name the pack's materials.
    fs::create_directories(base / "a" / "materials" / "world");
    for (const char* material : {"Road", "Grass", "Dirt", "Sand"}) {
        const std::string file = std::string(material) + ".asset.json";
        fs::copy_file(fs::path(LONGHAUL_ASSETS_DIR) / "materials" / "world" / file, base / "a" / "materials" / "world" / file,
                      fs::copy_options::overwrite_existing);
    }
    // The scenes name their assets relative to this path, so it must be set before the first tile
    // is loaded.
    Application::SetStreamingAssetsPath((base / "a").string());
    size_t waypoints = 0;
    for (const auto& entry : fs::directory_iterator(base / "a" / "world")) {
        if (!entry.path().filename().string().ends_with(".scene.json")) continue;
        engine::Scene scene = engine::SceneManager::CreateScene(entry.path().stem().string());
        ASSERT_TRUE(engine::SceneFile::LoadInto(entry.path(), scene.handle(), error)) << error;
        for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
            for (const auto& w : root->GetComponentsInChildren<TrafficWaypoint>(true)) {
                ++waypoints;
                // A waypoint whose successor lies across a border comes back with the id alone and
                // no direct link. Links inside a tile must all point to something, as the loop
                // below checks.
                if (!w->nextIds.empty()) {
                    EXPECT_TRUE(w->next.empty()) << w->id;
                }
                for (const auto& n : w->next) EXPECT_TRUE(n) << w->id;
            }
        }
    }
    // 14 lanes with at least 6 waypoints make 84 on the roads alone. The junctions add their own,
    // so the total must be higher.
    EXPECT_GT(waypoints, 14u * 6u);

    // An unknown city: one line naming the file and the road, status 2, nothing written.
    nlohmann::json bad = nlohmann::json::parse(std::ifstream(kTiny));
    // The second road is R1, and its far end becomes a place that does not exist. The error must
    // name the file, the road and the unknown place.
    bad["roads"][1]["chain"][1] = "Nowhere";
    const fs::path badFile = base / "bad.json";
    std::ofstream(badFile) << bad.dump();
    engine::Engine::Reset();
    EXPECT_EQ(RunWorldTool(badFile.string(), (base / "c").string(), error), 2);
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find("R1"), std::string::npos) << error;
    EXPECT_NE(error.find("Nowhere"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // The output folder itself must be absent, so the refusal has to come before any folder is
    // made.
    EXPECT_FALSE(fs::exists(base / "c"));
    fs::remove_all(base);
}

// Descriptions beyond the world's bounds, each one change of the tiny world: refused with one
// line naming the file and the entry, status 2, before any work and with nothing written.
TEST(WorldToolTest, DescriptionsBeyondTheBoundsAreRefusedBeforeAnyWork) {
    using json = nlohmann::json;
    const fs::path base = fs::temp_directory_path() / ("worldgen-bounds-" + std::to_string(::getpid()));
    fs::create_directories(base);
    const json tiny = json::parse(std::ifstream(kTiny));
    // change edits a fresh copy of the tiny world, and named is the text the error must contain.
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        const char* named;
    };
    // 1e308 is a valid double and so passes the JSON parser, but it fits neither a float, which
    // ends near 3.4e38, nor an int.
    const Case cases[] = {
        {"a tile size past any float", [](json& d) { d["tileSize"] = 1e308; }, "tileSize"},
        {"a tile size of 1000 km", [](json& d) { d["tileSize"] = 1e6; }, "tileSize: above"},
        {"a city at 1e9 m", [](json& d) { d["cities"][0]["position"] = json::array({1e9, 200}); }, "cities[0] (Westford)"},
        {"a city at 1000 km", [](json& d) { d["cities"][0]["position"] = json::array({1e6, 200}); }, "cities[0] (Westford)"},
        {"a city 1e308 m high", [](json& d) { d["cities"][0]["height"] = 1e308; }, "cities[0] (Westford): \"height\""},
        {"a bend that makes the world 100 km wide",
         [](json& d) { d["roads"][0]["chain"][2] = json::array({-99000, 0}); }, "roads[0] (M1): the world grows wider"},
        {"small tiles under a wide world",
         [](json& d) {
             // With 100 m tiles, a city 30 km out in x and a junction 30 km out in z span about
             // 300 by 300 tiles, some 90,000. The number of tiles is what gets refused here.
             d["tileSize"] = 100;
             d["cities"][1]["position"] = json::array({30000, 200});
             d["junctions"][1]["position"] = json::array({900, 30000});
         },
         "tileSize: the world covers"},
        {"a seed past any int", [](json& d) { d["seed"] = 1e308; }, "seed"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that the changes do not pile up and the error belongs to
        // this one change.
        json description = tiny;
        c.change(description);
        const fs::path file = base / "bad.json";
        std::ofstream(file) << description.dump();
        const fs::path out = base / "out";
        std::string error;
        engine::Engine::Reset();
        // The overview is asked for inside the output folder, so writing it too early would create
        // that folder and fail the last check of the loop.
        EXPECT_EQ(RunWorldTool(file.string(), out.string(), error, (out / "overview.png").string()), 2) << c.what;
        // The line has to begin with the file's path and a colon, so the mistake can be traced to
        // its file.
        EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
        EXPECT_FALSE(fs::exists(out)) << c.what << ": nothing written";
    }
    fs::remove_all(base);
}

// The overview's folder is made when it is missing (it may be the output folder itself), and a
// world with nothing to draw still gets its picture: the one tile at the origin.
TEST(WorldToolTest, TheOverviewIsWrittenIntoANewFolderAndForAnEmptyWorld) {
    const fs::path base = fs::temp_directory_path() / ("worldgen-overview-" + std::to_string(::getpid()));
    fs::create_directories(base);
    const fs::path empty = base / "empty.json";
    // An empty object is a valid description without places or roads.
    std::ofstream(empty) << "{}";
    for (const std::string& description : {kTiny, empty.string()}) {
        // Both passes use the same folder. It is removed at the end of each, so the second has to
        // create it again and cannot pass on the first one's picture.
        const fs::path out = base / "world";
        std::string error;
        engine::Engine::Reset();
        ASSERT_EQ(RunWorldTool(description, out.string(), error, (out / "overview.png").string()), 0) << description << ": " << error;
        std::ifstream png(out / "overview.png", std::ios::binary);
        // The parentheses around the first iterator keep this from being read as a function
        // declaration. The file is opened as binary so that its bytes arrive unchanged.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
        engine::PngCodec::Image picture;
        // Decoding shows that the file is a complete PNG and not just present.
        EXPECT_TRUE(engine::PngCodec::Decode(bytes, picture, error)) << description << ": " << error;
        EXPECT_GT(picture.width, 0) << description;
        fs::remove_all(out);
    }
    fs::remove_all(base);
}

// Adds nothing to the platform fixture, because each case below parses and generates a world of
// its own.
class WorldRefusalTest : public engine::test::PlatformTest {};

TEST_F(WorldRefusalTest, NetworksThatCannotBeBuiltAreRefused) {
    struct Case {
        const char* what;
        const char* roads;
        const char* expected;
    };
    // Place J lies at (400, 300), off the road from W to E, so the first network leaves it
    // unreached. The piece from J to J has no length at all. The last road covers the stretch
    // between W and J more than once, which repeats its waypoint ids.
    const Case cases[] = {
        {"a junction no road reaches", R"([{"name": "A", "chain": ["W", "E"], "speedKmh": 50}])", "no road reaches it"},
        {"a piece shorter than its junction ends",
         R"([{"name": "A", "chain": ["W", "J", "W"], "speedKmh": 50}, {"name": "B", "chain": ["J", "J"], "speedKmh": 50}])",
         "too short"},
        {"a road through one piece twice", R"([{"name": "A", "chain": ["W", "J", "W", "J", "E"], "speedKmh": 50}])",
         "two waypoints with the id"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"countries": [{"name": "C"}],
            "cities": [{"name": "W", "country": "C", "position": [0, 0]}, {"name": "E", "country": "C", "position": [900, 0]}],
            "junctions": [{"name": "J", "position": [400, 300], "control": "priority"}], "roads": )") + c.roads + "}";
        WorldDescription description;
        std::string error;
        // These descriptions are well formed and must parse. The mistake shows only when the
        // network is built, so the refusal has to come from GenerateWorld.
        ASSERT_TRUE(ParseWorldDescription(nlohmann::json::parse(text), "w.json", description, error)) << error;
        GeneratedWorld world;
        EXPECT_FALSE(GenerateWorld(description, GeneratorSettings{}, world, error)) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
}

TEST(WorldDescriptionTest, MistakesNameTheEntry) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each text is valid JSON, so the refusal comes from the description's own checks and not from
    // the JSON parser. The last one is an array where an object is needed.
    const Case cases[] = {
        {R"({"roads": [{"name": "A", "chain": ["X", "Y"], "speedKmh": 50}]})", "roads[0] (A): unknown place \"X\""},
        {R"({"countries": [{"name": "C"}], "cities": [{"name": "X", "country": "C", "position": [0, 0]}],
            "roads": [{"name": "A", "chain": ["X"], "speedKmh": 50}]})",
         "roads[0] (A): fewer than two places"},
        {R"({"cities": [{"name": "X", "country": "Q", "position": [0, 0]}]})", "cities[0] (X): unknown country"},
        {R"({"junctions": [{"name": "J", "position": [0, 0], "control": "roundabout"}]})", "junctions[0] (J): \"control\""},
        {R"([1, 2])", "not an object"},
    };
    for (const Case& c : cases) {
        WorldDescription out;
        std::string error;
        EXPECT_FALSE(ParseWorldDescription(nlohmann::json::parse(c.text), "w.json", out, error)) << c.text;
        // The name passed to the parser opens the message. No such file exists here, since the
        // text is handed over already parsed.
        EXPECT_EQ(error.rfind("w.json: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace longhaul::worldgen
