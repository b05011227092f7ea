/*
 * Moves one traffic car in one of two modes, chosen at each tick. Tick fixes the time step, runs
 * the entry method when the requested mode differs from the last one, and then calls KinematicStep
 * or PhysicsStep. Both leave the way covered in `displacement`, from which Tick derives
 * `measuredSpeed`; the next tick and any cars behind work with that value. The helpers read the
 * shared `deltaTime`, so they depend on Tick having set it first.
 */
#include "game/traffic/TrafficCarDriver.h"

#include <cmath>
#include <string>

#include "game/traffic/PathFollowerAgent.h"
#include "game/traffic/TrafficTrailer.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/traffic/TrafficWaypoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/RenderTypes.h"

namespace longhaul {

namespace {

// Null for an agent that is not a TrafficVehicle or pulls nothing, so each caller tests the
// result.
Ref<TrafficTrailer> TrailerOf(const Ref<PathFollowerAgent>& agent) {
    Ref<TrafficVehicle> vehicle = RefCast<TrafficVehicle>(agent);
    return vehicle ? vehicle->trailer : Ref<TrafficTrailer>();
}

bool HasNaN(const Vector3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

}  // namespace

bool TrafficCarDriver::bodyInterpolation() const {
    return !body || body->interpolation() == RigidbodyInterpolation::Interpolate;
}

void TrafficCarDriver::SetBodyInterpolation(bool on) {
    if (body) body->SetInterpolation(on ? RigidbodyInterpolation::Interpolate : RigidbodyInterpolation::None);
}

// Enters the starting mode and sets `wasKinematic` to match, so that the first Tick does not enter
// it a second time. With `debugLog` on, a requested kinematic mode is cleared as well; otherwise
// Tick would switch straight back to it, as it still does for a car with `alwaysKinematic`.
void TrafficCarDriver::Start() {
    if (body) body->SetCenterOfMass(centerOfMassMarker ? centerOfMassMarker->localPosition() : Vector3::up * -0.2f);
    if (kinematicMode && !debugLog) {
        wasKinematic = true;
        EnterKinematicMode();
    } else if (kinematicMode) {
        wasKinematic = false;
        EnterPhysicsMode();
        kinematicMode = false;
    } else {
        wasKinematic = false;
        EnterPhysicsMode();
    }
}

void TrafficCarDriver::Tick() {
    // A time scale of zero means the game is paused; the car then keeps its speeds and mode for
    // when time runs again.
    if (!agent || !agent->active || Time::timeScale() == 0.0f) return;
    // The step must match the loop that ticks the driver: frame time for the kinematic mode, fixed
    // time for physics.
    deltaTime = PathFollowerAgent::ClampStep(kinematicMode ? Time::deltaTime() : Time::fixedDeltaTime());
    if (debugLog && body) Debug::Log(name() + " sideways " + std::to_string(Vector3::Dot(body->velocity(), transform()->right())), this);
    if (alwaysKinematic) kinematicMode = true;
    if (kinematicMode) {
        if (!wasKinematic) EnterKinematicMode();
        KinematicStep();
    } else {
        if (wasKinematic) EnterPhysicsMode();
        PhysicsStep();
    }
    // Taken from the way really covered, not from the speed asked for: 0.5 m in 0.02 s gives 25
    // m/s, limited by the agent's cap. It is set after the step, so during a step it still holds
    // the value of the tick before.
    measuredSpeed = Mathf::Clamp(displacement.magnitude() / deltaTime, 0.0f, agent->speedCap);
    wasKinematic = kinematicMode;
}

// Stops the body and clears all speeds but leaves `curveFactor`. ResetState does clear that, but
// touches neither the body nor `measuredSpeed`.
void TrafficCarDriver::ResetMotion() {
    if (body) {
        body->SetVelocity(Vector3::zero);
        body->SetAngularVelocity(Vector3::zero);
    }
    displacement = Vector3::zero;
    measuredSpeed = 0.0f;
    currentSpeed = 0.0f;
}

void TrafficCarDriver::ResetState() {
    currentSpeed = 0.0f;
    curveFactor = 0.0f;
    displacement = Vector3::zero;
}

// Hands the car to the physics engine at the speed it had, so that the change of mode does not
// stop it. The body becomes dynamic before its velocity is set near the end, because a kinematic
// body does not take a velocity.
void TrafficCarDriver::EnterPhysicsMode() {
    if (Ref<Collider> collider = GetComponent<Collider>()) collider->SetIsTrigger(false);
    if (body) {
        body->SetInterpolation(RigidbodyInterpolation::Interpolate);
        body->SetIsKinematic(false);
        body->SetUseGravity(true);
    }
    Ref<TrafficTrailer> trailer = TrailerOf(agent);
    // The trailer has to hang on this body before both get their velocities, or it would not be
    // pulled along.
    if (trailer && trailer->joint && body && trailer->joint->connectedBody() != body) trailer->joint->SetConnectedBody(body);
    const Vector3 here = transform()->position();
    // Without an agent the target is the car's own position, which gives no direction and so a
    // standing start.
    const Vector3 target = agent ? agent->targetPoint : here;
    const Vector3 dir = (target - here).normalized();
    displacement = Vector3(dir.x, transform()->forward().y, dir.z).normalized() * currentSpeed;
    // PhysicsStep measures from this point, so an old position here would show up as a jump in
    // speed.
    lastPosition = here;
    for (const auto* wheels : {&steerWheels, &driveWheels}) {
        for (const Ref<WheelCollider>& wheel : *wheels)
            if (wheel) wheel->gameObject()->SetActive(true);
    }
    for (const auto* visuals : {&steerWheelVisuals, &driveWheelVisuals}) {
        for (const Ref<Transform>& visual : *visuals)
            if (visual) visual->gameObject()->SetActive(true);
    }
    if (kinematicWheels) kinematicWheels->SetActive(false);
    // Guards the divisions below, since Start can enter this mode while the time scale is zero.
    const float scale = Time::timeScale() > 0.0f ? Time::timeScale() : 1.0f;
    // The car starts slightly slower than its trailer: at 20 m/s and time scale 1 it gets 18 and
    // the trailer 20.
    if (body) body->SetVelocity(dir * currentSpeed / scale * 0.9f);
    if (trailer && trailer->body) trailer->body->SetVelocity(dir * currentSpeed / scale);
}

// Takes the car out of the simulation so that KinematicStep can place its transform directly.
// Interpolation goes off because it would write its own positions to the same transform.
void TrafficCarDriver::EnterKinematicMode() {
    if (body) body->SetInterpolation(RigidbodyInterpolation::None);
    for (const auto* wheels : {&steerWheels, &driveWheels}) {
        for (const Ref<WheelCollider>& wheel : *wheels)
            if (wheel) wheel->gameObject()->SetActive(false);
    }
    // The wheel visuals are hidden only when there is a replacement to show; a car without one
    // keeps them visible.
    if (kinematicWheels) {
        for (const auto* visuals : {&steerWheelVisuals, &driveWheelVisuals}) {
            for (const Ref<Transform>& visual : *visuals)
                if (visual) visual->gameObject()->SetActive(false);
        }
        kinematicWheels->SetActive(true);
    }
    if (body) {
        body->SetIsKinematic(true);
        body->SetUseGravity(false);
    }
    // As a trigger the car still reports overlaps but no longer pushes other bodies.
    if (Ref<Collider> collider = GetComponent<Collider>()) collider->SetIsTrigger(true);
}

void TrafficCarDriver::SetLeaderFollowSpeeds(const PathFollowerAgent& leader, float& leaderSpeed) const {
    // A leader without a driver has no measured speed, so its agent's own figure is used.
    leaderSpeed = leader.driver ? leader.driver->measuredSpeed : leader.GetCurrentSpeed();
}

// Advances the transform by one step in one of four situations: behind another car, on an open
// lane, approaching a stop waypoint, or held. A held car does not move, even with a car ahead of
// it. Without a current waypoint nothing changes.
void TrafficCarDriver::KinematicStep() {
    if (!agent || !agent->GetCurrentWaypoint()) return;
    // NaN does not equal zero, so it would pass the test in OrientKinematic and end up in the
    // car's rotation.
    if (HasNaN(displacement)) displacement = Vector3::zero;
    PathFollowerAgent& a = *agent;
    const Vector3 start = transform()->position();
    const bool held = a.isHeld || a.stopPassed || a.playerInPath;
    if (a.agentAhead && !held) {
        const PathFollowerAgent& leader = *a.agentAhead;
        float w = 0.0f;
        SetLeaderFollowSpeeds(leader, w);
        const float closing = measuredSpeed - w;
        // Positions are distances between centres, so half of each length comes off: 30 m apart
        // with lengths of 5 and 12 leaves a gap of 21.5.
        const float gap = Vector3::Distance(leader.position(), start) - a.vehicleLength / 2.0f - leader.vehicleLength / 2.0f;
        // The distance to keep grows with the closing speed: closing at 4 m/s reserves 3.5 m, so a
        // gap of 21.5 leaves 18 free before the leader's extra clearance. A leader pulling away
        // shrinks the reserve.
        const float free = gap - leader.GetExtraClearance() - (closing * 0.5f + 1.5f);
        OrientKinematic();
        if (closing <= 0.0f) {
            // When the leader is not slower but still too near, the car waits in place until the
            // gap opens.
            if (free > 0.0f) MoveKinematic(Mathf::Lerp(currentSpeed, w, deltaTime), free);
        } else {
            const float f = Mathf::Max(free, 0.0f);
            // Within 20 m the speed slides from the car's own toward the leader's: with 5 m free,
            // 18 m/s behind a leader at 10 becomes 12. At zero free distance the leader's speed is
            // all that remains.
            MoveKinematic(Mathf::Lerp(Mathf::Min(leader.driveSpeed, w), currentSpeed, f / 20.0f), f);
        }
        // Measured from the start position because MoveKinematic may have been skipped;
        // `displacement` would then still hold the step before.
        displacement = transform()->position() - start;
        if (debugLog && Mathf::Abs(measuredSpeed - currentSpeed) > 5.0f) Debug::LogError(name() + " measured and current speed differ", this);
        currentSpeed = Mathf::Clamp(displacement.magnitude(), 0.0f, targetSpeed) / deltaTime;
        if (debugLog && currentSpeed == 0.0f) Debug::LogError(name() + " stands", this);
    } else {
        if (!held && !a.stopWaypoint) {
            // The 100 stands for an open lane; it only has to exceed the 5 m above which
            // MoveKinematic applies its lowest speed.
            MoveKinematic(Mathf::Clamp(a.driveSpeed, 0.0f, a.GetTargetSpeed()), 100.0f);
            displacement = transform()->position() - start;
            OrientKinematic();
        } else if (!held && a.stopWaypoint) {
            // The car stops with its front 1.5 m short of the waypoint: at a length of 5 m,
            // movement ends once its centre is 4 m away.
            const float free = Vector3::Distance(a.stopWaypoint->position(), start) - a.vehicleLength / 2.0f - 1.5f;
            if (free > 0.0f) {
                // The speed aimed at falls with the distance left: 4 m free with an ease distance
                // of 10 gives 0.4 of the speed cap.
                MoveKinematic(Mathf::Lerp(measuredSpeed, Mathf::Clamp01(free / stopEaseDistance) * a.speedCap, deltaTime / 10.0f), free);
                displacement = transform()->position() - start;
            } else {
                displacement = Vector3::zero;
            }
        } else {
            displacement = Vector3::zero;
        }
        if (debugLog && Mathf::Abs(measuredSpeed - currentSpeed) > 5.0f) Debug::LogError(name() + " measured and current speed differ", this);
        currentSpeed = displacement.magnitude() / deltaTime;
        if (debugLog && currentSpeed == 0.0f) Debug::LogError(name() + " stands", this);
    }
    lastPosition = transform()->position();
}

// Moves the car along its forward axis, so its path bends only through OrientKinematic. Lower
// speeds apply at once while higher ones are approached gradually. `free` does not shorten the
// step; it only decides whether the lowest speed applies.
void TrafficCarDriver::MoveKinematic(float speed, float free) {
    // With more than 5 m free a request of 3 m/s is raised to 10, or to `targetSpeed` if that is
    // lower, so the car does not crawl on a clear lane.
    if (free > 5.0f) speed = Mathf::Clamp(speed, Mathf::Min(10.0f, targetSpeed), targetSpeed);
    float d = Mathf::Clamp(speed, 0.0f, targetSpeed);
    const float c = currentSpeed;
    if (d < c) {
        // Small reductions do not count as braking: from 20 to 17 m/s the hook stays silent, from
        // 20 to 12 it is called.
        if (!(c >= 1.0f && d >= 1.0f && c - d <= 5.0f) && agent) agent->OnBrakeHook(c, d);
    } else {
        // Each step closes only a small part of the difference: from standstill toward 10 m/s with
        // a step of 0.02 s the car gains 0.1 m/s.
        d = Mathf::Lerp(c, d, deltaTime * 0.5f);
        if (agent) {
            if (c > 1.0f) agent->OnReleaseHook(c, d);
            else agent->OnBrakeHook(c, d);
        }
    }
    displacement = transform()->forward() * d * deltaTime;
    transform()->SetPosition(transform()->position() + displacement);
    currentSpeed = d;
}

void TrafficCarDriver::OrientKinematic() {
    const Vector3 here = transform()->position();
    const Vector3 target = agent ? agent->targetPoint : here;
    Quaternion goal = transform()->rotation();
    // A zero vector has no direction to look along. At the target the car therefore follows its
    // last movement, and without any movement it keeps its rotation.
    if (target != here) {
        goal = Quaternion::LookRotation(target - here);
    } else if (displacement != Vector3::zero) {
        goal = Quaternion::LookRotation(displacement);
    }
    // Covers a share of the remaining turn, a tenth at a step of 0.02 s, so the car swings round
    // smoothly.
    transform()->SetRotation(Quaternion::Slerp(transform()->rotation(), goal, deltaTime * 5.0f));
}

void TrafficCarDriver::BrakeAll(float torque) {
    // Wheels are handled in pairs and the loop ends with the shorter array, so both arrays need
    // the same length for all wheels to brake.
    for (size_t i = 0; i < steerWheels.size() && i < driveWheels.size(); ++i) {
        if (driveWheels[i]) driveWheels[i]->brakeTorque = torque;
        if (steerWheels[i]) steerWheels[i]->brakeTorque = torque;
    }
}

// Sets wheel torques and steering for the coming simulation step, then reads off how far the car
// has moved since the last one. The speeds used for following a leader thus lag one step behind.
void TrafficCarDriver::PhysicsStep() {
    if (!agent || !body) return;
    PathFollowerAgent& a = *agent;
    // Set again at every step, so a marker that was moved takes effect.
    body->SetCenterOfMass(centerOfMassMarker ? centerOfMassMarker->localPosition() : Vector3::up * -0.2f);
    Ref<TrafficTrailer> trailer = TrailerOf(agent);
    // A held car is stopped outright along with its trailer, and the brakes then keep it from
    // rolling. The zero displacement makes Tick report a measured speed of 0.
    if (a.isHeld || a.stopPassed || a.playerInPath) {
        body->SetVelocity(Vector3::zero);
        if (trailer && trailer->body) trailer->body->SetVelocity(Vector3::zero);
        displacement = Vector3::zero;
        for (size_t i = 0; i < steerWheels.size() && i < driveWheels.size(); ++i) {
            if (driveWheels[i]) driveWheels[i]->motorTorque = 0.0f;
            if (steerWheels[i]) steerWheels[i]->motorTorque = 0.0f;
        }
        BrakeAll(torqueScale * 40000.0f);
        return;
    }
    const Vector3 here = transform()->position();
    if (a.agentAhead) {
        const PathFollowerAgent& leader = *a.agentAhead;
        // Twice the margin is kept while a lane change is allowed: closing at 6 m/s reserves 11 m
        // instead of 7.
        const float margin = a.laneChangeAllowed ? 8.0f : 4.0f;
        float h = 0.0f;
        SetLeaderFollowSpeeds(leader, h);
        const float closing = measuredSpeed - h;
        const float free = Mathf::Max(Vector3::Distance(leader.position(), here) - a.vehicleLength / 2.0f - leader.vehicleLength / 2.0f -
                                          (margin + closing * 0.5f) - leader.GetExtraClearance(),
                                      0.0f);
        if (closing <= 0.0f) {
            if (free > 0.0f) DriveWheels(Mathf::Lerp(measuredSpeed, Mathf::Abs(h), deltaTime), free);
            a.OnReleaseHook(measuredSpeed, h);
        } else {
            // The same blend as in the kinematic mode: a leader at 10 m/s, the car at 20 and 5 m
            // free give 12.5.
            float e = Mathf::Lerp(h, measuredSpeed, free / 20.0f);
            if (h == 0.0f && !a.laneChangeAllowed) e = Mathf::Clamp(e, 0.0f, 50.0f);
            a.OnBrakeHook(measuredSpeed, e);
            DriveWheels(e, free);
        }
    } else {
        DriveWheels(a.driveSpeed, 100.0f);
    }
    SteerWheels();
    const Vector3 now = transform()->position();
    // The engine moves the body between ticks, so the way covered is the difference from the
    // position stored one step ago.
    displacement = now - lastPosition;
    currentSpeed = displacement.magnitude() / deltaTime;
    lastPosition = now;
    spinAngle += currentSpeed * (a.debugLog ? -163.63635f : -20.0f) * Time::deltaTime();
    // The visuals take their height from the first collider of their group and keep their own x
    // and z.
    const float steerHeight = !steerWheels.empty() && steerWheels[0] ? steerWheels[0]->transform()->localPosition().y : 0.0f;
    for (const Ref<Transform>& visual : steerWheelVisuals) {
        if (!visual) continue;
        const Vector3 local = visual->localPosition();
        visual->SetLocalPosition(Vector3(local.x, steerHeight, local.z));
        visual->SetLocalRotation(Quaternion::Euler(0.0f, curveFactor * 3.0f * deltaTime, spinAngle));
    }
    const float driveHeight = !driveWheels.empty() && driveWheels[0] ? driveWheels[0]->transform()->localPosition().y : 0.0f;
    for (const Ref<Transform>& visual : driveWheelVisuals) {
        if (!visual) continue;
        const Vector3 local = visual->localPosition();
        visual->SetLocalPosition(Vector3(local.x, driveHeight, local.z));
        visual->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, spinAngle));
    }
}

// Turns a wanted speed into motor or brake torque, whichever the measured speed calls for, and
// never both. The measured value comes from the displacement of the step before.
void TrafficCarDriver::DriveWheels(float speed, float free) {
    if (!agent || !body) return;
    // The agent's drive speed is the upper limit, and curves pull the result toward 5 m/s: a
    // `curveFactor` of 0.9 goes 0.02 of the way, making 30 into 29.5.
    float d = Mathf::Lerp(Mathf::Min(speed, agent->driveSpeed), 5.0f, Mathf::Abs(curveFactor / 45.0f));
    if (d < 0.1f) d = 0.0f;
    physicsMeasuredSpeed = Mathf::Clamp(displacement.magnitude(), 0.0f, targetSpeed) / deltaTime;
    // No room left: the body is stopped directly, since braking through the wheels would still
    // take some distance.
    if (free <= 0.0f) {
        body->SetVelocity(Vector3::zero);
        BrakeAll(torqueScale * 40000.0f);
        return;
    }
    if (d > physicsMeasuredSpeed) {
        for (size_t i = 0; i < steerWheels.size() && i < driveWheels.size(); ++i) {
            // Torque follows the shortfall: 2 m/s too slow at a scale of 250 gives 500 on each
            // paired drive wheel.
            if (driveWheels[i]) driveWheels[i]->motorTorque = torqueScale * (d - physicsMeasuredSpeed);
        }
        BrakeAll(0.0f);
        if (Ref<TrafficTrailer> trailer = TrailerOf(agent)) {
            // The trailer's brakes must be released too, or it would drag against the motor.
            for (const Ref<WheelCollider>& wheel : trailer->wheels)
                if (wheel) wheel->brakeTorque = 0.0f;
        }
        return;
    }
    // Far too fast for the brakes alone, so the velocity itself is also shortened in its own
    // direction: from 30 toward 15 m/s a step of 0.02 s takes off 0.3.
    if (physicsMeasuredSpeed - d > 10.0f) {
        const Vector3 v = body->velocity();
        body->SetVelocity(Vector3::Lerp(v, v.normalized() * d, deltaTime));
    }
    for (size_t i = 0; i < steerWheels.size() && i < driveWheels.size(); ++i) {
        // A wheel collider keeps its last motor torque until it is set again, so it would go on
        // driving against the brakes.
        if (driveWheels[i]) driveWheels[i]->motorTorque = 0.0f;
    }
    // Braking grows with the excess: 0.5 m/s too fast gives 22500, and an exact match gives none,
    // so the car rolls freely.
    BrakeAll((physicsMeasuredSpeed - d) * 45000.0f);
    if (debugLog) Debug::Log(name() + " brakes by " + std::to_string(physicsMeasuredSpeed - d), this);
}

// Points the steer wheels at the target point. The angle between two vectors has no sign, so the
// side comes from the car's right axis: a target 10 degrees to the left gives -10.
void TrafficCarDriver::SteerWheels() {
    if (!agent) return;
    const Vector3 v = (agent->targetPoint - transform()->position()).normalized() * agent->driveSpeed;
    const float angle = Vector3::Angle(Vector3(v.x, 0.0f, v.z), transform()->forward()) * Mathf::Sign(Vector3::Dot(transform()->right(), v));
    for (const Ref<WheelCollider>& wheel : steerWheels)
        if (wheel) wheel->steerAngle = angle;
}

// The running values, such as the measured speed, the displacement and the mode of the last tick,
// are not registered; Start and the ticks set them.
ENGINE_REFLECT_DEFINE(TrafficCarDriver, "TrafficCarDriver", Base<MonoBehaviour>(),
                      Field("alwaysKinematic", &TrafficCarDriver::alwaysKinematic),
                      Field("kinematicMode", &TrafficCarDriver::kinematicMode),
                      Field("torqueScale", &TrafficCarDriver::torqueScale),
                      Field("centerOfMassMarker", &TrafficCarDriver::centerOfMassMarker),
                      Field("body", &TrafficCarDriver::body),
                      Field("agent", &TrafficCarDriver::agent),
                      Field("minRandomSpeed", &TrafficCarDriver::minRandomSpeed),
                      Field("maxRandomSpeed", &TrafficCarDriver::maxRandomSpeed),
                      Field("targetSpeed", &TrafficCarDriver::targetSpeed),
                      Field("stopEaseDistance", &TrafficCarDriver::stopEaseDistance),
                      Field("steerWheels", &TrafficCarDriver::steerWheels),
                      Field("driveWheels", &TrafficCarDriver::driveWheels),
                      Field("steerWheelVisuals", &TrafficCarDriver::steerWheelVisuals),
                      Field("driveWheelVisuals", &TrafficCarDriver::driveWheelVisuals),
                      Field("kinematicWheels", &TrafficCarDriver::kinematicWheels),
                      Field("debugLog", &TrafficCarDriver::debugLog));

}  // namespace longhaul
