#pragma once
// The lane network of the road traffic: areas (TrafficArea, JunctionArea, RoadArea) hold lane
// groups (TrafficLaneGroup), groups hold lanes (TrafficLane), lanes hold waypoints
// (TrafficWaypoint); junctions (TrafficJunction) hand out movements through them, by priority or
// by traffic lights (TrafficLight, TrafficLightController). The agents (PathFollowerAgent and its
// kinds) drive on it.
//
// One network, one vocabulary. The same things are known under other names in older notes and
// tools; the code uses only the names of the left column.
//
// | name used here                                        | also known as                              |
// |-------------------------------------------------------|--------------------------------------------|
// | TrafficLane::RefreshOccupancy                         | TrafficLane::Build                         |
// | TrafficLane::RegisterVehicle / UnregisterVehicle      | AddOccupant / RemoveOccupant               |
// | TrafficLane::GetLookAheadPoint                        | GetSteeringPoint                           |
// | TrafficLane::GetNearestPoint(position, out direction, | GetNearestPoint(out direction, filter,     |
// |   activeOnly)                                         |   position)                                |
// | TrafficWaypoint::GetPreviousInLane                    | GetPreviousOnLane                          |
// | waypoint isEnabled ("enabled")                        | the usable flag                            |
// | IsOnMultiLaneRoad, GetRandomNextWaypoint(             | the usable-lane test, requireUsableLane    |
// |   requireMultiLane)                                   |                                            |
// | waypoint isActive ("active")                          | the navigation flag                        |
// | waypoint stopMarker                                   | the waypoint's barrier reference (the      |
// |                                                       |   barrier sets it to itself)               |
// | TrafficLane::IsConnectedTo(targetGroup, path,         | IsConnectedTo(target NavLane, visited,     |
// |   visited)                                            |   path): the target is the NavLane's group,|
// |                                                       |   the path's groups give the NavLanes      |
// | TrafficWaypoint::WalkConnected(exclude)               | WalkConnected(waypoint, visited)           |
// | agent path, lastPlannedWaypoint                       | waypointQueue, lastQueuedWaypoint          |
// | laneEntries, laneEntryWaypoints, occupiedLanes,       | laneWaypoints, currentWaypoints,           |
// |   distanceAlongLane, vehicleLength                    |   registeredLanes, laneDistance, length    |
// | agentAhead, agentBehind, SetAgentAhead, SetAgentBehind| carAhead, follower, SetCarAhead            |
// | GetOccupiedLength, GetExtraClearance                  | GetReach, GetGap                           |
// | TrafficJunction::AssignRoute, EnterJunction,          | Register, Admit, Unregister,               |
// |   ReleaseAgent, RemoveAgent                           |   RemoveEverywhere                         |
// | ReserveMovementsContaining, FindMovementsContaining,  | Enter, GetEntriesFor, Leave,               |
// |   ReleasePlayer, PlayerRoadAgent::RememberMovement    |   PlayerRoadAgent::AddJunctionEntry        |
// | movement reservedAgents/reservedCount,                | a junction entry's waiting list/count,     |
// |   insideAgents/insideCount, light                     |   passing list/count, signal object        |
// | JunctionArea::trafficLights of the junction's area    | the junction's signal controller active    |
// |                                                       |   flag                                     |
//
// The flags the network calls `enabled` and `active` (areas, groups, lanes, waypoints,
// movements) are game data, not the component's switch or the object's state: the members are
// isEnabled and isActive, registered under the names "enabled" and "active".
//
// Decisions kept in one place:
// - A missing link array and an empty one are the same thing (an empty std::vector); every rule
//   treats "absent" and "empty" alike.
// - UnregisterVehicle also rebuilds the agent's laneEntryWaypoints from laneEntries. The lane
//   occupancy rule alone leaves that list unchanged on unregistration; the agent keeps
//   laneEntries, laneEntryWaypoints and occupiedLanes describing one lane set and rebuilds the
//   list "whenever the map changes", and the agent's rule wins.
// - The waypoint's "linked waypoints (list)" are its `previous` list, so that the agent's lane
//   bookkeeping after a merge mirrors its rule after a fork. One description of WalkConnected
//   walks "the waypoint's linked and next waypoints", the other walks `previous` and `next`.
//   `linkedWaypoints` is the second link array (side links): the traffic vehicle's despawn rule
//   and the navigation-lane build read it, not only the gizmo.
// - A lane counts as locked for ClearVisitMarks when its group is keepActive.
// - Walks and the connectivity search run on explicit stacks in the visiting order of their
//   recursive descriptions: one motorway chain holds tens of thousands of waypoints.

namespace longhaul {

class TrafficArea;
class JunctionArea;
class RoadArea;
class TrafficLaneGroup;
class TrafficLane;
class TrafficWaypoint;
class TrafficJunction;
class TrafficLight;
class TrafficLightController;
class PathFollowerAgent;
class PlayerRoadAgent;
class NavLane;
struct JunctionMovement;
struct MovementConflict;

}  // namespace longhaul
