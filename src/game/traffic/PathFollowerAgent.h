#pragma once
// The road agent that drives a queue of waypoints on the lane network: the base of the traffic
// vehicles and of the player's agent. So far it carries what the lanes and junctions read and
// write of an agent; the driving comes with the agents.
#include <deque>
#include <vector>

#include "game/Platform.h"
#include "game/traffic/LaneNetwork.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// The agent's current waypoint on one lane it is registered on.
struct LaneEntry {
    Ref<TrafficLane> lane;
    Ref<TrafficWaypoint> waypoint;
};

class PathFollowerAgent : public MonoBehaviour {
public:
    // The waypoints still to drive, front first, and the last one queued.
    std::deque<Ref<TrafficWaypoint>> path;
    Ref<TrafficWaypoint> lastPlannedWaypoint;
    Ref<TrafficLane> currentLane;

    // Look-ahead distance of the steering point, and the distance the agent brakes within.
    float brakeDistance = 10.0f;
    bool changingLane = false;
    // Vehicle length, metres.
    float vehicleLength = 5.0f;

    // Lane bookkeeping: the agent's waypoint per lane in registration order, the waypoints of
    // those entries, and the lanes it is registered on.
    std::vector<LaneEntry> laneEntries;
    std::vector<Ref<TrafficWaypoint>> laneEntryWaypoints;
    std::vector<Ref<TrafficLane>> occupiedLanes;
    // Position along the lane, written by the lanes' occupancy pass.
    float distanceAlongLane = 0.0f;

    // The speed the agent drives by and the speed measured from its body, m/s.
    float speed = 0.0f;
    float measuredSpeed = 0.0f;
    Ref<PathFollowerAgent> agentAhead;
    Ref<PathFollowerAgent> agentBehind;
    // Driving against the lane's direction (the player's agent).
    bool againstLaneDirection = false;
    // Moved inside a junction movement.
    bool inJunction = false;
    // A stop waypoint makes the agent brake to stand at it; both are set and cleared together.
    Ref<TrafficWaypoint> stopWaypoint;
    Ref<TrafficWaypoint> lastStopWaypoint;

    Vector3 position() const { return transform()->position(); }
    Vector3 forward() const { return transform()->forward(); }
    Vector3 right() const { return transform()->right(); }

    // Metres of extra gap that agents behind this one keep.
    virtual float GetExtraClearance() const { return 0.0f; }
    // Metres in front of the agent's position that it claims on its lane.
    virtual float GetOccupiedLength() const { return measuredSpeed > speed ? measuredSpeed : speed; }
    // The follow links (see the .cpp).
    virtual void SetAgentAhead(const Ref<PathFollowerAgent>& other);
    virtual void SetAgentBehind(const Ref<PathFollowerAgent>& other);
    // Turn indication; nothing in the base.
    virtual void SignalTurnLeft() {}
    virtual void SignalTurnRight() {}

    // The agent's waypoint on that lane, or null when it holds no entry for it.
    const LaneEntry* FindLaneEntry(const TrafficLane* lane) const;
    // laneEntryWaypoints from the waypoints of laneEntries, in entry order.
    void RebuildLaneEntryWaypoints();
};

ENGINE_REFLECT_DECLARE(PathFollowerAgent);

}  // namespace longhaul
