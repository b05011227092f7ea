#pragma once
// One point of a lane: its links to the waypoints that may follow (a fork when there are several)
// and to those that lead to it, the two speed values the agents drive by, its distance from the
// lane start, and the network flags. See LaneNetwork.h for the vocabulary.
#include <string>
#include <unordered_set>
#include <vector>

#include "game/Platform.h"
#include "game/career/SpeedLimitAsset.h"
#include "game/traffic/LaneNetwork.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// A set of waypoints that the network walks leave alone.
using WaypointSet = std::unordered_set<const TrafficWaypoint*>;

class TrafficWaypoint : public MonoBehaviour {
public:
    std::string label;
    // Position in the lane's waypoints.
    int index = 0;
    // "enabled": may be chosen as a next waypoint.
    bool isEnabled = true;
    // "active": belongs to the usable network.
    bool isActive = true;
    // When set, an agent that takes this waypoint from the front of its queue stops at it (a
    // barrier sets it to itself).
    Ref<Object> stopMarker;
    Ref<SpeedLimitAsset> speedLimitAsset;
    float maxSpeed = 50.0f;
    float speedLimit = 50.0f;
    bool junctionEntry = false;
    bool laneStart = false;
    bool junctionExit = false;
    Ref<TrafficJunction> junction;
    // Distance from the lane's first waypoint along the lane, metres.
    float distance = 0.0f;
    // Waypoints whose `next` holds this one.
    std::vector<Ref<TrafficWaypoint>> previous;
    // Waypoints that may follow; null entries are skipped everywhere.
    std::vector<Ref<TrafficWaypoint>> next;
    // Side links (a second set of links).
    std::vector<Ref<TrafficWaypoint>> linkedWaypoints;
    Ref<TrafficLane> lane;

    // Stable id from the content, and the ids of next waypoints in other areas.
    std::string id;
    std::vector<std::string> nextIds;
    // The player's stop-signal test applies only when this is 0. 0 by default, so that every
    // signalled junction entry is tested; the world tool writes it explicitly.
    float signalValue = 0.0f;
    // An object whose name marks the waypoint.
    Ref<Object> marker;
    // The link may lead back into the same lane.
    bool loopLink = false;
    // Run-time visit mark of the navigation build.
    bool visited = false;

    Vector3 position() const { return transform()->position(); }
    float GetMaxSpeed() const { return maxSpeed; }
    float GetSpeedLimit() const { return speedLimit; }
    // The waypoint before this one in its lane, null for the first.
    Ref<TrafficWaypoint> GetPreviousInLane() const;
    // Called when an agent takes this waypoint as its next target; nothing here.
    void OnAgentTargeted(PathFollowerAgent& /*agent*/) {}
    void OnAgentLeft(PathFollowerAgent& /*agent*/) {}

    // A next waypoint for an agent at a fork (see the .cpp); null without next waypoints.
    Ref<TrafficWaypoint> GetRandomNextWaypoint(bool requireMultiLane) const;
    bool IsOnMultiLaneRoad() const;
    // Half of the lane connectivity search: whether a next waypoint leads to the group.
    bool LeadsToGroup(const TrafficLaneGroup* targetGroup, std::vector<Ref<TrafficLaneGroup>>& path,
                      std::vector<Ref<TrafficLane>>& visited) const;
    // Spreads a cleared `enabled` to neighbours left without an enabled link on their far side.
    void SpreadDisabled(const WaypointSet* exclude);
    // Spreads a cleared `active` to neighbours left without an active link on their far side.
    void WalkConnected(const WaypointSet* exclude);
    // The lane's group is keepActive.
    bool IsInExcludedGroup() const;

    // Adds this waypoint to the previous list of each next waypoint (once) and sorts its own.
    void BuildPreviousLinks();
    // The one ordering of previous lists: ordinal order of the id.
    static bool PreviousOrder(const Ref<TrafficWaypoint>& a, const Ref<TrafficWaypoint>& b);

    // Authoring gizmos. The body: a unit cube coloured by speed (green with a speed-limit asset,
    // red by maxSpeed, blue when not enabled) with a 500 m line when not active; drawn only with
    // a scene camera within 1000 m horizontally.
    void DrawBodyGizmo(const Vector3* sceneCamera) const;
    // The links 5 m up: lines, or arrows in groups of kind 1.
    void DrawLinkGizmo() const;

    static bool NoneEnabled(const std::vector<Ref<TrafficWaypoint>>& waypoints);
    static bool AllActiveEqual(const std::vector<Ref<TrafficWaypoint>>& waypoints, bool value);
};

ENGINE_REFLECT_DECLARE(TrafficWaypoint);

}  // namespace longhaul
