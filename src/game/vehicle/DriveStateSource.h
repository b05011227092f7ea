#pragma once
// What the vehicle sound loops read of a vehicle: an engine level (about 0..2), the speed in
// km/h and whether the engine idles. Written every frame from the vehicle on the same object:
// with a drivetrain the level is 2 x rpm / maximum rpm and idling means no throttle on it;
// without one (the basic wheel-collider car) the level is 1 + the throttle axis and idling
// means that axis is not pressed. The speed comes from the body's velocity.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class DriveStateSource : public MonoBehaviour {
public:
    float engineLevel = 1.0f;
    float speed = 0.0f;  // km/h
    bool idle = true;

    void Update() override;
};

// The vehicle's on switch: on while the vehicle is active (its object active and the switch
// enabled). Sounds and cameras that follow a vehicle run while `on` is set.
class EnablingSwitch : public MonoBehaviour {
public:
    bool on = true;

    void OnEnable() override { on = true; }
    void OnDisable() override { on = false; }
};

ENGINE_REFLECT_DECLARE(DriveStateSource);
ENGINE_REFLECT_DECLARE(EnablingSwitch);

}  // namespace longhaul
