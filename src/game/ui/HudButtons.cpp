/*
 * Turns touches on the driving HUD into raised hub events, and turns the truck's reports back into
 * lamp colours, active icons and a tick sound. The two directions are not joined here: a press
 * changes no lamp, and the display moves when a report comes back through a subscribed handler.
 * Handlers are attached from OnEnable to OnDisable, so a component misses reports sent while it is
 * disabled; the engine lamp and the job icons make up for that by reading the present state on
 * enable. A press that finds no UIEvents instance raises nothing.
 */
#include "game/ui/HudButtons.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/environment/AudioManager.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/ui/GearShiftControls.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace longhaul {

namespace {

// The HUD hub for a raise; none (with nothing raised) when its object is missing.
Ref<UIEvents> Hud() { return UIEvents::GetInstance(); }

// Accepts an empty reference, so an icon left unassigned is skipped and the handlers below can
// switch their objects without checking each one.
void SetActive(const Ref<GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

// Changes the tint alone; the graphic stays active in both states. The previous state is not
// consulted, so repeated reports of the same value are harmless.
void HudLamp::ShowState(bool on) {
    if (target) target->color = on ? onColor : offColor;
}

// ---- CruiseControlButton ----

void CruiseControlButton::OnEnable() {
    // Nothing here reads the present cruise state, so after a re-enable the lamp keeps its last
    // colour until the next report.
    TruckEvents::AddOnCruiseControlChanged(this, &CruiseControlButton::OnCruiseControlChanged);
    TruckEvents::AddOnEngineStateChanged(this, &CruiseControlButton::OnEngineStateChanged);
    TruckEvents::AddOnSpeedReported(this, &CruiseControlButton::OnSpeedReported);
}

// Each removal names the same object and method as its Add in OnEnable; a handler added there
// needs its partner here, or it would stay subscribed after the disable.
void CruiseControlButton::OnDisable() {
    TruckEvents::RemoveOnCruiseControlChanged(this, &CruiseControlButton::OnCruiseControlChanged);
    TruckEvents::RemoveOnEngineStateChanged(this, &CruiseControlButton::OnEngineStateChanged);
    TruckEvents::RemoveOnSpeedReported(this, &CruiseControlButton::OnSpeedReported);
}

void CruiseControlButton::Press() {
    if (Ref<UIEvents> hud = Hud()) hud->RaiseOnCruiseControlToggled();
}

void CruiseControlButton::OnCruiseControlChanged(bool on) { ShowState(on); }

// Two separate tests instead of one assignment: a state other than 1 or 3 leaves the flag as it
// was.
void CruiseControlButton::OnEngineStateChanged(int state) {
    if (state == EngineButton::kRunning) engineRunning = true;
    if (state == EngineButton::kStopped) engineRunning = false;
}

// The limit itself counts: a reported speed of 20 gives true, 19 gives false.
void CruiseControlButton::OnSpeedReported(int speed) { fastEnough = speed >= kMinimumSpeed; }

// ---- EngineButton ----

void EngineButton::OnEnable() {
    TruckEvents::AddOnEngineStateChanged(this, &EngineButton::OnEngineStateChanged);
    // A lamp shown after the engine's last report takes the state the drivetrain holds now.
    if (const Ref<Drivetrain> drivetrain = PlayerTruckDrivetrain()) {
        // Copied once so that the test and the handler see the same value. A state outside the
        // three named ones is not passed on; engineState then keeps what it had, which is kStopped
        // on a new component, and Press asks for a start.
        const int state = drivetrain->engineState;
        if (state == EngineState::kStarted || state == EngineState::kRunning || state == EngineState::kStopped)
            OnEngineStateChanged(state);
    }
}

void EngineButton::OnDisable() { TruckEvents::RemoveOnEngineStateChanged(this, &EngineButton::OnEngineStateChanged); }

// Chooses by the last reported state and does not change it. Until a new report arrives, a second
// press therefore repeats the same request: with engineState 3 both presses ask for a start, with
// 1 or 2 both ask for a stop.
void EngineButton::Press() {
    Ref<UIEvents> hud = Hud();
    if (!hud) return;
    if (engineState == kStopped) {
        hud->RaiseOnEngineStartPressed();
    } else {
        hud->RaiseOnEngineStopPressed();
    }
}

void EngineButton::PressSecond() {
    if (Ref<UIEvents> hud = Hud()) hud->RaiseOnSteeringModeB();
}

// Serves both the hub report and the catch-up call in OnEnable. The value is stored for Press as
// well as shown, so the lamp and the next request rest on the same state.
void EngineButton::OnEngineStateChanged(int state) {
    engineState = state;
    // Started, or announced as running when the truck spawns with its engine on.
    ShowState(state == EngineState::kStarted || state == EngineState::kRunning);
}

// ---- HornButton ----

void HornButton::OnEnable() { TruckEvents::AddOnHornChanged(this, &HornButton::OnHornChanged); }

void HornButton::OnDisable() { TruckEvents::RemoveOnHornChanged(this, &HornButton::OnHornChanged); }

// Down and up are handled separately, not as one click, so the horn request lasts as long as the
// touch is held. The lamp waits for OnHornChanged.
void HornButton::OnPointerDown(const PointerEventData& /*event*/) { Press(); }

void HornButton::OnPointerUp(const PointerEventData& /*event*/) { Release(); }

void HornButton::Press() {
    if (Ref<UIEvents> hud = Hud()) hud->RaiseOnHornButton(HornButtonState::Pressed);
}

void HornButton::Release() {
    if (Ref<UIEvents> hud = Hud()) hud->RaiseOnHornButton(HornButtonState::Released);
}

void HornButton::OnHornChanged(bool on) { ShowState(on); }

// ---- WheelToggleButton ----

void WheelToggleButton::OnEnable() {
    TruckEvents::AddOnCabinAnimatorToggled(this, &WheelToggleButton::OnCabinAnimatorToggled);
}

void WheelToggleButton::OnDisable() {
    TruckEvents::RemoveOnCabinAnimatorToggled(this, &WheelToggleButton::OnCabinAnimatorToggled);
}

void WheelToggleButton::Press() {
    if (Ref<UIEvents> hud = Hud()) hud->RaiseOnWheelButtonPressed();
}

void WheelToggleButton::OnCabinAnimatorToggled(bool on) { ShowState(on); }

// ---- HeadlightModeIcons ----

void HeadlightModeIcons::OnEnable() {
    TruckEvents::AddOnHeadlightModeChanged(this, &HeadlightModeIcons::OnHeadlightModeChanged);
}

void HeadlightModeIcons::OnDisable() {
    TruckEvents::RemoveOnHeadlightModeChanged(this, &HeadlightModeIcons::OnHeadlightModeChanged);
}

void HeadlightModeIcons::Press() {
    if (Ref<UIEvents> hud = Hud()) hud->RaiseOnHeadlightButtonPressed();
}

// Switches all three off first, so the previous mode need not be remembered and two icons cannot
// stay lit together. For mode 1, modeOne ends active and the other two inactive.
void HeadlightModeIcons::OnHeadlightModeChanged(int mode) {
    SetActive(modeZero, false);
    SetActive(modeOne, false);
    SetActive(modeTwo, false);
    if (mode == 0) SetActive(modeZero, true);
    if (mode == 1) SetActive(modeOne, true);
    if (mode == 2) SetActive(modeTwo, true);
}

// ---- LightSwitchIcon ----

void LightSwitchIcon::OnEnable() { TruckEvents::AddOnLightSwitchChanged(this, &LightSwitchIcon::OnLightSwitchChanged); }

void LightSwitchIcon::OnDisable() {
    TruckEvents::RemoveOnLightSwitchChanged(this, &LightSwitchIcon::OnLightSwitchChanged);
}

void LightSwitchIcon::OnLightSwitchChanged(bool on) { SetActive(icon, on); }

// ---- plain buttons ----

void LightButton::Press() {
    if (Ref<UIEvents> hud = Hud()) hud->RaiseOnLightButtonPressed();
}

void CameraButton::Press() {
    if (Ref<UIEvents> hud = Hud()) hud->RaiseOnCameraButtonPressed();
}

void WindowButton::Press() {
    if (Ref<UIEvents> hud = Hud()) hud->RaiseOnWindowButtonPressed();
}

void ExtraButton::Press() {
    if (Ref<UIEvents> hud = Hud()) hud->RaiseOnButtonAction35();
}

void ExtraButtonB::Press() {
    if (Ref<UIEvents> hud = Hud()) hud->RaiseOnButtonAction37();
}

// ---- JobStateIcons ----

void JobStateIcons::OnEnable() {
    TruckEvents::AddOnJobStarted(this, &JobStateIcons::ShowStarted);
    GameEvents::AddOnActiveTruckChanged(this, &JobStateIcons::OnActiveTruckChanged);
    GameEvents::AddOnJobCleared(this, &JobStateIcons::ShowIdle);
    GameEvents::AddOnRelocateRequested(this, &JobStateIcons::OnRelocateRequested);
    // Catches up with a job that began before this component was enabled. The tests run from left
    // to right, so a missing career state, profile or job ends the check before anything is
    // dereferenced.
    CareerState* career = CareerContext::Get();
    const std::shared_ptr<PlayerProfile> profile = career ? career->profile : nullptr;
    if (profile && profile->currentJob && profile->currentJob->begun) ShowStarted();
}

void JobStateIcons::OnDisable() {
    TruckEvents::RemoveOnJobStarted(this, &JobStateIcons::ShowStarted);
    GameEvents::RemoveOnActiveTruckChanged(this, &JobStateIcons::OnActiveTruckChanged);
    GameEvents::RemoveOnJobCleared(this, &JobStateIcons::ShowIdle);
    GameEvents::RemoveOnRelocateRequested(this, &JobStateIcons::OnRelocateRequested);
}

// The two Show methods are opposites and each writes both objects, so either may be called from
// any earlier state, including the authored one.
void JobStateIcons::ShowStarted() {
    SetActive(idleObject, false);
    SetActive(startedObject, true);
}

void JobStateIcons::ShowIdle() {
    SetActive(startedObject, false);
    SetActive(idleObject, true);
}

// The argument is ignored: a change of truck returns the icons to idle whatever it says. The
// relocation handler below does the same for any location.
void JobStateIcons::OnActiveTruckChanged(bool /*charge*/) { ShowIdle(); }

void JobStateIcons::OnRelocateRequested(ParkingKind /*location*/) { ShowIdle(); }

// ---- TurnSignalButtons ----

void TurnSignalButtons::OnEnable() {
    // Both buttons are optional. OnDisable removes the listeners through these same references, so
    // they must not be reassigned while the component is enabled, or the old button would keep its
    // listener.
    if (sideOneButton) sideOneButton->onClick.AddListener(this, &TurnSignalButtons::PressSideOne);
    if (sideTwoButton) sideTwoButton->onClick.AddListener(this, &TurnSignalButtons::PressSideTwo);
    TruckEvents::AddOnTurnSignalBlink(this, &TurnSignalButtons::OnTurnSignalBlink);
}

void TurnSignalButtons::OnDisable() {
    if (sideOneButton) sideOneButton->onClick.RemoveListener(this, &TurnSignalButtons::PressSideOne);
    if (sideTwoButton) sideTwoButton->onClick.RemoveListener(this, &TurnSignalButtons::PressSideTwo);
    TruckEvents::RemoveOnTurnSignalBlink(this, &TurnSignalButtons::OnTurnSignalBlink);
}

// OnModeButtonPressed is the turn-signal button event (OnTurnSignalButton).
void TurnSignalButtons::PressSideOne() {
    if (Ref<UIEvents> hud = Hud()) hud->RaiseOnModeButtonPressed(TurnSignalSide::Left);
}

void TurnSignalButtons::PressSideTwo() {
    if (Ref<UIEvents> hud = Hud()) hud->RaiseOnModeButtonPressed(TurnSignalSide::Right);
}

// Touches one side per call and leaves the other as it was. With side 2 and lit true, sideTwoLit
// goes on and sideTwoDark off; the next call with lit false swaps them. Any side but 1 and 2
// returns before an object or the sound is reached.
void TurnSignalButtons::OnTurnSignalBlink(int side, bool lit) {
    if (side != 1 && side != 2) return;
    SetActive(side == 1 ? sideOneLit : sideTwoLit, lit);
    SetActive(side == 1 ? sideOneDark : sideTwoDark, !lit);
    if (!tickSound) return;
    // Both sides share this one source: the lit half of a blink starts the tick and the dark half
    // cuts it off if it is still playing.
    if (lit) {
        tickSound->Play();
    } else if (tickSound->isPlaying()) {
        tickSound->Stop();
    }
}

// ---- VehicleAnnounceButton ----

void VehicleAnnounceButton::Press() {
    CareerState* career = CareerContext::Get();
    // Without a career state the request is still raised, with an empty reference in place of the
    // truck. The click plays after it even when there is no hub to raise on.
    const Ref<Object> truck = career ? Ref<Object>(career->playerTruck) : Ref<Object>();
    if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnGiveWayRequested(truck);
    AudioManager::PlayOneShot(clickClip);
}

// The member lists of the buttons; the lamps have theirs in HudLampTypes.cpp.
ENGINE_REFLECT_DEFINE(LightButton, "LightButton", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(CameraButton, "CameraButton", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(WindowButton, "WindowButton", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(ExtraButton, "ExtraButton", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(ExtraButtonB, "ExtraButtonB", Base<MonoBehaviour>());
// Each string is the name reflection has for the member beside it, so renaming the C++ member
// alone need not change that name.
ENGINE_REFLECT_DEFINE(JobStateIcons, "JobStateIcons", Base<MonoBehaviour>(), Field("idleObject", &JobStateIcons::idleObject),
                      Field("startedObject", &JobStateIcons::startedObject));
ENGINE_REFLECT_DEFINE(TurnSignalButtons, "TurnSignalButtons", Base<MonoBehaviour>(),
                      Field("sideOneLit", &TurnSignalButtons::sideOneLit), Field("sideOneDark", &TurnSignalButtons::sideOneDark),
                      Field("sideTwoLit", &TurnSignalButtons::sideTwoLit), Field("sideTwoDark", &TurnSignalButtons::sideTwoDark),
                      Field("tickSound", &TurnSignalButtons::tickSound),
                      Field("sideOneButton", &TurnSignalButtons::sideOneButton),
                      Field("sideTwoButton", &TurnSignalButtons::sideTwoButton));
ENGINE_REFLECT_DEFINE(VehicleAnnounceButton, "VehicleAnnounceButton", Base<MonoBehaviour>(),
                      Field("clickClip", &VehicleAnnounceButton::clickClip));

}  // namespace longhaul
