#pragma once
// The driver-input sources of the player truck and the components the chassis hands the active
// source to. So far they hold their data; the sources' processing comes with the driving input.
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Rigidbody;
}  // namespace engine

namespace longhaul {

class TyreWheel;
class VehicleAxleSetup;
class VehicleChassis;

class VehicleInput : public MonoBehaviour {
public:
    // Reads the source's raw controls; every source overrides it.
    virtual void GetInput() {}

    float limiterBlend = 0.0f;
    std::vector<Ref<TyreWheel>> wheels;
    Ref<Transform> cachedTransform;
    float brake = 0.0f;
    float throttle = 0.0f;
    float steering = 0.0f;
    float slowSteering = 0.0f;
    float previousSteering = 0.0f;
    float steeringDelta = 0.0f;
    float limiterCorrection = 0.0f;
    float steeringLimit = 1.0f;
    float throttleLimit = 1.0f;
    bool brakePressed = false;
    bool throttlePressed = false;
    float steerInput = 0.0f;
    float brakeInput = 0.0f;
    float throttleInput = 0.0f;
    float handbrakeInput = 0.0f;
    float clutchInput = 0.0f;
    bool starterInput = false;
    // While set, the drivetrain starts neither its fuel-sum nor its speed-readout routine.
    bool suppressRoutines = false;
    float speedLimit = 0.0f;
    float initialSpeedLimit = 0.0f;
    float cruiseSpeed = 0.0f;
    float cruiseSpeedShown = 0.0f;
    Ref<Rigidbody> body;
    Ref<VehicleChassis> chassis;
    Ref<VehicleAxleSetup> axleSetup;
    float speed = 0.0f;
    float speedKmh = 0.0f;
    bool smoothingEnabled = true;
    float throttlePressTime = 0.1f;
    float throttleReleaseTime = 0.1f;
    float reverseThrottleLimit = 1.0f;
    float brakePressTime = 0.1f;
    float brakeReleaseTime = 0.1f;
    float steerOutBase = 0.1f;
    float steerInBase = 0.1f;
    float steerOutSpeedGain = 0.05f;
    float steerInSpeedGain = 0.05f;
    float counterSteerBoost = 0.0f;
    bool steeringLimiterEnabled = true;
    float steeringLimiterMinSpeed = 20.0f;
    bool tractionControlEnabled = true;
    bool tractionControlActive = false;
    float tractionSlipThreshold = 0.0f;
    float tractionControlMinSpeed = 20.0f;
    float tractionSlipOffset = 0.0f;
    bool absEnabled = true;
    bool absActive = false;
    float absSlipOffset = 0.0f;
    float absMinSpeed = 20.0f;
    bool stabilityControlEnabled = true;
    bool stabilityControlActive = false;
    float stabilityGain = 2.0f;
    float stabilityMinSpeed = 35.0f;
    bool reversing = false;
    float displaySpeed = 0.0f;
    float displaySpeedFactor = 0.0f;
    bool throttleHeld = false;
    float slowSteerOutBase = 3.3f;
    float slowSteerInBase = 1.0f;
};

class KeyboardVehicleInput : public VehicleInput {
public:
    static const std::vector<std::string>& GearButtons();

    std::string throttleAxis = "Vertical";
    std::string brakeAxis = "Brake";
    std::string steerAxis = "Horizontal";
    std::string handbrakeAxis = "Jump";
    std::string clutchAxis = "Clutch";
    std::string gearUpButton = "GearUp";
    std::string gearDownButton = "GearDown";
    std::string starterButton = "Starter";
};

class MouseVehicleInput : public VehicleInput {
public:
    std::string clutchAxis = "Clutch";
    std::string gearUpButton = "GearUp";
    std::string gearDownButton = "GearDown";
    std::string starterButton = "Starter";
};

class MobileVehicleInput : public VehicleInput {
public:
    float tiltDeadZone = 0.06f;
    float throttleValue = 0.0f;
    float brakeValue = 0.0f;
    float steerValue = 0.0f;
    float handbrakeValue = 0.0f;
    bool forward = true;
    bool starterHeld = false;
    bool stallAllowed = false;
    float clutchValue = 0.0f;
};

class TouchVehicleInput : public VehicleInput {
public:
    float throttleValue = 0.0f;
    float steerValue = 0.0f;
    float brakeValue = 0.0f;
};

// Each keeps the active input the chassis hands it.
class SteeringWheelFollower : public MonoBehaviour {
public:
    Ref<VehicleInput> input;
};

class InputMaterialFader : public MonoBehaviour {
public:
    Ref<VehicleInput> input;
};

class SpeedGaugeGUI : public MonoBehaviour {
public:
    Ref<VehicleInput> input;
};

class TruckAudio : public MonoBehaviour {
public:
    Ref<VehicleInput> input;
};

ENGINE_REFLECT_DECLARE(VehicleInput);
ENGINE_REFLECT_DECLARE(KeyboardVehicleInput);
ENGINE_REFLECT_DECLARE(MouseVehicleInput);
ENGINE_REFLECT_DECLARE(MobileVehicleInput);
ENGINE_REFLECT_DECLARE(TouchVehicleInput);
ENGINE_REFLECT_DECLARE(SteeringWheelFollower);
ENGINE_REFLECT_DECLARE(InputMaterialFader);
ENGINE_REFLECT_DECLARE(SpeedGaugeGUI);
ENGINE_REFLECT_DECLARE(TruckAudio);

}  // namespace longhaul
