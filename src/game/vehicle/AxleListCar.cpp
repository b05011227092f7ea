/*
 * Each physics step reads the two input axes once, hands the results to the wheels according to
 * their axle's flags, then moves the visible wheels to the poses of their colliders. The axis
 * names are shared with FourWheelCar, so both cars answer to the same controls.
 */
#include "game/vehicle/AxleListCar.h"

#include "game/vehicle/FourWheelCar.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {

void AxleListCar::Step() {
    // Set again at each step, so moving the marker while the game runs takes effect. The position
    // is local to the marker's parent, so the marker belongs directly under the body.
    if (body && centreOfMassMarker) body->SetCenterOfMass(centreOfMassMarker->localPosition());
    const float motor = maxMotorTorque * Input::GetAxis(FourWheelCar::kThrottleAxis);
    const float steer = maxSteerAngle * Input::GetAxis(FourWheelCar::kSteerAxis);
    for (const auto& axle : axles) {
        if (!axle) continue;
        for (const auto& w : {axle->leftWheel, axle->rightWheel}) {
            if (!w) continue;
            if (axle->steered) w->steerAngle = steer;
            // The torque is per wheel, not shared out: a maximum of 400 at half throttle puts 200
            // on both wheels of a driven axle.
            if (axle->driven) w->motorTorque = motor;
        }
        ApplyWheelPose(axle->leftWheel);
        ApplyWheelPose(axle->rightWheel);
    }
}

void AxleListCar::ApplyWheelPose(const Ref<WheelCollider>& wheel) {
    if (!wheel || wheel->transform()->childCount() == 0) return;
    Vector3 p;
    Quaternion q;
    wheel->GetWorldPose(p, q);
    // The first child is taken as the visual; a wheel without children has nothing to move.
    wheel->transform()->GetChild(0)->SetPositionAndRotation(p, q);
}

ENGINE_REFLECT_DEFINE_CLASS(CarAxle, "CarAxle", Field("leftWheel", &CarAxle::leftWheel),
                            Field("rightWheel", &CarAxle::rightWheel), Field("driven", &CarAxle::driven),
                            Field("steered", &CarAxle::steered));

ENGINE_REFLECT_DEFINE(AxleListCar, "AxleListCar", Base<MonoBehaviour>(), Field("axles", &AxleListCar::axles),
                      Field("maxMotorTorque", &AxleListCar::maxMotorTorque),
                      Field("maxSteerAngle", &AxleListCar::maxSteerAngle), Field("body", &AxleListCar::body),
                      Field("centreOfMassMarker", &AxleListCar::centreOfMassMarker));

}  // namespace longhaul
