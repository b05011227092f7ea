/*
 * Keeps a body's settings and motion as plain members and mirrors them into a Bullet body that
 * PhysicsWorld owns and slot_ identifies. A typical setter refuses non-finite input, stores the
 * value, then calls BodyChanged if the body is in the world, so settings made while it is out are
 * kept for later. Motion getters ask the live Bullet body first and fall back to the members.
 * Teleports are written to the Transform, forces are handed to the world, and moves of a kinematic
 * body in the world become targets for it.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Debug.h"
#include "platform/physics/PhysicsWorld.h"

namespace engine {

namespace {
// Components are copied one to one: engine and Bullet vectors share axes and units here, so no
// scale or sign changes at this boundary.
btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
}  // namespace

Rigidbody::Rigidbody() = default;
// The world alone removes Bullet objects: a reset deletes components without their hooks.
Rigidbody::~Rigidbody() = default;

void Rigidbody::OnComponentEnable() { PhysicsWorld::Get().AddBody(*this); }
void Rigidbody::OnComponentDisable() {
    // Current() may give null, unlike the use of Get() above; with no world there is nothing to
    // remove the body from.
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveBody(*this);
}
void Rigidbody::OnComponentDestroy() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveBody(*this);
}

// The return leaves the calling setter, so this has to stand before the first store for the old
// value to survive. It fits only void methods, and `what` must be a string literal because it is
// joined to its neighbours by the preprocessor.
#define LONGHAUL_REFUSE_IF(cond, what)                                                                     \
    if (cond) {                                                                                           \
        Debug::LogError("Rigidbody: a NaN or infinite " what " was refused; the previous value stays",    \
                        gameObject().get());                                                              \
        return;                                                                                           \
    }

void Rigidbody::SetMass(float value) {
    LONGHAUL_REFUSE_IF(!std::isfinite(value), "mass");
    // Keeps the mass above zero: 0 and -3 both become 1e-7, while a tiny positive value such as
    // 1e-9 is stored as given.
    if (value <= 0.0f) value = 1e-7f;
    mass_ = value;
    // BodyChanged receives only the body, so the member has to hold the new value before this
    // call. The other setters keep the same order.
    if (slot_ >= 0) PhysicsWorld::Get().BodyChanged(*this);
}

void Rigidbody::SetDrag(float value) {
    LONGHAUL_REFUSE_IF(!std::isfinite(value), "drag");
    // Clamping comes before the comparison: with drag at 0, a call with -2 becomes 0, counts as
    // unchanged and never reaches the world.
    value = std::max(0.0f, value);
    if (value == drag_) return;  // an unchanged value leaves the body as it is
    drag_ = value;
    if (slot_ >= 0) PhysicsWorld::Get().BodyChanged(*this);
}

void Rigidbody::SetAngularDrag(float value) {
    LONGHAUL_REFUSE_IF(!std::isfinite(value), "angular drag");
    value = std::max(0.0f, value);
    if (value == angularDrag_) return;
    angularDrag_ = value;
    if (slot_ >= 0) PhysicsWorld::Get().BodyChanged(*this);
}

void Rigidbody::SetUseGravity(bool value) {
    if (useGravity_ == value) return;
    useGravity_ = value;
    if (slot_ >= 0) PhysicsWorld::Get().BodyChanged(*this);
}

void Rigidbody::SetIsKinematic(bool value) {
    if (isKinematic_ == value) return;
    isKinematic_ = value;
    if (slot_ >= 0) PhysicsWorld::Get().BodyChanged(*this);
}

// velocity_ answers only when there is no Bullet body; otherwise the simulated value wins, which
// can differ from the one last set.
Vector3 Rigidbody::velocity() const {
    if (btRigidBody* b = PhysicsWorld::Get().BulletBody(slot_)) return FromBt(b->getLinearVelocity());
    return velocity_;
}

void Rigidbody::SetVelocity(const Vector3& value) {
    LONGHAUL_REFUSE_IF(!Finite(value), "velocity");
    lastSetVelocity_ = value;
    velocity_ = value;
    if (btRigidBody* b = PhysicsWorld::Get().BulletBody(slot_)) {
        // The value is already stored above, so a kinematic body remembers it without being given
        // a Bullet velocity.
        if (isKinematic_) return;
        b->setLinearVelocity(ToBt(value));
        // Bullet does not wake a sleeping body when its velocity is set; without this the new
        // velocity would have no effect until something else woke it.
        b->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = PhysicsWorld::Get().BulletBody(slot_)) return FromBt(b->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& value) {
    LONGHAUL_REFUSE_IF(!Finite(value), "angular velocity");
    lastSetAngularVelocity_ = value;
    angularVelocity_ = value;
    if (btRigidBody* b = PhysicsWorld::Get().BulletBody(slot_)) {
        if (isKinematic_) return;
        Vector3 v = value;
        // Limits the length and keeps the axis: with a maximum of 7, (0, 10, 0) reaches Bullet as
        // (0, 7, 0). The members above keep the unclamped 10.
        if (v.magnitude() > maxAngularVelocity_) v = v.normalized() * maxAngularVelocity_;
        b->setAngularVelocity(ToBt(v));
        b->activate(true);
    }
}

Vector3 Rigidbody::centerOfMass() const {
    if (PhysicsWorld::Get().BulletBody(slot_)) return PhysicsWorld::Get().CenterOfMassLocal(slot_);
    return centerOfMass_;
}

void Rigidbody::SetCenterOfMass(const Vector3& value) {
    LONGHAUL_REFUSE_IF(!Finite(value), "centre of mass");
    centerOfMass_ = value;
    explicitCenterOfMass_ = true;
    if (slot_ >= 0) PhysicsWorld::Get().BodyChanged(*this);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (PhysicsWorld::Get().BulletBody(slot_)) return PhysicsWorld::Get().WorldCenterOfMass(slot_);
    return transform()->TransformPoint(centerOfMass_);
}

Vector3 Rigidbody::inertiaTensor() const {
    // The result is dropped on purpose: the call runs before the member is read, so anything the
    // world writes to inertiaTensor_ during it is what gets returned.
    PhysicsWorld::Get().BulletBody(slot_);
    return inertiaTensor_;
}

void Rigidbody::SetInertiaTensor(const Vector3& value) {
    LONGHAUL_REFUSE_IF(!Finite(value), "inertia tensor");
    inertiaTensor_ = value;
    // One flag covers both tensor and rotation: setting either makes the pair explicit, with the
    // other half staying at its current member value.
    explicitInertia_ = true;
    if (slot_ >= 0) PhysicsWorld::Get().BodyChanged(*this);
}

Quaternion Rigidbody::inertiaTensorRotation() const {
    PhysicsWorld::Get().BulletBody(slot_);
    return inertiaRotation_;
}

void Rigidbody::SetInertiaTensorRotation(const Quaternion& value) {
    LONGHAUL_REFUSE_IF(!Finite(value), "inertia tensor rotation");
    inertiaRotation_ = value.normalized();
    explicitInertia_ = true;
    if (slot_ >= 0) PhysicsWorld::Get().BodyChanged(*this);
}

void Rigidbody::ResetCenterOfMass() {
    // Only the flag is dropped; centerOfMass_ itself is not cleared here.
    explicitCenterOfMass_ = false;
    if (slot_ >= 0) PhysicsWorld::Get().BodyChanged(*this);
}

void Rigidbody::ResetInertiaTensor() {
    explicitInertia_ = false;
    if (slot_ >= 0) PhysicsWorld::Get().BodyChanged(*this);
}

void Rigidbody::SetMaxAngularVelocity(float value) {
    LONGHAUL_REFUSE_IF(!std::isfinite(value), "maximum angular velocity");
    // Stored without BodyChanged, so this call does not slow a body that already spins faster;
    // SetAngularVelocity uses the limit at its next call.
    maxAngularVelocity_ = std::max(0.0f, value);
}

void Rigidbody::SetMaxDepenetrationVelocity(float value) {
    LONGHAUL_REFUSE_IF(!std::isfinite(value), "maximum depenetration velocity");
    maxDepenetrationVelocity_ = std::max(0.0f, value);
}

void Rigidbody::SetInterpolation(RigidbodyInterpolation value) { interpolation_ = value; }

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode value) {
    detectionMode_ = value;
    // Both flags fall even when the mode equals the current one, so explicit mass properties have
    // to be set after the mode, not before.
    explicitCenterOfMass_ = false;
    explicitInertia_ = false;
    if (slot_ >= 0) PhysicsWorld::Get().BodyChanged(*this);
}

Vector3 Rigidbody::position() const {
    Vector3 p;
    Quaternion q;
    // Sync has to precede PivotPose, so that the pose is read from an up-to-date world.
    PhysicsWorld::Get().Sync();
    if (PhysicsWorld::Get().PivotPose(slot_, p, q)) return p;
    return transform()->position();
}

void Rigidbody::SetPosition(const Vector3& value) {
    LONGHAUL_REFUSE_IF(!Finite(value), "position");
    transform()->SetPosition(value);
}

Quaternion Rigidbody::rotation() const {
    Vector3 p;
    Quaternion q;
    PhysicsWorld::Get().Sync();
    if (PhysicsWorld::Get().PivotPose(slot_, p, q)) return q;
    return transform()->rotation();
}

namespace {
// Turns an input rotation into a unit one. False means refused, with `out` left untouched; a zero
// rotation is still accepted, as the identity.
bool UsableRotation(const Quaternion& q, Quaternion& out, const Object* context) {
    if (!Finite(q)) {
        Debug::LogError("Rigidbody: a NaN or infinite rotation was refused; the previous value stays", context);
        return false;
    }
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // n is the squared length, so the limit means a length below 1e-6. For (0, 0, 0, 2), n is 4
    // and the result is (0, 0, 0, 1).
    if (n < 1e-12f) {
        Debug::LogWarning("Rigidbody: a zero rotation was taken as the identity", context);
        out = Quaternion::identity;
    } else {
        out = q.normalized();
    }
    return true;
}
}  // namespace

void Rigidbody::SetRotation(const Quaternion& value) {
    Quaternion q;
    if (!UsableRotation(value, q, gameObject().get())) return;
    transform()->SetRotation(q);
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    LONGHAUL_REFUSE_IF(!Finite(force), "force");
    PhysicsWorld::Get().ApplyForce(*this, force, mode, false, Vector3::zero);
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
    LONGHAUL_REFUSE_IF(!Finite(force), "force");
    // The force is turned from the object's axes to world axes, then takes the AddForce path,
    // which checks the turned vector again.
    AddForce(transform()->TransformDirection(force), mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    LONGHAUL_REFUSE_IF(!Finite(torque), "torque");
    PhysicsWorld::Get().ApplyTorque(*this, torque, mode);
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
    LONGHAUL_REFUSE_IF(!Finite(torque), "torque");
    AddTorque(transform()->TransformDirection(torque), mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
    // A bad position refuses the whole call, even if the force itself is finite.
    LONGHAUL_REFUSE_IF(!Finite(force) || !Finite(position), "force");
    PhysicsWorld::Get().ApplyForce(*this, force, mode, true, position);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    if (btRigidBody* b = PhysicsWorld::Get().BulletBody(slot_)) {
        // Bullet expects an offset from the centre of mass in world axes, not a world point. With
        // v (1, 0, 0), spin (0, 2, 0) and offset (0, 0, 3), the spin adds (6, 0, 0), giving (7, 0,
        // 0).
        return FromBt(b->getVelocityInLocalPoint(ToBt(worldPoint) - b->getCenterOfMassPosition()));
    }
    return velocity_;
}

void Rigidbody::MovePosition(const Vector3& value) {
    LONGHAUL_REFUSE_IF(!Finite(value), "position");
    if (!isKinematic_ || slot_ < 0) {
        transform()->SetPosition(value);
        return;
    }
    // The null pointer marks the rotation as not given, so position and rotation can be targeted
    // by separate calls. The pointer refers to the caller's argument and is good only during this
    // call.
    PhysicsWorld::Get().SetKinematicTarget(slot_, &value, nullptr);
}

void Rigidbody::MoveRotation(const Quaternion& value) {
    Quaternion q;
    if (!UsableRotation(value, q, gameObject().get())) return;
    if (!isKinematic_ || slot_ < 0) {
        transform()->SetRotation(q);
        return;
    }
    PhysicsWorld::Get().SetKinematicTarget(slot_, nullptr, &q);
}

void Rigidbody::Sleep() {
    if (btRigidBody* b = PhysicsWorld::Get().BulletBody(slot_)) {
        if (isKinematic_) return;
        // Velocities are cleared first, because a sleeping Bullet body keeps them: velocity()
        // would still report motion and waking would resume it.
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::WakeUp() {
    if (btRigidBody* b = PhysicsWorld::Get().BulletBody(slot_)) b->activate(true);
}

bool Rigidbody::IsSleeping() const {
    // A body that Bullet merely marks as wanting deactivation still counts as awake.
    if (btRigidBody* b = PhysicsWorld::Get().BulletBody(slot_)) return b->getActivationState() == ISLAND_SLEEPING;
    return false;
}

#undef LONGHAUL_REFUSE_IF

}  // namespace engine
