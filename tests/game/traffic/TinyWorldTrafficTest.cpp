#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

#include "app/worldgen/WorldOutput.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/traffic/WaypointBarrier.h"
#include "game/world/WorldManager.h"
#include "platform/assets/MaterialPropertyBlock.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/io/Application.h"
#include "platform/render/Animator.h"
#include "platform/scene/SceneFile.h"
#include "platform/time/PlayerLoop.h"
#include "TrafficFixture.h"

namespace longhaul {
namespace {

namespace fs = std::filesystem;

// The tiles the world tool writes for worlds/tiny.json, loaded as tile scenes and registered with
// the traffic manager the way their load events register them.
class TinyWorldTrafficTest : public test::TrafficTest {
protected:
    static void SetUpTestSuite() {
        folder = fs::temp_directory_path() / ("traffic-tiny-" + std::to_string(::getpid()));
        engine::Engine::Reset();
        std::string error;
        status = worldgen::RunWorldTool(std::string(LONGHAUL_ASSETS_DIR) + "/../worlds/tiny.json", folder.string(), error);
        if (status != 0) failure = error;
        // The road surfaces and the ground name the pack's materials.
        fs::create_directories(folder / "materials" / "world");
        for (const char* material : {"Road", "Grass", "Dirt", "Sand"}) {
            const std::string file = std::string(material) + ".asset.json";
            fs::copy_file(fs::path(LONGHAUL_ASSETS_DIR) / "materials" / "world" / file, folder / "materials" / "world" / file,
                          fs::copy_options::overwrite_existing);
        }
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    void SetUp() override {
        TrafficTest::SetUp();
        ASSERT_EQ(status, 0) << failure;
        // The tiles name the sign assets the tool writes beside them.
        Application::SetStreamingAssetsPath(folder.string());
        // Build-list scenes, so that each tile has its own build index as in the game.
        std::vector<SceneEntry> list;
        for (const auto& entry : fs::directory_iterator(folder / "world")) {
            if (!entry.path().string().ends_with(".scene.json")) continue;  // the tables beside them
            list.push_back({entry.path().stem().string(), entry.path(), {}});
        }
        SceneManager::SetBuildList(list);
        for (const SceneEntry& entry : list) {
            ASSERT_TRUE(SceneManager::LoadScene(entry.name, LoadSceneMode::Additive)) << entry.name;
            tiles[entry.name] = SceneManager::GetSceneByName(entry.name);
        }
        Frames(1);  // the groups start
        for (auto& [name, scene] : tiles) {
            traffic->OnWorldTileLoaded(scene, LoadSceneMode::Additive);
            traffic->OnWorldSceneLoaded(scene, LoadSceneMode::Additive);
        }
    }

    // Every border waypoint of the loaded areas with the tile scene it belongs to.
    std::vector<std::pair<Ref<TrafficWaypoint>, std::string>> BorderWaypoints() {
        std::vector<std::pair<Ref<TrafficWaypoint>, std::string>> result;
        for (auto& [name, scene] : tiles) {
            for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
                Ref<TrafficArea> area = root->GetComponent<TrafficArea>();
                if (!area) continue;
                for (const auto& w : area->borderWaypoints)
                    if (w && !w->nextIds.empty()) result.emplace_back(w, name);
            }
        }
        return result;
    }

    // The manager's one prefab: a car object of the scene that never drives itself.
    void UseCarPrefab() {
        Ref<TrafficVehicle> prefab = AddVehicle("Car prefab", Vector3(0, -500, 0));
        prefab->active = false;
        traffic->vehiclePrefabs = {prefab};
    }

    // A car of the manager put on the lane at waypoint `index`, heading for the next one, the way
    // the spawner places its cars.
    Ref<TrafficVehicle> Place(const Ref<TrafficLane>& lane, int index, float targetSpeed) {
        Ref<TrafficVehicle> v = traffic->GetPooledVehicle(false);
        if (!v) return v;
        const Vector3 at = lane->waypoints[index]->position();
        const Ref<TrafficWaypoint>& next = lane->waypoints[index + 1];
        v->active = true;
        v->transform()->SetPositionAndRotation(at, Quaternion::LookRotation(next->position() - at));
        v->currentLane = lane;
        v->path.push_back(next);
        v->currentWaypoint = next;
        v->StartPath();
        v->driver->targetSpeed = targetSpeed;
        return v;
    }

    // The lanes of the two-lane road groups, with the longest straight first: the lanes whose
    // waypoints run on in one direction for the most metres.
    std::vector<Ref<TrafficLane>> TwoLaneRoadLanes() {
        std::vector<std::pair<float, Ref<TrafficLane>>> found;
        for (auto& [name, scene] : tiles) {
            for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
                Ref<RoadArea> area = root->GetComponent<RoadArea>();
                if (!area) continue;
                for (const auto& group : area->groups) {
                    if (!group || group->lanes.size() != 2) continue;
                    for (const auto& lane : group->lanes) {
                        const auto& w = lane->waypoints;
                        if (w.size() < 3) continue;
                        const Vector3 dir = (w[1]->position() - w[0]->position()).normalized();
                        size_t straight = 1;
                        while (straight + 1 < w.size() &&
                               Vector3::Dot(dir, (w[straight + 1]->position() - w[straight]->position()).normalized()) > 0.999f)
                            ++straight;
                        found.emplace_back(Vector3::Distance(w[0]->position(), w[straight]->position()), lane);
                    }
                }
            }
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<Ref<TrafficLane>> result;
        for (const auto& [length, lane] : found) result.push_back(lane);
        return result;
    }

    // The vehicles on the road.
    std::vector<Ref<TrafficVehicle>> OnRoad() const {
        std::vector<Ref<TrafficVehicle>> result;
        for (const auto& v : traffic->vehicles)
            if (v && v->active) result.push_back(v);
        return result;
    }

    static float ColourOf(const TrafficVehicle& v) {
        MaterialPropertyBlock block;
        v.renderers[0]->GetPropertyBlock(block);
        return block.GetFloat(TrafficManager::kColorIndexProperty);
    }

    static inline fs::path folder;
    static inline int status = -1;
    static inline std::string failure;
    std::map<std::string, Scene> tiles;
};

TEST_F(TinyWorldTrafficTest, ALaneEndingAtATileBorderContinuesIntoTheNeighbour) {
    const auto borders = BorderWaypoints();
    ASSERT_FALSE(borders.empty());
    int acrossTiles = 0;
    for (const auto& [w, tile] : borders) {
        ASSERT_FALSE(w->next.empty()) << w->id << ": every id resolves once all tiles are loaded";
        for (const auto& n : w->next) {
            ASSERT_TRUE(n) << w->id;
            EXPECT_EQ(n->previous.size(), 1u) << n->id << " keeps one predecessor";
            if (n->gameObject()->scene().name() != tile) ++acrossTiles;
        }
    }
    EXPECT_GT(acrossTiles, 0) << "some lanes continue into the neighbouring tile";
}

TEST_F(TinyWorldTrafficTest, TheGroupComingFromAnUnloadedNeighbourBecomesAnEntryGroup) {
    Ref<TrafficWaypoint> w;
    std::string neighbour;
    for (const auto& [candidate, tile] : BorderWaypoints()) {
        const std::string other = candidate->next.front()->gameObject()->scene().name();
        if (other != tile && RefCast<RoadArea>(candidate->lane->GetGroup()->GetArea())) {
            w = candidate;
            neighbour = other;
            break;
        }
    }
    ASSERT_TRUE(w) << "a road lane crossing into the neighbouring tile";
    Ref<TrafficLaneGroup> group = w->lane->GetGroup();
    Ref<TrafficLaneGroup> opposite = group->GetArea()->GetOtherGroup(group);
    ASSERT_TRUE(opposite);
    EXPECT_EQ(std::find(traffic->spawnGroups.begin(), traffic->spawnGroups.end(), opposite), traffic->spawnGroups.end());
    ASSERT_FALSE(SceneManager::UnloadSceneAsync(tiles[neighbour])->failed());
    Frames(3);
    EXPECT_NE(std::find(traffic->spawnGroups.begin(), traffic->spawnGroups.end(), opposite), traffic->spawnGroups.end());
    for (const auto& g : traffic->spawnGroups) EXPECT_TRUE(g) << "no destroyed group stays listed";
}

TEST_F(TinyWorldTrafficTest, WithEveryTileLoadedTheEntryGroupsAreTheRoadGroupsThatStartTheNetwork) {
    for (auto& [name, scene] : tiles) {
        for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
            Ref<TrafficArea> area = root->GetComponent<TrafficArea>();
            if (!area) continue;
            for (const auto& group : area->groups) {
                if (!group) continue;
                bool starts = false;
                for (const auto& lane : group->lanes)
                    starts = starts || (lane && !lane->waypoints.empty() && lane->waypoints.front()->previous.empty());
                const bool listed = std::find(traffic->spawnGroups.begin(), traffic->spawnGroups.end(), group) != traffic->spawnGroups.end();
                if (group->junction || group->kind != 0) {
                    EXPECT_FALSE(listed) << group->name() << ": no junction group";
                } else {
                    EXPECT_EQ(listed, starts) << group->name();
                }
            }
        }
    }
}

// The roads fill at the truck's spawn, every vehicle clear of the others of its lane, and the
// traffic drives; the instances stay within twice the cap.
TEST_F(TinyWorldTrafficTest, TheRoadsFillClearOfEachOtherAndTheTrafficDrives) {
    Ref<TrafficVehicle> prefab = AddVehicle("Car prefab", Vector3(0, -500, 0));
    prefab->active = false;
    traffic->vehiclePrefabs = {prefab};
    Ref<GameObject> truck = GameObject::Create("Truck");
    truck->transform()->SetPosition(Vector3(5000, 0, 5000));
    career.truckObject = truck;
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();  // a second spawn fills again
    ASSERT_GT(traffic->vehicles.size(), 3u);
    for (const auto& a : traffic->vehicles) {
        for (const auto& b : traffic->vehicles) {
            if (a == b || !a->active || !b->active || a->currentLane != b->currentLane) continue;
            EXPECT_GE(Vector3::Distance(a->position(), b->position()), 20.0f) << a->name() << " " << b->name();
        }
    }
    std::map<TrafficVehicle*, Vector3> start;
    for (const auto& v : traffic->vehicles) start[v.get()] = v->position();
    Seconds(20.0);
    int moved = 0;
    for (const auto& v : traffic->vehicles) {
        if (v->active && Vector3::Distance(start[v.get()], v->position()) > 20.0f) ++moved;
    }
    EXPECT_GT(moved, 0);
    EXPECT_LE(traffic->transform()->childCount(), 2 * traffic->maxVehicles);
}

// Cars waiting at a signal or crossing a junction hold its whole movement, entry to exit, on
// their path; that is the junction's route, not a runaway plan, and is not reported as one.
TEST_F(TinyWorldTrafficTest, CarsThroughTheJunctionsReportNoOverlongPlan) {
    UseCarPrefab();
    Ref<GameObject> truck = GameObject::Create("Truck");
    truck->transform()->SetPosition(Vector3(5000, 0, 5000));
    career.truckObject = truck;
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    ASSERT_GT(OnRoad().size(), 3u);
    int longRoutes = 0;  // frames of a vehicle holding a junction route longer than 10 waypoints
    for (int frame = 0; frame < 60 * 30; ++frame) {
        Frames(1);
        for (const auto& v : OnRoad()) {
            if (v->path.size() > static_cast<size_t>(TrafficVehicle::kMaxPlannedWaypoints) && v->currentJunction &&
                v->currentJunction->IsRegistered(v.get()))
                ++longRoutes;
        }
    }
    EXPECT_GT(longRoutes, 0) << "some car held a junction route of more than 10 waypoints";
    EXPECT_EQ(CountLog(LogType::Error, "plans more than 10 waypoints"), 0);
}

// Cars on the two-lane road keep their gaps while they drive: no two of one lane ever run into
// each other (a car that has just changed lane may cut in close, by a few centimetres).
TEST_F(TinyWorldTrafficTest, TheTwoLaneRoadFillsWithCarsThatKeepTheirGaps) {
    UseCarPrefab();
    Ref<GameObject> truck = GameObject::Create("Truck");
    truck->transform()->SetPosition(Vector3(5000, 0, 5000));
    career.truckObject = truck;
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    int onTwoLaneRoad = 0;
    for (int second = 0; second < 60; ++second) {
        Seconds(1.0);
        for (const auto& a : OnRoad()) {
            if (!a->currentLane || a->currentLane->GetGroup()->lanes.size() != 2 || a->changingLane) continue;
            ++onTwoLaneRoad;
            for (const auto& b : OnRoad()) {
                if (a == b || b->currentLane != a->currentLane || b->changingLane) continue;
                EXPECT_GE(Vector3::Distance(a->position(), b->position()), a->vehicleLength - 0.5f)
                    << a->name() << " " << b->name() << " at " << second << " s";
            }
        }
    }
    EXPECT_GT(onTwoLaneRoad, 60) << "the two-lane road carries traffic";
}

// A car that comes up to a junction at speed and turns there by more than 45 degrees, with no
// stop before it, is told to slow to 5 m/s in the turn. (Far from the player the kinematic driver keeps at least 10 m/s on
// a free road, so the command is what shows.)
TEST_F(TinyWorldTrafficTest, CarsSlowToFiveMetresASecondInATurn) {
    UseCarPrefab();
    Ref<GameObject> truck = GameObject::Create("Truck");
    truck->transform()->SetPosition(Vector3(5000, 0, 5000));
    career.truckObject = truck;
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    std::map<TrafficVehicle*, float> arrival, slowestInTurn;
    // A car that waited at its stop line turns from standstill: it does not come up at speed.
    std::set<TrafficVehicle*> stood;
    for (int frame = 0; frame < 60 * 30; ++frame) {
        Frames(1);
        for (const auto& v : OnRoad()) {
            const auto* held = v->currentJunction ? v->currentJunction->MovementsOf(v.get()) : nullptr;
            if (!held || held->empty()) {
                arrival.erase(v.get());
                stood.erase(v.get());
                continue;
            }
            arrival.emplace(v.get(), v->measuredSpeed);  // the speed it came up with
            if (v->measuredSpeed < 1.0f) stood.insert(v.get());
            const JunctionMovement& m = *held->front();
            if (m.waypoints.size() < 3 || !m.IsInside(v.get()) || arrival[v.get()] < 8.0f || stood.count(v.get())) continue;
            const Vector3 in = (m.waypoints[1]->position() - m.waypoints[0]->position()).normalized();
            const Vector3 out = (m.exit->position() - m.waypoints[m.waypoints.size() - 2]->position()).normalized();
            if (Vector3::Angle(in, out) < 60.0f) continue;
            auto [it, added] = slowestInTurn.emplace(v.get(), v->driveSpeed);
            if (!added) it->second = std::min(it->second, v->driveSpeed);
        }
    }
    ASSERT_FALSE(slowestInTurn.empty()) << "some car came up to a junction at speed and turned";
    for (const auto& [v, slowest] : slowestInTurn) EXPECT_LE(slowest, 5.0f + 1e-3f) << v->name() << " turned at " << slowest << " m/s";
}

// A slow car on the two-lane road is overtaken: the faster one behind it changes lane and comes
// out ahead.
TEST_F(TinyWorldTrafficTest, AFasterCarOvertakesASlowLeader) {
    UseCarPrefab();
    const std::vector<Ref<TrafficLane>> lanes = TwoLaneRoadLanes();
    ASSERT_FALSE(lanes.empty());
    const Ref<TrafficLane>& lane = lanes.front();
    ASSERT_GE(lane->waypoints.size(), 6u);
    Ref<TrafficVehicle> slow = Place(lane, 2, 5.0f);
    Ref<TrafficVehicle> fast = Place(lane, 0, 25.0f);
    ASSERT_TRUE(slow && fast);
    const Vector3 along = (lane->waypoints[1]->position() - lane->waypoints[0]->position()).normalized();
    bool changed = false;
    bool ahead = false;
    for (int frame = 0; frame < 60 * 30 && !ahead; ++frame) {
        Frames(1);
        ASSERT_TRUE(slow->active && fast->active);
        changed = changed || fast->currentLane != lane;
        ahead = changed && Vector3::Dot(fast->position() - slow->position(), along) > fast->vehicleLength;
    }
    EXPECT_TRUE(changed) << "the faster car changed lane";
    EXPECT_TRUE(ahead) << "and came out ahead of the slow one";
}

// A barrier the test puts on a lane stops the cars one at a time: each waits its 5 s standing
// before it, and they pass in the order they came.
TEST_F(TinyWorldTrafficTest, CarsStopAtABarrierOneAtATime) {
    UseCarPrefab();
    GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
    Ref<GameObject> truck = GameObject::Create("Truck");
    truck->transform()->SetPosition(Vector3(5000, 0, 5000));
    career.truckObject = truck;
    const std::vector<Ref<TrafficLane>> lanes = TwoLaneRoadLanes();
    ASSERT_FALSE(lanes.empty());
    const Ref<TrafficLane>& lane = lanes.front();
    ASSERT_GE(lane->waypoints.size(), 8u);
    const Ref<TrafficWaypoint>& gate = lane->waypoints[6];
    const Vector3 along = (gate->position() - lane->waypoints[5]->position()).normalized();
    Ref<GameObject> object = GameObject::Create("Barrier");
    object->transform()->SetPositionAndRotation(gate->position(), Quaternion::LookRotation(-along));
    Ref<WaypointBarrier> barrier = object->AddComponent<WaypointBarrier>();
    barrier->animator = object->AddComponent<Animator>();
    barrier->waypoint = gate;
    Frames(1);
    std::vector<Ref<TrafficVehicle>> cars = {Place(lane, 4, 15.0f), Place(lane, 2, 15.0f), Place(lane, 0, 15.0f)};
    for (const auto& car : cars) ASSERT_TRUE(car);
    std::map<TrafficVehicle*, double> passed, stood;
    for (int frame = 0; frame < 60 * 30 && passed.size() < cars.size(); ++frame) {
        Frames(1);
        for (const auto& car : cars) {
            const float before = Vector3::Dot(gate->position() - car->position(), along);
            if (before > 0.0f && before < 40.0f && car->measuredSpeed < 0.1f)
                stood.emplace(car.get(), Time::timeAsDouble());
            if (before < 0.0f) passed.emplace(car.get(), Time::timeAsDouble());
        }
    }
    ASSERT_EQ(passed.size(), cars.size()) << "every car got through";
    for (size_t i = 0; i < cars.size(); ++i) {
        EXPECT_TRUE(stood.count(cars[i].get())) << cars[i]->name() << " stood before the barrier";
        if (i > 0) {
            EXPECT_GT(passed[cars[i].get()], passed[cars[i - 1].get()] + 5.0 - 0.1) << "one at a time, each after its 5 s";
        }
    }
}

// The loaded network ends where a road runs into a tile that is not loaded: a car that reaches
// that end leaves the road into the pool, and comes back at an entry of the network with the
// colour it had.
TEST_F(TinyWorldTrafficTest, ACarLeavesWhereTheRoadEndsAndComesBackWithItsColour) {
    UseCarPrefab();
    Ref<TrafficWaypoint> border;
    std::string neighbour;
    for (const auto& [candidate, tile] : BorderWaypoints()) {
        const std::string other = candidate->next.front()->gameObject()->scene().name();
        if (other != tile && RefCast<RoadArea>(candidate->lane->GetGroup()->GetArea()) && candidate->index >= 3) {
            border = candidate;
            neighbour = other;
            break;
        }
    }
    ASSERT_TRUE(border) << "a road lane crossing into the neighbouring tile";
    ASSERT_FALSE(SceneManager::UnloadSceneAsync(tiles[neighbour])->failed());
    Frames(3);
    const Ref<TrafficLane> ending = border->lane;
    Ref<TrafficVehicle> car = Place(ending, border->index - 3, 20.0f);
    ASSERT_TRUE(car);
    const float colour = ColourOf(*car);
    Vector3 last = car->position();
    for (int frame = 0; frame < 60 * 30 && car->active; ++frame) {
        last = car->position();
        Frames(1);
    }
    ASSERT_FALSE(car->active) << "despawned";
    EXPECT_LT(Vector3::Distance(last, border->position()), 15.0f) << "at the road's end";
    EXPECT_NE(std::find(traffic->carPool.begin(), traffic->carPool.end(), car), traffic->carPool.end());
    EXPECT_FLOAT_EQ(car->position().y, TrafficManager::kParkingDepth) << "parked out of the world";
    ASSERT_FALSE(traffic->spawnGroups.empty());
    for (int attempt = 0; attempt < 100 && !car->active; ++attempt) traffic->SpawnOnRandomLane();
    ASSERT_TRUE(car->active) << "taken from the pool by the lane-start spawner";
    EXPECT_EQ(traffic->vehicles.size(), 1u) << "no new instance";
    EXPECT_EQ(ColourOf(*car), colour);
    ASSERT_TRUE(car->currentLane);
    EXPECT_NE(std::find(traffic->spawnGroups.begin(), traffic->spawnGroups.end(), car->currentLane->GetGroup()),
              traffic->spawnGroups.end());
    Seconds(5.0);
    EXPECT_TRUE(car->active) << "and drives on";
}

// Three minutes of game time of the tiny world's traffic, spawners on, with the player's truck
// parked on a road lane the cars drive: what lives in the last minute (objects, coroutines, cars
// on the road) stays within a bound of what lived in the second, so nothing piles up with play
// time, and no car stands on the road for good. The counts are read once a second; the bound is
// a tenth over the second minute's highest.
TEST_F(TinyWorldTrafficTest, MinutesOfTrafficAroundAParkedTruckKeepTheirCountsFlat) {
    UseCarPrefab();
    const std::vector<Ref<TrafficLane>> lanes = TwoLaneRoadLanes();
    ASSERT_FALSE(lanes.empty());
    const Ref<TrafficLane> lane = lanes.front();
    const size_t at = lane->waypoints.size() / 2;
    ASSERT_GE(at, 1u);
    const Vector3 where = lane->waypoints[at]->position();
    const Vector3 ahead = lane->waypoints[at + 1]->position() - where;
    Ref<GameObject> truck = GameObject::Create("Parked truck");
    truck->transform()->SetPositionAndRotation(where, Quaternion::LookRotation(ahead));
    Ref<Rigidbody> body = truck->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->SetIsKinematic(true);
    truck->AddComponent<BoxCollider>();
    truck->AddComponent<PlayerRoadAgent>();
    career.truckObject = truck;
    // A small cap, so that the spawners fill the tiny world to it within the first minute and
    // what follows is the steady state.
    traffic->maxVehicles = 15;
    traffic->spawningEnabled = true;
    traffic->OnPlayerTruckSpawned();

    struct Counts {
        size_t objects = 0, coroutines = 0;
        int cars = 0;
    };
    Counts second, last;
    std::string trace;
    // How long each car on the road has stood: a queue that never clears piles up even when the
    // cap holds the counts.
    std::map<TrafficVehicle*, int> standing;
    int longestStand = 0;
    constexpr int kSeconds = 180;
    for (int s = 0; s < kSeconds; ++s) {
        Frames(30, 1.0 / 30.0);
        for (const auto& v : traffic->vehicles) {
            if (!v || !v->active || v->measuredSpeed > 0.5f) {
                standing.erase(v.get());
                continue;
            }
            longestStand = std::max(longestStand, ++standing[v.get()]);
        }
        if (s % 30 == 29) {
            trace += " t " + std::to_string(s + 1) + ": " + std::to_string(ObjectRegistry::LiveCount()) + " objects, " +
                     std::to_string(PlayerLoop::runningCoroutineCount()) + " coroutines, " +
                     std::to_string(traffic->ActiveVehicleCount()) + " cars;";
        }
        Counts* minute = s >= 60 && s < 120 ? &second : s >= kSeconds - 60 ? &last : nullptr;
        if (!minute) continue;
        minute->objects = std::max(minute->objects, ObjectRegistry::LiveCount());
        minute->coroutines = std::max(minute->coroutines, PlayerLoop::runningCoroutineCount());
        minute->cars = std::max(minute->cars, traffic->ActiveVehicleCount());
    }
    SCOPED_TRACE(trace);
    ASSERT_GT(second.cars, 0) << "the spawners put cars on the road";
    EXPECT_LE(double(last.objects), 1.1 * double(second.objects));
    EXPECT_LE(double(last.coroutines), 1.1 * double(second.coroutines));
    EXPECT_LE(double(last.cars), 1.1 * double(second.cars) + 1.0);
    // Longer than any signal holds a queue, shorter than the three minutes.
    EXPECT_LE(longestStand, 90) << "a car stood on the road for " << longestStand << " s";
}

}  // namespace
}  // namespace longhaul
