/*
 * Switches a trailer between standing on its supports with a kinematic body and being towed with a
 * dynamic one, and handles the lamps, marker and extras that go with it. None of these methods
 * changes the coupled flag: code that couples or uncouples sets it and calls Freeze or Unfreeze
 * separately. Update refreshes the cached axes and position that the getters return, then passes
 * the pose on to the job. The static getters report on the player's truck, not on this trailer.
 */
#include "game/vehicle/TrailerRig.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlayerProfile.h"
#include "game/events/GameEvents.h"
#include "game/vehicle/JobTrailer.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/VehicleInput.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LensFlare.h"

namespace longhaul {

Ref<Rigidbody> TrailerRig::Body() { return GetComponent<Rigidbody>(); }

void TrailerRig::Start() {
    // A trailer coupled before its first frame stays dynamic.
    if (coupled) return;
    // Unlike Freeze, this leaves the supports as they are set up.
    if (Ref<Rigidbody> body = Body()) body->SetIsKinematic(true);
}

// One handler serves both events, so the clean-up runs at pause and again at resume. Each
// registration here needs its matching removal in OnDisable, or a disabled rig would still be
// called.
void TrailerRig::OnEnable() {
    GameEvents::AddOnGamePaused(this, &TrailerRig::OnGamePausedOrResumed);
    GameEvents::AddOnGameResumed(this, &TrailerRig::OnGamePausedOrResumed);
}

void TrailerRig::OnDisable() {
    GameEvents::RemoveOnGamePaused(this, &TrailerRig::OnGamePausedOrResumed);
    GameEvents::RemoveOnGameResumed(this, &TrailerRig::OnGamePausedOrResumed);
}

void TrailerRig::Update() { UpdatePose(); }

void TrailerRig::Freeze() {
    for (const Ref<GameObject>& support : supports) {
        if (support) support->SetActive(true);
    }
    if (Ref<Rigidbody> body = Body()) body->SetIsKinematic(true);
}

// The exact reverse of Freeze: the supports must be gone before the trailer rolls, and the body
// reacts to forces again. Empty entries in the list are tolerated.
void TrailerRig::Unfreeze() {
    for (const Ref<GameObject>& support : supports) {
        if (support) support->SetActive(false);
    }
    if (Ref<Rigidbody> body = Body()) body->SetIsKinematic(false);
}

void TrailerRig::HideMarker() {
    if (marker) marker->SetActive(false);
}

void TrailerRig::ShowMarker() {
    if (marker) marker->SetActive(true);
}

void TrailerRig::SetLampOwner(const Ref<Object>& owner) {
    for (const Ref<TrailerLamp>& lamp : lamps) {
        if (lamp) lamp->owner = owner;
    }
}

// The flare is put out along with the link to the owner, since a lamp that was lit at that moment
// would otherwise keep its brightness with no owner to change it.
void TrailerRig::DisconnectLamps() {
    for (const Ref<TrailerLamp>& lamp : lamps) {
        if (!lamp) continue;
        if (lamp->flare) lamp->flare->brightness = 0.0f;
        lamp->owner = nullptr;
    }
}

void TrailerRig::HideExtras() {
    if (firstExtra) firstExtra->SetActive(false);
    if (secondExtra) secondExtra->SetActive(false);
}

void TrailerRig::HideAll() {
    if (!firstExtra || !secondExtra) {
        Debug::LogError("TrailerRig.HideAll: the trailer '" + gameObject()->name() + "' lacks its " +
                            (firstExtra ? "second" : "first") + " extra object; the other is hidden",
                        this);
    }
    HideExtras();
    DisconnectLamps();
}

void TrailerRig::ResetBody(Component& component) {
    if (Ref<Rigidbody> body = component.GetComponent<Rigidbody>()) {
        // A kinematic body does not take velocities, so it is made dynamic while they are cleared.
        // It is left kinematic whatever it was before, and a caller that wants it to move must
        // release it.
        body->SetIsKinematic(false);
        body->SetVelocity(Vector3());
        body->SetAngularVelocity(Vector3());
        body->SetIsKinematic(true);
    }
    // The rotation is reset even when there is no body; the position is kept.
    component.transform()->SetRotation(Quaternion::identity);
}

void TrailerRig::UpdatePose() {
    Ref<Transform> own = transform();
    cachedForward = own->forward();
    cachedRight = own->right();
    cachedUp = own->up();
    cachedPosition = own->position();
    CareerState* manager = CareerContext::Get();
    // The cached values are already refreshed here, so the position and forward getters work
    // without a career or profile.
    if (!manager || !manager->profile) return;
    const std::shared_ptr<DeliveryJob>& current = manager->profile->currentJob;
    // The first current job seen is kept for good unless SetJob replaces it; when the profile
    // moves on to another job, this rig stops writing poses instead of following it.
    if (!job_) job_ = current;
    // Only the current job's trailer keeps the job's pose; a second trailer leaves it alone.
    if (!job_ || job_ != current) return;
    // The position goes through ToWorld because the job stores absolute coordinates, not scene
    // ones; the rotation is stored unconverted.
    job_->spawnPosition = WorldManager::ToWorld(cachedPosition);
    job_->spawnRotation = own->rotation();
}

void TrailerRig::OnGamePausedOrResumed() {
    CareerState* manager = CareerContext::Get();
    JobTrailer::DestroyAllExcept(manager ? manager->trailer : nullptr);
}

// The 0 returned for a missing manager, truck or input looks the same to a caller as a limit that
// is really 0.
float TrailerRig::GetSpeedLimit() const {
    CareerState* manager = CareerContext::Get();
    if (!manager || !manager->playerTruck) return 0.0f;
    Ref<VehicleInput> input = manager->playerTruck->input;
    return input ? input->speedLimit : 0.0f;
}

float TrailerRig::GetTruckSpeed() { return PlayerTruckTracker::GetSpeed(); }

Vector3 TrailerRig::GetTruckVelocity() { return PlayerTruckTracker::GetVelocity(); }

Ref<GameObject> TrailerRig::GetTrackerObject() {
    Ref<PlayerTruckTracker> tracker = PlayerTruckTracker::GetInstance();
    return tracker ? tracker->trackedObject : nullptr;
}

ENGINE_REFLECT_DEFINE(TrailerLamp, "TrailerLamp", Base<MonoBehaviour>(), Field("flare", &TrailerLamp::flare));
// The job and the cached pose are not registered; SetJob and UpdatePose fill them at run time.
ENGINE_REFLECT_DEFINE(TrailerRig, "TrailerRig", Base<MonoBehaviour>(), Field("supports", &TrailerRig::supports),
                      Field("marker", &TrailerRig::marker), Field("hitchPoint", &TrailerRig::hitchPoint),
                      Field("coupled", &TrailerRig::coupled), Field("firstExtra", &TrailerRig::firstExtra),
                      Field("secondExtra", &TrailerRig::secondExtra), Field("lamps", &TrailerRig::lamps),
                      Field("intValue", &TrailerRig::intValue), Field("rearReference", &TrailerRig::rearReference));

}  // namespace longhaul
