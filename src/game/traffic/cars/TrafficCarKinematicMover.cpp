/*
 * Turns throttle and brake into a clamped speed, then spends it moving the body in a straight line
 * to the target. Speed carries over from step to step, so the throttle, brake and coasting changes
 * must all be applied before the move reads it. A ground hit overwrites the target itself, so
 * GetTarget then returns the ground point.
 */
#include "game/traffic/cars/TrafficCarKinematicMover.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsTypes.h"

namespace longhaul::cars {

void TrafficCarKinematicMover::Step() {
    if (!body) body = GetComponent<Rigidbody>();
    if (!body) return;
    const float dt = Time::deltaTime();
    const Vector3 up = transform()->up();

    RaycastHit hit;
    if (Physics::Raycast(target + up * 2.0f, up * -3.0f, hit, 2.0f, groundMask, QueryTriggerInteraction::Ignore))
        target = hit.point;

    // Full throttle climbs from rest to speedLimit in accelerationTime seconds: with 20, 5 and dt
    // 0.02 each step adds 0.08.
    speed = std::clamp(speed + throttle * speedLimit / accelerationTime * dt, 0.0f, speedLimit);
    // The drop per step is capped at speedLimit * dt, here 0.4, however hard the brake.
    speed = std::clamp(Mathf::MoveTowards(speed, speed * (1.0f - brake), speedLimit * dt), 0.0f, speedLimit);
    if (throttle < 0.01f) speed = std::copysign(std::max(0.0f, std::fabs(speed) - speed * coastDecay * dt), speed);
    reportedSpeed = speed;

    const Vector3 forward = transform()->forward();
    const Vector3 position = body->position();
    // With the target level or behind, the body stays put, but the speed is already updated and
    // kept.
    if (Vector3::Dot(target - position, forward) <= 0.0f) return;
    const Vector3 reached = Vector3::MoveTowards(position, target, speed * dt);
    body->MovePosition(reached);
    const Vector3 toTarget = target - reached;
    // A nearer target would swing the heading on small offsets.
    if (toTarget.sqrMagnitude() > 1.0f && Vector3::Dot(toTarget, forward) > 0.0f)
        body->MoveRotation(
            Quaternion::RotateTowards(body->rotation(), Quaternion::LookRotation(toTarget), kTurnDegreesPerSecond * dt));
}

ENGINE_REFLECT_DEFINE(TrafficCarKinematicMover, "TrafficCarKinematicMover", Base<MonoBehaviour>(),
                      Field("body", &TrafficCarKinematicMover::body),
                      Field("speedLimit", &TrafficCarKinematicMover::speedLimit),
                      Field("reverseLimit", &TrafficCarKinematicMover::reverseLimit),
                      Field("steerLimit", &TrafficCarKinematicMover::steerLimit),
                      Field("accelerationTime", &TrafficCarKinematicMover::accelerationTime),
                      Field("spare", &TrafficCarKinematicMover::spare),
                      Field("coastDecay", &TrafficCarKinematicMover::coastDecay),
                      Field("groundMask", &TrafficCarKinematicMover::groundMask));

}  // namespace longhaul::cars
