/*
 * Eases a camera above the truck towards targets that other code sets. Events and the height
 * methods change only the target values; Follow, run in LateUpdate, moves zoom, height and lean
 * towards them and then places the camera. The truck is taken on enable and again whenever one is
 * spawned.
 */
#include "game/environment/OverheadFollowCamera.h"

#include <algorithm>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"

namespace longhaul {

void OverheadFollowCamera::OnEnable() {
    if (!modeSwitcher) modeSwitcher = GetComponent<CameraModeSwitcher>();
    if (!modeSwitcher && !warnedNoSwitcher_) {
        warnedNoSwitcher_ = true;
        Debug::LogWarning("OverheadFollowCamera: no camera mode switcher; the view leans ahead only", this);
    }
    // Taken at once for a truck that already exists; the spawn event below covers later ones.
    TakeTarget();
    // Detached, so that a moving parent cannot carry the camera along.
    transform()->SetParent(nullptr);
    TruckEvents::AddOnSpeedReported(this, &OverheadFollowCamera::OnTruckValue);
    GameEvents::AddOnPlayerTruckSpawned(this, &OverheadFollowCamera::TakeTarget);
}

void OverheadFollowCamera::OnDisable() {
    TruckEvents::RemoveOnSpeedReported(this, &OverheadFollowCamera::OnTruckValue);
    GameEvents::RemoveOnPlayerTruckSpawned(this, &OverheadFollowCamera::TakeTarget);
}

// Without a truck the old target stays.
void OverheadFollowCamera::TakeTarget() {
    CareerState* career = CareerContext::Get();
    if (career && career->truckObject) target = career->truckObject->transform();
}

// Unscaled time lets the target move while the game is paused, but Follow eases on scaled time, so
// the camera catches up only afterwards.
void OverheadFollowCamera::AdjustHeight(float rate) {
    heightTarget = std::clamp(heightTarget + rate * Time::unscaledDeltaTime(), minHeight, maxHeight);
}

void OverheadFollowCamera::LateUpdate() { Follow(); }

void OverheadFollowCamera::Follow() {
    if (!target) return;
    const float dt = Time::deltaTime();
    zoom = Mathf::Lerp(zoom, zoomTarget, 2.0f * dt);
    height = Mathf::Lerp(height, heightTarget, 4.0f * dt);
    const Ref<Transform> own = transform();
    own->SetRotation(Quaternion::Euler(90.0f, target->eulerAngles().y, 0.0f));
    const Vector3 at = target->position();
    // Placed absolutely each frame before the lean shift, which would otherwise add up from frame
    // to frame.
    own->SetPosition({at.x, at.y + height + zoom, at.z});
    // Lean scales the shift below: at height 25 and zoom 0, -1 gives 4 x -1 x 15 / 18 = -3.33
    // along the down axis, so 3.33 ahead, and 1.5 gives 5 behind.
    leanTarget = modeSwitcher && modeSwitcher->reversing ? kReverseLean : kAheadLean;
    lean = Mathf::Lerp(lean, leanTarget, 2.0f * dt);
    // The world forward read as a direction of the camera's own space: for a camera looking
    // down it is the camera's down axis, which points against the truck's heading.
    own->Translate(own->forward() * ((zoom / 3.0f + 4.0f) * lean * (height - 10.0f) / 18.0f), Space::Self);
}

// The offset is along the world's up, so a tilting parent does not swing the object sideways.
void HoverAboveParent::Place() {
    const Ref<Transform> parent = ownTransform ? ownTransform->parent() : Ref<Transform>();
    if (!parent) return;
    ownTransform->SetPosition(parent->position() + Vector3(0.0f, kHeight, 0.0f));
    ownTransform->SetRotation(Quaternion::LookRotation(-Vector3::up, parent->forward()));
}

ENGINE_REFLECT_DEFINE(OverheadFollowCamera, "OverheadFollowCamera", Base<MonoBehaviour>(),
                      Field("modeSwitcher", &OverheadFollowCamera::modeSwitcher), Field("height", &OverheadFollowCamera::height),
                      Field("heightTarget", &OverheadFollowCamera::heightTarget),
                      Field("minHeight", &OverheadFollowCamera::minHeight), Field("maxHeight", &OverheadFollowCamera::maxHeight));
ENGINE_REFLECT_DEFINE(HoverAboveParent, "HoverAboveParent", Base<MonoBehaviour>());

}  // namespace longhaul
