#pragma once
// Colliders. A collider with no Rigidbody on its object or above it is static (moving it moves
// it); otherwise it is part of that body's compound (see Rigidbody.h). Trigger colliders never
// push anything and report OnTrigger messages instead (see PhysicsMessages in MonoBehaviour.h).
//
// Shapes take the object's lossyScale; a sphere's radius takes the largest scale component, a
// capsule's radius the larger of the two axes across its direction. Each collider's object's
// layer filters its queries and contacts through the layer collision matrix; a layer change
// takes effect at the next query or step.
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Bounds.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine {

class Mesh;
class PhysicMaterial;
class Rigidbody;

class Collider : public Behaviour {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool value);
    // The body this collider belongs to, or null for a static collider.
    Ref<Rigidbody> attachedRigidbody() const;
    // Compared by identity.
    Ref<PhysicMaterial> sharedMaterial() const { return sharedMaterial_; }
    void SetSharedMaterial(const Ref<PhysicMaterial>& value) { sharedMaterial_ = value; }
    // The world axis-aligned box around the shape (empty at the position when out of the world).
    Bounds bounds() const;

    int physicsSlot() const { return slot_; }

protected:
    void OnComponentEnable() override;
    void OnComponentDisable() override;
    void OnComponentDestroy() override;
    // The shape changed: rebuild it (and its body's mass properties) before the next step.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    bool isTrigger_ = false;
    Ref<PhysicMaterial> sharedMaterial_;
    int slot_ = -1;
};

class BoxCollider final : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(const Vector3& value);
    Vector3 size() const { return size_; }
    void SetSize(const Vector3& value);

private:
    Vector3 center_;
    Vector3 size_{1.0f, 1.0f, 1.0f};
};

class SphereCollider final : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(const Vector3& value);
    float radius() const { return radius_; }
    void SetRadius(float value);

private:
    Vector3 center_;
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(const Vector3& value);
    float radius() const { return radius_; }
    void SetRadius(float value);
    // The whole length, caps included.
    float height() const { return height_; }
    void SetHeight(float value);
    // 0 = x, 1 = y, 2 = z.
    int direction() const { return direction_; }
    void SetDirection(int value);

private:
    Vector3 center_;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A triangle mesh. On a static collider it is used as it is; on a body, a non-convex mesh is
// used as its convex hull (with one warning when the body is dynamic). Assigning sharedMesh,
// also the same mesh again after its vertices changed, rebuilds the shape.
class MeshCollider final : public Collider {
public:
    Ref<Mesh> sharedMesh() const { return sharedMesh_; }
    void SetSharedMesh(const Ref<Mesh>& value);
    bool convex() const { return convex_; }
    void SetConvex(bool value);

private:
    Ref<Mesh> sharedMesh_;
    bool convex_ = false;
};

// Data only: no 2D simulation runs.
class PolygonCollider2D final : public Collider {
public:
    Vector2 offset;
    bool usedByEffector = false;
    std::vector<std::vector<Vector2>> paths;

    int pathCount() const { return static_cast<int>(paths.size()); }
};

}  // namespace engine
