/*
 * Drives two HUD buttons from whatever truck the main camera currently follows, looked up again at
 * each press. Input goes out as static events and comes back the same way: a press raises an
 * event, and the handlers registered in OnEnable update icons, colours and the active flag. The
 * ignition key reads the drivetrain's engine and fuel but never changes them. The speed-hold
 * button reads the truck's input source and either raises a set or cleared event or leaves a
 * request flag on the truck.
 */
#include "game/ui/HudKeys.h"

#include "game/environment/CameraFollowTarget.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/FuelTank.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace longhaul {

// ---- IgnitionKey ----

void IgnitionKey::OnEnable() {
    GameEvents::AddOnWorldScenesLoaded(this, &IgnitionKey::OnWorldScenesLoaded);
    TruckEvents::AddOnEngineStateChanged(this, &IgnitionKey::OnEngineStateChanged);
}

void IgnitionKey::OnDisable() {
    // Each removal names the same object and method as its registration, so the two lists have to
    // be changed together.
    GameEvents::RemoveOnWorldScenesLoaded(this, &IgnitionKey::OnWorldScenesLoaded);
    TruckEvents::RemoveOnEngineStateChanged(this, &IgnitionKey::OnEngineStateChanged);
}

void IgnitionKey::Start() {
    if (Ref<engine::Button> button = GetComponent<engine::Button>()) button->onClick.AddListener(this, &IgnitionKey::Press);
}

Ref<Drivetrain> IgnitionKey::FollowedDrivetrain() {
    // The camera's follow component and the truck are fetched anew on each call, so a changed
    // truck is picked up without an event. Returns an empty reference when the camera, the truck
    // or its drivetrain is absent.
    cameraFollow = CameraFollowTarget::OfMainCamera();
    const Ref<GameObject> truck = cameraFollow ? cameraFollow->FollowedObject() : Ref<GameObject>();
    Ref<Drivetrain> drivetrain = truck ? truck->GetComponent<Drivetrain>() : Ref<Drivetrain>();
    if (!drivetrain) {
        // Warns once per stretch without a truck; finding a drivetrain clears the flag, so a later
        // loss is logged again.
        if (!reportedNoTruck_) {
            reportedNoTruck_ = true;
            Debug::LogWarning("IgnitionKey: the main camera follows no truck with a drivetrain; the key does nothing", this);
        }
        return {};
    }
    reportedNoTruck_ = false;
    return drivetrain;
}

void IgnitionKey::Press() {
    cameraFollow = CameraFollowTarget::OfMainCamera();
    if (locked) return;
    const Ref<Drivetrain> drivetrain = FollowedDrivetrain();
    if (!drivetrain) return;
    float fuel = 0.0f;
    // Sums all tanks, skipping empty references: tanks holding 0 and 40 give 40, so one filled
    // tank is enough.
    for (const Ref<FuelTank>& tank : drivetrain->fuelTanks) {
        if (tank) fuel += tank->GetFuel();
    }
    if (!(fuel > 0.0f)) return;
    // Locks only after the truck and fuel checks have passed, so a press that announces nothing
    // costs no waiting time.
    locked = true;
    StartCoroutine(Unlock());
    // Announcements of the present state, not requests: the engine button starts and stops it.
    if (Ref<TruckEvents> events = TruckEvents::GetInstance()) {
        events->RaiseOnEngineStateChanged(drivetrain->engineRunning ? kAnnounceRunning : kAnnounceNotRunning);
    }
}

void IgnitionKey::OnWorldScenesLoaded() {
    if (const Ref<Drivetrain> drivetrain = FollowedDrivetrain()) ShowRunning(drivetrain->engineRunning);
}

// The values that Press announces, 2 and 0, match neither state here, so a press leaves the icons
// alone; they change on a real start (1) or stop (3).
void IgnitionKey::OnEngineStateChanged(int state) {
    if (state == EngineState::kStarted) ShowRunning(true);
    if (state == EngineState::kStopped) ShowRunning(false);
}

void IgnitionKey::ShowRunning(bool running) {
    // The two objects are always set to opposite states, and either may be unassigned.
    if (runningObject) runningObject->SetActive(running);
    if (stoppedObject) stoppedObject->SetActive(!running);
}

IEnumerator IgnitionKey::Unlock() {
    co_yield WaitForSeconds(kLockSeconds);
    locked = false;
}

// ---- SpeedHoldButton ----

void SpeedHoldButton::OnEnable() {
    GameEvents::AddOnPlayerTruckSpawned(this, &SpeedHoldButton::Rebind);
    UIEvents::AddOnIndicatorValue(this, &SpeedHoldButton::OnSpeedHoldSet);
    UIEvents::AddOnIndicatorReset(this, &SpeedHoldButton::OnSpeedHoldCleared);
}

void SpeedHoldButton::OnDisable() {
    GameEvents::RemoveOnPlayerTruckSpawned(this, &SpeedHoldButton::Rebind);
    UIEvents::RemoveOnIndicatorValue(this, &SpeedHoldButton::OnSpeedHoldSet);
    UIEvents::RemoveOnIndicatorReset(this, &SpeedHoldButton::OnSpeedHoldCleared);
}

void SpeedHoldButton::Start() {
    if (Ref<engine::Button> button = GetComponent<engine::Button>()) {
        button->onClick.AddListener(this, &SpeedHoldButton::Press);
    }
    // Colour starts as off, in line with active being false until a set event arrives.
    Show(offColor);
}

void SpeedHoldButton::Rebind() {
    cameraFollow = CameraFollowTarget::OfMainCamera();
    const Ref<GameObject> truck = cameraFollow ? cameraFollow->FollowedObject() : Ref<GameObject>();
    // Without a followed truck this clears the reference, so Press cannot set the flag on an
    // earlier truck.
    truckComponent = truck ? truck->GetComponent<PlayerTruckController>() : Ref<PlayerTruckController>();
}

Ref<VehicleInput> SpeedHoldButton::FollowedInput() const {
    const Ref<GameObject> truck = cameraFollow ? cameraFollow->FollowedObject() : Ref<GameObject>();
    if (!truck) return {};
    // The chassis's active input source wins; the truck's own VehicleInput is the fallback when
    // there is no chassis or it has no active source.
    if (const Ref<VehicleChassis> chassis = truck->GetComponent<VehicleChassis>(); chassis && chassis->activeInput) {
        return chassis->activeInput;
    }
    return truck->GetComponent<VehicleInput>();
}

void SpeedHoldButton::Press() {
    // Rebinding first keeps FollowedInput and truckComponent on the same, current truck, even if
    // no spawn event has reached this button.
    Rebind();
    const Ref<VehicleInput> input = FollowedInput();
    if (!input) {
        if (!reportedNoInput_) {
            reportedNoInput_ = true;
            Debug::LogWarning("SpeedHoldButton: the main camera follows no truck with an input source", this);
        }
        return;
    }
    reportedNoInput_ = false;
    heldSpeed = input->displaySpeed;
    Ref<UIEvents> hud = UIEvents::GetInstance();
    if (active) {
        if (hud) hud->RaiseOnIndicatorReset();
        Show(offColor);
    } else if (input->speedHoldMinimum <= heldSpeed) {
        // The minimum itself counts: with a minimum of 30, a speed of 30 is held, while 29 goes to
        // the branch below and only sets the request flag.
        if (hud) hud->RaiseOnIndicatorValue(heldSpeed);
        Show(onColor);
    } else if (truckComponent) {
        truckComponent->speedHoldRequested = true;
    }
}

// OnIndicatorValue / OnIndicatorReset are the speed-hold set and cleared events.
void SpeedHoldButton::OnSpeedHoldSet(float /*speed*/) {
    // Press never writes active; it changes here and in OnSpeedHoldCleared, which is how a press
    // on one button also decides what the next press on another does.
    active = true;
    Show(onColor);
}

void SpeedHoldButton::OnSpeedHoldCleared() {
    active = false;
    Show(offColor);
}

void SpeedHoldButton::Show(Color32 color) {
    if (target) target->color = color;
}

// Lists just the two icon objects; the follow component and the lock are run-time state that the
// key finds or sets itself.
ENGINE_REFLECT_DEFINE(IgnitionKey, "IgnitionKey", Base<MonoBehaviour>(), Field("runningObject", &IgnitionKey::runningObject),
                      Field("stoppedObject", &IgnitionKey::stoppedObject));
ENGINE_REFLECT_DEFINE(SpeedHoldButton, "SpeedHoldButton", Base<MonoBehaviour>(), Field("target", &SpeedHoldButton::target),
                      Field("onColor", &SpeedHoldButton::onColor), Field("offColor", &SpeedHoldButton::offColor));

}  // namespace longhaul
