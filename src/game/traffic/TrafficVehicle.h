#pragma once
// The AI car or truck of the road traffic: a path-following agent that leaves the world when its
// path is lost, computes its speed command and curve slowdown for its driver, changes lanes to
// overtake or to make way, switches its driver between kinematic and physics mode by the distance
// to the player, and tells its lights when to brake and indicate.
#include <functional>
#include <string_view>

#include "game/core/HubEvent.h"
#include "game/traffic/PathFollowerAgent.h"
#include "game/traffic/TrafficLane.h"
#include "platform/physics/Collider.h"

namespace longhaul {

class TrafficTrailer;

// The handler of the vehicle's light events.
using VehicleSignalHandler = std::function<void(bool on)>;

class TrafficVehicle : public PathFollowerAgent {
public:
    static constexpr std::string_view kLinkCheckRoutine = "LinkCheckRoutine";
    static constexpr std::string_view kLaneDecisionRoutine = "LaneDecisionRoutine";
    // A waypoint marker of this name makes an unseen truck with trailer leave the world.
    static constexpr std::string_view kTrailerMarkerName = "NoTrailerTraffic";
    // The material vector the body renderers take the day/night state in.
    static constexpr std::string_view kLightVectorProperty = "_LightState";
    // More waypoints than this on the path the vehicle planned itself are logged as an error.
    static constexpr int kMaxPlannedWaypoints = 10;

    // The player truck's transform (null while no truck exists).
    Ref<Transform> playerTarget;
    // Brake lights, the two indicators (negative: toward the next higher lane index, positive:
    // toward the next lower) and one event that is never raised.
    HubEvent<VehicleSignalHandler> OnBrakeLights{kMemberEvent};
    HubEvent<VehicleSignalHandler> OnIndicatorNegative{kMemberEvent};
    HubEvent<VehicleSignalHandler> OnIndicatorPositive{kMemberEvent};
    HubEvent<VehicleSignalHandler> OnUnusedSignal{kMemberEvent};

    Ref<TrafficTrailer> trailer;
    Ref<Transform> hitchPoint;
    float waypointDot = 0.0f;
    float stuckTime = 0.0f;
    // Game seconds the vehicle has stood in a stand-off with the player's truck (see
    // InStandOff); at kStandOffSeconds it leaves the road.
    float standOffTime = 0.0f;
    static constexpr float kStandOffSeconds = 8.0f;
    // Game seconds it has stood queued behind the standing truck (see QueuedBehindStandingTruck);
    // at kQueueGiveUpSeconds it leaves the road.
    float queuedTime = 0.0f;
    static constexpr float kQueueGiveUpSeconds = 60.0f;
    // A queue never moves this fast (m/s): a car that does has left it.
    static constexpr float kQueueLeftSpeed = 5.0f;
    // Moves to the lower lane whenever it may.
    bool yieldsLane = false;
    float curveSlowdown = 1.0f;
    Ref<Collider> bodyCollider;
    float playerDistance = 10000.0f;
    FollowingLanes followingLanes;
    // Routine passes after a move-over; back to 0 once above 20.
    float laneChangeCooldown = 0.0f;

    void Start() override;
    void OnEnable() override;
    // Player target, trailer alignment, path start, routines and day object.
    void Initialize();
    // Takes the player truck as the target when it exists; false otherwise.
    bool FindPlayerTarget();
    // The player's truck or the trailer it pulls stands in the corridor ahead of the vehicle:
    // kYieldHalfWidth to each side, kYieldReach plus kYieldReachPerSpeed x the measured speed
    // beyond the front bumper. Tested while the player is within kYieldRange.
    bool PlayerInPath() const;
    // It stands held for the player's truck (playerInPath, or at its stop in a junction where the
    // truck's agent holds a movement) in front of the truck's cab while the truck stands too: the
    // two wait for each other, and neither can back away.
    bool InStandOff() const;
    // Its leaders, followed car by car, end at the player's truck, which stands: it is queued
    // behind a truck that may be parked on the lane for as long as the player likes.
    bool QueuedBehindStandingTruck() const;
    // The longest queue followed to its head.
    static constexpr int kMaxQueueLength = 200;
    // Below this the player's truck counts as standing (m/s).
    static constexpr float kTruckStandingSpeed = 0.5f;
    static constexpr float kYieldRange = 40.0f;
    static constexpr float kYieldHalfWidth = 3.0f;
    static constexpr float kYieldReach = 3.0f;
    static constexpr float kYieldReachPerSpeed = 0.5f;
    // The waypoints of the path that the vehicle planned itself: the route that a junction loads
    // whole into the path (the movement the vehicle holds there) is not counted.
    int PlannedWaypointCount() const;

    float GetExtraClearance() const override;
    void FollowPath() override;
    void ResetAgent() override;
    void BuildPath() override;
    void PlanAhead() override;
    void OnBrakeHook(float, float) override { OnBrakeLights.Raise(true); }
    void OnReleaseHook(float, float) override { OnBrakeLights.Raise(false); }
    void OnSignalsOffHook() override;

    void FinishLaneChange();
    void Overtake();
    void MoveToLowerLane();
    // One pass of each routine (the routines run them once a second).
    void CheckLinks();
    void DecideLane();
    IEnumerator LinkCheckRoutine();
    IEnumerator LaneDecisionRoutine();

private:
    // Despawns through the manager.
    void Despawn();
    // The path head and the current waypoint exist and the current one leads somewhere.
    bool PathIntact() const;
    void DropLeader();
    void DropFollower();
    bool warnedMissingTruck_ = false;
};

ENGINE_REFLECT_DECLARE(TrafficVehicle);

}  // namespace longhaul
