/*
 * Ties colliders to the physics world. Enabling a collider adds it and disabling or destroying it
 * takes it out, while a negative slot_ means it is not in the world. Setters store their value
 * first and then call ShapeChanged, which reaches the world only for a collider that is in it. The
 * numeric setters log an error and keep the old value when given bad input.
 */
#include "platform/physics/Collider.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Debug.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace engine {

namespace {
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

// The world alone removes Bullet objects: a reset deletes components without their hooks.
Collider::~Collider() = default;

void Collider::OnComponentEnable() {
    if (dynamic_cast<PolygonCollider2D*>(this)) return;  // data only
    PhysicsWorld::Get().AddCollider(*this);
}

void Collider::OnComponentDisable() {
    // Uses Current rather than Get, because there may be no world left to leave.
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveCollider(*this);
}

void Collider::OnComponentDestroy() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveCollider(*this);
}

void Collider::ShapeChanged() {
    if (slot_ >= 0) PhysicsWorld::Get().ColliderChanged(*this);
}

void Collider::SetIsTrigger(bool value) {
    // Setting the same value again costs no shape rebuild.
    if (isTrigger_ == value) return;
    isTrigger_ = value;
    ShapeChanged();
}

Ref<Rigidbody> Collider::attachedRigidbody() const {
    if (slot_ < 0) return {};
    // Sync comes before the lookup, so the answer reflects the world after pending changes.
    PhysicsWorld::Get().Sync();
    return PhysicsWorld::Get().AttachedBody(slot_);
}

Bounds Collider::bounds() const {
    Vector3 lo, hi;
    if (slot_ >= 0) {
        PhysicsWorld::Get().Sync();
        if (PhysicsWorld::Get().ColliderBounds(slot_, lo, hi)) {
            Bounds b;
            b.SetMinMax(lo, hi);
            return b;
        }
    }
    // Also reached when ColliderBounds returns false. The box has zero size and sits at the
    // transform's position, so the shape's own center is not counted.
    return Bounds(transform()->position(), Vector3::zero);
}

void BoxCollider::SetCenter(const Vector3& value) {
    if (!Finite(value)) {
        Debug::LogError("BoxCollider: a NaN or infinite center was refused", gameObject().get());
        return;
    }
    center_ = value;
    ShapeChanged();
}
void BoxCollider::SetSize(const Vector3& value) {
    // Only NaN and infinity are refused; zero and negative sizes are stored as given.
    if (!Finite(value)) {
        Debug::LogError("BoxCollider: a NaN or infinite size was refused", gameObject().get());
        return;
    }
    size_ = value;
    ShapeChanged();
}
void SphereCollider::SetCenter(const Vector3& value) {
    if (!Finite(value)) {
        Debug::LogError("SphereCollider: a NaN or infinite center was refused", gameObject().get());
        return;
    }
    center_ = value;
    ShapeChanged();
}
void SphereCollider::SetRadius(float value) {
    if (!std::isfinite(value)) {
        Debug::LogError("SphereCollider: a NaN or infinite radius was refused", gameObject().get());
        return;
    }
    radius_ = value;
    ShapeChanged();
}
void CapsuleCollider::SetCenter(const Vector3& value) {
    if (!Finite(value)) {
        Debug::LogError("CapsuleCollider: a NaN or infinite center was refused", gameObject().get());
        return;
    }
    center_ = value;
    ShapeChanged();
}
void CapsuleCollider::SetRadius(float value) {
    if (!std::isfinite(value)) {
        Debug::LogError("CapsuleCollider: a NaN or infinite radius was refused", gameObject().get());
        return;
    }
    radius_ = value;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float value) {
    if (!std::isfinite(value)) {
        Debug::LogError("CapsuleCollider: a NaN or infinite height was refused", gameObject().get());
        return;
    }
    height_ = value;
    ShapeChanged();
}
void CapsuleCollider::SetDirection(int value) {
    // The value names an axis, so anything else is refused and the previous axis stays.
    if (value < 0 || value > 2) {
        Debug::LogError("CapsuleCollider: the direction must be 0, 1 or 2", gameObject().get());
        return;
    }
    direction_ = value;
    ShapeChanged();
}

void MeshCollider::SetSharedMesh(const Ref<Mesh>& value) {
    // No early return for an equal mesh, unlike SetConvex: assigning the same mesh again is how
    // changed vertices reach the shape.
    sharedMesh_ = value;
    ShapeChanged();
}

void MeshCollider::SetConvex(bool value) {
    if (convex_ == value) return;
    convex_ = value;
    ShapeChanged();
}


}  // namespace engine
