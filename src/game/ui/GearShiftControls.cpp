/*
 * Turns on-screen buttons, a lever and two keys into GearCommand values raised through UIEvents,
 * and shows the gear that comes back. A press does not write the gear label: GearShiftPanel does
 * so when the gearbox event calls ShowGear with an index, where 0 is reverse, 1 neutral and 2
 * upward the forward gears. The current truck's transmission value picks the automatic layout (0)
 * or the manual one (any other value). GearLeverToggle and ShiftButton work apart from the panel,
 * and the ShiftButtons share one keyboard hook.
 */
#include "game/ui/GearShiftControls.h"

#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/events/TruckEvents.h"
#include "game/ui/UIWindowManager.h"
#include "game/vehicle/Drivetrain.h"
#include "platform/core/Messages.h"
#include "platform/input/Input.h"
#include "platform/io/NumberFormat.h"
#include "platform/time/PlayerLoop.h"

namespace longhaul {

namespace {

void SetActive(const Ref<GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

void SetButtonActive(const Ref<Button>& button, bool active) {
    if (button) button->gameObject()->SetActive(active);
}

void RaiseHudCommand(GearCommand command) {
    if (Ref<UIEvents> events = UIEvents::GetInstance()) events->RaiseOnHudCommand(command);
}

// Without a career or a current truck this gives 0, so the panel falls back to the automatic
// layout.
int TransmissionValue() {
    CareerState* career = CareerContext::Get();
    return career && career->currentTruck ? career->currentTruck->GetPowerParameter(0) : 0;
}

// The shared keyboard step of the shift buttons: hooked into the loop while any exists.
struct ShiftKeys {
    // ShiftButtons counted between Awake and OnDestroy. The hook exists while this is above 0, so
    // one key release raises one command however many buttons there are.
    int buttons = 0;
    int hook = 0;
};
ShiftKeys shiftKeys;
// Count and handle are reset together: a leftover count without its hook would keep the next Awake
// from registering one.
const ResetHook shiftKeysReset([] { shiftKeys = {}; });

}  // namespace

Ref<Drivetrain> PlayerTruckDrivetrain() {
    CareerState* career = CareerContext::Get();
    if (!career || !career->truckObject) return {};
    return career->truckObject->GetComponent<Drivetrain>();
}

// ---- GearShiftPanel ----

void GearShiftPanel::OnEnable() {
    TruckEvents::AddOnGearboxStateChanged(this, &GearShiftPanel::ShowGear);
    if (upButton) upButton->onClick.AddListener(this, &GearShiftPanel::PressUp);
    if (upButtonAlt) upButtonAlt->onClick.AddListener(this, &GearShiftPanel::PressUp);
    if (downButton) downButton->onClick.AddListener(this, &GearShiftPanel::PressDown);
    if (downButtonAlt) downButtonAlt->onClick.AddListener(this, &GearShiftPanel::PressDown);
    // Neutral stands in until the first gearbox event brings the actual gear.
    SetLabels(TransmissionValue() != 0 ? kManualNeutralLabel : kAutomaticNeutralLabel);
    UIWindowManager::AddWindowOpened(this, &GearShiftPanel::PauseBeeper);
    UIWindowManager::AddWindowClosed(this, &GearShiftPanel::ResumeBeeper);
}

void GearShiftPanel::OnDisable() {
    TruckEvents::RemoveOnGearboxStateChanged(this, &GearShiftPanel::ShowGear);
    // This clears the whole run-time listener list, so other code hooked to these buttons has to
    // add itself again after a disable.
    for (const Ref<Button>& button : {upButton, upButtonAlt, downButton, downButtonAlt}) {
        if (button) button->onClick.RemoveAllListeners();
    }
    UIWindowManager::RemoveWindowOpened(this, &GearShiftPanel::PauseBeeper);
    UIWindowManager::RemoveWindowClosed(this, &GearShiftPanel::ResumeBeeper);
}

void GearShiftPanel::Start() {
    ApplyTransmission();
    hub = UIEvents::GetInstance();
}

void GearShiftPanel::ApplyTransmission() {
    const int transmission = TransmissionValue();
    const bool manual = transmission != 0;
    SetActive(automaticLayoutA, !manual);
    SetActive(manualLayoutA, manual);
    // Must be set before the ShowGear call below, which reads it to decide whether to light both
    // highlights.
    automatic = !manual;
    SetActive(automaticLayoutB, !manual);
    SetActive(automaticLayoutC, !manual);
    SetActive(manualLayoutB, manual);
    SetActive(manualLayoutC, manual);
    if (manual) ShowGear(1);
    else HighlightPreset(static_cast<int>(GearCommand::Drive));
    // A value of 2, for example, shows the manual layout plus the extra objects; 0 and 1 hide
    // them.
    const bool extras = transmission != 0 && transmission != 1;
    for (const Ref<GameObject>& object : extraObjects) SetActive(object, extras);
}

void GearShiftPanel::HighlightPreset(int preset) {
    // Any other command leaves both colours as they are.
    if (preset != static_cast<int>(GearCommand::Drive) && preset != static_cast<int>(GearCommand::Reverse)) return;
    const bool drive = preset == static_cast<int>(GearCommand::Drive);
    if (driveHighlight) driveHighlight->color = drive ? activeColor : idleColor;
    if (reverseHighlight) reverseHighlight->color = drive ? idleColor : activeColor;
}

void GearShiftPanel::PressUp() { Press(GearCommand::ShiftUp, GearCommand::Drive); }

void GearShiftPanel::PressDown() { Press(GearCommand::ShiftDown, GearCommand::Reverse); }

// A manual press just raises its shift command. An automatic press hides both main buttons first,
// so no second command can come from them while the change is under way. ShowGear then brings back
// the button for the opposite direction: after PressUp and a forward gear, downButton appears. The
// alternative buttons are not hidden.
void GearShiftPanel::Press(GearCommand manualCommand, GearCommand automaticCommand) {
    if (!automatic) {
        Raise(manualCommand);
        return;
    }
    SetButtonActive(upButton, false);
    SetButtonActive(downButton, false);
    Raise(automaticCommand);
    // One timer at a time, so the wait counts from the latest press.
    if (restoreRoutine) StopCoroutine(restoreRoutine);
    restoreRoutine = StartCoroutine(RestoreUpButton());
}

// The fallback for a press that no gearbox event answers: without it both main buttons would stay
// hidden.
IEnumerator GearShiftPanel::RestoreUpButton() {
    co_yield WaitForSeconds(kRestoreSeconds);
    SetButtonActive(upButton, true);
    // Cleared so that Press and ShowGear do not stop a routine that has already ended.
    restoreRoutine = {};
}

void GearShiftPanel::Raise(GearCommand command) {
    // Start may have run before the hub existed, so the lookup is repeated until it succeeds.
    if (!hub) hub = UIEvents::GetInstance();
    if (hub) hub->RaiseOnHudCommand(command);
}

void GearShiftPanel::SetLabels(std::string_view text) {
    if (gearLabel) gearLabel->SetText(text);
    if (gearLabelShadow) gearLabelShadow->SetText(text);
}

// Index 0 shows the reverse label, 1 the neutral label for the transmission, and from 2 up the
// index minus 1, so 3 reads "2". In the automatic layout it also sets the selector and returns the
// button leading to the other direction.
void GearShiftPanel::ShowGear(int gear) {
    const bool beeping = reverseBeeper && reverseBeeper->isPlaying();
    if (gear == 1) {
        SetLabels(TransmissionValue() != 0 ? kManualNeutralLabel : kAutomaticNeutralLabel);
        if (beeping) reverseBeeper->Stop();
    } else if (gear == 0) {
        SetLabels(kReverseLabel);
        if (automatic) {
            if (selectorAnimator) selectorAnimator->SetBool(kForwardParameter, false);
            SetButtonActive(upButton, true);
        }
        if (reverseBeeper) reverseBeeper->Play();
    } else {
        SetLabels(engine::NumberFormat::Shortest(gear - 1));
        if (automatic) {
            if (selectorAnimator) selectorAnimator->SetBool(kForwardParameter, true);
            SetButtonActive(downButton, true);
        }
        if (beeping) reverseBeeper->Stop();
    }
    // The gearbox has answered, so the fallback timer is dropped; left running, it would show
    // upButton beside downButton in a forward gear.
    if (restoreRoutine) {
        StopCoroutine(restoreRoutine);
        restoreRoutine = {};
    }
    // The manual layout has no Drive or Reverse preset to tell apart, so both highlights are lit.
    if (!automatic) {
        if (driveHighlight) driveHighlight->color = activeColor;
        if (reverseHighlight) reverseHighlight->color = activeColor;
    }
}

void GearShiftPanel::PauseBeeper() {
    if (!reverseBeeper || !reverseBeeper->isPlaying()) return;
    // Set only when the beeper was really sounding, so closing a window cannot start one that was
    // silent.
    beeperPaused = true;
    reverseBeeper->Pause();
}

void GearShiftPanel::ResumeBeeper() {
    if (!beeperPaused) return;
    beeperPaused = false;
    if (reverseBeeper) reverseBeeper->UnPause();
}

// ---- GearLeverToggle ----

void GearLeverToggle::Start() {
    if (Ref<Button> button = GetComponent<Button>()) button->onClick.AddListener(this, &GearLeverToggle::Press);
}

void GearLeverToggle::Press() {
    Debug::Log("GearLeverToggle: lever pressed", this);
    // Holds from the press until FlipRoutine ends about 0.6 seconds later; presses in between are
    // dropped, so two flips cannot overlap.
    if (busy) return;
    busy = true;
    StartCoroutine(kFlipRoutine);
}

IEnumerator GearLeverToggle::FlipRoutine() {
    co_yield WaitForSeconds(0.1f);
    // Taken from the state before the flip. From 0 the lever moves down by kLeverTravel, the state
    // becomes 1 and Reverse is raised; from 1 it moves up by the same amount and Drive is raised,
    // so two flips end where they began.
    const float direction = leverState == 1 ? 1.0f : -1.0f;
    co_yield WaitForSeconds(0.5f);
    leverState = leverState == 1 ? 0 : 1;
    if (lever) lever->SetLocalPosition(lever->localPosition() + Vector3(0.0f, direction * kLeverTravel, 0.0f));
    // The gear goes through the HUD command, so the drivetrain's clutch and shift refusals hold.
    RaiseHudCommand(leverState == 1 ? GearCommand::Reverse : GearCommand::Drive);
    busy = false;
}

// ---- ShiftButton ----

void ShiftButton::Awake() {
    if (counted_) return;
    counted_ = true;
    // The old count is tested, so just the first button registers the hook; OnDestroy tests the
    // new count and removes it with the last.
    if (shiftKeys.buttons++ == 0) shiftKeys.hook = PlayerLoop::AddHook(LoopPhase::AfterFixedSteps, &ShiftButton::ReadShiftKeys);
}

void ShiftButton::OnDestroy() {
    // A button whose Awake never ran was not counted and must not lower the count.
    if (!counted_) return;
    counted_ = false;
    if (--shiftKeys.buttons == 0) {
        PlayerLoop::RemoveHook(shiftKeys.hook);
        shiftKeys.hook = 0;
    }
}

int ShiftButton::liveButtonCount() { return shiftKeys.buttons; }

void ShiftButton::ReadShiftKeys() {
    // Commands go out on release, so holding a key does not repeat the shift.
    if (Input::GetKeyUp(kUpKey)) RaiseHudCommand(GearCommand::ShiftUp);
    if (Input::GetKeyUp(kDownKey)) RaiseHudCommand(GearCommand::ShiftDown);
}

void ShiftButton::Start() {
    if (Ref<Button> button = GetComponent<Button>()) button->onClick.AddListener(this, &ShiftButton::Press);
    HideHint();
}

void ShiftButton::OnEnable() {
    // Subscribed before the alert is raised below, so this button receives it too.
    UIEvents::AddOnGaugeAlert(this, &ShiftButton::ShowHint);
    const Ref<Drivetrain> drivetrain = PlayerTruckDrivetrain();
    if (drivetrain && drivetrain->engineRunning) {
        if (Ref<UIEvents> events = UIEvents::GetInstance()) events->RaiseOnGaugeAlert();
    }
}

void ShiftButton::OnDisable() { UIEvents::RemoveOnGaugeAlert(this, &ShiftButton::ShowHint); }

void ShiftButton::Press() {
    const Ref<Drivetrain> drivetrain = PlayerTruckDrivetrain();
    // Only a drivetrain known to have its engine off blocks the press; with no drivetrain found
    // the command still goes out.
    if (drivetrain && !drivetrain->engineRunning) return;
    // A direction of 1 shifts down and any other value shifts up.
    RaiseHudCommand(direction == 1 ? GearCommand::ShiftDown : GearCommand::ShiftUp);
}

void ShiftButton::ShowHint() {
    if (hint) hint->SetActive(true);
}

void ShiftButton::HideHint() {
    if (hint) hint->SetActive(false);
}

void ShiftButton::ReapplyGear(Ref<Button> /*button*/) {
    const Ref<Drivetrain> drivetrain = PlayerTruckDrivetrain();
    // Asks the drivetrain directly for the gear it already reports, without a HUD command; nothing
    // is asked while the engine is off.
    if (drivetrain && drivetrain->engineRunning) drivetrain->RequestGear(drivetrain->gear);
}

// Has to run before a lever is pressed, because GearLeverToggle::Press starts its routine by this
// name.
void RegisterGearShiftMessages() {
    Messages<GearLeverToggle>::Routine(std::string(GearLeverToggle::kFlipRoutine), &GearLeverToggle::FlipRoutine);
}

// A stored value of automatic lasts only until Start, where ApplyTransmission sets it from the
// truck.
ENGINE_REFLECT_DEFINE(GearShiftPanel, "GearShiftPanel", Base<MonoBehaviour>(), Field("upButton", &GearShiftPanel::upButton),
                      Field("upButtonAlt", &GearShiftPanel::upButtonAlt), Field("downButton", &GearShiftPanel::downButton),
                      Field("downButtonAlt", &GearShiftPanel::downButtonAlt),
                      Field("selectorAnimator", &GearShiftPanel::selectorAnimator),
                      Field("automaticLayoutA", &GearShiftPanel::automaticLayoutA),
                      Field("manualLayoutA", &GearShiftPanel::manualLayoutA),
                      Field("automaticLayoutB", &GearShiftPanel::automaticLayoutB),
                      Field("automaticLayoutC", &GearShiftPanel::automaticLayoutC),
                      Field("manualLayoutB", &GearShiftPanel::manualLayoutB),
                      Field("manualLayoutC", &GearShiftPanel::manualLayoutC),
                      Field("driveHighlight", &GearShiftPanel::driveHighlight),
                      Field("reverseHighlight", &GearShiftPanel::reverseHighlight),
                      Field("idleColor", &GearShiftPanel::idleColor), Field("activeColor", &GearShiftPanel::activeColor),
                      Field("gearLabel", &GearShiftPanel::gearLabel), Field("gearLabelShadow", &GearShiftPanel::gearLabelShadow),
                      Field("automatic", &GearShiftPanel::automatic), Field("extraObjects", &GearShiftPanel::extraObjects),
                      Field("reverseBeeper", &GearShiftPanel::reverseBeeper));

// The stored leverState has to match where the lever is placed, since FlipRoutine moves it
// relative to its current position.
ENGINE_REFLECT_DEFINE(GearLeverToggle, "GearLeverToggle", Base<MonoBehaviour>(), Field("leverState", &GearLeverToggle::leverState),
                      Field("lever", &GearLeverToggle::lever));

ENGINE_REFLECT_DEFINE(ShiftButton, "ShiftButton", Base<MonoBehaviour>(), Field("direction", &ShiftButton::direction),
                      Field("hint", &ShiftButton::hint));

}  // namespace longhaul
