#pragma once
// A small stand-alone car on the wheel colliders' own tyre friction, driven straight from the
// input axes: four named wheels, a steering limit by speed, drag, a hold at standstill, brake
// lights, views and a steering-wheel visual.
#include <vector>

#include "game/Platform.h"
#include "platform/math/Color.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/WheelCollider.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Rigidbody;
}  // namespace engine

namespace longhaul {

class FourWheelCar : public MonoBehaviour {
public:
    static constexpr const char* kSteerAxis = "Steer";
    static constexpr const char* kThrottleAxis = "Throttle";
    static constexpr const char* kHandbrakeButton = "Handbrake";
    static constexpr const char* kLightColourProperty = "_Color";

    bool inputEnabled = true;
    bool fourWheelDrive = false;
    Ref<Transform> centreOfMassMarker;
    Ref<Transform> steeringWheel;
    std::vector<Ref<GameObject>> views;
    std::vector<Ref<GameObject>> brakeLights;
    Ref<GameObject> cabinObject;
    Color brakeLightColour;
    float dragFactor = 0.2f;
    float motorTorque = 1000.0f;
    float brakeTorque = 1000.0f;
    float steerFadeSpeed = 45.0f;  // m/s
    float maxSteerAngle = 32.0f;
    float minSteerAngle = 1.0f;
    float wheelFollowRate = 1.0f;
    Ref<WheelCollider> frontWheelA, frontWheelB, rearWheelA, rearWheelB;
    Ref<GameObject> frontVisualA, frontVisualB, rearVisualA, rearVisualB;

    float drag = 0.0f;
    float appliedTorque = 0.0f;
    bool braking = false;
    float speedKmh = 0.0f;
    float wheelAngle = 0.0f;
    float jitterTimer = 0.0f;
    float jitterOffset = 0.0f;
    int viewIndex = 0;
    Quaternion steeringWheelRest;

    void Start() override;
    void Update() override;
    void FixedUpdate() override { VehicleStep(); }

    void SwitchView();
    void Drive();
    void Steer();
    void VehicleStep();
    void ApplyBrakes();
    // The steering limit at the current speed, degrees.
    float SteerLimit() const;
    static void ApplyWheelPose(const Ref<GameObject>& model, const Ref<WheelCollider>& wheel);

private:
    Ref<Rigidbody> body_;
};

ENGINE_REFLECT_DECLARE(FourWheelCar);

}  // namespace longhaul
