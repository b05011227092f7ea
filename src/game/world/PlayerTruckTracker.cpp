/*
 * Follows the player's truck and acts on where it is. Each frame it finds the lane, publishes the
 * pose, feeds guidance and shaders, and starts a respawn when the truck is too far from its lane.
 * Event handlers start or clear job routes, and the respawn code puts truck and trailer back on a
 * lane. The current lane ties these together: the frame update sets it, most routes start from it,
 * and the off-road check and the placement measure against it. Transforms hold scene positions
 * while navigation lanes and routes use absolute ones, hence the conversions between the two.
 */
#include "game/world/PlayerTruckTracker.h"

#include <limits>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/PlayerProfile.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficManager.h"
#include "game/ui/PanelTransitions.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TrailerRig.h"
#include "game/world/JobLocation.h"
#include "game/world/JobPointMarker.h"
#include "game/world/NavLane.h"
#include "game/world/NavigationManager.h"
#include "game/world/WorldManager.h"
#include "platform/assets/Shader.h"
#include "platform/core/Reset.h"
#include "platform/input/Input.h"
#include "platform/io/NumberFormat.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {
namespace {

// The static lives inside the function and is built on the first call, so its users need not care
// about the order in which file-level objects such as the reset hook are built.
Ref<PlayerTruckTracker>& CachedTracker() {
    static Ref<PlayerTruckTracker> cached;
    return cached;
}

// The cached reference and the published pose are both static and outlive the tracker object, so
// the hook drops them together.
const ResetHook kResetTracker([] { CachedTracker() = nullptr; PlayerTruckTracker::ClearPublished(); });

std::string FormatMetres(double value) { return engine::NumberFormat::Fixed(value, 1).value_or("?"); }

// "(x, y, z)", absolute, with one decimal.
std::string FormatPoint(const Vector3& v) {
    return "(" + FormatMetres(v.x) + ", " + FormatMetres(v.y) + ", " + FormatMetres(v.z) + ")";
}

// A lane record can be there without its component. Code that needs points, directions or the snap
// distance goes through here and tests for null.
NavLane* LiveNavLane(const LaneRecord* lane) { return lane && lane->component ? lane->component.get() : nullptr; }

std::shared_ptr<PlayerProfile> CurrentProfile() {
    CareerState* career = CareerContext::Get();
    return career ? career->profile : nullptr;
}

// Null when the career, the profile or the job is absent, so callers need to test only one
// pointer.
std::shared_ptr<DeliveryJob> CurrentJob() {
    std::shared_ptr<PlayerProfile> profile = CurrentProfile();
    return profile ? profile->currentJob : nullptr;
}

// Every job route: driving line, forced.
void RouteTo(const LaneRecord* startLane, const Vector3& start, const Vector3& goal, float spacing) {
    NavigationManager::StartRouteSearch(0, startLane, true, start, goal, spacing, 5.0f);
}

}  // namespace

Ref<PlayerTruckTracker> PlayerTruckTracker::GetInstance() {
    Ref<PlayerTruckTracker>& cached = CachedTracker();
    // A search that finds nothing leaves the cache empty, and the next call searches again.
    if (!cached) cached = Object::FindObjectOfType<PlayerTruckTracker>();
    return cached;
}

void PlayerTruckTracker::ClearPublished() {
    position_ = Vector3();
    forward_ = Vector3();
    velocity_ = Vector3();
}

void PlayerTruckTracker::Awake() {
    body = GetComponent<Rigidbody>();
    coupling = GetComponent<PlayerTruckController>();
    position_ = transform()->position();
    forward_ = transform()->forward();
    velocity_ = body ? body->velocity() : Vector3();
}

// Each subscription has its counterpart in OnDisable. A handler added to one list must be added to
// the other, or it stays registered while the component is disabled.
void PlayerTruckTracker::OnEnable() {
    GameEvents::AddOnActiveTruckChanged(this, &PlayerTruckTracker::ClearRouteOnCancel);
    GameEvents::AddOnJobCleared(this, &PlayerTruckTracker::ClearRouteOnJobCleared);
    GameEvents::AddOnCurrentJobChanged(this, &PlayerTruckTracker::RouteToNewJob);
    TruckEvents::AddOnJobStarted(this, &PlayerTruckTracker::StartRouteToTrailer);
    TruckEvents::AddOnTeleportRequested(this, &PlayerTruckTracker::OnTeleportRequested);
    GameEvents::AddOnJobStateChanged(this, &PlayerTruckTracker::OnJobStateChanged);
    GameEvents::AddOnRelocateRequested(this, &PlayerTruckTracker::ClearRouteOnRelocate);
    GameEvents::AddOnRespawnRequested(this, &PlayerTruckTracker::StartRespawn);
}

void PlayerTruckTracker::OnDisable() {
    GameEvents::RemoveOnActiveTruckChanged(this, &PlayerTruckTracker::ClearRouteOnCancel);
    GameEvents::RemoveOnJobCleared(this, &PlayerTruckTracker::ClearRouteOnJobCleared);
    GameEvents::RemoveOnCurrentJobChanged(this, &PlayerTruckTracker::RouteToNewJob);
    TruckEvents::RemoveOnJobStarted(this, &PlayerTruckTracker::StartRouteToTrailer);
    TruckEvents::RemoveOnTeleportRequested(this, &PlayerTruckTracker::OnTeleportRequested);
    GameEvents::RemoveOnJobStateChanged(this, &PlayerTruckTracker::OnJobStateChanged);
    GameEvents::RemoveOnRelocateRequested(this, &PlayerTruckTracker::ClearRouteOnRelocate);
    GameEvents::RemoveOnRespawnRequested(this, &PlayerTruckTracker::StartRespawn);
}

void PlayerTruckTracker::Update() {
    // Only the lane search needs the world manager (it checks itself); the truck's pose, the
    // guidance, the shader values and the off-road check go on without one.
    UpdateCurrentLane();
    // Comes before SetShaderGlobals, which reads the `forward_` set here. The lane search has
    // already run, so the off-road check below measures against this frame's lane.
    PublishState();
    NavigationManager::UpdateGuidance(this);
    SetShaderGlobals();
    // Can hold for many frames while a respawn is under way; StartRespawnFor drops the repeats.
    if (IsOffRoad()) StartRespawnFor(OffRoadReason());
    DebugKeys();
}

void PlayerTruckTracker::PublishState() {
    position_ = WorldManager::ToWorld(transform()->position());
    forward_ = transform()->forward();
    velocity_ = body ? body->velocity() : Vector3();
}

Vector3 PlayerTruckTracker::AbsolutePosition() const { return WorldManager::ToWorld(transform()->position()); }

void PlayerTruckTracker::UpdateCurrentLane() {
    Ref<NavigationManager> navigation = NavigationManager::GetInstance();
    // The lane is a record of the navigation's tables: it goes with them (leaving for the menu,
    // or a game scene loaded anew).
    if (!navigation || navigation != laneSource_) currentLane = nullptr;
    // Remembering which navigation the lane came from lets the test above notice a replaced one
    // and drop the old pointer before the search below would be handed it.
    laneSource_ = navigation;
    if (!navigation) return;
    // Without a world manager the last lane is kept, whereas without navigation it has already
    // been cleared.
    if (!WorldManager::GetInstance()) return;
    const Vector3 position = AbsolutePosition();
    const LaneRecord* found = navigation->FindNearestTrafficLane(10, 2, currentLane, position);
    // With no traffic lane found, the nearest node offers its lanes and the truck's heading
    // chooses among them. If that fails too, the current lane becomes null.
    if (!found) {
        if (const RoadGraphNode* node = NavigationManager::FindNearestNode(position))
            found = NavigationManager::PickNodeLaneByHeading(node, transform()->forward());
    }
    currentLane = found;
}

void PlayerTruckTracker::SetShaderGlobals() {
    const Vector3 f = forward_;
    Shader::SetGlobalVector(kTruckForwardProperty, Vector4(f.x, f.y, f.z, 1.0f));
    // Without a trailer the shaders get the origin. With one they get its scene position, not the
    // absolute one.
    Vector4 trailer(0.0f, 0.0f, 0.0f, 1.0f);
    if (coupling && coupling->trailer) {
        const Vector3 p = coupling->trailer->transform()->position();
        trailer = Vector4(p.x, p.y, p.z, 1.0f);
    }
    Shader::SetGlobalVector(kTrailerPositionProperty, trailer);
}

// True when the nearest lane point is farther away than the snap distance. Both sides are squared,
// which spares a root: with a snap distance of 8, a truck 9 m away gives 64 < 81 and is off the
// road, while one at exactly 8 m is not. A lane with no component or no points answers false, so
// it cannot set off a respawn.
bool PlayerTruckTracker::IsOffRoad() const {
    if (!respawnCheckEnabled) return false;
    NavLane* lane = LiveNavLane(currentLane);
    if (!lane || lane->points().empty()) return false;
    const int i = lane->GetNearestPoint(1, AbsolutePosition());
    // Lane points are absolute, so the point is brought into scene space before the transform's
    // position is subtracted.
    const Vector3 q = WorldManager::ToLocal(lane->points()[size_t(i)]);
    const Vector3 d = q - transform()->position();
    return lane->snapDistance * lane->snapDistance < d.sqrMagnitude();
}

void PlayerTruckTracker::DebugKeys() {
    const bool modifier = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl) ||
                          Input::GetKey(KeyCode::LeftAlt) || Input::GetKey(KeyCode::RightAlt);
    // The respawn key needs Control or Alt held; Return below works with or without them.
    if (modifier && Input::GetKeyDown(KeyCode::R)) StartRespawnFor("the developer key asked for it");
    if (!Input::GetKeyDown(KeyCode::Return)) return;
    if (debugRouteTarget) {
        // The target is a scene object: its absolute position is the route's end.
        NavigationManager::StartRouteSearch(0, currentLane, true, AbsolutePosition(),
                                            WorldManager::ToWorld(debugRouteTarget->position()), 10.0f, 50.0f);
    } else {
        NavigationManager::RouteToEndMarker(currentLane, AbsolutePosition(), 10.0f);
    }
}

// Respawn.

std::string PlayerTruckTracker::OffRoadReason() const {
    NavLane* lane = LiveNavLane(currentLane);
    // IsOffRoad returns true only for a lane that has points, so the lookup below has something to
    // index. On the road the reason is an empty string.
    if (!IsOffRoad() || !lane) return {};
    const int i = lane->GetNearestPoint(1, AbsolutePosition());
    const float apart = Vector3::Distance(WorldManager::ToLocal(lane->points()[size_t(i)]), transform()->position());
    return "it left the road: " + FormatMetres(apart) + " m from the nearest point of lane " +
           std::to_string(currentLane->id) + ", beyond its snap distance of " + FormatMetres(lane->snapDistance) + " m";
}

void PlayerTruckTracker::StartRespawn() { StartRespawnFor("a respawn was asked for"); }

// Begins the covered respawn: announce the start, show the transition, place the truck in its
// callback, hide the transition, then announce the end. The first request wins. While
// `respawning_` is set, later ones are dropped along with their reason.
void PlayerTruckTracker::StartRespawnFor(std::string reason) {
    if (respawning_) return;
    respawning_ = true;
    respawnReason_ = std::move(reason);
    if (Ref<GameEvents> events = GameEvents::GetInstance())
        events->RaiseOnTruckRespawnStarted();
    else
        Debug::LogError("Respawn: no game events hub is loaded; the respawn start is not announced", this);
    PanelTransitions::Show([self = MakeRef(this)] {
        if (self) self->RespawnAfterCover();
    });
}

void PlayerTruckTracker::RespawnAfterCover() {
    // The view looks into `respawnReason_` itself. That holds because `respawning_` is still set,
    // which keeps StartRespawnFor from overwriting the string during the placement.
    RespawnOnRoad(respawnReason_.empty() ? std::string_view("a respawn was asked for") : std::string_view(respawnReason_));
    PanelTransitions::Hide([self = MakeRef(this)] {
        if (!self) return;
        // Cleared before the end is announced, so a listener to that event can ask for another
        // respawn at once.
        self->respawning_ = false;
        if (Ref<GameEvents> events = GameEvents::GetInstance())
            events->RaiseOnTruckRespawnFinished();
        else
            Debug::LogError("Respawn: no game events hub is loaded; the respawn end is not announced", self.get());
    });
}

void PlayerTruckTracker::RespawnOnRoad() { RespawnOnRoad("a respawn was asked for"); }

// Does the placement itself, with no transition and no look at `respawning_`. The teleport handler
// calls it directly, while the covered respawn comes here through RespawnAfterCover.
void PlayerTruckTracker::RespawnOnRoad(std::string_view reason) {
    const Vector3 from = AbsolutePosition();
    // A lane that is still live is kept; the wider search runs only when there is none.
    if (!LiveNavLane(currentLane)) {
        if (Ref<NavigationManager> navigation = NavigationManager::GetInstance())
            currentLane = navigation->FindNearestLane(nullptr, 1, 1, nullptr, AbsolutePosition());
    }
    // Giving up comes before the bodies are frozen, so this return leaves neither of them
    // kinematic.
    if (!LiveNavLane(currentLane)) {
        Debug::LogWarning("PlayerTruckTracker: no lane near the truck at " + FormatPoint(from) +
                              " to put it back on; it stays (" + std::string(reason) + ")",
                          this);
        return;
    }

    Ref<GameObject> trailer = coupling ? coupling->trailer : Ref<GameObject>();
    Ref<Rigidbody> trailerBody = trailer ? trailer->GetComponent<Rigidbody>() : Ref<Rigidbody>();

    // With a trailer coupled, its position and heading choose the lane instead of the truck's.
    Ref<Transform> reference = trailer ? trailer->transform() : transform();
    const Vector3 p = WorldManager::ToWorld(reference->position());
    const Vector3 direction = LiveNavLane(currentLane)->GetNearestPointAndDirection(p);
    const LaneRecord* picked = NavigationManager::PickLaneByHeading(currentLane, p, reference->forward(), direction);
    // A pick without a component is ignored. The current lane therefore stays live, and the steps
    // below and the log line rely on that.
    if (LiveNavLane(picked)) currentLane = picked;

    // Both bodies are frozen before either is moved and released only when both stand in place, so
    // neither reacts to forces while the other is still at its old spot.
    if (body) FreezeBody(*body);
    if (trailerBody) FreezeBody(*trailerBody);
    if (Ref<GameEvents> events = GameEvents::GetInstance())
        events->RaiseOnTruckRespawned();
    else
        Debug::LogError("Respawn: no game events hub is loaded; the placement is not announced", this);
    // The truck goes first, because the trailer is placed from the truck's new transform and
    // hitch.
    PlaceTruckOnLane();
    PlaceTrailerBehind(trailer);
    if (body) body->SetIsKinematic(false);
    if (trailerBody) trailerBody->SetIsKinematic(false);
    Debug::Log("PlayerTruckTracker: the truck was put back on the road at " + FormatPoint(AbsolutePosition()) +
                   " (lane " + std::to_string(currentLane->id) + ") from " + FormatPoint(from) + ": " + std::string(reason),
               this);
}

// Also stops the body's linear and angular motion. Making it dynamic again is left to the caller;
// RespawnOnRoad does so once truck and trailer are placed.
void PlayerTruckTracker::FreezeBody(Rigidbody& rigidbody) {
    rigidbody.SetIsKinematic(true);
    rigidbody.SetVelocity(Vector3());
    rigidbody.SetAngularVelocity(Vector3());
}

// Only computes the pose and moves nothing. It starts from the truck's own position and published
// heading, which remain the answer when the lane has no source lanes. Otherwise the nearest source
// lane wins, and a tie goes to the earlier one: distances of 4, 2.5 and 2.5 give the second. The
// lift raises the point along y and has no part in the distances.
std::pair<Vector3, Vector3> PlayerTruckTracker::FindRespawnPose(float lift) const {
    const Vector3 truck = transform()->position();
    Vector3 best = truck;
    Vector3 direction = forward_;
    float bestDistance = std::numeric_limits<float>::max();
    if (NavLane* nav = LiveNavLane(currentLane)) {
        for (const Ref<TrafficLane>& lane : nav->sourceLanes) {
            if (!lane) continue;
            Vector3 laneDirection;
            const Vector3 point = lane->GetNearestPoint(truck, laneDirection, true);
            const float d = Vector3::Distance(point, truck);
            if (d < bestDistance) {
                best = point;
                direction = laneDirection;
                bestDistance = d;
            }
        }
    }
    return {best + Vector3(0.0f, lift, 0.0f), direction};
}

void PlayerTruckTracker::PlaceTruckOnLane() {
    const auto [position, direction] = FindRespawnPose(kRespawnLift);
    // Traffic is removed around the new spot before the truck is set down there.
    if (Ref<TrafficManager> traffic = TrafficManager::GetInstance())
        traffic->DespawnVehiclesNear(position, float(trafficClearRadius));
    else
        Debug::LogError("Respawn: no traffic manager is loaded; the traffic near the truck stays", this);
    transform()->SetPositionAndRotation(position, Quaternion::LookRotation(direction, Vector3::up));
    // The body gets the same pose as the transform, so physics does not carry on from the old one.
    if (body) {
        body->SetPosition(position);
        body->SetRotation(transform()->rotation());
    }
}

// Needs the truck already in its new pose. The trailer is turned along the lane where it will
// stand and then shifted so that its hitch point meets the truck's hitch.
void PlayerTruckTracker::PlaceTrailerBehind(const Ref<GameObject>& trailer) {
    if (!trailer) return;
    Ref<Transform> t = trailer->transform();
    // Without a hitch point this offset stays zero and the default distance applies, so the
    // trailer's own origin is put on the truck's hitch.
    Vector3 h;
    float length = kDefaultHitchDistance;
    Ref<TrailerRig> rig = trailer->GetComponent<TrailerRig>();
    if (rig && rig->hitchPoint) {
        Ref<Transform> hitch = rig->hitchPoint->transform();
        // The offset is in the trailer's local space, with scale taken out. The length on the next
        // line is the distance along the trailer's forward axis, with scale still in it.
        h = t->InverseTransformPoint(hitch->position());
        length = t->InverseTransformDirection(hitch->position() - t->position()).z;
    }
    // An estimate of where the trailer's origin will be, good enough to look up the lane's
    // direction. With the truck at z = 100 facing +z and a length of 6 it gives z = 94. It also
    // stands in for the truck's hitch when there is none.
    const Vector3 behind = transform()->position() - transform()->forward() * length;
    NavLane* nav = LiveNavLane(currentLane);
    const Vector3 direction = nav ? nav->GetNearestPointAndDirection(WorldManager::ToWorld(behind)) : transform()->forward();
    const Quaternion rotation = Quaternion::LookRotation(direction, Vector3::up);
    const Vector3 truckHitch = coupling && coupling->hitch ? coupling->hitch->transform()->position() : behind;
    // Solves for the origin that puts the hitch point on the truck's hitch, with the scale
    // multiplied back in. With no rotation, a scale of 1, an offset of 6 along z and the truck's
    // hitch at z = 98, the origin lands at z = 92, and 92 + 6 is 98 again.
    const Vector3 position = truckHitch - rotation * Vector3::Scale(h, t->lossyScale());
    t->SetPositionAndRotation(position, rotation);
    if (Ref<Rigidbody> trailerBody = trailer->GetComponent<Rigidbody>()) {
        trailerBody->SetPosition(position);
        trailerBody->SetRotation(rotation);
    }
}

// Job routes.

void PlayerTruckTracker::ClearRouteOnCancel(bool) { NavigationManager::ClearRoute(); }
void PlayerTruckTracker::ClearRouteOnRelocate(ParkingKind) { NavigationManager::ClearRoute(); }
void PlayerTruckTracker::ClearRouteOnJobCleared() { NavigationManager::ClearRoute(); }

void PlayerTruckTracker::OnTeleportRequested(Ref<GameObject> target) {
    // The truck is elsewhere next frame: the lane is searched afresh there.
    currentLane = nullptr;
    // A resumed job names its trailer, already coupled where the truck stands.
    Ref<GameObject> trailer = coupling ? coupling->trailer : Ref<GameObject>();
    if (!target || target == trailer) return;
    // Onto the road nearest the target, facing along its lane, with what the truck pulls behind.
    const Vector3 shift = target->transform()->position() - transform()->position();
    transform()->SetPosition(transform()->position() + shift);
    if (trailer) trailer->transform()->SetPosition(trailer->transform()->position() + shift);
    RespawnOnRoad("a teleport to '" + target->name() + "' was asked for");
}

// Picks the route from how far the job has come. The order of the tests matters: each branch
// relies on the earlier ones having failed, so the delivery state counts only once the job has
// begun and its trailer is coupled.
void PlayerTruckTracker::RestoreJobRoute() {
    std::shared_ptr<DeliveryJob> job = CurrentJob();
    if (DeliveryJob::IsEmpty(job)) return;
    if (!job->begun) {
        RouteToPickup(job);
    } else if (!job->trailerCoupled()) {
        StartRouteToTrailer();
    } else if (job->deliveryState != ParkingKind::NoSpot) {
        OnJobStateChanged(job->deliveryState);
    } else {
        RouteToDestination();
    }
}

void PlayerTruckTracker::RouteToPickup(const std::shared_ptr<DeliveryJob>& job) {
    if (!job || !job->pickup) return;
    // Passes no start lane, unlike the other job routes, which start from the current one.
    RouteTo(nullptr, AbsolutePosition(), job->pickup->markerPosition, 5.0f);
}

void PlayerTruckTracker::StartRouteToTrailer() { StartCoroutine(RouteToTrailerRoutine()); }

// Looks again after each yield until the profile has a job with a pickup. Lane and position are
// read when the route is requested, so a truck that moved during the wait is routed from where it
// is then.
IEnumerator PlayerTruckTracker::RouteToTrailerRoutine() {
    const std::shared_ptr<PlayerProfile> profile = CurrentProfile();
    while (true) {
        if (profile && profile->currentJob && profile->currentJob->pickup) {
            RouteTo(currentLane, AbsolutePosition(), profile->currentJob->spawnPosition, 5.0f);
            co_return;
        }
        co_yield nullptr;
    }
}

void PlayerTruckTracker::OnJobStateChanged(ParkingKind state) {
    if (state != ParkingKind::NoSpot) StartCoroutine(RouteToDropSlotRoutine());
}

IEnumerator PlayerTruckTracker::RouteToDropSlotRoutine() {
    const std::shared_ptr<DeliveryJob> job = CurrentJob();
    if (!job) co_return;
    // Gives the drop point up to five yields to be chosen. An index that is already set means no
    // wait; one still negative after that means no new route, and the present one stays. The
    // shared pointer keeps the job alive across the yields.
    for (int waits = 0; job->dropPointIndex < 0 && waits < 5; ++waits) co_yield nullptr;
    if (job->dropPointIndex >= 0) RouteToDropSlot(job);
}

// Routes to the chosen drop point when the destination's location is in the scene, otherwise to
// the destination's marker.
void PlayerTruckTracker::RouteToDropSlot(const std::shared_ptr<DeliveryJob>& job) {
    if (!job || !job->destination) return;
    Vector3 end = job->destination->markerPosition;
    for (const Ref<JobLocation>& location : Object::FindObjectsOfType<JobLocation>()) {
        if (!location || location->GetPoint() != job->destination) continue;
        const int index = job->dropPointIndex;
        // An index past the list or an empty entry keeps the marker as the goal: with 3 drop
        // points, index 3 falls back to it.
        if (index >= 0 && size_t(index) < location->dropPoints.size() && location->dropPoints[size_t(index)])
            end = WorldManager::ToWorld(location->dropPoints[size_t(index)]->transform()->position());
        break;
    }
    RouteTo(currentLane, AbsolutePosition(), end, 5.0f);
}

void PlayerTruckTracker::RouteToDestination() {
    std::shared_ptr<DeliveryJob> job = CurrentJob();
    if (!job || !job->destination) return;
    RouteTo(currentLane, AbsolutePosition(), job->destination->markerPosition, 10.0f);
}

// The names are given as strings of their own, so renaming a member does not change the name it is
// registered under.
ENGINE_REFLECT_DEFINE(PlayerTruckTracker, "PlayerTruckTracker", Base<MonoBehaviour>(),
                      Field("trafficClearRadius", &PlayerTruckTracker::trafficClearRadius),
                      Field("respawnCheckEnabled", &PlayerTruckTracker::respawnCheckEnabled),
                      Field("debugRouteTarget", &PlayerTruckTracker::debugRouteTarget),
                      Field("trackedObject", &PlayerTruckTracker::trackedObject));

}  // namespace longhaul
