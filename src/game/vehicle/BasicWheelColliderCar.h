#pragma once
// A minimal car over wheel colliders: steers the front wheels and drives and brakes straight
// from the input axes, with no engine model.
#include <vector>

#include "game/Platform.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/WheelCollider.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

enum class WheelDriveType : int { RearWheelDrive = 0, FrontWheelDrive = 1, AllWheelDrive = 2 };

class BasicWheelColliderCar : public MonoBehaviour {
public:
    static constexpr const char* kSteerAxis = "Steer";
    static constexpr const char* kThrottleAxis = "Throttle";

    float maxAngle = 30.0f;       // degrees
    float maxTorque = 300.0f;     // N·m on the driven wheels
    float brakeTorque = 30000.0f;  // N·m on the rear wheels while X is held
    Ref<GameObject> wheelShape;   // optional visual, instantiated under each wheel
    float criticalSpeed = 5.0f;   // m/s
    int stepsBelow = 5;
    int stepsAbove = 1;
    WheelDriveType driveType = WheelDriveType::RearWheelDrive;
    std::vector<Ref<WheelCollider>> wheels;

    void Start() override;
    void Update() override;
};

ENGINE_REFLECT_DECLARE(WheelDriveType);
ENGINE_REFLECT_DECLARE(BasicWheelColliderCar);

}  // namespace longhaul
