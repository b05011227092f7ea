#pragma once
// The stored paths through a junction: a movement is a chain of waypoints from an entry waypoint
// to an exit waypoint; a conflict is a crossing with another movement of the same junction.
#include <vector>

#include "game/Platform.h"
#include "game/traffic/LaneNetwork.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// One crossing of another movement, named by that movement's entry and exit.
struct MovementConflict {
    Ref<TrafficWaypoint> from;
    Ref<TrafficWaypoint> to;
    // The crossing as an absolute world position (height of the other movement's entry).
    Vector3 point;
    // The other movement's priority when the conflict was built.
    int priority = 1;
};

struct JunctionMovement {
    Ref<TrafficJunction> junction;
    // The light that governs the movement, or null.
    Ref<TrafficLight> light;
    std::vector<Ref<TrafficWaypoint>> waypoints;
    Ref<TrafficWaypoint> entry;
    Ref<TrafficWaypoint> exit;
    Ref<TrafficWaypoint> alternativeStopWaypoint;
    // The lane-change count; smaller goes first.
    int priority = 1;
    bool stopped = false;
    bool lightWasGreen = true;
    int insideCount = 0;
    int reservedCount = 0;
    // "enabled": a disabled movement is never handed to an agent.
    bool isEnabled = true;
    std::vector<Ref<PathFollowerAgent>> reservedAgents;
    std::vector<Ref<PathFollowerAgent>> insideAgents;
    std::vector<MovementConflict> conflicts;

    bool Contains(const TrafficWaypoint* waypoint) const;
    // Sets entry, exit and priority from the waypoints.
    void Refresh();
    // The number of waypoints whose lane differs from the lane of the waypoint before.
    int CountLaneChanges() const;

    bool IsReserved(const PathFollowerAgent* agent) const;
    bool IsInside(const PathFollowerAgent* agent) const;
    // Adding a present agent and removing an absent one change nothing; the counts follow the
    // lists.
    void AddReserved(const Ref<PathFollowerAgent>& agent);
    void RemoveReserved(const PathFollowerAgent* agent);
    void AddInside(const Ref<PathFollowerAgent>& agent);
    void RemoveInside(const PathFollowerAgent* agent);
};

ENGINE_REFLECT_DECLARE(MovementConflict);
ENGINE_REFLECT_DECLARE_CLASS(JunctionMovement);

}  // namespace longhaul
