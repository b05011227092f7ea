/*
 * Ties joints to the physics world in the way colliders are tied to it: the component hooks add
 * and remove the joint, and a negative slot_ means it is out of the world. Most setters store a
 * value and call Changed, which asks the world for a rebuild only while the joint is in it.
 */
#include "platform/physics/Joint.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Debug.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace engine {

// The world alone removes Bullet objects: a reset deletes components without their hooks.
Joint::~Joint() = default;

void Joint::OnComponentEnable() { PhysicsWorld::Get().AddJoint(*this); }
void Joint::OnComponentDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveJoint(*this);
}
void Joint::OnComponentDestroy() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveJoint(*this);
}

void Joint::Changed() {
    if (slot_ >= 0) PhysicsWorld::Get().JointChanged(*this);
}

void Joint::SetConnectedBody(const Ref<Rigidbody>& body) {
    connectedBody_ = body;
    connectedSet_ = static_cast<bool>(body);
    // With no rotation or scale, anchor (0, 1, 0) on an object at (2, 0, 0) is (2, 1, 0) in the
    // world, and (-3, 1, 0) for a body at (5, 0, 0). SetAnchor does not repeat this, so set the
    // anchor first.
    if (autoConfigureConnectedAnchor) {
        Vector3 world = transform()->TransformPoint(anchor_);
        connectedAnchor_ = body ? body->transform()->InverseTransformPoint(world) : world;
    }
    Changed();
}

void Joint::SetAnchor(const Vector3& value) {
    anchor_ = value;
    Changed();
}

void Joint::SetConnectedAnchor(const Vector3& value) {
    connectedAnchor_ = value;
    Changed();
}

void Joint::SetAxis(const Vector3& value) {
    axis_ = value;
    Changed();
}

void Joint::SetEnableCollision(bool value) {
    enableCollision_ = value;
    Changed();
}

void Joint::SetMaxCorrectionSpeed(float value) {
    // Checked before the clamp, since std::max(0.0f, NaN) would give 0 and overwrite the old
    // speed. Changed is not called, so no rebuild is requested.
    if (!std::isfinite(value)) return;
    maxCorrectionSpeed_ = std::max(0.0f, value);
}

void HingeJoint::SetUseSpring(bool value) {
    useSpring_ = value;
    Changed();
}

void HingeJoint::SetSpring(const JointSpring& value) {
    spring_ = value;
    Changed();
}

float HingeJoint::angle() const {
    PhysicsWorld::Get().Sync();
    return PhysicsWorld::Get().HingeAngle(physicsSlot());
}

void CharacterJoint::SetSwingAxis(const Vector3& value) {
    swingAxis_ = value;
    Changed();
}
void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& value) {
    lowTwist_ = value;
    Changed();
}
void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& value) {
    highTwist_ = value;
    Changed();
}
void CharacterJoint::SetSwing1Limit(const SoftJointLimit& value) {
    swing1_ = value;
    Changed();
}
void CharacterJoint::SetSwing2Limit(const SoftJointLimit& value) {
    swing2_ = value;
    Changed();
}

}  // namespace engine
