#pragma once
// The player's agent on the lane network, told apart from the traffic by its exact type. It does
// not steer: each update it matches the truck (and a coupled trailer) onto the lanes under it and
// registers there, keeps the waypoint ahead (whose speed limit it reads), takes part in the
// junctions' reservations, shifts the floating origin when the truck is far from the scene
// origin, and raises the speeding and the stop-signal offences.
//
// Decisions: a movement's reference point is its exit waypoint, so the truck leaves a movement
// once that exit lies behind it; "the signal shows stop" is the movement light's stop lamps.
#include <memory>
#include <vector>

#include "game/traffic/PathFollowerAgent.h"

namespace engine {
class Rigidbody;
}

namespace longhaul {

class PlayerTruckController;
class TrafficArea;
class TrafficCarDriver;

class PlayerRoadAgent : public PathFollowerAgent {
public:
    static constexpr float kProbeOffset = 3.0f;
    static constexpr float kMatchRadius = 2.7f;
    static constexpr float kCandidateRadius = 5.4f;
    static constexpr float kSignalRadius = 3.0f;
    static constexpr float kAheadThreshold = 1.0f;
    static constexpr int kIndexWindow = 2;
    static constexpr float kOriginShiftDistance = 1000.0f;
    static constexpr float kSpeedingMargin = 2.77f;
    static constexpr float kLookAheadDistance = 40.0f;
    static constexpr int kLookAheadDepth = 4;
    static constexpr float kTargetSpeed = 50.0f;
    static constexpr float kTrailerOccupiedLength = 20.0f;
    static constexpr float kDefaultSpeedLimit = 50.0f;

    // The junction movements the player's agent passes through, each once (junctionEntries).
    std::vector<std::shared_ptr<JunctionMovement>> movements;
    Ref<TrafficJunction> approachJunction;
    float lastSpeed = 0.0f;
    Ref<PlayerTruckController> coupling;
    Ref<TrafficJunction> lastOffenceJunction;
    std::vector<std::shared_ptr<JunctionMovement>> signalEntries;
    Ref<TrafficCarDriver> ownDriver;
    Vector3 roadPoint;
    std::vector<Ref<TrafficArea>> candidateAreas;
    Ref<TrafficWaypoint> lastMatchedWaypoint;
    std::vector<Ref<TrafficWaypoint>> matchedWaypoints;
    std::vector<Ref<TrafficLane>> lanesInRange;
    std::vector<Ref<TrafficLane>> lanesToLeave;
    std::vector<Vector3> probePoints;
    Ref<TrafficWaypoint> approachWaypoint;
    // The waypoint ahead of the truck; its speed limit is the road's.
    Ref<TrafficWaypoint> currentWaypoint;
    Ref<TrafficWaypoint> lookAheadWaypoint;
    bool nextWaypointBehind = false;
    bool onSeveralLanes = false;
    Ref<Rigidbody> body;

    std::vector<std::shared_ptr<JunctionMovement>>& junctionEntries() { return movements; }

    // Adds the movement unless present (AddJunctionEntry).
    void RememberMovement(const std::shared_ptr<JunctionMovement>& movement);

    // The body's speed (m/s); 0 without a body.
    float GetCurrentSpeed() const;
    float GetTargetSpeed() const { return kTargetSpeed; }
    float GetExtraClearance() const override { return 2.0f * GetCurrentSpeed(); }
    // 20 m while a trailer is coupled, else 0.
    float GetOccupiedLength() const override;
    float GetTrailerLength() const { return GetOccupiedLength(); }
    // The agent plans no path of its own.
    void PlanPath() {}
    void ExtendPath() {}
    void FollowPath() { UpdateNetworkPosition(); }
    void EnterJunction(const Ref<TrafficWaypoint>& waypoint);
    void ExitJunction(const Ref<TrafficWaypoint>& waypoint);

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override { Tick(); }

    void Tick();
    // The current waypoint's limit in the displayed unit; 50 (the default limit) as it is; 0
    // without a current waypoint.
    float GetSpeedLimitForDisplay() const;
    void UpdateNetworkPosition();
    void LeaveJunction(const Ref<TrafficJunction>& junction);
    void LookAheadForJunction(const Ref<TrafficWaypoint>& waypoint);
    void LeaveLaneEndJunction(const Ref<TrafficLane>& lane);
    static void ReleaseLaneJunctions(PlayerRoadAgent& agent, const Ref<TrafficLane>& lane);
    void UnregisterFromLanes();

private:
    void UnregisterOnTeleport(Ref<GameObject>) { UnregisterFromLanes(); }
    bool Ahead(const Vector3& point, const Vector3& from) const;
    void Approach(const Ref<TrafficWaypoint>& waypoint);
    void CheckStopSignal(const Ref<TrafficWaypoint>& signal);
    void ExitPassedMovements();
};

ENGINE_REFLECT_DECLARE(PlayerRoadAgent);

}  // namespace longhaul
