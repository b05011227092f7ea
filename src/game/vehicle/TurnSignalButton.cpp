/*
 * Runs one side's signal as a small state machine driven by button events and two coroutines. A
 * press only changes the state; a loop that runs as long as the button is enabled does the actual
 * blinking, samples the steering wheel on each lit or dark phase and starts or stops a delayed
 * check that can end the signal. The buttons share nothing but the current side, and the truck is
 * looked up anew each time.
 */
#include "game/vehicle/TurnSignalButton.h"

#include <cmath>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TrailerRig.h"
#include "game/vehicle/VehicleInput.h"

namespace longhaul {

int& TurnSignalButton::currentSide() {
    static int side = 0;
    // Built once, on the first call. The lambda needs no capture because side has static storage.
    static ResetHook hook([] { side = 0; });
    return side;
}

// A null source or one of another type fails the cast, and value is then left untouched.
bool TurnSignalButton::ReadCancelValue(const Ref<Object>& source, float& value) {
    auto* wheel = dynamic_cast<SteeringWheelFollower*>(source.get());
    if (!wheel) return false;
    value = wheel->Angle();
    return true;
}

Ref<PlayerTruckController> TurnSignalButton::Truck() const {
    // Fetched on each use and not stored, because the spawner replaces playerTruck whenever it
    // makes a new truck.
    const CareerState* career = CareerContext::Get();
    return career ? career->playerTruck : nullptr;
}

bool TurnSignalButton::TrailerCoupled() const { return trailerSignals && trailerSignals->coupled; }

bool TurnSignalButton::CancelValue(float& value) const {
    Ref<PlayerTruckController> truck = Truck();
    return truck && ReadCancelValue(truck->signalCancelSource, value);
}

void TurnSignalButton::SetImages(bool lit) {
    if (unlitImage) unlitImage->SetActive(!lit);
    if (litImage) litImage->SetActive(lit);
}

void TurnSignalButton::SetIndicator(int index, bool on) {
    // A panel with fewer children than expected is tolerated: the missing indicator is simply not
    // switched.
    if (!indicatorPanel || index >= indicatorPanel->transform()->childCount()) return;
    indicatorPanel->transform()->GetChild(index)->gameObject()->SetActive(on);
}

void TurnSignalButton::SetSideLamps(bool on) {
    if (Ref<PlayerTruckController> truck = Truck()) {
        if (const Ref<GameObject>& lamp = side == 1 ? truck->signalLights1 : truck->signalLights2) lamp->SetActive(on);
    }
    if (TrailerCoupled()) {
        if (const Ref<GameObject>& lamp = side == 1 ? trailerSignals->firstExtra : trailerSignals->secondExtra) lamp->SetActive(on);
    }
    SetIndicator(side == 1 ? 0 : 1, on);
}

void TurnSignalButton::Start() {
    currentSide() = 0;
    SetImages(false);
}

void TurnSignalButton::OnEnable() {
    UIEvents::AddOnModeButtonPressed(this, &TurnSignalButton::OnSignalButton);
    if (currentSide() == side) OnSignalButtonSide(currentSide());
    blinkLoop_ = StartCoroutine(BlinkLoop());
}

void TurnSignalButton::OnDisable() {
    UIEvents::RemoveOnModeButtonPressed(this, &TurnSignalButton::OnSignalButton);
    if (blinkLoop_) StopCoroutine(blinkLoop_);
    if (cancelCheck_) StopCoroutine(cancelCheck_);
    // A stopped coroutine does not reach its own last line, so the flag is cleared here; left
    // true, it would keep BlinkLoop from starting another check.
    cancelCheckRunning = false;
}

void TurnSignalButton::OnSignalButton(TurnSignalSide pressed) { OnSignalButtonSide(static_cast<int>(pressed)); }

void TurnSignalButton::OnSignalButtonSide(int pressed) {
    Ref<PlayerTruckController> truck = Truck();
    trailerSignals = truck && truck->trailer ? truck->trailer->GetComponent<TrailerRig>() : nullptr;
    if (!blinking) {
        // An idle button reacts only to its own side, but a blinking one goes on to switch off at
        // any press.
        if (pressed != side) return;
        blinking = true;
        currentSide() = side;
        peakValue = 0.0f;
        return;
    }
    blinking = false;
    peakValue = 0.0f;
    // Back to dark, so that the first phase after the next start is a lit one.
    lit_ = false;
    SetImages(false);
    // When side 2 is pressed while 1 blinks, button 2 may run first and set the value to 2; button
    // 1 then finds 2, not 1, and leaves it.
    if (currentSide() == side) currentSide() = 0;
    if (truck) {
        if (truck->signalLights1) truck->signalLights1->SetActive(false);
        if (truck->signalLights2) truck->signalLights2->SetActive(false);
    }
    if (TrailerCoupled()) {
        if (trailerSignals->firstExtra) trailerSignals->firstExtra->SetActive(false);
        if (trailerSignals->secondExtra) trailerSignals->secondExtra->SetActive(false);
        if (Ref<UIEvents> hub = UIEvents::GetInstance()) hub->RaiseOnLayerWatchRefreshed();
    }
    SetIndicator(0, false);
    SetIndicator(1, false);
}

IEnumerator TurnSignalButton::BlinkLoop() {
    for (;;) {
        co_yield WaitForSeconds(kBlinkPhase);
        // The loop keeps ticking while idle, so the first flash comes up to one phase after the
        // press.
        if (!blinking) continue;
        lit_ = !lit_;
        SetImages(lit_);
        SetSideLamps(lit_);
        float v = 0.0f;
        if (!CancelValue(v)) continue;
        v = std::fabs(v);
        peakValue = std::fmax(peakValue, v);
        if (v < kStraightAngle) {
            if (!cancelCheckRunning) cancelCheck_ = StartCoroutine(CancelCheck());
        } else if (cancelCheckRunning) {
            // Turning past the limit again drops the pending check, so the full delay starts over
            // once the wheel is back.
            StopCoroutine(cancelCheck_);
            cancelCheckRunning = false;
        }
    }
}

IEnumerator TurnSignalButton::CancelCheck() {
    cancelCheckRunning = true;
    co_yield WaitForSeconds(kCancelDelay);
    float v = 0.0f;
    // The signal may have been switched off during the wait, so both the state and the wheel are
    // read again.
    if (blinking && CancelValue(v)) {
        v = std::fabs(v);
        // With a peak of 300 and the wheel at 20, the difference of 280 cancels the signal. A
        // slight bend with a peak of 100 and the wheel at 10 gives 90 and leaves it on.
        if (v < kStraightAngle && std::fabs(peakValue - v) > kStraightAngle) {
            OnSignalButtonSide(side);  // blinking: switches it off and clears its own side
            if (Ref<UIEvents> hub = UIEvents::GetInstance()) hub->RaiseOnLayerWatchRefreshed();
        }
    }
    cancelCheckRunning = false;
}

ENGINE_REFLECT_DEFINE(TurnSignalButton, "TurnSignalButton", Base<MonoBehaviour>(), Field("side", &TurnSignalButton::side),
                      Field("litImage", &TurnSignalButton::litImage), Field("unlitImage", &TurnSignalButton::unlitImage),
                      Field("blinking", &TurnSignalButton::blinking),
                      Field("trailerSignals", &TurnSignalButton::trailerSignals),
                      Field("cancelCheckRunning", &TurnSignalButton::cancelCheckRunning),
                      Field("peakValue", &TurnSignalButton::peakValue),
                      Field("indicatorPanel", &TurnSignalButton::indicatorPanel));

}  // namespace longhaul
