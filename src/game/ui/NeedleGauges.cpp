/*
 * Turns truck speed, throttle and fuel reports into needle angles. The rev needle is recomputed
 * each frame from the body speed and a simulated gear band, whereas the fuel gauges react to hub
 * events. The sweeping gauge is a small state machine: an engine report starts a coroutine that
 * owns the shown value, and fuel reports are displayed only once the rising sweep has reached its
 * target. A camera-mode change slides the panels and replays the sweep of the gauge on the
 * incoming one. Handlers are added in OnEnable and removed in OnDisable, and the two lists must
 * match.
 */
#include "game/ui/NeedleGauges.h"

#include <cmath>
#include <cstddef>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/FuelTank.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/PlayerTruckMonitor.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/RectTransform.h"

namespace longhaul {

namespace {

// value / max, or 0 (an empty gauge) for a max of 0 or less.
float Share(float value, float max) { return max > 0.0f ? value / max : 0.0f; }

// Looked up anew on each call, and null without a career, so callers must test the result.
Ref<PlayerTruckController> PlayerTruck() {
    CareerState* career = CareerContext::Get();
    return career ? career->playerTruck : Ref<PlayerTruckController>();
}

float ThrottleAxis() {
    // An input set-up without the axis reads as a released throttle.
    if (!Input::AxisTypeOf(RevCounterNeedle::kThrottleAxis)) return 0.0f;
    return Input::GetAxis(RevCounterNeedle::kThrottleAxis);
}

}  // namespace

// ---- RevCounterNeedle ----

void RevCounterNeedle::SampleSpeed() {
    // Metres per second to km/h: 25 m/s gives 90. Without a body on this object the previous speed
    // stays.
    if (const Ref<Rigidbody> body = GetComponent<Rigidbody>()) speedKmh = body->velocity().magnitude() * 3.6f;
}

void RevCounterNeedle::Update() {
    // With the engine off nothing is sampled, and both needles hold their last rotation.
    if (!drivetrain || !drivetrain->engineRunning) return;
    SampleSpeed();
    // Rev factor gained per percent of a speed band: (2.4 - 1) / 100 = 0.014 with the default
    // maximum.
    factorStep = (maxFactor - 1.0f) / 100.0f;
    UpdateRevFactor(ThrottleAxis());
    // 0.9 degrees per km/h, so 100 km/h turns the needle to -90; a rev factor of 2.4 turns the
    // other one to -98.
    if (speedNeedle) speedNeedle->transform()->SetLocalRotation(Quaternion::Euler(std::fabs(speedKmh) * -0.9f, -90.0f, 0.0f));
    if (revNeedle) revNeedle->transform()->SetLocalRotation(Quaternion::Euler((revFactor - 1.0f) * -70.0f, -90.0f, 0.0f));
}

// Moves revFactor one frame further. A released throttle eases it to idle (1) and takes the band
// straight from the speed. With throttle, it follows the position inside the current band until
// the speed passes the upper limit of the stored band; then a shift begins, during which the
// factor sinks slowly and the band is not read. The Lerp shares are per call, not per second.
void RevCounterNeedle::UpdateRevFactor(float throttle) {
    const int limits = static_cast<int>(speedBands.size());
    if (limits < 2) {
        // No band to read: the needle rests at idle.
        if (!warnedBands_) {
            warnedBands_ = true;
            Debug::LogWarning("RevCounterNeedle: fewer than two speed band limits; the rev needle eases to idle", this);
        }
        revFactor = Mathf::Max(1.0f, Mathf::Lerp(revFactor, 1.0f, 0.05f));
        return;
    }
    // The highest i (at most the last limit's index) with speedBands[i] <= speedKmh, walking up.
    auto walk = [&](bool markShift) {
        // With limits 0, 20, 40 and band 1, a speed of 25 stops at i = 1 without a shift, while 45
        // steps past index 1, marks the shift and ends at i = 2.
        int i = 0;
        while (i + 1 < limits && speedKmh >= speedBands[static_cast<std::size_t>(i) + 1]) {
            if (markShift && i == band) shifting = true;
            ++i;
        }
        return i;
    };
    if (throttle <= 0.0f) {
        revFactor = Mathf::Lerp(revFactor, 1.0f, 0.05f);
        band = walk(false);
    } else if (!shifting) {
        const int i = walk(true);
        // Above the last limit there is no upper edge to measure against, so the factor is left as
        // it is.
        if (i + 1 < limits) {
            const float lo = speedBands[static_cast<std::size_t>(i)];
            const float hi = speedBands[static_cast<std::size_t>(i) + 1];
            // Whole percent of the band covered: 30 km/h between 20 and 40 gives 50, a target of
            // 0.014 x 50 + 1 = 1.7, approached by a tenth of the gap.
            const float p = std::trunc((speedKmh - lo) / ((hi - lo) / 100.0f));
            revFactor = Mathf::Min(Mathf::Lerp(revFactor, factorStep * p + 1.0f, 0.1f), maxFactor);
            // Kept at 0 outside a shift so that the next one lasts its full time.
            shiftTimer = 0.0f;
        }
    }
    if (shifting) {
        revFactor = Mathf::Lerp(revFactor, 1.0f, 0.01f);
        shiftTimer += Time::deltaTime();
        if (shiftTimer > kShiftSeconds) {
            shifting = false;
            // Moves the stored band past the limit that caused the shift; otherwise the next walk
            // would mark the same shift again.
            ++band;
        }
    }
    // A speed below the first limit gives a negative percentage and thus a target under idle.
    if (revFactor < 1.0f) revFactor = 1.0f;
}

// ---- ProgressIndicator ----

void ProgressIndicator::Start() {
    if (hiddenAtStart) hiddenAtStart->SetActive(false);
    shown = 0.0f;
    Display(0.0f, 1.0f);
}

void ProgressIndicator::OnEnable() {
    TruckEvents::AddOnFuelChanged(this, &ProgressIndicator::OnFuelChanged);
    TruckEvents::AddOnEngineStateChanged(this, &ProgressIndicator::OnEngineState);
}

void ProgressIndicator::OnDisable() {
    TruckEvents::RemoveOnFuelChanged(this, &ProgressIndicator::OnFuelChanged);
    TruckEvents::RemoveOnEngineStateChanged(this, &ProgressIndicator::OnEngineState);
}

// Half a tank puts the needle at 0 degrees, midway between 75 and -75. Only the slider's share is
// clamped here; listeners receive the raw value and maximum, even when neither slider nor needle
// is set.
void ProgressIndicator::Display(float value, float max) {
    const float share = Share(value, max);
    if (sliderMode) {
        if (slider) slider->SetValue(Mathf::Clamp01(share));
    } else if (needle) {
        needle->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, Mathf::Lerp(kEmptyAngle, kFullAngle, share)));
    }
    // The fuel gauge's value for the other HUD listeners (the hub's OnSteeringInput).
    if (Ref<UIEvents> events = UIEvents::GetInstance()) events->RaiseOnFuelGaugeChanged(value, max);
}

// Reports during a sweep, or after the engine stopped, are dropped so that they do not disturb the
// value the coroutine is drawing.
void ProgressIndicator::OnFuelChanged(float level, float tankCapacity) {
    if (gaugeState == Following) Display(level, tankCapacity);
}

// Refreshes target and capacity on every report, whatever the state, then starts a sweep for the
// two states it handles.
void ProgressIndicator::OnEngineState(int engineState) {
    const Ref<PlayerTruckController> truck = PlayerTruck();
    if (!truck) {
        Debug::LogWarning("ProgressIndicator: no player truck; the engine report is ignored", this);
        return;
    }
    const Ref<FuelTank> tank = truck->fuelTank ? truck->fuelTank : truck->GetComponentInChildren<FuelTank>(true);
    target = tank ? tank->GetFuel() : 0.0f;
    capacity = tank ? tank->GetCapacity() : 0.0f;
    // With both values at 0 a sweep started below ends in its first pass.
    if (capacity <= 0.0f) {
        Debug::LogWarning("ProgressIndicator: the tank has no capacity; the gauge shows empty", this);
        target = 0.0f;
        capacity = 0.0f;
    }
    if (engineState == EngineState::kStopped) {
        // A sweep still running would change the same shown value, so it is stopped before the new
        // start value is set.
        StopAllCoroutines();
        shown = target;
        gaugeState = Falling;
        StartCoroutine(Sweep());
    } else if (engineState == EngineState::kStarted) {
        StopAllCoroutines();
        shown = 0.0f;
        gaugeState = Rising;
        StartCoroutine(Sweep());
    }
}

// Leaves shown, target and capacity as the last engine report and sweep left them; the tank is not
// read again here.
void ProgressIndicator::ReplaySweep() {
    const Ref<PlayerTruckController> truck = PlayerTruck();
    if (!truck || !truck->IsEngineRunning()) return;
    StopAllCoroutines();  // one sweep at a time
    gaugeState = Rising;
    StartCoroutine(Sweep());
}

// One step per frame towards the target or 0. With a capacity of 400, a speed of 2 and a frame of
// 0.02 s the step is 16, so a full tank takes half a second.
IEnumerator ProgressIndicator::Sweep() {
    while (true) {
        const float step = capacity * sweepSpeed * Time::deltaTime();
        if (gaugeState == Following) co_return;
        if (gaugeState == Rising) {
            if (shown < target) shown += step;
            if (shown >= target) {
                shown = target;
                // Hands the gauge over to OnFuelChanged.
                gaugeState = Following;
                co_return;
            }
        } else if (gaugeState == Falling) {
            if (shown > 0.0f) shown -= step;
            if (shown <= 0.0f) {
                shown = 0.0f;
                // The state stays Falling, which keeps fuel reports out until a later rising sweep
                // completes.
                co_return;
            }
        }
        Display(shown, capacity);
        co_yield nullptr;
    }
}

// ---- FuelGaugeView ----

void FuelGaugeView::OnEnable() { TruckEvents::AddOnFuelChanged(this, &FuelGaugeView::OnFuelChanged); }

void FuelGaugeView::OnDisable() { TruckEvents::RemoveOnFuelChanged(this, &FuelGaugeView::OnFuelChanged); }

void FuelGaugeView::OnFuelChanged(float level, float capacity) {
    if (needle) needle->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, Mathf::Lerp(emptyAngle, fullAngle, Share(level, capacity))));
}

// ---- DashboardSwitcher ----

void DashboardSwitcher::OnEnable() { GameEvents::AddOnCameraModeChanged(this, &DashboardSwitcher::OnCameraMode); }

void DashboardSwitcher::OnDisable() { GameEvents::RemoveOnCameraModeChanged(this, &DashboardSwitcher::OnCameraMode); }

// Only the gauge of the panel coming into view replays its sweep, after that panel has been bound
// to the player truck.
void DashboardSwitcher::OnCameraMode(int mode) {
    if (mode != 0 && mode != 1) return;
    Slide(mode == 0 ? 1 : 0);
    const Ref<PlayerTruckMonitor>& panel = mode == 0 ? panelA : panelB;
    const Ref<ProgressIndicator>& gauge = mode == 0 ? gaugeA : gaugeB;
    if (panel) panel->BindToPlayerTruck();
    if (gauge) gauge->ReplaySweep();
}

// Both panels are placed on every call, so repeating a mode is harmless; x is kept and a missing
// panel is skipped.
void DashboardSwitcher::Slide(int which) {
    auto place = [](const Ref<PlayerTruckMonitor>& panel, float y) {
        if (!panel) return;
        if (const Ref<RectTransform> rect = panel->GetComponent<RectTransform>()) {
            rect->SetAnchoredPosition(Vector2(rect->anchoredPosition().x, y));
        }
    };
    place(panelA, which == 1 ? 0.0f : kHiddenY);
    place(panelB, which == 1 ? kHiddenY : 0.0f);
}

ENGINE_REFLECT_DEFINE(RevCounterNeedle, "RevCounterNeedle", Base<MonoBehaviour>(), Field("drivetrain", &RevCounterNeedle::drivetrain),
                      Field("speedNeedle", &RevCounterNeedle::speedNeedle), Field("revNeedle", &RevCounterNeedle::revNeedle),
                      Field("maxFactor", &RevCounterNeedle::maxFactor), Field("speedBands", &RevCounterNeedle::speedBands),
                      Field("revFactor", &RevCounterNeedle::revFactor), Field("band", &RevCounterNeedle::band));

ENGINE_REFLECT_DEFINE(ProgressIndicator, "ProgressIndicator", Base<MonoBehaviour>(),
                      Field("hiddenAtStart", &ProgressIndicator::hiddenAtStart), Field("needle", &ProgressIndicator::needle),
                      Field("gaugeState", &ProgressIndicator::gaugeState), Field("sweepSpeed", &ProgressIndicator::sweepSpeed),
                      Field("sliderMode", &ProgressIndicator::sliderMode), Field("slider", &ProgressIndicator::slider));

ENGINE_REFLECT_DEFINE(FuelGaugeView, "FuelGaugeView", Base<MonoBehaviour>(), Field("needle", &FuelGaugeView::needle),
                      Field("emptyAngle", &FuelGaugeView::emptyAngle), Field("fullAngle", &FuelGaugeView::fullAngle));

ENGINE_REFLECT_DEFINE(DashboardSwitcher, "DashboardSwitcher", Base<MonoBehaviour>(), Field("panelA", &DashboardSwitcher::panelA),
                      Field("panelB", &DashboardSwitcher::panelB), Field("gaugeA", &DashboardSwitcher::gaugeA),
                      Field("gaugeB", &DashboardSwitcher::gaugeB));

}  // namespace longhaul
