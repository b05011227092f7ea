/*
 * Two components that make visible parts follow a vehicle's input. One sets a part's angle around
 * y or z from a steering value, measured from the angle stored at Start; the other ramps a
 * material property up while the brake is pressed and back down after. Both read their input anew
 * in each Update.
 */
#include "game/vehicle/VehicleInput.h"
#include "platform/assets/Material.h"
#include "platform/reflect/EngineObjects.h"

namespace longhaul {

void InputRotationFollower::Start() {
    part = transform();
    const Vector3 local = part->localEulerAngles();
    baseAngle = useYAxis ? local.y : local.z;
    sign = invert ? -1 : 1;
}

void InputRotationFollower::Update() {
    if (!part) return;
    if (!source) {
        // Without a source the part is not turned; its world angle is just recorded.
        const Vector3 world = part->eulerAngles();
        currentAngle = useYAxis ? world.y : world.z;
        return;
    }
    sign = invert ? -1 : 1;
    const float value = useSecondValue ? source->slowSteering : source->steering;
    // Built from baseAngle rather than the last angle, so nothing adds up over frames: base 10,
    // value 0.5, range 40 and invert give 10 - 20 = -10.
    const float angle = baseAngle + static_cast<float>(sign) * value * range;
    Vector3 local = part->localEulerAngles();
    if (useYAxis) local.y = angle;
    else local.z = angle;
    part->SetLocalEulerAngles(local);
    currentAngle = angle;
}

// Gives the input's share alone, without baseAngle or the invert sign.
float InputRotationFollower::Angle() const {
    if (!source) return 0.0f;
    return (useSecondValue ? source->slowSteering : source->steering) * range;
}

void InputMaterialFader::Start() {
    // The chassis hands over its input source; without one the object's own input is followed.
    if (!input) input = GetComponent<VehicleInput>();
    if (material) startValue = material->GetFloat(property);
}

// The ramp starts from 0, not from the resting value, steps by 10 per second (a step may pass
// its goal) and writes only while it moves: resting, the material keeps its own value.
void InputMaterialFader::Update() {
    if (!material) return;
    const bool braking = input && input->brakePressed;
    const float step = kRate * Time::deltaTime();
    // With startValue 0 and frames of 0.03 s the steps are 0.3: the value goes 0.3, 0.6, 0.9, 1.2
    // and stops, past the goal of 1 by less than a step.
    if (braking && value < startValue + 1.0f) {
        value += step;
    } else if (!braking && value > startValue) {
        value -= step;
    } else {
        return;
    }
    material->SetFloat(property, value);
}

ENGINE_REFLECT_DEFINE(InputRotationFollower, "InputRotationFollower", Base<MonoBehaviour>(),
                      Field("range", &InputRotationFollower::range), Field("useYAxis", &InputRotationFollower::useYAxis),
                      Field("invert", &InputRotationFollower::invert),
                      Field("useSecondValue", &InputRotationFollower::useSecondValue),
                      Field("part", &InputRotationFollower::part), Field("source", &InputRotationFollower::source),
                      Field("baseAngle", &InputRotationFollower::baseAngle),
                      Field("currentAngle", &InputRotationFollower::currentAngle));
ENGINE_REFLECT_DEFINE(InputMaterialFader, "InputMaterialFader", Base<MonoBehaviour>(),
                      Field("material", &InputMaterialFader::material), Field("property", &InputMaterialFader::property),
                      Field("input", &InputMaterialFader::input), Field("startValue", &InputMaterialFader::startValue));

}  // namespace longhaul
