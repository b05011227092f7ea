#pragma once
// The HUD button of one turn signal (one per side): blinks the indicator lamps of the truck, of
// the coupled trailer and of the dashboard, and cancels itself once the steering wheel has come
// back from a turn. Every button receives every press (UIEvents::OnModeButtonPressed): pressing a
// lit side switches it off, pressing the other side switches over.
//
// The self-cancel reads the truck's signalCancelSource as a value V: the steering wheel's angle
// in degrees (SteeringWheelFollower::Angle). While blinking, the largest |V| is kept as the peak;
// once |V| is below kStraightAngle for kCancelDelay seconds with the peak more than
// kStraightAngle above it, the signal switches off.
//
// Sound forms: the peak is reset whenever the signal switches on or off, so a later use on a
// straight road does not cancel itself after a sharp turn; only the button that starts blinking
// sets the shared currentSide, and a button that switches off (by a press or its own check)
// clears it only while it still names its own side, whatever the subscription order.
#include "game/Platform.h"
#include "game/events/UIEvents.h"
#include "platform/reflect/Reflect.h"
#include "platform/time/Coroutine.h"

namespace longhaul {

class PlayerTruckController;
class TrailerRig;

class TurnSignalButton : public MonoBehaviour {
public:
    static constexpr float kBlinkPhase = 0.35f;      // seconds a lamp stays lit or dark
    static constexpr float kCancelDelay = 1.0f;      // seconds of the self-cancel check
    static constexpr float kStraightAngle = 120.0f;  // degrees of the steering wheel

    // The side the signal blinks on: 0 none, else the blinking button's side.
    static int& currentSide();

    int side = 1;  // 1 uses the first lamp object of each holder, 2 the second
    Ref<GameObject> litImage;
    Ref<GameObject> unlitImage;
    bool blinking = false;
    Ref<TrailerRig> trailerSignals;  // the coupled trailer's rig, refreshed at every press
    bool cancelCheckRunning = false;
    float peakValue = 0.0f;
    // Holds the dashboard indicators as its first and second child.
    Ref<GameObject> indicatorPanel;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnSignalButton(TurnSignalSide pressed);
    void OnSignalButtonSide(int pressed);

    // V of a cancel source: true with the value for a steering wheel follower.
    static bool ReadCancelValue(const Ref<Object>& source, float& value);

private:
    IEnumerator BlinkLoop();
    IEnumerator CancelCheck();
    Ref<PlayerTruckController> Truck() const;
    // This side's lamp objects on the truck, the coupled trailer and the panel.
    void SetSideLamps(bool on);
    void SetIndicator(int index, bool on);
    void SetImages(bool lit);
    bool TrailerCoupled() const;
    bool CancelValue(float& value) const;

    bool lit_ = false;  // the blink phase: this side's lamps on
    Coroutine blinkLoop_;
    Coroutine cancelCheck_;
};

ENGINE_REFLECT_DECLARE(TurnSignalButton);

}  // namespace longhaul
