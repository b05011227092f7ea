#pragma once
// The driver of one traffic car: moves the car along the commands of its agent. Far from the
// player it moves the transform itself with a kinematic body (turning toward the target point and
// keeping its gap to the car ahead); near the player the body is dynamic and the driver works the
// wheel colliders with motor, brake and steering. The traffic manager ticks it: kinematic drivers
// from the frame update, the others from the physics step.
#include <vector>

#include "game/Platform.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class PathFollowerAgent;

class TrafficCarDriver : public MonoBehaviour {
public:
    // Pins the kinematic mode.
    bool alwaysKinematic = false;
    // The requested mode: kinematic when set, physics when clear; and the mode of the last tick.
    bool kinematicMode = true;
    bool wasKinematic = true;
    // Motor torque per m/s of speed deficit; the holding brake torque is 40000 times it.
    float torqueScale = 250.0f;
    Ref<Transform> centerOfMassMarker;
    Ref<Rigidbody> body;
    Ref<PathFollowerAgent> agent;
    // Bounds of the cruising speed the spawner draws, and the cruising speed, m/s.
    float minRandomSpeed = 40.0f;
    float maxRandomSpeed = 50.0f;
    float targetSpeed = 50.0f;
    float currentSpeed = 0.0f;
    // Distance over which the kinematic stop approach eases, metres.
    float stopEaseDistance = 10.0f;
    // Wheel i of both arrays forms a pair.
    std::vector<Ref<WheelCollider>> steerWheels;
    std::vector<Ref<WheelCollider>> driveWheels;
    std::vector<Ref<Transform>> steerWheelVisuals;
    std::vector<Ref<Transform>> driveWheelVisuals;
    // Shown in kinematic mode in place of the wheel objects.
    Ref<GameObject> kinematicWheels;
    Vector3 displacement;
    float measuredSpeed = 0.0f;
    float deltaTime = 0.0f;
    float physicsMeasuredSpeed = 0.0f;
    // Curve measure 0..1 written by the vehicle.
    float curveFactor = 0.0f;
    // Diagnostic lines; also makes the driver start in physics mode.
    bool debugLog = false;
    float spinAngle = 0.0f;
    Vector3 lastPosition;

    // The interpolation of the body: on is Interpolate, off is None (the floating origin switches
    // it off for the length of a shift). Reads true without a body.
    bool bodyInterpolation() const;
    void SetBodyInterpolation(bool on);

    void Start() override;
    void Tick();
    float GetMeasuredSpeed() const { return measuredSpeed; }
    void ResetMotion();
    void ResetState();
    void EnterPhysicsMode();
    void EnterKinematicMode();
    void KinematicStep();
    void MoveKinematic(float speed, float free);
    void OrientKinematic();
    void PhysicsStep();
    void DriveWheels(float speed, float free);
    void SteerWheels();

private:
    // Both brakes of every pair, and the trailer's body velocity with the car's.
    void BrakeAll(float torque);
    void SetLeaderFollowSpeeds(const PathFollowerAgent& leader, float& leaderSpeed) const;
};

ENGINE_REFLECT_DECLARE(TrafficCarDriver);

}  // namespace longhaul
