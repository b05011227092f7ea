#pragma once
// The road agent that drives a queue of waypoints on the lane network: the base of the traffic
// vehicles and of the player's agent. It plans its path ahead through the successor links,
// decides each frame how fast it may go and where it steers, registers itself with lanes and
// junctions, and keeps the links to the agent it follows and the one following it. It moves
// nothing itself: its driver (TrafficCarDriver) reads the outputs and moves the body.
#include <deque>
#include <vector>

#include "game/Platform.h"
#include "game/traffic/LaneNetwork.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Renderer.h"

namespace longhaul {

class TrafficCarDriver;
class WaypointBarrier;

// The agent's current waypoint on one lane it is registered on.
struct LaneEntry {
    Ref<TrafficLane> lane;
    Ref<TrafficWaypoint> waypoint;
};

class PathFollowerAgent : public MonoBehaviour {
public:
    // The most waypoints PlanAhead appends in one call.
    static constexpr int kMaxPlanSteps = 64;

    // The body renderers (visibility, light vector, colour).
    std::vector<Ref<Renderer>> renderers;
    // The agent runs; the frame step, advancing and the driver do nothing while false.
    bool active = true;
    // Truck with trailer: successor choices keep to multi-lane roads.
    bool towsTrailer = false;

    // The waypoints still to drive, front first, and the last one queued.
    std::deque<Ref<TrafficWaypoint>> path;
    Ref<TrafficWaypoint> lastPlannedWaypoint;
    Ref<TrafficLane> currentLane;

    // Planning horizon of PlanAhead, metres.
    float lookAheadDistance = 10.0f;
    // The steering point on the lane.
    Vector3 targetPoint;
    bool debugLog = false;
    // The driver holds the vehicle still (also written by the sensor zone as its blocked flag).
    bool isHeld = false;
    // The stop waypoint lies behind the vehicle; the driver holds it.
    bool stopPassed = false;
    // The player's truck or its trailer stands in the vehicle's way; the driver holds it.
    bool playerInPath = false;
    Ref<TrafficCarDriver> driver;

    // Distance to the current waypoint under which a stop waypoint caps the speed, and the
    // look-ahead distance of the steering point.
    float brakeDistance = 10.0f;
    bool laneChangeAllowed = true;
    bool changingLane = false;
    Ref<TrafficLane> laneChangeFrom;
    // Vehicle length, metres (half of it on each side for bumper gaps).
    float vehicleLength = 5.0f;

    // Lane bookkeeping: the agent's waypoint per lane in registration order, the waypoints of
    // those entries, and the lanes it is registered on.
    std::vector<LaneEntry> laneEntries;
    std::vector<Ref<TrafficWaypoint>> laneEntryWaypoints;
    std::vector<Ref<TrafficLane>> occupiedLanes;
    // Position along the lane, written by the lanes' occupancy pass.
    float distanceAlongLane = 0.0f;

    // Speeds, m/s: the command before the waypoint limits, the driver's measured speed, the
    // final command handed to the driver, the bound of the driver's kinematic step, and the
    // command of the previous frame (the start of the easing). The command starts at 0: the first
    // frame step eases it from previousSpeed, and the lane-change probe of an agent that has not
    // stepped yet reads it.
    float speed = 0.0f;
    float measuredSpeed = 0.0f;
    float driveSpeed = 0.0f;
    float speedCap = 10.0f;
    float previousSpeed = 0.0f;
    // Distance to the current waypoint this frame.
    float waypointDistance = 0.0f;
    // Direction to targetPoint times the clamped speed.
    Vector3 desiredVelocity;

    Ref<PathFollowerAgent> agentAhead;
    Ref<PathFollowerAgent> agentBehind;
    // Driving against the lane's direction (the player's agent).
    bool againstLaneDirection = false;
    // Registered with a junction, and that junction.
    bool inJunction = false;
    Ref<TrafficJunction> currentJunction;
    // A stop waypoint makes the agent brake to stand at it; both are set and cleared together.
    Ref<TrafficWaypoint> stopWaypoint;
    Ref<TrafficWaypoint> lastStopWaypoint;
    Ref<TrafficWaypoint> previousWaypoint;
    Ref<TrafficWaypoint> currentWaypoint;
    // Shown by day, hidden while the lights are on.
    Ref<GameObject> dayObject;
    // The frame time clamped to [0.01, 0.07].
    float deltaTime = 0.0f;

    Vector3 position() const { return transform()->position(); }
    Vector3 forward() const { return transform()->forward(); }
    Vector3 right() const { return transform()->right(); }

    void OnEnable() override;
    void OnDisable() override;

    // The driver's current and target speed (0 and 50 without a driver).
    virtual float GetCurrentSpeed() const;
    virtual float GetTargetSpeed() const;
    virtual void StartPath();
    virtual void ResetAgent();
    // Metres of extra gap that agents behind this one keep.
    virtual float GetExtraClearance() const { return 0.0f; }
    // The frame step of agents of this class; the traffic vehicle and the player's agent replace it.
    virtual void FollowPath();
    // Metres in front of the agent's position that it claims on its lane.
    virtual float GetOccupiedLength() const { return measuredSpeed > driveSpeed ? measuredSpeed : driveSpeed; }
    virtual void EnterJunction(const Ref<TrafficWaypoint>& waypoint);
    virtual void ExitJunction(const Ref<TrafficWaypoint>& waypoint);
    virtual void BuildPath();
    virtual void AdvanceWaypoint();
    // Brake-light hooks of the driver, and the indicators-off hook; nothing in the base.
    virtual void OnBrakeHook(float, float) {}
    virtual void OnReleaseHook(float, float) {}
    virtual void OnSignalsOffHook() {}
    virtual void PlanAhead();
    virtual Ref<TrafficWaypoint> PeekOrBuildWaypoint();
    virtual void UpdateLane(bool force);
    // The follow links (see the .cpp).
    virtual void SetAgentAhead(const Ref<PathFollowerAgent>& other);
    virtual void SetAgentBehind(const Ref<PathFollowerAgent>& other);
    // Turn indication; nothing in the base.
    virtual void SignalTurnLeft() {}
    virtual void SignalTurnRight() {}

    // Held at its stop in a junction where `player` (the truck's agent) holds a movement: the
    // agent waits there for the truck.
    bool HeldAtJunctionFor(const PathFollowerAgent* player) const;

    // The head of the path, null when it is empty.
    Ref<TrafficWaypoint> GetCurrentWaypoint() const { return path.empty() ? Ref<TrafficWaypoint>() : path.front(); }
    void ClearPath() { path.clear(); }
    // Appends one successor of lastPlannedWaypoint.
    void ExtendPath();
    // The barrier standing at the waypoint, or null.
    static Ref<WaypointBarrier> BarrierAt(const TrafficWaypoint& waypoint);
    // The frame time clamped to the agents' step range.
    static float ClampStep(float seconds) { return Mathf::Clamp(seconds, 0.01f, 0.07f); }

    // The agent's waypoint on that lane, or null when it holds no entry for it.
    const LaneEntry* FindLaneEntry(const TrafficLane* lane) const;
    // laneEntryWaypoints from the waypoints of laneEntries, in entry order.
    void RebuildLaneEntryWaypoints();
    // The entry of the waypoint's lane, when the agent holds one, takes the waypoint.
    void SetLaneEntryWaypoint(const Ref<TrafficWaypoint>& waypoint);

    void OnNightStarted();
    void OnNightEnded();
};

// An agent of the base behaviour, unchanged.
class BasicPathAgent : public PathFollowerAgent {};

ENGINE_REFLECT_DECLARE(PathFollowerAgent);
ENGINE_REFLECT_DECLARE(BasicPathAgent);

}  // namespace longhaul
