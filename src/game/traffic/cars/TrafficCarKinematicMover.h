#pragma once
// Drives a far traffic car without wheel physics: each physics step it snaps the target to the
// ground, integrates a speed from throttle and brake, and moves and turns the kinematic body
// towards the target. Main thread only: the car applies its worker's output to these fields in
// its frame and physics steps.
#include "game/Platform.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/EngineTypes.h"
#include "platform/reflect/Reflect.h"

namespace longhaul::cars {

class TrafficCarKinematicMover : public MonoBehaviour {
public:
    static constexpr float kTurnDegreesPerSecond = 60.0f;

    Ref<Rigidbody> body;
    float speedLimit = 0.0f;
    float reverseLimit = 0.0f;
    float steerLimit = 0.0f;
    float accelerationTime = 5.0f;
    float spare = 2.0f;
    float coastDecay = 0.4f;
    LayerMask groundMask;
    float throttle = 0.0f;
    float brake = 0.0f;
    float steer = 0.0f;
    Vector3 pathDirection{};
    Vector3 target{};
    float speed = 0.0f;
    float reportedSpeed = 0.0f;

    void FixedUpdate() override { Step(); }
    void Step();
    void SetSpeedAndStep(float value) {
        speed = value;
        Step();
    }
    void SetTarget(const Vector3& point) { target = point; }
    Vector3 GetTarget() const { return target; }
    float GetSpeed() const { return reportedSpeed; }
};

ENGINE_REFLECT_DECLARE(TrafficCarKinematicMover);

}  // namespace longhaul::cars
