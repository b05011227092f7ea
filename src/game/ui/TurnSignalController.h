#pragma once
// On the player truck: turns the HUD's light and indicator buttons into truck events. The light
// button cycles the headlight modes 0, 1, 2; the indicator buttons start and stop a blinking turn
// signal (lit first, alternating every kBlinkPhase seconds of scaled time, always ending dark),
// which cancels itself at the next dark phase once the steering comes back from a turn. The lamps,
// HUD indicators and sounds listen to TruckEvents::OnHeadlightModeChanged and OnTurnSignalBlink;
// the truck's lamps read lightMode directly.
//
// Sound form: a blink that ends by the automatic cancel leaves no side active, so the next press
// of the same button starts blinking again.
#include "game/Platform.h"
#include "game/events/UIEvents.h"
#include "platform/reflect/Reflect.h"
#include "platform/time/Coroutine.h"

namespace longhaul {

class VehicleInput;

class TurnSignalController : public MonoBehaviour {
public:
    static constexpr float kBlinkPhase = 0.372f;  // s

    Ref<VehicleInput> truckInput;
    int lightMode = 0;   // 0..2
    int activeSide = 0;  // 0 none, 1 or 2 the blinking side
    bool cancelRequested = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // 0 -> 1 -> 2 -> 0, announced every time.
    void CycleLights();
    // The same side again switches both lamps off; another side switches over, lit first.
    void SetIndicator(int side);
    void OnIndicatorButton(TurnSignalSide side) { SetIndicator(int(side)); }
    void CancelIndicators();
    // The blinking stops at its next dark phase.
    void RequestCancel() { cancelRequested = true; }
    bool IsBlinking() const { return blinkRoutine_.IsRunning(); }

private:
    IEnumerator Blink();
    void StopBlink();

    Coroutine blinkRoutine_;
};

ENGINE_REFLECT_DECLARE(TurnSignalController);

}  // namespace longhaul
