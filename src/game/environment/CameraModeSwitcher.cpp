/*
 * Switches the main camera between outside, cabin and no driving view, and keeps its parent in
 * step with the held truck. Button presses, zone events and speed reports end in SetMode, which
 * moves the object, toggles the two behaviours, stores the mode and then announces it. Truck
 * events go through RefreshTruckObject and ReleaseTruck, which change the held truck and anchor
 * but not the mode, so a cabin view can resume in the next truck. The zone flags and savedMode
 * work together: the mode is saved before the first flag goes up and given back after the last one
 * drops.
 */
#include "game/environment/CameraModeSwitcher.h"

#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/core/SettingsStore.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/ui/UIWindowManager.h"
#include "game/vehicle/DrivingCamera.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/render/Camera.h"

namespace longhaul {

namespace {

// The root of the truck a transform sits under: the object carrying a player truck controller.
Ref<GameObject> TruckAbove(const Ref<Transform>& t) {
    // The search begins at the parent, so a controller on the object itself does not count, and
    // the nearest truck above wins.
    for (Ref<Transform> p = t ? t->parent() : Ref<Transform>(); p; p = p->parent()) {
        if (p->GetComponent<PlayerTruckController>()) return p->gameObject();
    }
    return {};
}

}  // namespace

// Tests just for a parent, and so relies on the switcher detaching the object when it leaves the
// cabin view.
bool CabinCameraBehaviour::IsSeated() const { return static_cast<bool>(transform()->parent()); }

void CameraModeSwitcher::Awake() { sceneCamera = GetComponent<Camera>(); }

// References that are already set are kept; the lookup only fills empty ones. The cabin behaviour
// is turned off directly, without a mode change or event.
void CameraModeSwitcher::Start() {
    if (!outsideCamera) outsideCamera = GetComponent<DrivingCamera>();
    if (!cabinCamera) cabinCamera = GetComponent<CabinCameraBehaviour>();
    if (cabinCamera) cabinCamera->SetEnabled(false);
}

// Takes a truck that already exists before subscribing, as its spawn event may have passed. Each
// subscription here needs its matching removal in OnDisable.
void CameraModeSwitcher::OnEnable() {
    RefreshTruckObject();
    UIEvents::AddOnCameraButtonPressed(this, &CameraModeSwitcher::CycleMode);
    UIWindowManager::AddWindowOpened(this, &CameraModeSwitcher::OnWindowOpened);
    UIWindowManager::AddWindowClosed(this, &CameraModeSwitcher::OnWindowClosed);
    GameEvents::AddOnGameSceneReady(this, &CameraModeSwitcher::OnGameSceneReady);
    GameEvents::AddOnPlayerTruckSpawned(this, &CameraModeSwitcher::OnPlayerTruckSpawned);
    GameEvents::AddOnActiveTruckChanged(this, &CameraModeSwitcher::OnActiveTruckChanged);
    TruckEvents::AddOnGearboxStateChanged(this, &CameraModeSwitcher::OnGearboxStateChanged);
    TruckEvents::AddOnLayerWatchAStarted(this, &CameraModeSwitcher::OnLayerWatchAStarted);
    TruckEvents::AddOnLayerWatchAEnded(this, &CameraModeSwitcher::OnLayerWatchAEnded);
    TruckEvents::AddOnLayerWatchBStarted(this, &CameraModeSwitcher::OnLayerWatchBStarted);
    TruckEvents::AddOnLayerWatchBEnded(this, &CameraModeSwitcher::OnLayerWatchBEnded);
    TruckEvents::AddOnSpeedReported(this, &CameraModeSwitcher::OnSpeedReported);
}

void CameraModeSwitcher::OnDisable() {
    UIEvents::RemoveOnCameraButtonPressed(this, &CameraModeSwitcher::CycleMode);
    UIWindowManager::RemoveWindowOpened(this, &CameraModeSwitcher::OnWindowOpened);
    UIWindowManager::RemoveWindowClosed(this, &CameraModeSwitcher::OnWindowClosed);
    GameEvents::RemoveOnGameSceneReady(this, &CameraModeSwitcher::OnGameSceneReady);
    GameEvents::RemoveOnPlayerTruckSpawned(this, &CameraModeSwitcher::OnPlayerTruckSpawned);
    GameEvents::RemoveOnActiveTruckChanged(this, &CameraModeSwitcher::OnActiveTruckChanged);
    TruckEvents::RemoveOnGearboxStateChanged(this, &CameraModeSwitcher::OnGearboxStateChanged);
    TruckEvents::RemoveOnLayerWatchAStarted(this, &CameraModeSwitcher::OnLayerWatchAStarted);
    TruckEvents::RemoveOnLayerWatchAEnded(this, &CameraModeSwitcher::OnLayerWatchAEnded);
    TruckEvents::RemoveOnLayerWatchBStarted(this, &CameraModeSwitcher::OnLayerWatchBStarted);
    TruckEvents::RemoveOnLayerWatchBEnded(this, &CameraModeSwitcher::OnLayerWatchBEnded);
    TruckEvents::RemoveOnSpeedReported(this, &CameraModeSwitcher::OnSpeedReported);
}

bool CameraModeSwitcher::SetMode(int value) {
    const Ref<Transform> own = transform();
    if (value == kCabinMode) {
        // The refusal comes before any change, so parent, behaviours and mode stay consistent and
        // no event is raised.
        if (!cabinAnchor) {
            Debug::LogWarning("CameraModeSwitcher: no cabin camera point yet; the cabin view waits for a truck", this);
            return false;
        }
        SitAtCabinAnchor();
    } else if (mode == kCabinMode && own->parent()) {
        // Out of the cabin the camera is nobody's child: the outside camera places it in the world.
        own->SetParent(nullptr, true);
    }
    if (value == kOutsideMode) {
        if (outsideCamera) outsideCamera->SetEnabled(true);
        if (cabinCamera) cabinCamera->SetEnabled(false);
    } else if (value == kCabinMode) {
        if (outsideCamera) outsideCamera->SetEnabled(false);
        if (cabinCamera) cabinCamera->SetEnabled(true);
    } else if (value == kNoCameraMode) {
        if (outsideCamera) outsideCamera->SetEnabled(false);
        if (cabinCamera) cabinCamera->SetEnabled(false);
    }
    // Stored before the event, so a handler that asks GetMode sees the new value. Setting the
    // current mode again also raises the event.
    mode = value;
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnCameraModeChanged(mode);
    return true;
}

void CameraModeSwitcher::CycleMode() {
    if (mode == kOutsideMode) {
        SetMode(kCabinMode);
    } else if (mode == kCabinMode) {
        if (!AnyZoneActive()) SetMode(kOutsideMode);
    } else if (mode == kNoCameraMode) {
        SetMode(kNoCameraMode);
    }
}

void CameraModeSwitcher::RefreshTruckObject() {
    CareerState* career = CareerContext::Get();
    // With no truck to take, the held truck and anchor stay; dropping them is left to
    // ReleaseTruck.
    if (!career || !career->truckObject) return;
    truckObject = career->truckObject;
    // Reads the controller from truckObject, so it must follow the assignment above. A truck
    // without a controller leaves no anchor, and SetMode then refuses the cabin view.
    const Ref<PlayerTruckController> truck = GetCameraComponent<PlayerTruckController>();
    cabinAnchor = truck ? truck->cabinCameraPoint : Ref<Transform>();
    LeaveStaleParent();
    // A truck going away (deactivated by its destruction) is not sat in again.
    if (mode == kCabinMode && cabinAnchor && cabinAnchor->gameObject()->activeInHierarchy()) SitAtCabinAnchor();
}

void CameraModeSwitcher::SitAtCabinAnchor() {
    // The cabin view is the anchor's own view: its place and its rotation, as a fixed camera takes
    // them. The rotation the outside camera left (pitched down at the truck, turned off its heading)
    // would tilt the horizon as the cab pitches and rolls, and point the view into the road.
    const Ref<Transform> own = transform();
    // The world pose need not be kept on attaching, since the local pose is overwritten right
    // after. That reset also runs when the parent is already right.
    if (own->parent() != cabinAnchor) own->SetParent(cabinAnchor, false);
    own->SetLocalPosition(Vector3::zero);
    own->SetLocalRotation(Quaternion::identity);
}

// A parent with no player truck above it is left alone.
void CameraModeSwitcher::LeaveStaleParent() {
    const Ref<GameObject> under = TruckAbove(transform());
    if (under && under != truckObject) transform()->SetParent(nullptr, true);
}

// The object is detached while truckObject is still known, because the test compares against it.
// Keeping the world pose leaves the view where it was.
void CameraModeSwitcher::ReleaseTruck() {
    if (truckObject && TruckAbove(transform()) == truckObject) transform()->SetParent(nullptr, true);
    LeaveStaleParent();
    truckObject = nullptr;
    cabinAnchor = nullptr;
}

// Covers two cases separately: a switcher under the truck is detached even if it holds another
// one, and a switcher holding the truck forgets it even if it sits elsewhere. The mode stays
// untouched.
void CameraModeSwitcher::ReleaseAllFrom(const Ref<GameObject>& truck) {
    if (!truck) return;
    for (const Ref<CameraModeSwitcher>& switcher : Object::FindObjectsOfType<CameraModeSwitcher>(true)) {
        const bool holds = switcher->truckObject == truck;
        if (switcher->transform()->IsChildOf(*truck->transform())) switcher->transform()->SetParent(nullptr, true);
        if (holds) {
            switcher->truckObject = nullptr;
            switcher->cabinAnchor = nullptr;
        }
    }
}

// Turns off just the camera component; mode, parent and driving behaviours carry on, so
// OnWindowClosed brings back the current view.
void CameraModeSwitcher::OnWindowOpened() {
    if (sceneCamera) sceneCamera->SetEnabled(false);
}

void CameraModeSwitcher::OnWindowClosed() {
    if (sceneCamera) sceneCamera->SetEnabled(true);
}

void CameraModeSwitcher::OnGameSceneReady() {
    Debug::Log("CameraModeSwitcher: game scene ready, taking the player truck");
    RefreshTruckObject();
}

void CameraModeSwitcher::OnPlayerTruckSpawned() {
    Debug::Log("CameraModeSwitcher: player truck spawned, taking it");
    RefreshTruckObject();
}

void CameraModeSwitcher::OnActiveTruckChanged(bool /*charge*/) {
    CareerState* career = CareerContext::Get();
    // A career whose truck is gone also differs from a held truck: ReleaseTruck lets go,
    // RefreshTruckObject returns early, and the switcher ends up holding none.
    if (career && career->truckObject != truckObject) {
        ReleaseTruck();
        RefreshTruckObject();
    } else {
        LeaveStaleParent();
    }
}

void CameraModeSwitcher::SetLookBack(float yaw) {
    // The exact float comparison works because callers pass either kLookBackYaw itself or 0.
    lookingBack_ = yaw == kLookBackYaw;
    // Looks the component up by its own type, since outsideCamera is held as a plain Behaviour,
    // which does not give access to lookBackYaw.
    if (const Ref<DrivingCamera> outside = GetComponent<DrivingCamera>()) outside->lookBackYaw = yaw;
}

void CameraModeSwitcher::OnGearboxStateChanged(int gear) {
    if (!truckObject) {
        // In a scene without a career (the test ground) no player truck is followed: the gear
        // change of the truck driven there is none of the switcher's business.
        if (CareerContext::Get()) Debug::LogError("CameraModeSwitcher: a gear change without a player truck", this);
        return;
    }
    const bool lookBackOption = SettingsStore::GetCameraOption() == 1;
    // Gear 0 counts as reverse. With the option on, the gears 1, 0, 2 do nothing, then set the yaw
    // to 180, then set it back to 0.
    if (gear == 0) {
        reversing = true;
        if (lookBackOption) SetLookBack(kLookBackYaw);
    } else if (reversing) {
        reversing = false;
        if (lookBackOption) SetLookBack(0.0f);
    }
}

// Must run before the caller raises its own flag, or nothing is saved. If zone A starts in mode 0
// and zone B follows, the saved mode stays 0 and not the forced 1.
void CameraModeSwitcher::SaveModeForZone() {
    if (!AnyZoneActive()) savedMode = mode;
}

// Must run after the caller clears its flag. With both zones active, the first to end changes
// nothing and the second restores the mode.
void CameraModeSwitcher::RestoreModeAfterZone() {
    if (!AnyZoneActive()) SetMode(savedMode);
}

void CameraModeSwitcher::OnLayerWatchAStarted() {
    Debug::Log("CameraModeSwitcher: zone A started");
    SaveModeForZone();
    zoneAActive = true;
    if (mode != kCabinMode) SetMode(kCabinMode);
}

void CameraModeSwitcher::OnLayerWatchAEnded() {
    Debug::Log("CameraModeSwitcher: zone A ended");
    zoneAActive = false;
    RestoreModeAfterZone();
}

void CameraModeSwitcher::OnLayerWatchBStarted() {
    Debug::Log("CameraModeSwitcher: zone B started");
    SaveModeForZone();
    zoneBActive = true;
    // Uses the last reported speed: at the default threshold 44 forces the cabin view and 45 does
    // not. A faster truck is left to OnSpeedReported.
    if (mode != kCabinMode && float(lastSpeedValue) < cabinSpeedThreshold) SetMode(kCabinMode);
}

void CameraModeSwitcher::OnLayerWatchBEnded() {
    Debug::Log("CameraModeSwitcher: zone B ended");
    zoneBActive = false;
    RestoreModeAfterZone();
}

// The speed is recorded outside the zone as well, because OnLayerWatchBStarted needs it on entry.
// Speeding up again does not leave the cabin view; the end of the zones does.
void CameraModeSwitcher::OnSpeedReported(int value) {
    lastSpeedValue = value;
    if (zoneBActive && float(value) < cabinSpeedThreshold && mode != kCabinMode) {
        // While zone A holds the view, the mode it saved stays the one to give back.
        if (!zoneAActive) savedMode = mode;
        SetMode(kCabinMode);
    }
}

ENGINE_REFLECT_DEFINE(CabinCameraBehaviour, "CabinCameraBehaviour", Base<MonoBehaviour>());
// cabinAnchor is not registered; RefreshTruckObject derives it from the truck.
ENGINE_REFLECT_DEFINE(CameraModeSwitcher, "CameraModeSwitcher", Base<MonoBehaviour>(), Field("mode", &CameraModeSwitcher::mode),
                      Field("truckObject", &CameraModeSwitcher::truckObject),
                      Field("cabinSpeedThreshold", &CameraModeSwitcher::cabinSpeedThreshold));

}  // namespace longhaul
