/*
 * Collects the wheel colliders below the object once at the start, then passes them steering,
 * drive and handbrake values every frame. A wheel's role comes from its place, not from a setting:
 * the sign of its local z tells front from rear. The optional visuals made at the start are moved
 * to the colliders' poses in the same pass.
 */
#include "game/vehicle/BasicWheelColliderCar.h"

#include "platform/input/Input.h"

namespace longhaul {

void BasicWheelColliderCar::Start() {
    wheels = GetComponentsInChildren<WheelCollider>();
    if (wheels.empty()) {
        // The first wheel configures the sub-steps every frame: without one there is no car.
        Debug::LogError(name() + ": no wheel collider in the children; the car is switched off", this);
        // Switching the component off keeps Update from running on an empty list.
        SetEnabled(false);
        return;
    }
    if (wheelShape) {
        // Update moves child 0 of each wheel, so the new copy is the one that follows only if the
        // wheel had no children before.
        for (const auto& wheel : wheels) Object::Instantiate(wheelShape, wheel->transform(), false);
    }
}

void BasicWheelColliderCar::Update() {
    if (wheels.empty() || !wheels[0]) return;
    // One wheel is enough because the sub-steps apply to the whole vehicle. With the defaults,
    // physics takes 5 sub-steps below 5 m/s, where wheel simulation is least stable, and 1 above.
    wheels[0]->ConfigureVehicleSubsteps(criticalSpeed, stepsBelow, stepsAbove);
    const float angle = maxAngle * Input::GetAxis(kSteerAxis);
    const float torque = maxTorque * Input::GetAxis(kThrottleAxis);
    const float handbrake = Input::GetKey(KeyCode::X) ? brakeTorque : 0.0f;
    for (const auto& wheel : wheels) {
        if (!wheel) continue;
        // Measured from the wheel's parent, so the wheels need a parent whose origin lies between
        // the axles. A wheel at exactly 0 neither steers nor brakes, but counts as a front wheel
        // for the drive.
        const float z = wheel->transform()->localPosition().z;
        if (z > 0.0f) wheel->steerAngle = angle;
        if (z < 0.0f) wheel->brakeTorque = handbrake;
        if (z < 0.0f && driveType != WheelDriveType::FrontWheelDrive) wheel->motorTorque = torque;
        // All-wheel drive passes both tests. With rear-wheel drive at full throttle and the
        // default 300, a wheel at z = -1.2 gets 300 and one at 1.2 is passed over here.
        if (z >= 0.0f && driveType != WheelDriveType::RearWheelDrive) wheel->motorTorque = torque;
        if (wheelShape && wheel->transform()->childCount() > 0) {
            Vector3 p;
            Quaternion q;
            wheel->GetWorldPose(p, q);
            wheel->transform()->GetChild(0)->SetPositionAndRotation(p, q);
        }
    }
}

ENGINE_REFLECT_DEFINE(WheelDriveType, "WheelDriveType", Enumerator("RearWheelDrive", WheelDriveType::RearWheelDrive),
                      Enumerator("FrontWheelDrive", WheelDriveType::FrontWheelDrive),
                      Enumerator("AllWheelDrive", WheelDriveType::AllWheelDrive));

ENGINE_REFLECT_DEFINE(BasicWheelColliderCar, "BasicWheelColliderCar", Base<MonoBehaviour>(),
                      Field("maxAngle", &BasicWheelColliderCar::maxAngle),
                      Field("maxTorque", &BasicWheelColliderCar::maxTorque),
                      Field("brakeTorque", &BasicWheelColliderCar::brakeTorque),
                      Field("wheelShape", &BasicWheelColliderCar::wheelShape),
                      Field("criticalSpeed", &BasicWheelColliderCar::criticalSpeed),
                      Field("stepsBelow", &BasicWheelColliderCar::stepsBelow),
                      Field("stepsAbove", &BasicWheelColliderCar::stepsAbove),
                      Field("driveType", &BasicWheelColliderCar::driveType),
                      Field("wheels", &BasicWheelColliderCar::wheels));

}  // namespace longhaul
