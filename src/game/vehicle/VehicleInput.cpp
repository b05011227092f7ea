#include "game/vehicle/VehicleInput.h"

#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {

const std::vector<std::string>& KeyboardVehicleInput::GearButtons() {
    static const std::vector<std::string> buttons{"Gear0", "Gear1", "Gear2", "Gear3", "Gear4", "Gear5", "Gear6", "Gear7"};
    return buttons;
}

ENGINE_REFLECT_DEFINE(VehicleInput, "VehicleInput", Base<MonoBehaviour>(),
                      Field("limiterBlend", &VehicleInput::limiterBlend),
                      Field("brake", &VehicleInput::brake),
                      Field("throttle", &VehicleInput::throttle),
                      Field("steering", &VehicleInput::steering),
                      Field("slowSteering", &VehicleInput::slowSteering),
                      Field("previousSteering", &VehicleInput::previousSteering),
                      Field("steeringDelta", &VehicleInput::steeringDelta),
                      Field("limiterCorrection", &VehicleInput::limiterCorrection),
                      Field("steeringLimit", &VehicleInput::steeringLimit),
                      Field("throttleLimit", &VehicleInput::throttleLimit),
                      Field("brakePressed", &VehicleInput::brakePressed),
                      Field("throttlePressed", &VehicleInput::throttlePressed),
                      Field("steerInput", &VehicleInput::steerInput),
                      Field("brakeInput", &VehicleInput::brakeInput),
                      Field("throttleInput", &VehicleInput::throttleInput),
                      Field("handbrakeInput", &VehicleInput::handbrakeInput),
                      Field("clutchInput", &VehicleInput::clutchInput),
                      Field("starterInput", &VehicleInput::starterInput),
                      Field("speedLimit", &VehicleInput::speedLimit),
                      Field("initialSpeedLimit", &VehicleInput::initialSpeedLimit),
                      Field("cruiseSpeed", &VehicleInput::cruiseSpeed),
                      Field("cruiseSpeedShown", &VehicleInput::cruiseSpeedShown),
                      Field("speed", &VehicleInput::speed),
                      Field("speedKmh", &VehicleInput::speedKmh),
                      Field("smoothingEnabled", &VehicleInput::smoothingEnabled),
                      Field("throttlePressTime", &VehicleInput::throttlePressTime),
                      Field("throttleReleaseTime", &VehicleInput::throttleReleaseTime),
                      Field("reverseThrottleLimit", &VehicleInput::reverseThrottleLimit),
                      Field("brakePressTime", &VehicleInput::brakePressTime),
                      Field("brakeReleaseTime", &VehicleInput::brakeReleaseTime),
                      Field("steerOutBase", &VehicleInput::steerOutBase),
                      Field("steerInBase", &VehicleInput::steerInBase),
                      Field("steerOutSpeedGain", &VehicleInput::steerOutSpeedGain),
                      Field("steerInSpeedGain", &VehicleInput::steerInSpeedGain),
                      Field("counterSteerBoost", &VehicleInput::counterSteerBoost),
                      Field("steeringLimiterEnabled", &VehicleInput::steeringLimiterEnabled),
                      Field("steeringLimiterMinSpeed", &VehicleInput::steeringLimiterMinSpeed),
                      Field("tractionControlEnabled", &VehicleInput::tractionControlEnabled),
                      Field("tractionControlActive", &VehicleInput::tractionControlActive),
                      Field("tractionSlipThreshold", &VehicleInput::tractionSlipThreshold),
                      Field("tractionControlMinSpeed", &VehicleInput::tractionControlMinSpeed),
                      Field("tractionSlipOffset", &VehicleInput::tractionSlipOffset),
                      Field("absEnabled", &VehicleInput::absEnabled),
                      Field("absActive", &VehicleInput::absActive),
                      Field("absSlipOffset", &VehicleInput::absSlipOffset),
                      Field("absMinSpeed", &VehicleInput::absMinSpeed),
                      Field("stabilityControlEnabled", &VehicleInput::stabilityControlEnabled),
                      Field("stabilityControlActive", &VehicleInput::stabilityControlActive),
                      Field("stabilityGain", &VehicleInput::stabilityGain),
                      Field("stabilityMinSpeed", &VehicleInput::stabilityMinSpeed),
                      Field("reversing", &VehicleInput::reversing),
                      Field("displaySpeed", &VehicleInput::displaySpeed),
                      Field("displaySpeedFactor", &VehicleInput::displaySpeedFactor),
                      Field("throttleHeld", &VehicleInput::throttleHeld),
                      Field("slowSteerOutBase", &VehicleInput::slowSteerOutBase),
                      Field("slowSteerInBase", &VehicleInput::slowSteerInBase),
                      Field("wheels", &VehicleInput::wheels),
                      Field("cachedTransform", &VehicleInput::cachedTransform),
                      Field("body", &VehicleInput::body),
                      Field("chassis", &VehicleInput::chassis),
                      Field("axleSetup", &VehicleInput::axleSetup));
ENGINE_REFLECT_DEFINE(KeyboardVehicleInput, "KeyboardVehicleInput", Base<VehicleInput>(),
                      Field("throttleAxis", &KeyboardVehicleInput::throttleAxis),
                      Field("brakeAxis", &KeyboardVehicleInput::brakeAxis),
                      Field("steerAxis", &KeyboardVehicleInput::steerAxis),
                      Field("handbrakeAxis", &KeyboardVehicleInput::handbrakeAxis),
                      Field("clutchAxis", &KeyboardVehicleInput::clutchAxis),
                      Field("gearUpButton", &KeyboardVehicleInput::gearUpButton),
                      Field("gearDownButton", &KeyboardVehicleInput::gearDownButton),
                      Field("starterButton", &KeyboardVehicleInput::starterButton));
ENGINE_REFLECT_DEFINE(MouseVehicleInput, "MouseVehicleInput", Base<VehicleInput>(),
                      Field("clutchAxis", &MouseVehicleInput::clutchAxis),
                      Field("gearUpButton", &MouseVehicleInput::gearUpButton),
                      Field("gearDownButton", &MouseVehicleInput::gearDownButton),
                      Field("starterButton", &MouseVehicleInput::starterButton));
ENGINE_REFLECT_DEFINE(MobileVehicleInput, "MobileVehicleInput", Base<VehicleInput>(),
                      Field("tiltDeadZone", &MobileVehicleInput::tiltDeadZone),
                      Field("throttleValue", &MobileVehicleInput::throttleValue),
                      Field("brakeValue", &MobileVehicleInput::brakeValue),
                      Field("steerValue", &MobileVehicleInput::steerValue),
                      Field("handbrakeValue", &MobileVehicleInput::handbrakeValue),
                      Field("forward", &MobileVehicleInput::forward),
                      Field("starterHeld", &MobileVehicleInput::starterHeld),
                      Field("stallAllowed", &MobileVehicleInput::stallAllowed),
                      Field("clutchValue", &MobileVehicleInput::clutchValue));
ENGINE_REFLECT_DEFINE(TouchVehicleInput, "TouchVehicleInput", Base<VehicleInput>(),
                      Field("throttleValue", &TouchVehicleInput::throttleValue),
                      Field("steerValue", &TouchVehicleInput::steerValue),
                      Field("brakeValue", &TouchVehicleInput::brakeValue));
ENGINE_REFLECT_DEFINE(SteeringWheelFollower, "SteeringWheelFollower", Base<MonoBehaviour>(), Field("input", &SteeringWheelFollower::input));
ENGINE_REFLECT_DEFINE(InputMaterialFader, "InputMaterialFader", Base<MonoBehaviour>(), Field("input", &InputMaterialFader::input));
ENGINE_REFLECT_DEFINE(SpeedGaugeGUI, "SpeedGaugeGUI", Base<MonoBehaviour>(), Field("input", &SpeedGaugeGUI::input));
ENGINE_REFLECT_DEFINE(TruckAudio, "TruckAudio", Base<MonoBehaviour>(), Field("input", &TruckAudio::input));

}  // namespace longhaul
