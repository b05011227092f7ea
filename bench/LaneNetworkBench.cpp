// One frame of the lane network: the occupancy refresh of 2 000 lanes carrying 200 agents, and the
// right-of-way update of 50 busy junctions. Reports the time and the heap allocations per frame;
// a steady frame allocates nothing. Allocations are counted by the shared counter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "support/AllocationCounter.h"
#include "game/flow/GameTypes.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/PathFollowerAgent.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/world/WorldManager.h"
#include "platform/core/Engine.h"

namespace {

using namespace longhaul;

// Two lanes to a group makes 1 000 groups, and with five groups to a row, 200 rows.
constexpr int kLanes = 2000;
// Keep it even: the two lanes of a group lie in the same row, and the code below takes half of
// this as the number of groups per row.
constexpr int kLanesPerRow = 10;  // each lane's end links to the next lane of its row
// Two agents share a lane, so this must stay even and kLanes / (kAgents / 2) = 20 is the stride
// between occupied lanes. The junctions add three agents each on top.
constexpr int kAgents = 200;
constexpr int kJunctions = 50;

// Builds a straight lane along +x, its waypoints `step` apart and linked only among themselves.
// The last waypoint's `next` stays empty, for the caller to link onward. `count` must be at least
// 1, since the callers use waypoints[0].
Ref<TrafficLane> MakeLane(TrafficLaneGroup& group, int index, const Vector3& start, int count, float step) {
    Ref<GameObject> object = GameObject::Create("Lane");
    object->transform()->SetParent(group.transform());
    Ref<TrafficLane> lane = object->AddComponent<TrafficLane>();
    lane->laneIndex = index;
    for (int i = 0; i < count; ++i) {
        Ref<GameObject> point = GameObject::Create("Waypoint");
        point->transform()->SetParent(object->transform());
        // `start` is a world position: MakeJunction's lanes hang under an object already moved to
        // `at`, yet still pass `at` plus an offset.
        point->transform()->SetPosition(start + Vector3(step * static_cast<float>(i), 0, 0));
        Ref<TrafficWaypoint> waypoint = point->AddComponent<TrafficWaypoint>();
        waypoint->index = i;
        waypoint->distance = step * static_cast<float>(i);
        waypoint->lane = lane;
        // The link is made before the push, while back() is still the previous waypoint; after it,
        // the waypoint would lead to itself.
        if (i > 0) lane->waypoints.back()->next.push_back(waypoint);
        lane->waypoints.push_back(waypoint);
    }
    lane->SetGroup(MakeRef(&group));
    group.lanes.push_back(lane);
    return lane;
}

// The agent belongs to no lane or route yet; the caller registers it on a lane or has a junction
// assign its route.
Ref<PathFollowerAgent> MakeAgent(const Vector3& position, const Vector3& heading) {
    Ref<GameObject> object = GameObject::Create("Agent");
    object->transform()->SetPositionAndRotation(position, Quaternion::LookRotation(heading));
    Ref<PathFollowerAgent> agent = object->AddComponent<PathFollowerAgent>();
    agent->speed = 8.0f;
    return agent;
}

// Two crossing movements: north-south on one lane (priority 0), west-east through a connector
// (priority 2). One agent inside the first, two waiting on the second.
Ref<TrafficJunction> MakeJunction(const Vector3& at, std::vector<Ref<PathFollowerAgent>>& agents) {
    Ref<GameObject> object = GameObject::Create("Junction");
    object->transform()->SetPosition(at);
    object->AddComponent<JunctionArea>();
    Ref<TrafficJunction> junction = object->AddComponent<TrafficJunction>();
    Ref<GameObject> groupObject = GameObject::Create("Lanes");
    groupObject->transform()->SetParent(object->transform());
    Ref<TrafficLaneGroup> group = groupObject->AddComponent<TrafficLaneGroup>();
    // Its waypoints lie at x -20, 0 and 20 from the centre, so this movement crosses the junction
    // within one lane.
    Ref<TrafficLane> north = MakeLane(*group, 0, at + Vector3(-20, 0, 2), 3, 20.0f);
    Ref<TrafficLane> west = MakeLane(*group, 1, at + Vector3(-20, 0, -2), 1, 1.0f);
    Ref<TrafficLane> over = MakeLane(*group, 2, at + Vector3(0, 0, 10), 1, 1.0f);
    Ref<TrafficLane> out = MakeLane(*group, 3, at + Vector3(0, 0, 20), 1, 1.0f);
    // These lanes have one waypoint each, so the route from (-20, -2) by (0, 10) to (0, 20) exists
    // only through these two links.
    west->waypoints[0]->next = {over->waypoints[0]};
    over->waypoints[0]->next = {out->waypoints[0]};
    // Links and entry marks are complete before Build, and the layout does not change after it.
    for (const auto& entry : {north->waypoints[0], west->waypoints[0]}) {
        entry->junctionEntry = true;
        entry->junction = junction;
    }
    junction->Build(0);
    junction->ComputeConflicts();

    // This agent stands 2 m past the entry waypoint, which is at x -20.
    Ref<PathFollowerAgent> inside = MakeAgent(at + Vector3(-18, 0, 2), Vector3::right);
    junction->AssignRoute(*inside, north->waypoints[0].get());
    junction->EnterJunction(*inside);
    agents.push_back(inside);
    // The waiting agents stand 3 m and 9 m short of the entry, at x -23 and -29. They get a route
    // but never call EnterJunction.
    for (float back : {3.0f, 9.0f}) {
        Ref<PathFollowerAgent> waiting = MakeAgent(at + Vector3(-20 - back, 0, -2), Vector3::right);
        junction->AssignRoute(*waiting, west->waypoints[0].get());
        agents.push_back(waiting);
    }
    return junction;
}

void BM_LaneNetworkFrame(benchmark::State& state) {
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-lanes");
    longhaul::RegisterGameTypes();
    GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();

    std::vector<Ref<TrafficLane>> lanes;
    lanes.reserve(kLanes);
    for (int g = 0; g < kLanes / 2; ++g) {
        Ref<GameObject> object = GameObject::Create("Group");
        Ref<TrafficLaneGroup> group = object->AddComponent<TrafficLaneGroup>();
        // Group 7, for example, is in row 1, column 2, so its lanes start at x 100 with z 12 and
        // 16. Six waypoints 10 m apart span 50 m, so a lane ends exactly where the next group's
        // begins.
        const int row = g / (kLanesPerRow / 2);
        const float x = 50.0f * static_cast<float>(g % (kLanesPerRow / 2));
        for (int l = 0; l < 2; ++l) {
            lanes.push_back(MakeLane(*group, l, Vector3(x, 0, 12.0f * row + 4.0f * l), 6, 10.0f));
        }
    }
    // Rows: each lane's last waypoint leads onto the same lane of the next group of its row.
    for (size_t i = 0; i + 2 < lanes.size(); ++i) {
        // Skips the last group of a row: lane 8 is in group 4, and 5 % 5 is 0, while lane 7 in
        // group 3 links to lane 9.
        if ((i / 2 + 1) % (kLanesPerRow / 2) == 0) continue;
        lanes[i]->waypoints.back()->next.push_back(lanes[i + 2]->waypoints.front());
    }
    // Two agents 6 m apart on each of 100 lanes.
    std::vector<Ref<PathFollowerAgent>> agents;
    for (int a = 0; a < kAgents; ++a) {
        // Agents 6 and 7 both get lane 60; the last pair gets lane 1980.
        TrafficLane& lane = *lanes[static_cast<size_t>((a / 2) * (kLanes / (kAgents / 2)))];
        const Vector3 start = lane.waypoints[0]->position();
        // The pair stands 12 m and 18 m along the lane, between waypoint 1 at 10 m and waypoint 2
        // at 20 m.
        Ref<PathFollowerAgent> agent = MakeAgent(start + Vector3(12.0f + 6.0f * static_cast<float>(a % 2), 0, 0), Vector3::right);
        lane.RegisterVehicle(*agent, lane.waypoints[1]);
        agents.push_back(agent);
    }
    std::vector<Ref<TrafficJunction>> junctions;
    // The junctions start far beyond the rows, which end at x 250, and lie 100 m apart so that
    // their lanes and queues do not overlap.
    for (int j = 0; j < kJunctions; ++j) junctions.push_back(MakeJunction(Vector3(5000.0f + 100.0f * j, 0, 0), agents));

    // Occupancy comes first, then right of way. The junctions' own lanes are not in `lanes`, so
    // the first loop does not touch them.
    auto frame = [&] {
        for (const auto& lane : lanes) lane->RefreshOccupancy();
        for (const auto& junction : junctions) junction->UpdateRightOfWay();
    };
    // Buffers that grow on first use get their size here, outside the count.
    for (int warm = 0; warm < 3; ++warm) frame();

    const long long before = bench::AllocationCount();
    for (auto _ : state) frame();
    const long long allocations = bench::AllocationCount() - before;
    // kAvgIterations divides the total by the frames run, so 500 allocations in 1 000 frames show
    // as 0.5.
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["lanes"] = kLanes;
    state.counters["junctions"] = kJunctions;
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-lanes");
}
BENCHMARK(BM_LaneNetworkFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
