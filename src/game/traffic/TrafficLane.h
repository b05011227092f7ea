#pragma once
// A lane of the road network: a component on an object whose children carry its waypoints, first
// to last. It answers geometric queries along its waypoints, keeps the agents registered on it
// and, once a frame, hands each of them its car ahead. See LaneNetwork.h for the vocabulary.
#include <utility>
#include <vector>

#include "game/Platform.h"
#include "game/traffic/LaneNetwork.h"
#include "game/traffic/PathFollowerAgent.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// One agent on a lane: its distance along the lane and the front of the space it claims.
struct LaneOccupant {
    Ref<PathFollowerAgent> vehicle;
    // Metres from the lane start; may be negative or beyond the lane's length.
    float distance = 0.0f;
    float reach = 0.0f;
    // The projection of an agent registered on a following lane.
    bool fromFollowingLane = false;

    // The agent's length; 8 without an agent.
    float GetLength() const { return vehicle ? vehicle->vehicleLength : 8.0f; }
    // The gap the agent keeps behind it; 0 without an agent.
    float GetGap() const { return vehicle ? vehicle->GetExtraClearance() : 0.0f; }
    void Clear() { vehicle = nullptr; }
    // The limits of the claimed space; each hands back the value before the gap is subtracted.
    float GetRearLimit(float& withoutGap) const;
    float GetReachRearLimit(float& withoutGap) const;
    float GetFrontLimit() const { return distance + GetLength() * 0.5f + 1.0f; }
    float GetReachFrontLimit() const { return reach + GetLength() * 0.5f + 1.0f; }
    // The distance from the agent's waypoint on the lane, else the fallback.
    void UpdateDistance(const TrafficLane& lane, float fallback);
};

// Lanes that the last waypoint's next waypoints lie on, each mapped to that last waypoint.
using FollowingLanes = std::vector<std::pair<Ref<TrafficLane>, Ref<TrafficWaypoint>>>;

class TrafficLane : public MonoBehaviour {
public:
    TrafficLane();

    // Log the occupancy changes.
    bool debugLog = false;
    // The lane's number in its group, from 0.
    int laneIndex = 0;
    std::vector<Ref<TrafficWaypoint>> waypoints;
    Ref<TrafficLaneGroup> group;
    std::vector<LaneOccupant> occupants;
    // The frame's copy of occupants followed by the projected agents of the following lanes.
    // Entries are reused from frame to frame; surplus ones keep an absent agent.
    std::vector<LaneOccupant> occupantSnapshot;
    // "enabled": cleared by the group's disable cascade.
    bool isEnabled = true;
    // The map last returned by GetFollowingLanes.
    const FollowingLanes* followingLanesView = nullptr;
    FollowingLanes followingLanes;
    bool hasEnabledWaypoint = false;
    // Run-time marks of the navigation build.
    Ref<NavLane> navLane;
    bool visitMark = false;

    Ref<TrafficLaneGroup> GetGroup();
    void SetGroup(const Ref<TrafficLaneGroup>& value);
    Ref<TrafficWaypoint> GetLastWaypoint() const;
    float GetLength() const;
    Vector3 GetPositionAtDistance(float d) const;
    Ref<TrafficWaypoint> GetNearestWaypoint(const Vector3& position) const;
    // The point of the lane polyline near the position and the lane direction there; with
    // activeOnly, only waypoints whose neighbours are all active count.
    Vector3 GetNearestPoint(const Vector3& position, Vector3& direction, bool activeOnly) const;
    // False when an occupant lies less than clearance from d.
    bool IsFreeAt(float d, float clearance) const;
    Ref<TrafficLane> GetAdjacentLane();
    Ref<TrafficLane> GetUpperLane();
    Ref<TrafficLane> GetLowerLane();
    // Every waypoint below the lane object (active objects, hierarchy order), owned by this lane.
    void CollectWaypoints();
    // The point the agent steers at; reads only the agent.
    static Vector3 GetLookAheadPoint(const PathFollowerAgent& agent);

    // Occupancy.
    void RegisterVehicle(PathFollowerAgent& agent, Ref<TrafficWaypoint> startWaypoint);
    void UnregisterVehicle(PathFollowerAgent& agent);
    void RefreshOccupancy();
    const FollowingLanes& GetFollowingLanes();
    bool IsLaneChangeBlocked(const PathFollowerAgent& agent, const Vector3& position) const;
    // The agent's distance along this lane measured from its waypoint w of this lane.
    static float OccupantDistance(const PathFollowerAgent& agent, const TrafficWaypoint& w);

    // Network flags.
    bool IsConnectedTo(const TrafficLaneGroup* targetGroup, std::vector<Ref<TrafficLaneGroup>>& path,
                       std::vector<Ref<TrafficLane>>& visited) const;
    void PropagateDisabled();
    void RefreshHasEnabledWaypoint();
    void SetWaypointsEnabled(bool value);
    // Clears the waypoints' visit marks unless the lane is locked (its group is keepActive).
    void ClearVisitMarks();

    // Authoring (the world tool; the running game never calls these).
    // A new waypoint object under the lane at the position, appended with the next index.
    Ref<TrafficWaypoint> AddWaypoint(const Vector3& position);
    // Destroys every waypoint object at once, last first, and empties the list.
    void DestroyWaypoints();
    void ClearNextLinks();
    // Each waypoint links to the following one only; the last links to none.
    void LinkSequential();
    void RemoveNullLinks();
    // Waypoint i becomes child i of its parent.
    void ApplySiblingOrder();
    // Rebuilds the list by following the links from the lane's first waypoint below the lane
    // object; logs an error and keeps the list when no first waypoint is found.
    void RebuildFromChildren();
    // Appends w and, depth first, the next waypoints of this lane not yet in the list.
    void CollectChain(const Ref<TrafficWaypoint>& w);
    // Links every waypoint both ways with the nearest waypoint of each other lane, once.
    void ConnectToLanes(const std::vector<Ref<TrafficLane>>& lanes);
    // The lane as black lines 0.2 m above its waypoints.
    void DrawGizmo() const;

private:
    void AssignCarsAhead();
    LaneOccupant& SnapshotEntry(size_t i);
    Ref<TrafficLane> FindInGroup(int wantedIndex);
};

ENGINE_REFLECT_DECLARE(TrafficLane);

}  // namespace longhaul
