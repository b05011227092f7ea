#pragma once
// A small stand-alone car on the wheel colliders' own tyre friction: a list of axles, each
// driven and/or steered straight from the input axes.
#include <memory>
#include <vector>

#include "game/Platform.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/WheelCollider.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Rigidbody;
}  // namespace engine

namespace longhaul {

struct CarAxle {
    Ref<WheelCollider> leftWheel;
    Ref<WheelCollider> rightWheel;
    bool driven = false;
    bool steered = false;
};

class AxleListCar : public MonoBehaviour {
public:
    std::vector<std::shared_ptr<CarAxle>> axles;
    float maxMotorTorque = 0.0f;
    float maxSteerAngle = 0.0f;
    Ref<Rigidbody> body;
    Ref<Transform> centreOfMassMarker;

    void FixedUpdate() override { Step(); }
    void Step();
    static void ApplyWheelPose(const Ref<WheelCollider>& wheel);
};

ENGINE_REFLECT_DECLARE_CLASS(CarAxle);
ENGINE_REFLECT_DECLARE(AxleListCar);

}  // namespace longhaul
