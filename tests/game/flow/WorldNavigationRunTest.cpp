// A new career on the generated world, in-process: the navigation manager takes the stored lane
// and node tables and the loaded tiles link to them, the relocation markers register, the depot
// gates carry their barriers, the truck starts on its depot's lane, and a truck moved along the
// longest route at 25 m/s always has the tile under it loaded.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "DriveHarnessFixture.h"
#include "game/career/DeliveryPoint.h"
#include "game/core/ChildContainerRoot.h"
#include "game/events/GameEvents.h"
#include "game/flow/GameManager.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/traffic/WaypointBarrier.h"
#include "game/world/JobLocation.h"
#include "game/world/NavLane.h"
#include "game/world/NavigationManager.h"
#include "game/world/TriggerTile.h"
#include "game/world/WorldManager.h"
#include "platform/assets/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/time/Time.h"

namespace longhaul::test {
namespace {

nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

class WorldNavigationRunTest : public DriveHarnessTest {
protected:
    static constexpr double kDt = 0.2;

    // A new career standing still (the handbrake on) until the game scene is ready.
    void StartCareer() {
        GameEvents::AddOnGameSceneReady([this] { ready = true; });
        session_ = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
        session_->output = [this](const std::string& line) { lines.push_back(line); };
        session_->forceNewCareer = true;
        session_->PlayDrive(Script(R"({"source": "Tilt", "end": 3000.0,
            "steps": [{ "at": 0.0, "call": "SetHandbrake", "value": 1.0 }]})"));
        ASSERT_TRUE(SceneManager::LoadScene(0));
        for (int i = 0; i < int(60.0 / kDt) && !ready && !session_->failed(); ++i) PlayerLoop::RunFrame(kDt);
        ASSERT_TRUE(ready) << (lines.empty() ? "" : lines.back());
        // The markers register at their root's start, the frame after the manager woke it.
        PlayerLoop::RunFrame(kDt);
        navigation = NavigationManager::GetInstance();
        ASSERT_TRUE(navigation);
        truck = GameManager::GetInstance()->truckObject;
        ASSERT_TRUE(truck);
    }

    // A route search of the game from `from` to `to` (absolute); false when none came in time.
    bool Route(const Vector3& from, const Vector3& to) {
        NavigationManager::StartRouteSearch(0, nullptr, true, from, to, 10.0f, 50.0f);
        // The worker is given a millisecond between frames (at most 10 s: a failure, not a timing).
        for (int i = 0; i < 10000; ++i) {
            PlayerLoop::RunFrame(0.02);
            if (!NavigationManager::searchRunning.load() && !navigation->routeCoroutine.IsRunning())
                return navigation->routeReady && !navigation->routePoints.empty();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    bool ready = false;
    std::vector<std::string> lines;
    Ref<NavigationManager> navigation;
    Ref<GameObject> truck;
};

TEST_F(WorldNavigationRunTest, TheStoredTablesAreLoadedAndTheLoadedTilesLinkToThem) {
    StartCareer();
    const nlohmann::json tables = ReadJson(Asset("world/Navigation.tables.json"));
    const auto& graph = *navigation->graph;
    ASSERT_EQ(graph.lanes.size(), tables["lanes"].size());
    ASSERT_EQ(graph.nodes.size(), tables["nodes"].size());
    EXPECT_EQ(graph.lanes[3].connections.size(), tables["lanes"][3]["connections"].size());
    EXPECT_FLOAT_EQ(graph.nodes[1].radius, tables["nodes"][1]["radius"].get<float>());

    // Every loaded road piece's lane is its table entry, and every junction holds its node.
    int lanes = 0;
    for (const Ref<NavLane>& lane : Object::FindObjectsOfType<NavLane>()) {
        if (lane->groupKey != 0) continue;
        ++lanes;
        ASSERT_GE(lane->record->id, 0);
        ASSERT_LT(size_t(lane->record->id), graph.lanes.size());
        EXPECT_EQ(lane->record.get(), &graph.lanes[size_t(lane->record->id)]);
        EXPECT_EQ(lane->record->component.get(), lane.get());
    }
    EXPECT_GT(lanes, 10);
    int junctions = 0;
    for (const Ref<JunctionArea>& area : Object::FindObjectsOfType<JunctionArea>()) {
        ++junctions;
        ASSERT_TRUE(area->graphNode) << area->gameObject()->name();
        EXPECT_EQ(area->graphNode.get(), &graph.nodes[size_t(area->graphNodeId)]);
        EXPECT_EQ(area->graphNode->area.get(), area.get());
    }
    EXPECT_GT(junctions, 2);

    // The game's own search routes from the start to the harbour on these tables.
    const Ref<DeliveryPoint> harbour = Resources::Load<DeliveryPoint>("definitions/points/NorthportHarbour");
    ASSERT_TRUE(harbour);
    ASSERT_TRUE(Route(WorldManager::ToWorld(truck->transform()->position()), harbour->markerPosition));
    EXPECT_GT(navigation->routeLength, 100.0f);
}

TEST_F(WorldNavigationRunTest, ANewCareersTruckStandsOnItsDepotLaneInsideTheDepotZone) {
    StartCareer();
    const Vector3 at = truck->transform()->position();
    float nearest = std::numeric_limits<float>::max();
    Vector3 along;
    for (const Ref<TrafficLane>& lane : Object::FindObjectsOfType<TrafficLane>()) {
        Vector3 direction;
        const Vector3 point = lane->GetNearestPoint(at, direction, false);
        const float d = Vector3::Distance(Vector3(point.x, 0, point.z), Vector3(at.x, 0, at.z));
        if (d < nearest) nearest = d, along = direction;
    }
    EXPECT_LT(nearest, 2.0f);
    const Vector3 forward = truck->transform()->forward();
    EXPECT_GT(Vector3::Dot(Vector3(forward.x, 0, forward.z).normalized(), Vector3(along.x, 0, along.z).normalized()), 0.95f);
    Ref<GameObject> depot = GameObject::Find("Northport Depot Location");
    ASSERT_TRUE(depot);
    Ref<BoxCollider> zone = depot->GetComponent<BoxCollider>();
    ASSERT_TRUE(zone);
    const Bounds box = zone->bounds();
    EXPECT_TRUE(box.Contains(Vector3(at.x, box.center().y, at.z))) << "the truck stands outside the depot's zone";
}

// One marker per city registered with the manager, each on a road lane; the start city's is the
// one a relocation from the depot takes.
TEST_F(WorldNavigationRunTest, EveryCityHasARelocationPointOnARoadLane) {
    StartCareer();
    const nlohmann::json description = ReadJson(Asset("../worlds/default.json"));
    ASSERT_EQ(navigation->relocationPoints.size(), description["cities"].size());
    const Vector3 start = WorldManager::ToWorld(truck->transform()->position());
    const Vector3 chosen = NavigationManager::NearestRelocationPoint(start);
    EXPECT_LT(Vector3::Distance(chosen, start), 1500.0f);
    // Markers in loaded tiles stand on a waypoint of a loaded lane.
    int onLoadedLanes = 0;
    for (const Vector3& point : navigation->relocationPoints) {
        for (const Ref<TrafficWaypoint>& w : Object::FindObjectsOfType<TrafficWaypoint>()) {
            if (Vector3::Distance(WorldManager::ToWorld(w->position()), point) < 0.01f) {
                ++onLoadedLanes;
                break;
            }
        }
    }
    EXPECT_GE(onLoadedLanes, 1);
}

// Each depot gate's barrier holds the second waypoint of the lane entering the yard, faces the
// cars coming in and marks its waypoint as a stop.
TEST_F(WorldNavigationRunTest, TheLoadedYardGatesCarryTheirBarriers) {
    StartCareer();
    int barriers = 0;
    for (const Ref<WaypointBarrier>& barrier : Object::FindObjectsOfType<WaypointBarrier>()) {
        ++barriers;
        ASSERT_TRUE(barrier->waypoint) << barrier->gameObject()->name();
        ASSERT_TRUE(barrier->animator);
        EXPECT_EQ(barrier->waypoint->index, 1);
        EXPECT_EQ(barrier->waypoint->stopMarker.get(), static_cast<Object*>(barrier.get()));
        ASSERT_FALSE(barrier->waypoint->next.empty());
        const Vector3 along = barrier->waypoint->next.front()->position() - barrier->waypoint->position();
        EXPECT_LT(Vector3::Dot(barrier->transform()->forward(), along.normalized()), -0.9f);
        EXPECT_LT(Vector3::Distance(barrier->transform()->position(), barrier->waypoint->position()), 0.01f);
    }
    // The Northport tiles around the start hold the depot's and the harbour's gates.
    EXPECT_GE(barriers, 2);
}

// The longest route of the distance table, searched once by the game, driven by moving the truck
// at 25 m/s along the polylines of its lanes, each taken from its NavLane when the truck comes to
// it (so its tile must be loaded by then); at every second the tile under the truck is loaded.
TEST_F(WorldNavigationRunTest, StreamingKeepsTheTileUnderATruckAt25MetresASecondLoaded) {
    StartCareer();
    const nlohmann::json world = ReadJson(Asset("scenes/World.scene.json"));
    std::string first, second;
    int longest = 0;
    for (const auto& object : world["objects"]) {
        for (const auto& component : object.value("components", nlohmann::json::array())) {
            if (component["type"] != "LocationRegistry") continue;
            for (const auto& entry : component["fields"]["distances"]) {
                if (entry["metres"].get<int>() <= longest) continue;
                longest = entry["metres"].get<int>();
                first = entry["first"]["asset"];
                second = entry["second"]["asset"];
            }
        }
    }
    ASSERT_GT(longest, 5000);
    const Ref<DeliveryPoint> from = Resources::Load<DeliveryPoint>(first);
    const Ref<DeliveryPoint> to = Resources::Load<DeliveryPoint>(second);
    ASSERT_TRUE(from && to);
    Ref<WorldManager> manager = WorldManager::GetInstance();
    ASSERT_TRUE(manager);
    const float tileSize = 1000.0f;
    std::map<std::string, Ref<TriggerTile>> tiles;
    for (const Ref<TriggerTile>& tile : manager->triggerTiles) tiles[tile->sceneName] = tile;
    auto tileAt = [&](const Vector3& p) {
        return "Tile_" + std::to_string(long(std::floor(p.x / tileSize))) + "_" + std::to_string(long(std::floor(p.z / tileSize)));
    };

    // The lanes of the route, start first.
    ASSERT_TRUE(Route(from->markerPosition, to->markerPosition));
    std::vector<int> lanes;
    for (auto step = navigation->path.rbegin(); step != navigation->path.rend(); ++step) {
        for (const LaneRecord* lane : {(*step)->from->payload, (*step)->to->payload}) {
            if (lane && (lanes.empty() || lanes.back() != lane->id)) lanes.push_back(lane->id);
        }
    }
    ASSERT_GT(lanes.size(), 10u);

    Ref<Rigidbody> body = truck->GetComponent<Rigidbody>();
    ASSERT_TRUE(body);
    body->SetIsKinematic(true);
    auto place = [&](const Vector3& absolute) {
        const Vector3 local = WorldManager::ToLocal(absolute + Vector3(0.0f, 1.0f, 0.0f));
        truck->transform()->SetPosition(local);
        body->SetPosition(local);
    };
    // The truck put at the first point, and the world let become ready around it.
    Vector3 position = from->markerPosition;
    place(position);
    ASSERT_TRUE(tiles.count(tileAt(position)));
    for (int i = 0; i < int(120.0 / kDt) && !tiles[tileAt(position)]->loaded; ++i) {
        place(position);
        PlayerLoop::RunFrame(kDt);
    }
    ASSERT_TRUE(tiles[tileAt(position)]->loaded) << "the world never became ready at " << tileAt(position);

    // A frame per second of the drive (the frame time allowed to be that long): 25 m per frame,
    // a report at every frame. The truck is moved, not driven, so the physics steps are long.
    constexpr double kDriveDt = 1.0;
    Time::SetMaximumDeltaTime(float(kDriveDt));
    Time::SetFixedDeltaTime(0.25f);
    double clock = 0.0;
    float pending = 0.0f;
    int reports = 0;
    float driven = 0.0f;
    std::set<std::string> seen;
    auto driveTo = [&](Vector3 target) {
        target.y = position.y;
        while (Vector3::Distance(position, target) > 1e-3f) {
            const float step = std::min(25.0f * float(kDriveDt) - pending, Vector3::Distance(position, target));
            position = position + (target - position).normalized() * step;
            driven += step;
            pending += step;
            if (pending + 1e-3f < 25.0f * float(kDriveDt)) continue;
            pending = 0.0f;
            place(position);
            PlayerLoop::RunFrame(kDriveDt);
            clock += kDriveDt;
            ++reports;
            const std::string name = tileAt(position);
            seen.insert(name);
            const auto tile = tiles.find(name);
            ASSERT_NE(tile, tiles.end()) << name;
            ASSERT_TRUE(tile->second->loaded) << name << " is not loaded at " << clock << " s";
            ASSERT_TRUE(SceneManager::GetSceneByName(name).isLoaded()) << name;
        }
    };
    const auto& graph = *navigation->graph;
    for (size_t k = 0; k < lanes.size(); ++k) {
        const LaneRecord& lane = graph.lanes[size_t(lanes[k])];
        ASSERT_TRUE(lane.component) << "lane " << lane.id << " is not loaded when the truck comes to it, at " << clock << " s";
        const std::vector<Vector3>& points = lane.component->points();
        ASSERT_FALSE(points.empty()) << lane.id;
        const auto nearest = [&](const Vector3& p) {
            size_t best = 0;
            for (size_t i = 1; i < points.size(); ++i) {
                if (Vector3::Distance(points[i], p) < Vector3::Distance(points[best], p)) best = i;
            }
            return best;
        };
        const Vector3 leave = k + 1 < lanes.size() ? graph.lanes[size_t(lanes[k + 1])].startPoint : to->markerPosition;
        const size_t a = nearest(position), b = nearest(leave);
        for (size_t i = a; i <= b && i < points.size(); ++i) {
            driveTo(points[i]);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_LT(Vector3::Distance(position, to->markerPosition), 100.0f);
    EXPECT_GT(driven, 0.8f * float(longest));
    EXPECT_GT(reports, 200);
    EXPECT_GT(seen.size(), 5u);
}

}  // namespace
}  // namespace longhaul::test
