/*
 * Simulates a car on wheel colliders, which supply suspension and ground contact while the tyre
 * forces are computed here. Setup measures the wheel layout, places the centre of mass and builds
 * one state per wheel slot. Each physics step then takes a wheel through contact, contact
 * velocity, forces and rest check, and applies the forces once all wheels are known. Steering and
 * visual wheels are handled either in that step or in Update, as StepPlacesWheels decides. The
 * states run parallel to the slots, so the per-frame methods stop when the two counts differ.
 */
#include "game/vehicle/WheelColliderVehicle.h"

#include <cmath>

#include "platform/assets/Mesh.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshFilter.h"

namespace longhaul {

namespace {

constexpr float kRadToDeg = 57.29578f;
// -5 has every bit set except bit 2, the one with value 4.
constexpr int kContactLayers = -5;  // every layer but ignore-raycast

float SignOf(float x) { return Mathf::Sign(x); }

// Goes through world space, so it also holds for colliders nested under moved or turned children.
Vector3 LocalPoint(const Transform& vehicle, const WheelCollider& c) {
    return vehicle.InverseTransformPoint(c.transform()->TransformPoint(c.center));
}

}  // namespace

// ---------------------------------------------------------------- set-up

void WheelColliderVehicle::Setup() {
    // The cached transform doubles as the done flag. It is set before anything can fail, so a
    // failed set-up is not tried again by a later call.
    if (cachedTransform_) return;
    cachedTransform_ = transform();
    body_ = GetComponent<Rigidbody>();
    if (body_) {
        body_->SetMaxAngularVelocity(14.0f);
        body_->SetMaxDepenetrationVelocity(8.0f);
    }
    // Leaves the states empty, which FixedUpdate and Update check before they touch a wheel.
    if (wheels.empty()) {
        Debug::LogWarning(name() + ": no wheels configured", this);
        SetEnabled(false);
        return;
    }
    // The order matters: the centre of mass and the front flags need the measured axles, and
    // ForcePointOffset needs the centre of mass.
    axles_ = MeasureWheelbase();
    ApplyCenterOfMass();
    hasHandbrake_ = false;
    states_.assign(wheels.size(), WheelContactState{});
    for (size_t i = 0; i < wheels.size(); ++i) {
        const WheelSlot& slot = wheels[i];
        WheelContactState& ws = states_[i];
        ws.slot = int(i);
        if (!slot.wheelCollider) {
            Debug::LogError(name() + ": a wheel slot has no wheel collider", this);
            // The states built so far are dropped, because later methods dereference the collider
            // of every state without a check.
            states_.clear();
            SetEnabled(false);
            return;
        }
        // Only a warning: set-up goes on with the hierarchy as it is.
        if (slot.wheelMesh && slot.carrier && slot.carrier->IsChildOf(*slot.wheelMesh)) {
            Debug::LogWarning("WheelColliderVehicle " + name() + ": carrier " + slot.carrier->name() +
                                  " is a child of wheel mesh " + slot.wheelMesh->name() + " and would spin with it",
                              this);
        }
        // Such a mesh gets its position and steering from the carrier, so UpdateVisualWheel gives
        // it nothing but its spin.
        ws.meshFollowsCarrier = slot.wheelMesh && slot.carrier && slot.wheelMesh->IsChildOf(*slot.carrier);
        ws.collider = slot.wheelCollider;
        ws.colliderTransform = slot.wheelCollider->transform();
        if (slot.handbrake) hasHandbrake_ = true;
        // Must come before ForcePointOffset, which reads the target position set here.
        FitSuspensionToSprungMass(*ws.collider);
        ws.forcePointOffset = ForcePointOffset(ws);
        // Kept as 1 or 0 so that it can weight front and rear terms directly in the formulas. A
        // wheel exactly at the mean counts as front.
        ws.front = LocalPoint(*cachedTransform_, *ws.collider).z >= axles_.meanZ ? 1.0f : 0.0f;
    }
    // One substep on either side of the speed threshold, so the count does not depend on speed.
    if (auto first = GetComponentInChildren<WheelCollider>()) first->ConfigureVehicleSubsteps(1000.0f, 1, 1);
    // Reached only when every slot has a collider, so a set-up that fails leaves the friction
    // curves alone. Fitting the suspension again has no further effect while the sprung mass is
    // the same.
    for (const WheelContactState& ws : states_) {
        DisableBuiltInFriction(*ws.collider);
        FitSuspensionToSprungMass(*ws.collider);
    }
}

AxleGeometry WheelColliderVehicle::MeasureWheelbase() const {
    AxleGeometry g;
    const Transform& vehicle = *transform();
    std::vector<Vector3> points;
    for (const WheelSlot& slot : wheels) {
        if (slot.wheelCollider) points.push_back(LocalPoint(vehicle, *slot.wheelCollider));
    }
    // Without a collider there is nothing to average, and the divisions below would be by zero.
    if (points.empty()) return g;
    float sumZ = 0.0f, sumY = 0.0f;
    for (const Vector3& p : points) sumZ += p.z, sumY += p.y;
    g.meanZ = sumZ / float(points.size());
    g.height = sumY / float(points.size());
    float fz = 0, fx = 0, rz = 0, rx = 0;
    int nf = 0, nr = 0;
    for (const Vector3& p : points) {
        if (p.z >= g.meanZ) fz += p.z, fx += std::fabs(p.x), ++nf;
        else rz += p.z, rx += std::fabs(p.x), ++nr;
    }
    g.frontZ = nf ? fz / float(nf) : 0.0f;
    g.frontHalfTrack = nf ? fx / float(nf) : 0.0f;
    // With no wheel behind the mean, the rear takes the front's values and the wheelbase becomes
    // 0.
    g.rearZ = nr ? rz / float(nr) : g.frontZ;
    g.rearHalfTrack = nr ? rx / float(nr) : g.frontHalfTrack;
    return g;
}

void WheelColliderVehicle::ApplyCenterOfMass() {
    if (!body_) return;
    Vector3 point;
    if (centerOfMassMode == CenterOfMassMode::Parametric) {
        // Position 0 lies on the rear axle and 1 on the front one: with axles at -1.3 and 1.5, 0.5
        // puts the point at z = 0.1. Sideways it stays on the centre line.
        point = Vector3(0.0f, axles_.height + centerOfMassHeightOffset,
                        Mathf::Lerp(axles_.rearZ, axles_.frontZ, Mathf::Clamp01(centerOfMassPosition)));
    } else {
        // In this mode a missing transform leaves the body's centre of mass as it is.
        if (!centerOfMass) return;
        point = transform()->InverseTransformPoint(centerOfMass->position());
    }
    if (body_->centerOfMass() != point) body_->SetCenterOfMass(point);
}

// Sets the rest position to the share of travel that the carried weight takes up. With 500 kg,
// gravity -9.81, a spring of 35000 and 0.3 of travel, the weight is 4905, the deflection 0.14 and
// the target 0.467. Spring and travel must not be zero.
void WheelColliderVehicle::FitSuspensionToSprungMass(WheelCollider& collider) {
    if (!collider.enabled()) return;
    JointSpring spring = collider.suspensionSpring;
    const float weight = -(collider.sprungMass() * Physics::gravity().y);
    spring.targetPosition = Mathf::Clamp01(weight / spring.spring / collider.suspensionDistance);
    // A spring weaker than this could not carry the weight even when fully compressed; in the
    // example the least value is 16350.
    spring.spring = Mathf::Max(spring.spring, weight / collider.suspensionDistance);
    collider.suspensionSpring = spring;
}

// The collider keeps carrying the car, while grip along and across the wheel comes from
// WheelForces. The motor torque set here is the awake value that UpdateWheelSleep switches to 0
// for a resting wheel.
void WheelColliderVehicle::DisableBuiltInFriction(WheelCollider& collider) {
    const WheelFrictionCurve zero{0.4f, 1.0f, 0.8f, 0.5f, 0.0f};
    collider.forwardFriction = zero;
    collider.sidewaysFriction = zero;
    collider.motorTorque = kAwakeMotorTorque;
}

// Height of the centre of mass above the contact point at rest, where the wheel hangs (1 - target)
// * travel below its collider. With the centre at 0.5, the collider at 0.6, radius 0.35, travel
// 0.3 and target 0.5, it is -0.1 + 0.35 + 0.15 = 0.4.
float WheelColliderVehicle::ForcePointOffset(const WheelContactState& ws) const {
    const WheelCollider& c = *ws.collider;
    const float comY = body_ ? body_->centerOfMass().y : 0.0f;
    const float y = cachedTransform_->InverseTransformPoint(ws.colliderTransform->position()).y;
    return (comY - y + c.radius) + (1.0f - c.suspensionSpring.targetPosition) * c.suspensionDistance;
}

// ---------------------------------------------------------------- physics step

bool WheelColliderVehicle::StepPlacesWheels() const {
    // Exactly one of FixedUpdate and Update steers and places the wheels, and both ask here. Only
    // PhysicsStep together with SuspensionState gives the job to the physics step.
    if (visualWheelsUpdate == VisualWheelsUpdate::EveryFrame || visualWheelsUpdate == VisualWheelsUpdate::SteeringOnly) {
        return false;
    }
    return visualWheelPosition == VisualWheelPosition::SuspensionState;
}

void WheelColliderVehicle::FixedUpdate() {
    // Wheels are looked up by slot index, so a list resized after Setup must not get past this
    // point.
    if (!body_ || states_.size() != wheels.size() || states_.empty()) return;
    throttleInput = Mathf::Clamp(throttleInput, -1.0f, 1.0f);
    brakeInput = Mathf::Clamp01(brakeInput);
    handbrakeInput = Mathf::Clamp01(handbrakeInput);

    // Uses the votes of the previous step. More than half the wheels must stand on something other
    // than the current platform: 3 of 4. The candidate may be null, which means leaving a platform
    // for ground without a rigidbody.
    if (platformCount_ > int(states_.size()) / 2) platform_ = candidate_;
    Vector3 v = body_->velocity();
    // From here on speeds are relative to the platform, so a car parked on a moving one counts as
    // standing.
    if (platform_) v -= platform_->velocity();
    const Vector3 forward = cachedTransform_->forward();
    speed_ = Vector3::Dot(v, forward);
    // The angle between travel and heading, positive when the car moves towards its right side.
    // ComputeSteerAngle uses it as the slide angle.
    speedAngle_ = Vector3::Angle(v, forward) * SignOf(Vector3::Dot(v, cachedTransform_->right()));

    // Reset after the votes were read above and before the wheels vote again in
    // UpdateContactVelocity.
    platformCount_ = 0;
    const bool stepWheels = StepPlacesWheels();
    if (stepWheels) ComputeSteerAngle();
    bool resting = true;
    // Each call reads what the one before it stored in the state, so their order is fixed.
    for (WheelContactState& ws : states_) {
        if (stepWheels) ApplySteerAngle(ws);
        UpdateContact(ws);
        UpdateContactVelocity(ws);
        WheelForces(ws);
        // The call stands before the && on purpose: it also sets the motor torque, and the other
        // way round it would be skipped after the first wheel that is not resting.
        resting = UpdateWheelSleep(ws) && resting;
    }
    // Any force wakes the body, so a body asleep on wheels that all rest is left alone, until the
    // driver lets go of a brake or gives more throttle than when it was sent to sleep.
    const bool holdsAsSent = brakeInput >= sleepBrake_ && handbrakeInput >= sleepHandbrake_ &&
                             std::fabs(throttleInput) <= sleepThrottle_;
    const bool asleep = resting && holdsAsSent && body_->IsSleeping();
    // A second loop, because whether forces are applied at all depends on the rest state of every
    // wheel.
    for (WheelContactState& ws : states_) {
        if (!asleep) ApplyWheelForces(ws);
        if (stepWheels) UpdateVisualWheel(ws);
    }
    UpdateBodySleep(resting, asleep);
}

void WheelColliderVehicle::UpdateBodySleep(bool resting, bool asleep) {
    // The holding forces are applied every step, which keeps the world from sending the body to
    // sleep: once every wheel has rested for kRestTime on still ground, the body is sent there.
    if (!resting || asleep || platform_) {
        restTime_ = 0.0f;
        return;
    }
    restTime_ += Time::fixedDeltaTime();
    // Rest has to be unbroken, since one step without it sets the timer back to 0.
    if (restTime_ < kRestTime) return;
    restTime_ = 0.0f;
    // These are the levels FixedUpdate compares with: less brake or handbrake, or more throttle,
    // makes it apply forces again, and that wakes the body.
    sleepBrake_ = brakeInput;
    sleepHandbrake_ = handbrakeInput;
    sleepThrottle_ = std::fabs(throttleInput);
    body_->Sleep();
}

void WheelColliderVehicle::UpdateContact(WheelContactState& ws) {
    const WheelCollider& c = *ws.collider;
    ws.grounded = c.GetGroundHit(ws.hit);
    ws.centre = ws.colliderTransform->TransformPoint(c.center);
    // The contact data of an airborne wheel is made up in UpdateContactVelocity, which must
    // therefore run next.
    if (!ws.grounded) {
        ws.compression = 0.0f;
        ws.load = 0.0f;
        return;
    }
    if (!skipContactRaycast) {
        RaycastHit rh;
        // The ray refines point and normal only. Force, directions and collider still come from
        // the wheel collider, and a miss keeps its point and normal as well.
        if (Physics::Raycast(ws.centre, -ws.colliderTransform->up(), rh, c.suspensionDistance + c.radius,
                             kContactLayers, QueryTriggerInteraction::Ignore)) {
            ws.hit.point = rh.point;
            ws.hit.normal = rh.normal;
        }
    }
    // Distance from the collider's origin down to the contact, along the collider's own axis. With
    // radius 0.35 and travel 0.3, a distance of 0.65 is fully extended (0), 0.5 is half way (0.5)
    // and 0.35 is fully compressed (1).
    const float below = -ws.colliderTransform->InverseTransformPoint(ws.hit.point).y;
    ws.compression = 1.0f - (below - c.radius) / c.suspensionDistance;
    // Load scales the grip, so it must not be negative.
    if (ws.hit.force < 0.0f) ws.hit.force = 0.0f;
    ws.load = ws.hit.force;
}

void WheelColliderVehicle::UpdateContactVelocity(WheelContactState& ws) {
    const WheelCollider& c = *ws.collider;
    const Transform& ct = *ws.colliderTransform;
    if (!ws.grounded) {
        const Vector3 up = ct.up();
        const Quaternion steer = ct.rotation() * Quaternion::Euler(0.0f, c.steerAngle, 0.0f);
        // Clears the ground collider too, which keeps airborne wheels out of the platform vote
        // below. The contact is placed where the tyre would touch at full extension, with
        // directions that follow the steering.
        ws.hit = WheelHit{};
        ws.hit.point = ws.centre - up * (c.suspensionDistance + c.radius);
        ws.hit.normal = up;
        ws.hit.forwardDir = steer * Vector3::forward;
        ws.hit.sidewaysDir = steer * Vector3::right;
    }
    Vector3 u = body_->GetPointVelocity(ws.hit.point);
    if (ws.hit.collider) {
        Ref<Rigidbody> ground = ws.hit.collider->attachedRigidbody();
        // Measured against the ground under the wheel, so a tyre rolling on a moving body has no
        // false slip.
        if (ground) u -= ground->GetPointVelocity(ws.hit.point);
        // Ground without a rigidbody gives null, so it votes against a platform the car is still
        // assigned to.
        if (ground != platform_) {
            candidate_ = ground;
            ++platformCount_;
        }
    }
    // Motion along the normal belongs to the suspension; the tyre works only in the contact plane.
    ws.contactVelocity = u - Vector3::Project(u, ws.hit.normal);
    ws.longitudinalVelocity = Vector3::Dot(ws.hit.forwardDir, ws.contactVelocity);
    ws.lateralVelocity = Vector3::Dot(ws.hit.sidewaysDir, ws.contactVelocity);
    // The velocities above are still needed in the air, since WheelForces derives the wheel's spin
    // from them.
    if (!ws.grounded) {
        ws.holdingForce = Vector2::zero;
        return;
    }
    Vector2 slopeTerm;
    // Fades the slope term in as the car comes to a stop: none at speed 1 or more, all of it at
    // 0.5 or less, half at a squared speed of 0.625.
    const float f = Mathf::InverseLerp(1.0f, 0.25f, ws.contactVelocity.sqrMagnitude());
    if (f > 0.0f) {
        const float d = Vector3::Dot(Vector3::up, ws.hit.normal);
        // An upward force whose part along the normal equals the contact force, reduced to its
        // part in the plane, points uphill and balances the pull of the slope. On a 30 degree
        // slope with a force of 1000 that is 1155 upwards and 577 along the plane. The check on d
        // avoids dividing by zero on a vertical surface.
        Vector3 s = d > 0.000001f ? Vector3::ProjectOnPlane(Vector3::up * ws.hit.force / d, ws.hit.normal)
                                  : Vector3::up * 100000.0f;
        slopeTerm = Vector2(Vector3::Dot(ws.hit.sidewaysDir, s), Vector3::Dot(ws.hit.forwardDir, s)) * f;
    }
    // The mass this wheel holds, taken from its load but capped at the sprung mass, so that a hard
    // landing does not inflate it.
    const float m = Mathf::Clamp(ws.hit.force / -Physics::gravity().y, 0.0f, c.sprungMass());
    // Takes away half the contact speed in one step: 400 kg sliding at 0.1 with a step of 0.02
    // gets -1000, which changes the speed by 0.05. The vector holds lateral in x and longitudinal
    // in y, as do the slip and tyre force vectors.
    ws.holdingForce =
        Vector2(ws.lateralVelocity, ws.longitudinalVelocity) * (-(0.5f * m) / Time::fixedDeltaTime()) + slopeTerm;
}

// At balance 0.5 both axles get the full force. Moving it weakens only one of them: 0.75 leaves
// the front at full and gives the rear half.
float WheelColliderVehicle::AxleShare(float force, float balance, float front) {
    return force * (Mathf::Clamp01(2.0f * balance) * front + (1.0f - front) * Mathf::Clamp01(2.0f * (1.0f - balance)));
}

// Sets the two numbers that bound brake slip in WheelForces. Fixed allows up to maxSlip at any
// speed, while the other mode allows a share of the current speed, so the slip shrinks as the car
// slows.
void WheelColliderVehicle::SelectBrakeLimits(BrakeSlipMode mode, float maxSlip, float maxRatio,
                                             float longitudinalVelocity, float& limit, float& ratio) {
    if (mode == BrakeSlipMode::Fixed) {
        limit = maxSlip;
        ratio = 1.0f;
    } else {
        limit = std::fabs(longitudinalVelocity);
        ratio = maxRatio;
    }
}

float WheelColliderVehicle::LimitDriveForceBySpeed(float force, float maxForce) {
    const float vmax = speed_ < 0.0f ? maxReverseSpeed : maxSpeed;
    const float a = std::fabs(speed_);
    const bool opposes = (force > 0.0f && speed_ < 0.0f) || (force < 0.0f && speed_ > 0.0f);
    // A limit of 0 (a driver holding the car) counts any motion as twice the limit.
    const float ratio = vmax > 0.0f ? a / vmax : (a > 0.0f ? 2.0f : 1.0f);
    if (ratio < 1.0f) {
        // Throttle against the motion is not weakened by speed, so slowing down keeps the full
        // force.
        if (opposes) return Mathf::Clamp(force, -maxForce, maxForce);
        // The force fades as the limit nears; with a curve of 0.5, half the limit speed leaves
        // half the force. The curve setting is the same for all wheels, so the shared cache takes
        // its logarithm once.
        const float l = maxForce * VehicleMath::BiasCurve(1.0f - ratio, driveForceCurve, bias_);
        return Mathf::Clamp(force, -l, l);
    }
    // Beyond the limit the drive pushes back, growing to the full force at twice the limit: at 1.5
    // times the limit and a maximum of 5000 it is 2500 against the motion. Throttle in the
    // direction of travel is ignored here.
    const float counter = Mathf::Max(1.0f - ratio, -1.0f) * maxForce * SignOf(speed_);
    return opposes ? Mathf::Clamp(counter + force, -maxForce, maxForce) : counter;
}

// Turns the inputs into a demanded force, limits it by the grip available under the present load,
// and derives the wheel's spin from what the tyre could not deliver. That spin enters the slip of
// the next step.
void WheelColliderVehicle::WheelForces(WheelContactState& ws) {
    const WheelSlot& slot = wheels[size_t(ws.slot)];
    const WheelCollider& c = *ws.collider;
    const float lv = ws.longitudinalVelocity;

    const float throttle = slot.drive ? throttleInput : 0.0f;
    float driveSlipLimit = maxDriveSlip;
    // With throttle against the motion the limit grows by the rolling speed, so the wheel can come
    // to a stop and spin the other way while the car still rolls.
    if (SignOf(throttle) != SignOf(lv)) driveSlipLimit -= lv * SignOf(throttle);

    float brake = 0.0f, limit = 0.0f, ratio = 0.0f;
    const auto service = [&] { SelectBrakeLimits(brakeMode, maxBrakeSlip, maxBrakeRatio, lv, limit, ratio); };
    const auto hand = [&] { SelectBrakeLimits(handbrakeMode, maxHandbrakeSlip, maxHandbrakeRatio, lv, limit, ratio); };
    // The stronger of the two inputs sets both the force and the slip limits; on a tie the
    // handbrake's limits apply.
    if (slot.brake && slot.handbrake) {
        brake = Mathf::Max(brakeInput, handbrakeInput);
        if (handbrakeInput < brakeInput) service();
        else hand();
    } else if (slot.brake) {
        brake = brakeInput;
        service();
    } else if (slot.handbrake) {
        brake = handbrakeInput;
        hand();
    }

    // Joins the pedals into one value, negative for braking. With an idle brake of 0.1, no input
    // gives -0.1, full brake -1, full throttle 1, and both together 0.1, so throttle outweighs
    // brake.
    const float t = std::fabs(throttle) * (1.0f + idleBrake) - idleBrake - brake * (1.0f - idleBrake);
    float force;
    if (t < 0.0f) {
        ws.input = -t;
        ws.braking = true;
        // While braking, force is an unsigned upper bound whose direction comes from the holding
        // force later. While driving it carries the sign of the throttle.
        force = -t * AxleShare(brakeForce, brakeBalance, ws.front);
    } else {
        ws.input = t * SignOf(throttle);
        ws.braking = false;
        const float full = AxleShare(driveForce, driveBalance, ws.front);
        force = LimitDriveForceBySpeed(ws.input * full, full);
    }

    if (ws.grounded) {
        if (tcEnabled) driveSlipLimit = Mathf::Lerp(driveSlipLimit, 0.1f, tcRatio);
        // Left out when the handbrake is at least as strong, so a handbrake pull can still lock
        // the wheels.
        if (absEnabled && brakeInput > handbrakeInput) {
            limit = Mathf::Lerp(limit, 0.1f, absRatio);
            ratio = Mathf::Lerp(ratio, ratio * 0.1f, absRatio);
        }
        // Across the wheel it is the sideways speed, along it the road speed less the tread speed.
        // The spin is the one stored by the previous step.
        ws.slip = Vector2(ws.lateralVelocity, lv - ws.angularVelocity * c.radius);
        // The factor 2 makes a balance of 0.5 neutral; 0.6 gives the front 1.2 times and the rear
        // 0.8 times the grip.
        const float gripForce = groundGrip * tyreFriction *
                                (gripBalance * ws.front + (1.0f - gripBalance) * (1.0f - ws.front)) * 2.0f * ws.load;
        // Without load there is no grip: the slip minimum stays 0 and so do the forces.
        float m = 0.0f;
        if (gripForce > 0.0f) {
            // The lengthwise slip at which the friction direction yields about the demanded force
            // beside the present sideways slip. For a force of 2000, grip 8000 and sideways slip 1
            // it is 0.25, which gives 1940 along the wheel.
            const float lateralDemand = std::fabs(force * ws.slip.x) / gripForce;
            if (ws.braking) {
                m = Mathf::Clamp(lateralDemand, 0.0f, Mathf::Max(std::fabs(lv * ratio), limit));
            } else {
                m = Mathf::Min(lateralDemand, driveSlipLimit);
                // A demanded force needs some slip; without it a car at rest would have no
                // lengthwise friction to pull away with.
                if (m < 0.1f && force != 0.0f) m = 0.1f;
            }
        }
        // Only raises a slip that is too small; a wheel already slipping more keeps its value.
        if (std::fabs(ws.slip.y) < m) ws.slip.y = m * SignOf(ws.slip.y);
        // The whole grip is spent along the slip direction, so more lengthwise slip leaves less
        // force to hold the car sideways.
        const Vector2 friction = ws.slip.normalized() * -gripForce;
        const float fx = std::fabs(friction.x), fy = std::fabs(friction.y);
        // Friction is an upper bound here. The holding force is what is needed to stop the
        // sliding, so at low speed the tyre does not push the car back and forth.
        ws.tyreForce.x = Mathf::Clamp(ws.holdingForce.x, -fx, fx);
        if (ws.braking) {
            // Bounded by the brake as well as by grip. Because the value clamped is the holding
            // force, a strong brake at walking pace slows the car without pushing it backwards.
            const float cap = Mathf::Min(fy, force);
            ws.tyreForce.y = Mathf::Clamp(ws.holdingForce.y, -cap, cap);
        } else {
            ws.tyreForce.y = Mathf::Clamp(force, -fy, fy);
        }
        const Vector2 contact(ws.lateralVelocity, lv);
        // Grows with the square of the speed and acts against the motion, also scaled by grip and
        // hence by load.
        ws.drag = contact * (-0.001f * groundDrag * gripForce * contact.magnitude());
    } else {
        ws.slip = Vector2::zero;
        ws.tyreForce = Vector2::zero;
        ws.drag = Vector2::zero;
    }

    const float s = ws.braking ? brakeSlipForce : driveSlipForce;
    // The share of the demand that the tyre failed to pass on: 5000 wanted, 4000 delivered and a
    // scale of 2000 give 0.5. In the air the tyre force is 0, so the whole demand counts.
    const float excess = Mathf::Clamp01((std::fabs(force) - std::fabs(ws.tyreForce.y)) / s);
    const float extra = ws.braking ? Mathf::Clamp(-(excess * lv * ratio), -limit, limit)
                                   : driveSlipLimit * excess * SignOf(force);
    // Without excess the wheel simply rolls: speed 10 and radius 0.5 give 20 rad/s. Braking excess
    // slows it below that, and drive excess speeds it up in the direction of the force.
    ws.angularVelocity = (extra + lv) / c.radius;
}

// A forcePointHeight of 0 applies the sideways force at the ground, where it rolls the body most;
// 1 applies it level with the centre of mass as measured at rest.
Vector3 WheelColliderVehicle::LateralForcePoint(const WheelContactState& ws) const {
    const Transform& ct = *ws.colliderTransform;
    Vector3 p = ws.hit.point + ct.up() * (forcePointHeight * ws.forcePointOffset);
    const WheelSlot& slot = wheels[size_t(ws.slot)];
    // Opposite signs mean the steered wheel is being pushed into the turn. The point then moves
    // along the car by a share of the wheelbase: 2.8 with a bias of 0.6 moves it 0.28 forward, and
    // 0.5 moves it not at all.
    if (slot.steer && ws.steerAngle != 0.0f && SignOf(ws.steerAngle) != SignOf(ws.slip.x)) {
        p += ct.forward() * ((axles_.frontZ - axles_.rearZ) * (corneringBias - 0.5f));
    }
    return p;
}

void WheelColliderVehicle::ApplyWheelForces(WheelContactState& ws) {
    if (!ws.grounded) return;
    // Recomputed on each step unless kept, so changes to the centre of mass or the suspension are
    // followed.
    if (!keepForcePointOffsets) ws.forcePointOffset = ForcePointOffset(ws);
    const Vector3 longitudinal = ws.hit.forwardDir * (ws.tyreForce.y + ws.drag.y);
    const Vector3 lateral = ws.hit.sidewaysDir * (ws.tyreForce.x + ws.drag.x);
    const Vector3 lateralPoint = LateralForcePoint(ws);
    body_->AddForceAtPosition(longitudinal, ws.hit.point);
    body_->AddForceAtPosition(lateral, lateralPoint);
    if (ws.hit.collider) {
        Ref<Rigidbody> ground = ws.hit.collider->attachedRigidbody();
        // The ground body gets the opposite forces at the same points, so that a loose object
        // under a wheel is pushed away. A kinematic one does not react to forces.
        if (ground && !ground->isKinematic()) {
            ground->AddForceAtPosition(-longitudinal, ws.hit.point);
            ground->AddForceAtPosition(-lateral, lateralPoint);
        }
    }
}

bool WheelColliderVehicle::UpdateWheelSleep(WheelContactState& ws) {
    const bool slow = Vector2(ws.lateralVelocity, ws.longitudinalVelocity).magnitude() < wheelSleepSpeed;
    // The idle brake is enough to hold a braking wheel here. The handbrake counts for every wheel
    // as soon as one slot has it, since otherwise the remaining wheels would keep the car from
    // resting.
    const bool held = (ws.braking && ws.input > 0.01f) || (hasHandbrake_ && handbrakeInput > 0.1f);
    ws.collider->motorTorque = slow && held ? 0.0f : kAwakeMotorTorque;
    return slow && held;
}

// ---------------------------------------------------------------- steering and visual wheels

void WheelColliderVehicle::ComputeSteerAngle() {
    // Starts from the driver's input, limits it by speed and then adds counter-steer. It relies on
    // speed_ and speedAngle_ from the physics step.
    float s = maxSteerAngle * steerInput;
    const float f = Mathf::InverseLerp(0.1f, 3.0f, speed_);
    if (espEnabled) {
        const float d = f * speed_ * espRatio;
        // The faster the car, the smaller the angle: with speed times ratio at 6 the limit is
        // asin(0.5), or 30 degrees. At 3 or below, and in reverse, where f is 0, there is no limit
        // beyond the maximum.
        float limit = d > 0.0f ? std::asin(Mathf::Clamp01(3.0f / d)) * kRadToDeg : 90.0f;
        // The limit is not allowed below the present slide angle, so the driver can still point
        // the wheels along the slide.
        limit = Mathf::Min(maxSteerAngle, Mathf::Max(limit, std::fabs(speedAngle_)));
        s = Mathf::Clamp(s, -limit, limit);
    }
    // Steers towards the direction of travel, fading in between 2 and 3 degrees of slide so that
    // small deviations do not make the wheels twitch.
    const float c = counterSteerEnabled
                        ? f * (speedAngle_ * counterSteerRatio) * Mathf::InverseLerp(2.0f, 3.0f, std::fabs(speedAngle_))
                        : 0.0f;
    steerAngle_ = Mathf::Clamp(s + c, -maxSteerAngle, maxSteerAngle);
}

void WheelColliderVehicle::ApplySteerAngle(WheelContactState& ws) {
    ws.steerAngle = wheels[size_t(ws.slot)].steer ? steerAngle_ : 0.0f;
    // The state keeps the plain angle, which the visual wheel and the lateral force point use;
    // only the collider gets the corrected one.
    ws.collider->steerAngle = skipSteerCorrection ? ws.steerAngle : SteerAngleInVehicleFrame(ws, ws.steerAngle);
}

// Turns the collider's heading about its own up axis, drops it onto the vehicle's floor plane and
// measures it from the vehicle's forward. A tilted wheel is thus steered by the angle seen from
// above; a collider aligned with the vehicle gets 20 back for 20.
float WheelColliderVehicle::SteerAngleInVehicleFrame(const WheelContactState& ws, float angle) const {
    const Transform& ct = *ws.colliderTransform;
    const Transform& vt = *cachedTransform_;
    Vector3 d = Quaternion::AngleAxis(angle, ct.up()) * ct.forward();
    d = Vector3::ProjectOnPlane(d, vt.up());
    return Vector3::Angle(vt.forward(), d) * SignOf(Vector3::Dot(d, vt.right()));
}

void WheelColliderVehicle::Update() {
    // The counterpart to the step's share of the work: it does nothing when FixedUpdate places the
    // wheels, so the spin angle is not advanced twice.
    if (states_.empty() || states_.size() != wheels.size() || StepPlacesWheels()) return;
    ComputeSteerAngle();
    for (WheelContactState& ws : states_) {
        ApplySteerAngle(ws);
        if (visualWheelsUpdate != VisualWheelsUpdate::SteeringOnly) UpdateVisualWheel(ws);
    }
}

void WheelColliderVehicle::UpdateVisualWheel(WheelContactState& ws) {
    const WheelSlot& slot = wheels[size_t(ws.slot)];
    // With nothing to draw, the visual contact is still kept up to date from the physics hit.
    if (!slot.wheelMesh && !slot.carrier) {
        ws.visualContact.point = ws.hit.point;
        ws.visualContact.normal = ws.hit.normal;
        return;
    }
    const WheelCollider& c = *ws.collider;
    const Transform& ct = *ws.colliderTransform;
    // Kept within one turn, since a float that kept growing would lose precision.
    ws.spinAngle = std::fmod(ws.spinAngle + ws.angularVelocity * Time::deltaTime(), 6.2831855f);
    float drop;
    if (visualWheelPosition == VisualWheelPosition::SuspensionState) {
        // The unused travel, plus 5 % of the radius so that the wheel sits slightly into the
        // ground.
        drop = c.suspensionDistance * (1.0f - ws.compression) + c.radius * 0.05f;
        ws.visualContact.point = ws.hit.point;
        ws.visualContact.normal = ws.hit.normal;
    } else if (Physics::Raycast(ws.centre, -ct.up(), ws.visualContact, c.suspensionDistance + c.radius,
                                kContactLayers, QueryTriggerInteraction::Ignore)) {
        // Distance counts from the wheel centre, so this matches the other mode: 0.5 with radius
        // 0.35 gives 0.1675, as half compression over a travel of 0.3 does.
        drop = ws.visualContact.distance - 0.95f * c.radius;
    } else {
        // No ground within reach, so the wheel hangs at full extension.
        drop = c.suspensionDistance + 0.05f * c.radius;
    }
    const Vector3 position = ct.position() - ct.up() * drop;
    if (slot.carrier) {
        slot.carrier->SetPositionAndRotation(position, ct.rotation() * Quaternion::Euler(0.0f, ws.steerAngle, 0.0f));
    }
    if (slot.wheelMesh) {
        if (ws.meshFollowsCarrier) {
            // The carrier moved above and took this mesh with it, so setting position or steering
            // here again would apply the steering twice.
            slot.wheelMesh->SetLocalRotation(Quaternion::Euler(ws.spinAngle * kRadToDeg, 0.0f, 0.0f));
        } else {
            slot.wheelMesh->SetPositionAndRotation(
                position, ct.rotation() * Quaternion::Euler(ws.spinAngle * kRadToDeg, ws.steerAngle, 0.0f));
        }
    }
}

void WheelColliderVehicle::ResetUpright() {
    if (!body_) return;
    // Only the heading is kept; pitch and roll are dropped. The lift gives the car room to come
    // down on its wheels.
    const float yaw = transform()->localEulerAngles().y;
    body_->MoveRotation(Quaternion::Euler(0.0f, yaw, 0.0f));
    body_->MovePosition(body_->position() + Vector3::up * 1.6f);
    // Both velocities are cleared so that the motion from before the reset does not carry on.
    body_->SetVelocity(Vector3::zero);
    body_->SetAngularVelocity(Vector3::zero);
}

// ---------------------------------------------------------------- editor commands

void WheelColliderVehicle::FitCollidersToMeshes() {
    // A slot without a mesh is reported by FitColliderToMesh, and the remaining slots are still
    // fitted.
    for (const WheelSlot& slot : wheels) {
        if (slot.wheelCollider) FitColliderToMesh(*slot.wheelCollider, slot.wheelMesh);
    }
}

// Scales the mesh's own box by the world scale, without rotation or position. A filter without a
// mesh contributes the default box.
Bounds WheelColliderVehicle::ScaledMeshBounds(const MeshFilter& filter) {
    Bounds b;
    if (Ref<Mesh> mesh = filter.sharedMesh()) b = mesh->bounds;
    const Vector3 scale = filter.transform()->lossyScale();
    b.SetMinMax(Vector3::Scale(b.min(), scale), Vector3::Scale(b.max(), scale));
    return b;
}

void WheelColliderVehicle::FitColliderToMesh(WheelCollider& collider, const Ref<Transform>& mesh) {
    if (!mesh) {
        Debug::LogError(collider.name() + ": no wheel mesh to fit the collider to", &collider);
        return;
    }
    // Raised by half the travel, so that the mesh as modelled marks the middle of the suspension:
    // 0.15 higher for a travel of 0.3. This is done even if no mesh filter is found below; only
    // the radius then stays unchanged.
    collider.transform()->SetPositionAndRotation(mesh->position() + mesh->up() * (collider.suspensionDistance * 0.5f),
                                                 mesh->rotation());
    const auto filters = mesh->GetComponentsInChildren<MeshFilter>();
    if (filters.empty()) {
        Debug::LogWarning(mesh->name() + ": the wheel mesh has no mesh filter", mesh.get());
        return;
    }
    Bounds bounds = ScaledMeshBounds(*filters[0]);
    for (size_t i = 1; i < filters.size(); ++i) {
        const Bounds b = ScaledMeshBounds(*filters[i]);
        // Both boxes are axis-aligned, so taking in the two opposite corners takes in the whole
        // box.
        bounds.Encapsulate(b.min());
        bounds.Encapsulate(b.max());
    }
    const Vector3 e = bounds.extents();
    // The wheel turns about x, so height and depth should match. A mismatch is only reported, and
    // the radius still follows the height.
    if (std::fabs(e.y - e.z) > 0.01f) {
        Debug::LogWarning(mesh->name() + ": the wheel mesh is not circular", mesh.get());
    }
    collider.radius = e.y;
}

// The inverse of the parametric branch in ApplyCenterOfMass: with axles at -1.3 and 1.5, a point
// at z = 0.1 gives position 0.5. A sideways offset is lost. Only the settings change here; the
// body is not touched.
void WheelColliderVehicle::ConvertCenterOfMassToParametric() {
    if (!centerOfMass) return;
    const AxleGeometry g = MeasureWheelbase();
    const Vector3 p = transform()->InverseTransformPoint(centerOfMass->position());
    centerOfMassPosition = Mathf::InverseLerp(g.rearZ, g.frontZ, p.z);
    centerOfMassHeightOffset = p.y - g.height;
    centerOfMassMode = CenterOfMassMode::Parametric;
}

// ---------------------------------------------------------------- registration

ENGINE_REFLECT_DEFINE(CenterOfMassMode, "CenterOfMassMode", Enumerator("Transform", CenterOfMassMode::Transform),
                      Enumerator("Parametric", CenterOfMassMode::Parametric));
// The quoted names are separate from the enumerators, so renaming one leaves the registered name
// unchanged.
ENGINE_REFLECT_DEFINE(BrakeSlipMode, "BrakeSlipMode", Enumerator("Fixed", BrakeSlipMode::Fixed),
                      Enumerator("SpeedRatio", BrakeSlipMode::SpeedRatio));
ENGINE_REFLECT_DEFINE(VisualWheelsUpdate, "VisualWheelsUpdate", Enumerator("EveryFrame", VisualWheelsUpdate::EveryFrame),
                      Enumerator("PhysicsStep", VisualWheelsUpdate::PhysicsStep),
                      Enumerator("SteeringOnly", VisualWheelsUpdate::SteeringOnly));
ENGINE_REFLECT_DEFINE(VisualWheelPosition, "VisualWheelPosition", Enumerator("Raycast", VisualWheelPosition::Raycast),
                      Enumerator("SuspensionState", VisualWheelPosition::SuspensionState));

// Takes the registered name from the member itself, so renaming a member renames the field too.
#define WS_FIELD(n) Field(#n, &WheelSlot::n)
ENGINE_REFLECT_DEFINE(WheelSlot, "WheelSlot", WS_FIELD(wheelCollider), WS_FIELD(wheelMesh), WS_FIELD(carrier),
                      WS_FIELD(steer), WS_FIELD(drive), WS_FIELD(brake), WS_FIELD(handbrake));
#undef WS_FIELD

#define AG_FIELD(n) Field(#n, &AxleGeometry::n)
ENGINE_REFLECT_DEFINE(AxleGeometry, "AxleGeometry", AG_FIELD(frontZ), AG_FIELD(rearZ), AG_FIELD(height),
                      AG_FIELD(frontHalfTrack), AG_FIELD(rearHalfTrack), AG_FIELD(meanZ));
#undef AG_FIELD

#define CS_FIELD(n) Field(#n, &WheelContactState::n)
// The two hit records, hit and visualContact, are not in the list; UpdateContact and
// UpdateVisualWheel fill them in again.
ENGINE_REFLECT_DEFINE(WheelContactState, "WheelContactState", CS_FIELD(slot), CS_FIELD(collider),
                      CS_FIELD(colliderTransform), CS_FIELD(centre), CS_FIELD(forcePointOffset), CS_FIELD(steerAngle),
                      CS_FIELD(grounded), CS_FIELD(compression), CS_FIELD(load), CS_FIELD(contactVelocity),
                      CS_FIELD(lateralVelocity), CS_FIELD(longitudinalVelocity), CS_FIELD(holdingForce),
                      CS_FIELD(braking), CS_FIELD(input), CS_FIELD(slip), CS_FIELD(tyreForce), CS_FIELD(drag),
                      CS_FIELD(angularVelocity), CS_FIELD(spinAngle), CS_FIELD(front), CS_FIELD(meshFollowsCarrier));
#undef CS_FIELD

#define WV_FIELD(n) Field(#n, &WheelColliderVehicle::n)
// Lists settings and inputs only. Run-time state such as the wheel states, the platform and the
// sleep levels is left out, and Setup and the physics step build it up.
ENGINE_REFLECT_DEFINE(WheelColliderVehicle, "WheelColliderVehicle", Base<MonoBehaviour>(), WV_FIELD(wheels),
                      WV_FIELD(centerOfMassMode), WV_FIELD(centerOfMassPosition), WV_FIELD(centerOfMassHeightOffset),
                      WV_FIELD(centerOfMass), WV_FIELD(maxSpeed), WV_FIELD(maxReverseSpeed), WV_FIELD(tyreFriction),
                      WV_FIELD(idleBrake), WV_FIELD(forcePointHeight), WV_FIELD(maxSteerAngle), WV_FIELD(driveBalance),
                      WV_FIELD(brakeBalance), WV_FIELD(gripBalance), WV_FIELD(corneringBias), WV_FIELD(driveForce),
                      WV_FIELD(driveForceCurve), WV_FIELD(maxDriveSlip), WV_FIELD(driveSlipForce), WV_FIELD(brakeForce),
                      WV_FIELD(brakeSlipForce), WV_FIELD(brakeMode), WV_FIELD(maxBrakeSlip), WV_FIELD(maxBrakeRatio),
                      WV_FIELD(handbrakeMode), WV_FIELD(maxHandbrakeSlip), WV_FIELD(maxHandbrakeRatio),
                      WV_FIELD(tcEnabled), WV_FIELD(tcRatio), WV_FIELD(absEnabled), WV_FIELD(absRatio),
                      WV_FIELD(espEnabled), WV_FIELD(espRatio), WV_FIELD(counterSteerEnabled),
                      WV_FIELD(counterSteerRatio), WV_FIELD(steerInput), WV_FIELD(throttleInput), WV_FIELD(brakeInput),
                      WV_FIELD(handbrakeInput), WV_FIELD(visualWheelsUpdate), WV_FIELD(visualWheelPosition),
                      WV_FIELD(wheelSleepSpeed), WV_FIELD(groundGrip), WV_FIELD(groundDrag),
                      WV_FIELD(keepForcePointOffsets), WV_FIELD(skipContactRaycast), WV_FIELD(skipSteerCorrection),
                      WV_FIELD(showContactGizmos));
#undef WV_FIELD

}  // namespace longhaul
