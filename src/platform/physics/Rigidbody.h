#pragma once
// A simulated body. Its Transform is the object's pivot; the simulation works on the centre of
// mass, kept as an offset, so the pivot is never moved by a change of the centre of mass.
//
// Shape: the compound of every enabled, non-trigger collider on the object and on its
// descendants, down to (not into) descendants with a Rigidbody of their own. The automatic
// centre of mass and inertia tensor come from those colliders at uniform density (volume
// weighted; a mesh hull counts as its bounding box). Setting centerOfMass or inertiaTensor makes
// them explicit; any change of the collider set or of a shape (a collider added, removed,
// enabled, disabled or resized, a mesh replaced) and any change of collisionDetectionMode
// recomputes both and drops explicit values. Trigger colliders do not add to the mass.
//
// Deactivating the object removes the body and its colliders from the world; reactivating
// re-adds them at the transform's pose with zero velocity.
//
// Invalid inputs (NaN or infinite forces, velocities, positions, rotations, masses) are refused
// with one log line naming the object, and the previous value stays.
#include "platform/core/Component.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Physics.h"

namespace engine {

enum class RigidbodyInterpolation { None, Interpolate };
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float value);
    float drag() const { return drag_; }
    void SetDrag(float value);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float value);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool value);
    // Kinematic bodies ignore forces and gravity, push dynamic bodies, and move with their
    // transform (a teleport) or by MovePosition/MoveRotation (with the velocity of the move
    // during the next step). Switching keeps the pose; a body made dynamic starts from the
    // velocity last set on it.
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool value);

    Vector3 velocity() const;
    void SetVelocity(const Vector3& value);
    Vector3 angularVelocity() const;  // rad/s
    void SetAngularVelocity(const Vector3& value);

    // In metres along the pivot's axes.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(const Vector3& value);
    Vector3 worldCenterOfMass() const;
    Vector3 inertiaTensor() const;
    void SetInertiaTensor(const Vector3& value);
    Quaternion inertiaTensorRotation() const;
    void SetInertiaTensorRotation(const Quaternion& value);
    void ResetCenterOfMass();
    void ResetInertiaTensor();

    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void SetMaxAngularVelocity(float value);
    float maxDepenetrationVelocity() const { return maxDepenetrationVelocity_; }
    void SetMaxDepenetrationVelocity(float value);

    // Interpolate: after the frame's fixed steps the transform shows the pose between the last
    // two steps; before the next frame's steps it is put back to the simulated pose. A transform
    // that differs from the interpolated pose the physics wrote was moved by game code: that is
    // a teleport, which resets both poses (no swing back through an origin shift).
    RigidbodyInterpolation interpolation() const { return interpolation_; }
    void SetInterpolation(RigidbodyInterpolation value);
    CollisionDetectionMode collisionDetectionMode() const { return detectionMode_; }
    void SetCollisionDetectionMode(CollisionDetectionMode value);

    // The pose of the pivot; setting either teleports the body.
    Vector3 position() const;
    void SetPosition(const Vector3& value);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& value);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    // v + w x (p - worldCenterOfMass).
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    // Kinematic: moves there during the next step. Dynamic: a teleport.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    // The world's slot of this body, -1 while it is out of the world.
    int physicsSlot() const { return slot_; }

protected:
    void OnComponentEnable() override;
    void OnComponentDisable() override;
    void OnComponentDestroy() override;

private:
    friend class PhysicsWorld;
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    float maxAngularVelocity_ = 7.0f;
    float maxDepenetrationVelocity_ = 1e10f;
    RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
    CollisionDetectionMode detectionMode_ = CollisionDetectionMode::Discrete;
    // Values kept while out of the world.
    Vector3 velocity_;
    Vector3 angularVelocity_;
    Vector3 lastSetVelocity_;
    Vector3 lastSetAngularVelocity_;
    bool explicitCenterOfMass_ = false;
    bool explicitInertia_ = false;
    Vector3 centerOfMass_;
    Vector3 inertiaTensor_{1.0f, 1.0f, 1.0f};
    Quaternion inertiaRotation_ = Quaternion::identity;
    int slot_ = -1;
};

}  // namespace engine
