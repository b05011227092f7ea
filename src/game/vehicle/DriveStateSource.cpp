/*
 * Polls the vehicle on the same object once a frame and overwrites three public fields that other
 * components read.
 */
#include "game/vehicle/DriveStateSource.h"

#include <cmath>

#include "game/vehicle/BasicWheelColliderCar.h"
#include "game/vehicle/Drivetrain.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {

void DriveStateSource::Update() {
    if (Ref<Drivetrain> drivetrain = GetComponent<Drivetrain>()) {
        // A maxRpm of zero or less gives level 0 instead of a division by zero; 1500 of 2000 rpm
        // gives 1.5.
        engineLevel = drivetrain->maxRpm > 0.0f ? 2.0f * drivetrain->rpm / drivetrain->maxRpm : 0.0f;
        idle = !(drivetrain->throttle > 0.0f);
    } else {
        const float throttle = Input::GetAxis(BasicWheelColliderCar::kThrottleAxis);
        engineLevel = 1.0f + throttle;
        // A negative axis counts as pressed here, while the drivetrain branch treats a negative
        // throttle as idling.
        idle = throttle == 0.0f;
    }
    Ref<Rigidbody> body = GetComponent<Rigidbody>();
    speed = body ? body->velocity().magnitude() * 3.6f : 0.0f;
}

ENGINE_REFLECT_DEFINE(DriveStateSource, "DriveStateSource", Base<MonoBehaviour>(),
                      Field("engineLevel", &DriveStateSource::engineLevel), Field("speed", &DriveStateSource::speed),
                      Field("idle", &DriveStateSource::idle));
ENGINE_REFLECT_DEFINE(EnablingSwitch, "EnablingSwitch", Base<MonoBehaviour>(), Field("on", &EnablingSwitch::on));

}  // namespace longhaul
