#pragma once
// A navigation manager over a straight road of four lanes, each 100 m with a point every 10 m,
// from node 0 at x = 0 to node 1 at x = 400. The lanes' NavLanes sit on a tile object each (a
// traffic lane of two active waypoints below them) and link themselves at their start, as in a
// loaded tile. The two route lines are on their own objects; route lengths announced on the
// hub are collected.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game/events/GameEvents.h"
#include "game/traffic/RoadArea.h"
#include "game/world/NavLane.h"
#include "game/world/NavigationManager.h"
#include "support/GameFixture.h"
#include "support/LaneNetworkBuilder.h"

namespace longhaul::test {

class NavigationTest : public GameTest {
protected:
    static constexpr int kLanes = 4;

    void SetUp() override {
        GameTest::SetUp();
        AddHubs();
        navigation = GameObject::Create("Navigation")->AddComponent<NavigationManager>();
        RoadGraph& graph = *navigation->graph;
        for (int i = 0; i < kLanes; ++i) {
            LaneRecord lane(i);
            lane.startPoint = Vector3(100.0f * float(i), 0.0f, 0.0f);
            lane.endPoint = Vector3(100.0f * float(i + 1), 0.0f, 0.0f);
            lane.endDirection = Vector3(1.0f, 0.0f, 0.0f);
            if (i + 1 < kLanes) lane.connections = {{i + 1, 10, 0}};
            graph.lanes.push_back(lane);
        }
        RoadGraphNode start, end;
        start.id = 0;
        start.laneIds = {0};
        end.id = 1;
        end.position = Vector3(400.0f, 0.0f, 0.0f);
        end.laneIds = {kLanes - 1};
        graph.nodes = {start, end};
        for (int i = 0; i < kLanes; ++i) tiles.push_back(AddTile(i));
        drivingLine = AddLine("DrivingLine");
        mapLine = AddLine("MapLine");
        navigation->drivingRouteLine = drivingLine;
        navigation->mapRouteLine = mapLine;
        navigation->activeRouteLine = drivingLine;
        GameEvents::AddOnRouteTargetChanged([this](int metres) { announced.push_back(metres); });
        Frames(1);  // the NavLanes start and link
    }

    void TearDown() override {
        NavigationManager::ClearRoute();
        GameTest::TearDown();
    }

    // The tile of lane i: its NavLane with the lane's points, linked at its start.
    Ref<GameObject> AddTile(int i) {
        auto area = LaneNetworkBuilder::AddArea<RoadArea>("Tile" + std::to_string(i));
        auto group = LaneNetworkBuilder::AddGroup(*area, "Group");
        LaneNetworkBuilder::AddLane(*group, 0, {Vector3(100.0f * float(i), 0, 0), Vector3(100.0f * float(i + 1), 0, 0)});
        auto nav = group->gameObject()->AddComponent<NavLane>();
        std::vector<Vector3> points;
        for (int k = 0; k <= 10; ++k) points.emplace_back(100.0f * float(i) + 10.0f * float(k), 0.0f, 0.0f);
        nav->SetPoints(std::move(points));
        nav->record = std::make_shared<LaneRecord>(i);
        area->navLanes.push_back(nav);
        return area->gameObject();
    }

    static Ref<LineRenderer> AddLine(const std::string& name) { return GameObject::Create(name)->AddComponent<LineRenderer>(); }

    // A forced driving route from x = 5 to x = 395.
    static void RequestRoute(float spacing = 10.0f, float goalX = 395.0f) {
        NavigationManager::StartRouteSearch(0, nullptr, true, Vector3(5.0f, 0.0f, 0.0f), Vector3(goalX, 0.0f, 0.0f), spacing, 50.0f);
    }

    // Frames until the last request's route coroutine has ended, the worker given a millisecond
    // between frames (at most 20 s: a failure, not a timing).
    void WaitForRoute() {
        for (int i = 0; i < 20000 && navigation && navigation->routeCoroutine.IsRunning(); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Ref<NavigationManager> navigation;
    std::vector<Ref<GameObject>> tiles;
    Ref<LineRenderer> drivingLine, mapLine;
    std::vector<int> announced;
};

}  // namespace longhaul::test
