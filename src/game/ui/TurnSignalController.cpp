/*
 * While enabled, answers the HUD buttons and the steering-centred event with headlight and blink
 * events. A single coroutine does the blinking and rereads activeSide and cancelRequested at each
 * phase, so the other methods steer it through those two fields. SetIndicator therefore sets both
 * before starting it.
 */
#include "game/ui/TurnSignalController.h"

#include "game/events/TruckEvents.h"
#include "game/vehicle/VehicleInput.h"

namespace longhaul {

namespace {

void RaiseBlink(int side, bool lit) {
    if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnTurnSignalBlink(side, lit);
}

}  // namespace

void TurnSignalController::Awake() {
    // An input assigned beforehand is kept; only an empty reference is looked up on the same
    // object.
    if (!truckInput) truckInput = GetComponent<VehicleInput>();
}

void TurnSignalController::OnEnable() {
    UIEvents::AddOnHeadlightButtonPressed(this, &TurnSignalController::CycleLights);
    UIEvents::AddOnModeButtonPressed(this, &TurnSignalController::OnIndicatorButton);
    TruckEvents::AddOnSteeringCentred(this, &TurnSignalController::RequestCancel);
}

void TurnSignalController::OnDisable() {
    UIEvents::RemoveOnHeadlightButtonPressed(this, &TurnSignalController::CycleLights);
    UIEvents::RemoveOnModeButtonPressed(this, &TurnSignalController::OnIndicatorButton);
    TruckEvents::RemoveOnSteeringCentred(this, &TurnSignalController::RequestCancel);
    // A disabled component's coroutines are stopped; nothing is left blinking.
    blinkRoutine_ = {};
}

void TurnSignalController::CycleLights() {
    // The remainder wraps the mode: from 2, 3 % 3 gives 0.
    lightMode = (lightMode + 1) % 3;
    if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnHeadlightModeChanged(lightMode);
}

void TurnSignalController::StopBlink() {
    if (blinkRoutine_.IsRunning()) StopCoroutine(blinkRoutine_);
    blinkRoutine_ = {};
}

void TurnSignalController::SetIndicator(int side) {
    // The old coroutine goes first, so two can never blink at once.
    StopBlink();
    if (side == activeSide) {
        cancelRequested = true;
        CancelIndicators();
        return;
    }
    // Darkens the opposite side, which may have been stopped while lit: side 2 puts out 1, and
    // side 1 puts out 2.
    RaiseBlink(side == 2 ? 1 : 2, false);
    // A request left over from the previous signal would end the new one at its first dark phase.
    cancelRequested = false;
    activeSide = side;
    blinkRoutine_ = StartCoroutine(Blink());
}

void TurnSignalController::CancelIndicators() {
    Debug::Log("TurnSignalController: indicators off");
    activeSide = 0;
    RaiseBlink(1, false);
    RaiseBlink(2, false);
}

IEnumerator TurnSignalController::Blink() {
    bool lit = true;
    for (;;) {
        RaiseBlink(activeSide, lit);
        // Tested after the event is raised, so the last one sent is dark. Phases change at 0.372,
        // 0.744 and 1.116 s: a request at 0.1 s ends the signal at 0.372 s, while one at 0.5 s,
        // already dark, lets it light once more and end at 1.116 s.
        if (cancelRequested && !lit) {
            // Cancelled: no side stays active, so the next press starts a new signal.
            activeSide = 0;
            blinkRoutine_ = {};
            co_return;
        }
        co_yield WaitForSeconds(kBlinkPhase);
        lit = !lit;
    }
}

ENGINE_REFLECT_DEFINE(TurnSignalController, "TurnSignalController", Base<MonoBehaviour>(),
                      Field("lightMode", &TurnSignalController::lightMode));

}  // namespace longhaul
