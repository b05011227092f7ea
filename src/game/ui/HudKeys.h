#pragma once
// Two HUD controls of the followed truck, which they find through the main camera's follow
// component.
//
// IgnitionKey shows the running or the stopped icon set. A press announces the engine's present
// state on TruckEvents::OnEngineStateChanged (2 running, 0 not running) when the truck has fuel,
// and then ignores presses for kLockSeconds. Without a followed truck it does nothing (one log
// line).
//
// SpeedHoldButton holds the truck's display speed: a press while off raises
// UIEvents::OnIndicatorValue (the speed-hold set event) with that speed, when it reaches the input
// source's minimum; slower, it sets the truck's speed-hold request flag instead and changes no
// colour. A press while on raises UIEvents::OnIndicatorReset (speed hold cleared). Every button
// follows both events, so all of them mirror the last press of any.
#include "game/Platform.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"
#include "platform/time/Coroutine.h"

namespace engine {
class Graphic;
}

namespace longhaul {

class CameraFollowTarget;
class Drivetrain;
class PlayerTruckController;
class VehicleInput;

class IgnitionKey : public MonoBehaviour {
public:
    static constexpr float kLockSeconds = 1.5f;
    static constexpr int kAnnounceRunning = 2;
    static constexpr int kAnnounceNotRunning = 0;

    Ref<GameObject> runningObject;
    Ref<GameObject> stoppedObject;
    Ref<CameraFollowTarget> cameraFollow;
    bool locked = false;

    void OnEnable() override;
    void OnDisable() override;
    // Binds Press to its own Button.
    void Start() override;

    void Press();
    // The icon set of the followed truck's engine.
    void OnWorldScenesLoaded();
    // 1 shows the running set, 3 the stopped set; other states nothing.
    void OnEngineStateChanged(int state);

private:
    Ref<Drivetrain> FollowedDrivetrain();
    void ShowRunning(bool running);
    IEnumerator Unlock();
    bool reportedNoTruck_ = false;
};

class SpeedHoldButton : public MonoBehaviour {
public:
    Ref<Graphic> target;
    Color32 onColor{255, 255, 255, 255};
    Color32 offColor{255, 255, 255, 255};
    float heldSpeed = 0.0f;
    bool active = false;
    Ref<CameraFollowTarget> cameraFollow;
    Ref<PlayerTruckController> truckComponent;

    void OnEnable() override;
    void OnDisable() override;
    // Binds Press to its own Button and shows offColor.
    void Start() override;

    void Press();
    // Takes the follow component and the followed truck's gameplay component again.
    void Rebind();
    void OnSpeedHoldSet(float speed);
    void OnSpeedHoldCleared();

private:
    Ref<VehicleInput> FollowedInput() const;
    void Show(Color32 color);
    bool reportedNoInput_ = false;
};

ENGINE_REFLECT_DECLARE(IgnitionKey);
ENGINE_REFLECT_DECLARE(SpeedHoldButton);

}  // namespace longhaul
