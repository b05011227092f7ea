#pragma once
// Feeds a WheelColliderVehicle on the same object from named input axes, each fixed step.
#include <string>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class WheelColliderVehicle;

class WheelVehicleAxisInput : public MonoBehaviour {
public:
    std::string steerAxis = "CarSteer";
    std::string throttleAxis = "CarThrottle";
    std::string brakeAxis = "CarBrake";
    std::string handbrakeAxis = "CarHandbrake";

    void Start() override;
    void FixedUpdate() override;

private:
    Ref<WheelColliderVehicle> vehicle_;
};

ENGINE_REFLECT_DECLARE(WheelVehicleAxisInput);

}  // namespace longhaul
