#pragma once
// On the player truck: publishes the truck's absolute position, forward direction and body
// velocity each frame in class-wide values that any code reads without a reference to the truck;
// keeps the navigation lane the truck is on, drives the route guidance, passes the truck's
// forward and the trailer's position to the shaders, puts a truck that left the road back on its
// lane, and keeps the route leading to the current job's next goal.
//
// A respawn runs once at a time: while one covers, places and uncovers, further requests (the
// off-road check of every frame, the developer key, a respawn request) are ignored.
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "game/Platform.h"
#include "game/career/DeliveryJob.h"
#include "game/world/RoadGraph.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Rigidbody;
}

namespace longhaul {

class NavigationManager;

class PlayerTruckController;

class PlayerTruckTracker : public MonoBehaviour {
public:
    // The global shader vectors: the truck's forward (w = 1) and the coupled trailer's scene
    // position (w = 1; zero without a trailer).
    static constexpr std::string_view kTruckForwardProperty = "_TruckForward";
    static constexpr std::string_view kTrailerPositionProperty = "_TrailerPosition";
    // Metres the respawned truck stands above the lane point, and the hitch distance of a
    // trailer without a rig.
    static constexpr float kRespawnLift = 0.2f;
    static constexpr float kDefaultHitchDistance = 8.0f;

    int trafficClearRadius = 30;
    bool respawnCheckEnabled = true;
    // Target of the developer route key (Return).
    Ref<Transform> debugRouteTarget;
    // The navigation lane the truck is on.
    const LaneRecord* currentLane = nullptr;
    Ref<Rigidbody> body;
    Ref<PlayerTruckController> coupling;
    // An object reference the trailer rig reads through the truck.
    Ref<GameObject> trackedObject;

    // The cached tracker; when it is missing or destroyed, the first one among the loaded objects.
    static Ref<PlayerTruckTracker> GetInstance();
    static Vector3 GetPosition() { return position_; }
    static Vector3 GetForward() { return forward_; }
    static Vector3 GetVelocity() { return velocity_; }
    // The length of the published velocity, vertical part included (m/s).
    static float GetSpeed() { return velocity_.magnitude(); }

    // Takes the body and the coupling, and publishes the scene position as it stands.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // The lane, the published state, the guidance, the shader vectors, the off-road check and
    // the developer keys.
    void Update() override;
    // Position by WorldManager::ToWorld (scene positions as they are without a world manager),
    // forward and body velocity.
    void PublishState();
    static void ClearPublished();

    void UpdateCurrentLane();
    void SetShaderGlobals();
    // Beyond the lane's snap distance (3D, strictly) from its nearest point; false without a
    // lane, a NavLane or points, or with the check off.
    bool IsOffRoad() const;
    void DebugKeys();

    // Respawn on the road. Every placement writes one log line saying where the truck was, where
    // it was put and why (`reason`, "a respawn was asked for" unless given).
    void StartRespawn();
    void StartRespawnFor(std::string reason);
    void RespawnAfterCover();
    void RespawnOnRoad();
    void RespawnOnRoad(std::string_view reason);
    // Why the off-road check holds now: the distance to the lane's nearest point against its snap
    // distance, and the lane; empty while the truck is on the road.
    std::string OffRoadReason() const;
    bool IsRespawning() const { return respawning_; }
    static void FreezeBody(Rigidbody& rigidbody);
    // (scene position lifted, direction) on the nearest traffic lane of the current lane.
    std::pair<Vector3, Vector3> FindRespawnPose(float lift) const;
    void PlaceTruckOnLane();
    void PlaceTrailerBehind(const Ref<GameObject>& trailer);

    // Job routes.
    void RestoreJobRoute();
    void RouteToPickup(const std::shared_ptr<DeliveryJob>& job);
    void StartRouteToTrailer();
    void RouteToDropSlot(const std::shared_ptr<DeliveryJob>& job);
    void RouteToDestination();
    void OnJobStateChanged(ParkingKind state);

private:
    IEnumerator RouteToTrailerRoutine();
    IEnumerator RouteToDropSlotRoutine();
    void ClearRouteOnCancel(bool);
    void ClearRouteOnRelocate(ParkingKind);
    void ClearRouteOnJobCleared();
    void RouteToNewJob(std::shared_ptr<DeliveryJob> job) { RouteToPickup(job); }
    // Drops the current lane; a target other than the coupled trailer moves the truck (and its
    // trailer) onto the road nearest the target.
    void OnTeleportRequested(Ref<GameObject> target);
    Vector3 AbsolutePosition() const;

    bool respawning_ = false;
    std::string respawnReason_;
    // The navigation manager whose tables hold currentLane.
    Ref<NavigationManager> laneSource_;

    static inline Vector3 position_;
    static inline Vector3 forward_;
    static inline Vector3 velocity_;
};

ENGINE_REFLECT_DECLARE(PlayerTruckTracker);

}  // namespace longhaul
