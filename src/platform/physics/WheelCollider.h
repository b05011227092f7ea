#pragma once
// A wheel with suspension and tyre friction, computed by the platform (no shape: no query or
// contact ever involves it). It acts on the Rigidbody it is attached to.
//
// The model, per fixed step, before the world step, wheels in the order they were enabled:
// - One ray from the wheel centre (`center` on the collider's transform) along the transform's
//   −up, of length suspensionDistance + radius, against the default raycast layers, ignoring
//   triggers and the own body.
// - Suspension force = max(0, spring × compression + damper × compression speed), compression
//   measured from full extension. At full compression a bump stop cancels the closing speed.
//   WheelHit::force reports the suspension force in N.
// - sprungMass: the body's mass split over its enabled wheels, the shares summing to the mass
//   and balancing about the centre of mass in the body's ground plane (least-norm solution,
//   negatives clipped).
// - Slips (the measures WheelHit reports):
//     forwardSlip  = (spin × radius − forward contact speed) / max(|forward contact speed|, 1 m/s)
//     sidewaysSlip = sideways contact speed / max(|forward contact speed|, 1 m/s)
//   where contact speeds are the body's point velocity minus the ground's, along forwardDir and
//   sidewaysDir (sidewaysDir = right of forwardDir on the ground). A car sliding to its right
//   has a positive sidewaysSlip.
// - Forces = curve(|slip|) × stiffness × suspension force: the forward force along forwardDir
//   with forwardSlip's sign, the sideways force against sidewaysSlip. Together they are kept
//   within the larger extremum value × suspension force. Each force is also kept within what
//   stops its contact speed (gravity included) in one step, so a braked car holds on a slope
//   and nothing jitters. Stiffness 0 gives no force.
// - Spin: motor torque minus road torque minus damping (wheelDampingRate × spin); the brake
//   slows the spin to 0 and never reverses it. The spin and friction integration is divided
//   into sub-steps by ConfigureVehicleSubsteps (by the body's speed); the ray is not.
// - The forces go to the body at the contact point plus forceAppPointDistance along up (the
//   suspension force along the ground's normal, so a pitched body at rest does not creep);
//   their reaction goes to the ground's body when that is dynamic.
// - A body with any wheel whose motorTorque is not 0 is kept awake.
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"

namespace engine {

struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;

    // The curve at a slip of `slip` (>= 0), before stiffness: rises to the extremum, falls to
    // the asymptote, then stays.
    float Evaluate(float slip) const;
};

struct WheelHit {
    Vector3 point;
    Vector3 normal;
    Vector3 forwardDir;
    Vector3 sidewaysDir;
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Ref<Collider> collider;
};

class WheelCollider final : public Collider {
public:
    WheelCollider();

    Vector3 center;
    float radius = 0.5f;
    float suspensionDistance = 0.3f;
    JointSpring suspensionSpring{35000.0f, 4500.0f, 0.5f};
    float mass = 20.0f;
    float wheelDampingRate = 0.25f;
    float forceAppPointDistance = 0.0f;
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;  // degrees about the collider's up
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

    float rpm() const { return spin_ * 60.0f / (2.0f * 3.14159265f); }
    bool isGrounded() const { return grounded_; }
    // Known before the first step too: read then, it takes the wheel set as it stands.
    float sprungMass() const;

    // False and an empty hit while airborne.
    bool GetGroundHit(WheelHit& hit) const;
    // The wheel's centre and rotation: down the suspension by the compression, turned by the
    // steer angle about up and by the spin about the axle.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    // Below speedThreshold (m/s) the spin and friction run in stepsBelowThreshold sub-steps per
    // step, above it in stepsAboveThreshold. Defaults 5 m/s, 5 and 1.
    void ConfigureVehicleSubsteps(float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold);

private:
    friend class PhysicsWorld;
    float spin_ = 0.0f;         // rad/s
    float spinAngle_ = 0.0f;    // degrees
    float compression_ = 0.0f;  // m from full extension
    bool grounded_ = false;
    float sprungMass_ = 0.0f;
    bool sprungKnown_ = false;
    WheelHit hit_;
    float substepThreshold_ = 5.0f;
    int stepsBelow_ = 5;
    int stepsAbove_ = 1;
};

}  // namespace engine
