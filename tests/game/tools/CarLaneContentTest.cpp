// The world tool's car lanes: lanes beside the marked roads linked through junctions and turning
// round at cities, speed zones from the road limits, conflict zones where connectors cross, stop
// lines and light groups at signals, the road-network waypoints of marked roads, and the written
// world scene with the cars' pool and spawners.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/worldgen/CarLaneContent.h"
#include "app/worldgen/WorldOutput.h"
#include "game/traffic/RoadArea.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/traffic/cars/EnforcementCar.h"
#include "game/traffic/cars/LaneSplineTool.h"
#include "game/traffic/cars/TrafficCarLane.h"
#include "game/traffic/cars/TrafficCarManager.h"
#include "game/traffic/cars/TrafficCarPool.h"
#include "game/traffic/cars/TrafficCarSignalHead.h"
#include "game/traffic/cars/TrafficCarSpawner.h"
#include "game/traffic/cars/TrafficLightGroup.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Application.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul::worldgen {
namespace {

namespace fs = std::filesystem;
using cars::TrafficCarLane;

// A signalled junction C with a two-lane road north-south through it and a one-lane road west-east
// that bends north after C; an unmarked road joins W and S.
const char* kCross = R"({
  "countries": [{"name": "Land"}],
  "cities": [
    {"name": "N", "country": "Land", "position": [1000, 1700]},
    {"name": "S", "country": "Land", "position": [1000, 300]},
    {"name": "W", "country": "Land", "position": [300, 1000]},
    {"name": "E", "country": "Land", "position": [1400, 1500]}
  ],
  "junctions": [{"name": "C", "position": [1000, 1000], "control": "signals"}],
  "roads": [
    {"name": "NS", "chain": ["N", "C", "S"], "lanes": 2, "speedKmh": 60, "traffic": "cars"},
    {"name": "WE", "chain": ["W", "C", [1400, 1000], "E"], "lanes": 1, "speedKmh": 60, "traffic": "cars"},
    {"name": "X", "chain": ["W", [300, 300], "S"], "lanes": 1, "speedKmh": 80}
  ]
})";

// The path's own direction query at distance 0 serves for the start; the end is worked out from
// the last two points below.
Vector3 StartDirection(const TrafficCarLane& lane) { return lane.path.GetDirectionAtDistance(0.0f); }
// Heading of the last segment, as a unit vector. The path must have at least two points, because
// the index of the last but one is computed with unsigned arithmetic.
Vector3 EndDirection(const TrafficCarLane& lane) {
    const auto& p = lane.path.points;
    return (p.back().position - p[p.size() - 2].position).normalized();
}
// For unit vectors only: a dot product above 0.99 means the two headings differ by less than about
// 8 degrees. Longer or shorter vectors would shift that limit.
bool Along(const Vector3& a, const Vector3& b) { return Vector3::Dot(a, b) > 0.99f; }

// Builds the kCross network anew for each test. Parsing fills the description, generation turns it
// into a world, and the lane builder reads both, so the three steps can run only in this order.
class CarLaneContentTest : public engine::test::PlatformTest {
protected:
    // A fatal failure in here makes googletest skip the test body, so the tests can use the world
    // and the network without checking them again.
    void SetUp() override {
        PlatformTest::SetUp();
        std::string error;
        ASSERT_TRUE(ParseWorldDescription(nlohmann::json::parse(kCross), "cross.json", description, error)) << error;
        ASSERT_TRUE(GenerateWorld(description, GeneratorSettings{}, world, error)) << error;
        ASSERT_TRUE(BuildCarLanes(description, GeneratorSettings{}, world, network, error)) << error;
        ASSERT_TRUE(network.root);
    }

    // Road lanes first, then the connectors that join them at junctions and city ends. The list is
    // a copy, but its references point at the same lanes as the network, so pointers may be
    // compared.
    std::vector<Ref<TrafficCarLane>> All() const {
        auto all = network.lanes;
        all.insert(all.end(), network.connectors.begin(), network.connectors.end());
        return all;
    }

    WorldDescription description;
    GeneratedWorld world;
    // Road lanes belong to a group, one group per road piece and direction of travel. Connectors
    // have no group, and the tests below use that to tell the two kinds apart.
    CarLaneNetwork network;
};

TEST_F(CarLaneContentTest, LanesStandBesideTheRoadAndLinkWithoutGaps) {
    // NS and WE are each cut in two at C, which gives four pieces and, with two directions each, 8
    // groups. The unmarked road X adds none.
    EXPECT_EQ(network.groups.size(), 8u);
    // NS gives 2 pieces x 2 directions x 2 lanes = 8 lanes and WE gives 2 x 2 x 1 = 4, together
    // 12. Connectors are counted in a list of their own.
    EXPECT_EQ(network.lanes.size(), 12u);
    for (const auto& group : network.groups) {
        EXPECT_EQ(group->noOvertaking, group->laneCount < 2);
        EXPECT_EQ(int(group->lanes.size()), group->laneCount);
        for (const auto& lane : group->lanes) {
            // Lane k lies (k + 0.5) lane widths to the right of its travel, from the road's centre.
            const Vector3 centreStart = group->transform()->position();
            // Up cross forward points to the right of travel here: for a northbound lane (0, 0, 1)
            // it gives (1, 0, 0), for a southbound one (-1, 0, 0). The offset therefore comes out
            // positive in both directions.
            const Vector3 right = Vector3::Cross(Vector3::up, StartDirection(*lane)).normalized();
            const float side = Vector3::Dot(lane->GetStartPoint() - centreStart, right);
            // With lanes 3.5 wide, index 0 must lie 1.75 and index 1 must lie 5.25 from the centre
            // line.
            EXPECT_NEAR(side, (float(lane->groupIndex) + 0.5f) * 3.5f, 0.05f) << lane->gameObject()->name();
            EXPECT_EQ(lane->group, group);
        }
    }
    const auto all = All();
    // Raw pointers give identity, so a link to an equal-looking lane outside the network would be
    // noticed.
    const std::set<const TrafficCarLane*> known = [&] {
        std::set<const TrafficCarLane*> s;
        for (const auto& lane : all) s.insert(lane.get());
        return s;
    }();
    for (const auto& lane : all) {
        // No lane may be a dead end: even at a city a car must find a way on. The links are then
        // checked for null, for membership in the network and for a gap below 0.01 between the two
        // ends.
        ASSERT_FALSE(lane->nextLanes.empty()) << lane->gameObject()->name();
        for (const auto& next : lane->nextLanes) {
            ASSERT_TRUE(next);
            EXPECT_TRUE(known.count(next.get()));
            EXPECT_LT(Vector3::Distance(lane->GetEndPoint(), next->GetStartPoint()), 0.01f) << lane->gameObject()->name();
        }
    }
    // A city end turns each lane round onto the departing lane of the same index.
    for (const auto& lane : network.lanes) {
        // Keeps the lanes that arrive at city N, which are the two northbound lanes of the piece
        // from C. Lanes that leave N end near C and are skipped.
        if (Vector3::Distance(lane->GetEndPoint(), Vector3(1000, 0, 1700)) > 30.0f) continue;
        ASSERT_EQ(lane->nextLanes.size(), 1u);
        // Two links are followed: from the arriving lane to the turning connector, and from there
        // to the departing road lane.
        const auto& after = lane->nextLanes[0]->nextLanes;
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0]->groupIndex, lane->groupIndex);
        // Start directions can be compared for both lanes because this piece is straight: the
        // departing lane must head exactly the other way.
        EXPECT_TRUE(Along(StartDirection(*after[0]), StartDirection(*lane) * -1.0f));
    }
}

TEST_F(CarLaneContentTest, SpeedZonesFollowTheBendLimits) {
    int zones = 0;
    for (const auto& lane : network.lanes) {
        EXPECT_EQ(lane->defaultSpeed, 60.0f);
        // Only the piece from C to E changes heading, from east to north or the reverse, so its
        // dot product is near 0. The straight pieces give about 1, and 0.5 separates the two
        // cases.
        const bool bent = Vector3::Dot(StartDirection(*lane), EndDirection(*lane)) < 0.5f;
        EXPECT_EQ(!lane->speedZones.empty(), bent) << lane->gameObject()->name();
        for (const auto& zone : lane->speedZones) {
            ++zones;
            // Start and end are fractions of the path length, which is why their mean can be
            // passed to GetPositionAtFraction below.
            EXPECT_LT(zone.start, zone.end);
            EXPECT_LT(zone.speed, 60.0f);
            EXPECT_GT(zone.speed, 20.0f);
            // The zone lies on the bend round the corner at (1400, 1000).
            const Vector3 p = lane->path.GetPositionAtFraction((zone.start + zone.end) * 0.5f);
            // The height is dropped from the point, so that only the distance on the ground plane
            // counts.
            EXPECT_LT(Vector3::Distance(Vector3(p.x, 0, p.z), Vector3(1400, 0, 1000)), 60.0f);
        }
    }
    // The bent piece has one lane each way, and each of the two needs a zone of its own.
    EXPECT_GE(zones, 2) << "at least one per direction of the bent piece";
}

TEST_F(CarLaneContentTest, CrossingConnectorsConflictAndStopLinesStandAtSignals) {
    std::vector<Ref<TrafficCarLane>> south, east;
    for (const auto& c : network.connectors) {
        // Connectors carry no stop line: cars wait on the road lane before the junction, and a
        // fraction of 0 stands for none.
        EXPECT_EQ(c->stopLineFraction, 0.0f);
        EXPECT_FALSE(c->group);
        for (const auto& other : c->conflictingLanes) {
            ASSERT_TRUE(other);
            // If one lane lists another as conflicting, the other must list it too; otherwise only
            // one of the two would know of the crossing.
            EXPECT_NE(std::find(other->conflictingLanes.begin(), other->conflictingLanes.end(), c),
                      other->conflictingLanes.end())
                << "conflicts are mutual";
        }
        if (c->conflictingLanes.empty()) {
            // Equal start and end encode an empty zone, so a connector without crossings must keep
            // them equal. One with crossings needs a zone of real length within 0 to 1.
            EXPECT_EQ(c->zoneStart, c->zoneEnd) << "no zone without crossings";
        } else {
            EXPECT_LE(0.0f, c->zoneStart);
            EXPECT_LT(c->zoneStart, c->zoneEnd);
            EXPECT_LE(c->zoneEnd, 1.0f);
        }
        // Start and end heading together classify a connector. The same heading at both ends means
        // straight on, while turns at C and the turns at cities change it. Only southbound and
        // eastbound ones are collected, as one pair of crossing streams is enough here.
        const Vector3 a = StartDirection(*c), b = EndDirection(*c);
        if (Along(a, Vector3(0, 0, -1)) && Along(b, Vector3(0, 0, -1))) south.push_back(c);
        if (Along(a, Vector3(1, 0, 0)) && Along(b, Vector3(1, 0, 0))) east.push_back(c);
    }
    // The two southbound connectors come from the two lanes of NS, the single eastbound one from
    // WE.
    ASSERT_EQ(south.size(), 2u) << "both lanes go straight on";
    ASSERT_EQ(east.size(), 1u);
    for (const auto& s : south) {
        EXPECT_NE(std::find(s->conflictingLanes.begin(), s->conflictingLanes.end(), east[0]), s->conflictingLanes.end());
        // The crossing lies inside both zones.
        const float fs = s->path.GetFractionAtDistance(
            s->path.FindNearestDistance(Vector3(1000 + (s->GetStartPoint().x - 1000), 0, east[0]->GetStartPoint().z), 0.1f));
        // The crossing point has the x of this southbound connector and the z of the eastbound
        // one, because the first runs along z and the second along x. Its nearest distance on the
        // path is turned into a fraction, the unit of the zone's limits.
        EXPECT_LT(s->zoneStart, fs);
        EXPECT_GT(s->zoneEnd, fs);
    }
    for (const auto& lane : network.lanes) {
        // Tests the end of the lane, so it selects the lanes arriving at C. Lanes that leave C
        // only start there and must have no stop line.
        const bool atSignal = Vector3::Distance(lane->GetEndPoint(), Vector3(1000, 0, 1000)) < 40.0f;
        // Conflicts and zones belong to connectors; road lanes run side by side and must keep both
        // empty.
        EXPECT_EQ(lane->conflictingLanes.size(), 0u);
        EXPECT_EQ(lane->zoneStart, lane->zoneEnd);
        if (!atSignal) {
            EXPECT_EQ(lane->stopLineFraction, 0.0f) << lane->gameObject()->name();
            continue;
        }
        const Vector3 stop = lane->path.GetPositionAtFraction(lane->stopLineFraction);
        // The stored fraction depends on the lane's length, so it is turned back into a position:
        // the line must lie 2 before the end of the lane.
        EXPECT_NEAR(Vector3::Distance(stop, lane->GetEndPoint()), 2.0f, 0.05f) << lane->gameObject()->name();
    }
}

TEST_F(CarLaneContentTest, TheSignalledJunctionHasAHeadPerArrivingRoadAndAPhasePerAxis) {
    ASSERT_EQ(network.lightGroups.size(), 1u);
    const cars::TrafficLightGroup& group = *network.lightGroups[0];
    EXPECT_TRUE(group.signalsEnabled);
    ASSERT_EQ(group.phases.size(), 2u);
    // A set counts a lane once even if more than one head controls it, which makes the total of 6
    // below meaningful.
    std::set<const TrafficCarLane*> stopped;
    std::vector<Vector3> axes;
    for (const cars::TrafficLightPhase& phase : group.phases) {
        EXPECT_GT(phase.duration, 0.0f);
        // Two heads per phase, one for each of the two arms of the same road, so four heads for
        // the junction.
        ASSERT_EQ(phase.heads.size(), 2u);
        const Vector3 a = phase.heads[0]->transform()->forward(), b = phase.heads[1]->transform()->forward();
        EXPECT_LT(Vector3::Dot(a, b), -0.99f) << "the heads of a phase face each other";
        // One heading is enough to stand for the phase's axis, since the other head was just shown
        // to point the opposite way.
        axes.push_back(a);
        for (const auto& head : phase.heads) {
            ASSERT_FALSE(head->controlledLanes.empty());
            // A head sits two levels below the group: its parent's parent must be the transform of
            // the group itself.
            EXPECT_EQ(head->transform()->parent()->parent(), group.transform()) << "the heads share one lights root";
            for (const auto& lane : head->controlledLanes) {
                stopped.insert(lane.get());
                const Vector3 stop = lane->path.GetPositionAtFraction(lane->stopLineFraction);
                // One head serves both lanes of an NS arm, so it cannot stand on each stop line;
                // within 4 of both is accepted.
                EXPECT_LT(Vector3::Distance(head->transform()->position(), stop), 4.0f) << lane->gameObject()->name();
                // A head looks against the travel of the lanes it controls, so the two directions
                // are nearly opposite.
                EXPECT_LT(Vector3::Dot(head->transform()->forward(), EndDirection(*lane)), -0.99f)
                    << "facing the arriving cars";
            }
        }
    }
    // The absolute value is taken because either end of an axis may come first in its phase.
    EXPECT_LT(std::fabs(Vector3::Dot(axes[0], axes[1])), 0.01f) << "one phase per road";
    EXPECT_EQ(stopped.size(), 6u) << "both lanes of NS each way and WE's one each way";
    for (const auto& lane : All()) {
        // Leaves the connectors of C: road lanes have a group, and the turning connectors at the
        // cities start farther than 40 from the junction.
        if (lane->group || Vector3::Distance(lane->GetStartPoint(), Vector3(1000, 0, 1000)) > 40.0f) continue;
        for (const Vector3& end : {lane->GetStartPoint(), lane->GetEndPoint()}) {
            // The ends are moved into the group's own frame, where the junction box is centred on
            // the origin. Its size has two components, so local x is compared with half of x, and
            // local z with half of y.
            const Vector3 local = group.transform()->InverseTransformPoint(end);
            EXPECT_LT(std::fabs(local.x), group.junctionSize.x * 0.5f) << lane->gameObject()->name();
            EXPECT_LT(std::fabs(local.z), group.junctionSize.y * 0.5f) << lane->gameObject()->name();
        }
    }
}

// M carries cars from W to J, but the road on to E is unmarked. For cars J is therefore an end
// like a city, and the lane has to turn back there.
TEST(CarLaneDeadEndTest, ALaneArrivingWhereNoOtherCarRoadGoesOnTurnsRound) {
    const char* text = R"({"countries": [{"name": "C"}],
      "cities": [{"name": "W", "country": "C", "position": [0, 1000]}, {"name": "E", "country": "C", "position": [1200, 1000]}],
      "junctions": [{"name": "J", "position": [600, 1000], "control": "priority"}],
      "roads": [{"name": "M", "chain": ["W", "J"], "speedKmh": 50, "traffic": "cars"},
                {"name": "U", "chain": ["J", "E"], "speedKmh": 50}]})";
    // A plain TEST has no fixture to prepare the engine, so it is reset here before anything is
    // generated.
    engine::Engine::Reset();
    WorldDescription description;
    GeneratedWorld world;
    CarLaneNetwork network;
    std::string error;
    ASSERT_TRUE(ParseWorldDescription(nlohmann::json::parse(text), "end.json", description, error)) << error;
    ASSERT_TRUE(GenerateWorld(description, GeneratorSettings{}, world, error)) << error;
    ASSERT_TRUE(BuildCarLanes(description, GeneratorSettings{}, world, network, error)) << error;
    // Road lanes by piece and direction: W to J arrives at the junction, J to W leaves it.
    ASSERT_EQ(network.lanes.size(), 2u);
    // M is one piece with one lane each way, hence two lanes, with the one towards J first.
    const TrafficCarLane& arriving = *network.lanes[0];
    ASSERT_EQ(arriving.nextLanes.size(), 1u);
    const TrafficCarLane& turn = *arriving.nextLanes[0];
    ASSERT_EQ(turn.nextLanes.size(), 1u);
    // The turn must lead back onto the other lane of M, since there is no third lane it could
    // reach.
    EXPECT_EQ(turn.nextLanes[0], network.lanes[1]);
    EXPECT_LT(Vector3::Distance(turn.GetEndPoint(), network.lanes[1]->GetStartPoint()), 0.01f);
    EXPECT_TRUE(network.lightGroups.empty()) << "no signals at a priority junction";
}

TEST_F(CarLaneContentTest, MarkedRoadWaypointsStayNavigableButUnusableForPathFollowers) {
    int marked = 0, plain = 0;
    for (const auto& area : world.roads) {
        // Area names start with the road's name and a slash. X is the one unmarked road of kCross,
        // so any other area belongs to a marked road.
        const bool cars = area->gameObject()->name().rfind("Road X/", 0) != 0;
        for (const auto& w : area->GetComponentsInChildren<TrafficWaypoint>(true)) {
            // Only the enabled flag separates the two kinds: off on marked roads, on elsewhere.
            // The active flag stays on for both.
            EXPECT_EQ(w->isEnabled, !cars) << w->id;
            EXPECT_TRUE(w->isActive) << w->id;
            ++(cars ? marked : plain);
        }
    }
    // Both counters must have moved, or the checks in the loop would have passed without covering
    // one of the kinds.
    EXPECT_GT(marked, 0);
    EXPECT_GT(plain, 0);
    const auto nodes = network.root->GetComponentsInChildren<cars::SinglePointGraphNode>(true);
    // Only junction C gets a graph point, the four cities get none. Its key is the x and z of the
    // position written one after the other, here 1000 and 1000.
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->GetKey(), "10001000");
}

// Keys have no separator between the two numbers, so different positions can give the same text.
// The builder has to refuse such a world rather than let two points share a key.
TEST_F(CarLaneContentTest, TwoGraphPointsWithOneKeyRefuseTheWorld) {
    // (1, 234) and (12, 34) both give "1234".
    const char* text = R"({"countries": [{"name": "C"}],
      "cities": [{"name": "W1", "country": "C", "position": [-600, 234]}, {"name": "E1", "country": "C", "position": [600, 234]},
                 {"name": "W2", "country": "C", "position": [-600, 34]}, {"name": "E2", "country": "C", "position": [600, 34]}],
      "junctions": [{"name": "A", "position": [1, 234], "control": "priority"}, {"name": "B", "position": [12, 34], "control": "priority"}],
      "roads": [{"name": "R1", "chain": ["W1", "A", "E1"], "speedKmh": 50, "traffic": "cars"},
                {"name": "R2", "chain": ["W2", "B", "E2"], "speedKmh": 50, "traffic": "cars"}]})";
    WorldDescription other;
    GeneratedWorld otherWorld;
    CarLaneNetwork otherNetwork;
    std::string error;
    ASSERT_TRUE(ParseWorldDescription(nlohmann::json::parse(text), "keys.json", other, error)) << error;
    ASSERT_TRUE(GenerateWorld(other, GeneratorSettings{}, otherWorld, error)) << error;
    // Parsing and generation succeed for this world, so the refusal comes from the lane builder,
    // and its message must name both junctions and the key.
    EXPECT_FALSE(BuildCarLanes(other, GeneratorSettings{}, otherWorld, otherNetwork, error));
    EXPECT_NE(error.find("A and B share the point key \"1234\""), std::string::npos) << error;

    nlohmann::json bad = nlohmann::json::parse(kCross);
    // An unknown traffic value is refused one step earlier, by the parser, whose message must
    // quote the name of the field.
    bad["roads"][0]["traffic"] = "bikes";
    EXPECT_FALSE(ParseWorldDescription(bad, "cross.json", other, error));
    EXPECT_NE(error.find("\"traffic\""), std::string::npos) << error;
}

TEST(CarLaneToolTest, TheWorldSceneCarriesTheLanesAndTheTilesTheWaypointFlags) {
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    const fs::path base = fs::temp_directory_path() / ("carlanes-" + std::to_string(::getpid()));
    fs::create_directories(base);
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before the tool reads it.
    std::ofstream(base / "cross.json") << kCross;
    std::string error;
    engine::Engine::Reset();
    ASSERT_EQ(RunWorldTool((base / "cross.json").string(), (base / "out").string(), error), 0) << error;

    size_t disabled = 0;
    for (const auto& entry : fs::directory_iterator(base / "out" / "world")) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // Counts matches in the raw text, resuming one character after each hit. The pattern
        // includes the space after the colon, so it depends on how the writer formats JSON.
        for (size_t at = text.str().find("\"enabled\": false"); at != std::string::npos;
             at = text.str().find("\"enabled\": false", at + 1))
            ++disabled;
        EXPECT_EQ(text.str().find("\"active\": false"), std::string::npos);
    }
    EXPECT_GT(disabled, 20u);

    // Resets the engine again after the tool's run, so that what is counted below comes from the
    // written scene.
    engine::Engine::Reset();
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    fs::path worldScene;
    for (const auto& entry : fs::recursive_directory_iterator(base / "out")) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // The world scene is recognised by its file ending and by the text of the lanes' root
        // object, so neither its name nor its folder is fixed here.
        if (entry.path().filename().string().ends_with(".scene.json") && text.str().find("\"Car lanes\"") != std::string::npos)
            worldScene = entry.path();
    }
    ASSERT_FALSE(worldScene.empty());
    engine::Scene scene = engine::SceneManager::CreateScene("WorldScene");
    ASSERT_TRUE(engine::SceneFile::LoadInto(worldScene, scene.handle(), error)) << error;
    size_t lanes = 0, linked = 0;
    for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
        for (const auto& lane : root->GetComponentsInChildren<TrafficCarLane>(true)) {
            ++lanes;
            EXPECT_GE(lane->path.points.size(), 2u);
            // Only references that resolve to a lane are counted, so links lost in writing or
            // loading lower the sum.
            for (const auto& next : lane->nextLanes) linked += next ? 1 : 0;
        }
    }
    // The 12 road lanes of kCross plus at least one connector. As each lane has a successor, the
    // links must be at least as many as the lanes.
    EXPECT_GT(lanes, 12u);
    EXPECT_GE(linked, lanes);

    // The cars' runtime: the manager and ticker, a pool of switched-off cars with one enforcement
    // car, spawners whose capture cells hold every lane's middle, and the heads' lamps.
    std::vector<Ref<cars::TrafficCarSpawner>> spawners;
    Ref<cars::TrafficCarPool> pool;
    size_t heads = 0;
    for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
        if (root->name() == "Car traffic") {
            EXPECT_TRUE(root->GetComponent<cars::TrafficCarManager>());
            EXPECT_TRUE(root->GetComponent<cars::TrafficCarSpawnTicker>());
        }
        for (const auto& spawner : root->GetComponentsInChildren<cars::TrafficCarSpawner>(true)) spawners.push_back(spawner);
        if (auto found = root->GetComponentsInChildren<cars::TrafficCarPool>(true); !found.empty()) pool = found[0];
        for (const auto& head : root->GetComponentsInChildren<cars::TrafficCarSignalHead>(true)) {
            ++heads;
            ASSERT_EQ(head->greenLamps.size(), 1u);
            ASSERT_EQ(head->redLamps.size(), 1u);
            ASSERT_EQ(head->amberLamps.size(), 1u);
            EXPECT_EQ(head->greenLamps[0]->transform()->parent(), head->transform());
            EXPECT_FALSE(head->controlledLanes.empty());
        }
    }
    // The four heads of junction C, now counted after a round trip through the scene file.
    EXPECT_EQ(heads, 4u);
    ASSERT_TRUE(pool);
    int enforcement = 0, plain = 0;
    // Looks at the pool's direct children, each of which must be switched off while it waits for
    // use.
    for (int i = 0; i < pool->transform()->childCount(); ++i) {
        const Ref<GameObject> car = pool->transform()->GetChild(i)->gameObject();
        EXPECT_FALSE(car->activeSelf()) << car->name();
        // Tested before the controller, so a car that has both components counts as an enforcement
        // car and not as a plain one.
        if (car->GetComponent<cars::EnforcementCar>()) {
            ++enforcement;
        } else if (car->GetComponent<cars::TrafficCarController>()) {
            ++plain;
        }
    }
    EXPECT_EQ(enforcement, 1);
    EXPECT_GE(plain, 10);
    ASSERT_FALSE(spawners.empty());
    for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
        for (const auto& lane : root->GetComponentsInChildren<TrafficCarLane>(true)) {
            int capturing = 0;
            for (const auto& spawner : spawners) {
                EXPECT_NEAR(spawner->captureSize.x, 1000.0f, 0.05f) << "the tile size";
                // The middle of a lane decides which cell captures it. A lane in no cell would
                // belong to no spawner.
                if (spawner->IsInsideRect(lane->GetMidpoint(), spawner->captureSize.x, spawner->captureSize.y)) ++capturing;
            }
            // One cell, or two where the middle lies on their common edge.
            EXPECT_GE(capturing, 1) << lane->gameObject()->name();
            EXPECT_LE(capturing, 2) << lane->gameObject()->name();
        }
    }
    fs::remove_all(base);
}

}  // namespace
}  // namespace longhaul::worldgen
