#pragma once
// The private world behind the physics components: it owns every Bullet object. Only the
// physics sources include this header; game code sees the engine names alone.
//
// Bullet objects never point at engine objects: each keeps, as its user index, a slot in this
// world's tables, which hold weak handles that are resolved at dispatch and in query results.
// Component destructors never reach Bullet (a reset deletes objects without their hooks); the
// world alone removes joints, then bodies, then shapes, here and on the normal removal path.
//
// Determinism: one discrete world with the dbvt broadphase, the default collision configuration
// and dispatcher and the sequential-impulse solver with a fixed iteration count and no random
// order; a new world (each reset) starts with fresh solver state. Bodies, colliders and joints
// enter the world in the order they were enabled, compound children in hierarchy order, wheels
// step in enabling order, and touching pairs are sorted by the colliders' instance ids before
// they are compared with the last step's and dispatched.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"

static_assert(sizeof(btScalar) == sizeof(float), "the physics uses the single-precision Bullet build");

namespace engine {

class Collider;
class Joint;
class Rigidbody;
class Transform;
class WheelCollider;

class PhysicsWorld {
public:
    // The current world (made on first use and again by each reset).
    static PhysicsWorld& Get();
    static PhysicsWorld* Current();
    ~PhysicsWorld();

    // Components entering and leaving.
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void BodyChanged(Rigidbody& body);  // mass, kinematic, detection mode, explicit values
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void ColliderChanged(Collider& collider);  // shape or trigger flag
    void AddJoint(Joint& joint);
    void RemoveJoint(Joint& joint);
    void JointChanged(Joint& joint);

    // Body state (slot from the component; each returns false or a default when out of world).
    btRigidBody* BulletBody(int slot);
    void ApplyForce(Rigidbody& body, const Vector3& force, ForceMode mode, bool atPoint, const Vector3& point);
    void ApplyTorque(Rigidbody& body, const Vector3& torque, ForceMode mode);
    Vector3 CenterOfMassLocal(int slot) const;
    Vector3 WorldCenterOfMass(int slot) const;
    Vector3 InertiaTensor(int slot) const;
    Quaternion InertiaRotation(int slot) const;
    bool PivotPose(int slot, Vector3& position, Quaternion& rotation) const;
    void SetKinematicTarget(int slot, const Vector3* position, const Quaternion* rotation);
    Ref<Rigidbody> AttachedBody(int colliderSlot) const;
    bool ColliderBounds(int colliderSlot, Vector3& min, Vector3& max) const;
    float HingeAngle(int jointSlot) const;

    // Takes layer and transform changes, new and changed components into the world.
    void Sync();
    // The wheels' sprung masses from the current wheel set (the step does it too).
    void UpdateSprungMasses();
    // One full step (wheels, world step, write-back, messages).
    void Step(float dt);
    // The interpolated poses, after the frame's fixed steps, and their undoing before the next.
    void WriteInterpolation();
    void RestoreInterpolation();

    // Queries. ignoreBody: a body slot whose colliders are skipped (-1 none).
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask, bool hitTriggers,
                 RaycastHit* hit, int ignoreBody = -1);
    int RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask, bool hitTriggers,
                   std::vector<RaycastHit>* all, std::span<RaycastHit> buffer);
    int Overlap(const btCollisionShape& shape, const btTransform& pose, int layerMask, bool hitTriggers,
                std::vector<Ref<Collider>>* all, std::span<Ref<Collider>> buffer, bool stopAtFirst);

    // What the world holds and did, for benchmarks and the long-run checks.
    struct Stats {
        int bodies = 0;        // dynamic bodies in the world
        int awake = 0;         // of those, not sleeping
        int kinematic = 0;
        int colliders = 0;
        int manifolds = 0;     // Bullet's touching-pair caches
        int contactPairs = 0;  // collider pairs in touch at the last step (triggers included)
        uint64_t messagesDelivered = 0;  // collision and trigger calls made, since the world began
    };
    Stats stats() const;

    // Settings.
    Vector3 gravity() const { return gravity_; }
    void SetGravity(const Vector3& value);
    bool queriesHitTriggers = true;
    bool LayersCollide(int a, int b) const { return (collides_[a & 31] >> (b & 31)) & 1u; }
    void SetLayersCollide(int a, int b, bool collide);

    // Used by the Bullet callbacks.
    bool PairAllowed(const btCollisionObject* a, const btCollisionObject* b) const;
    bool ShapePairAllowed(const btCollisionShape* a, const btCollisionShape* b) const;
    void CapturePreSolveVelocities();
    int ColliderSlotOf(const btCollisionObject* object, int childIndex) const;
    bool QueryAccepts(int colliderSlot, int layerMask, bool hitTriggers, int ignoreBody) const;
    // 1: the exact entry of a primitive shape; 0: the ray does not enter it (it starts inside or
    // misses); -1: not a primitive, Bullet's hit stands.
    int RefineRay(int colliderSlot, const btVector3& from, const btVector3& dir, float length, float& distance,
                  btVector3& normal) const;
    // A body's compound children (collider slots), or null; whether a collider's shape is a box,
    // sphere or capsule, which RefineRay tests exactly.
    const std::vector<int>* BodyChildren(int bodySlot) const;
    bool IsPrimitive(int colliderSlot) const;

    struct BodyRec;
    struct ColliderRec;
    struct JointRec;

private:
    PhysicsWorld();
    friend struct PhysicsWorldAccess;

    int OwnerBodyOf(Collider& collider) const;
    void RemoveBodyFromWorld(BodyRec& body);
    void AddBodyToWorld(BodyRec& body);
    void RemoveColliderObject(ColliderRec& rec);
    void DetachCollider(int slot);
    void RebuildShape(ColliderRec& rec);
    void RebuildBody(int slot);
    void RebuildJoint(int slot);
    void RemoveConstraint(JointRec& joint);
    void RemoveJointsOf(int bodySlot);
    void UpdateStandalonePose(ColliderRec& rec);
    bool ColliderFrame(const Collider& collider, btTransform& frame) const;
    void Teleport(BodyRec& body);
    void WriteBack();
    void RecordStamps();
    void StepWheels(float dt);
    void StepWheelForces(float dt);
    void UpdateJointGaps(float dt);
    void Dispatch();
    void FillHit(int colliderSlot, const btVector3& from, const btVector3& dir, float distance,
                 const btVector3& normal, int triangle, RaycastHit& hit) const;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    btEmptyShape emptyShape_;

    std::vector<std::unique_ptr<BodyRec>> bodies_;
    std::vector<std::unique_ptr<ColliderRec>> colliders_;
    std::vector<std::unique_ptr<JointRec>> joints_;
    std::vector<int> wheels_;  // collider slots, in enabling order
    std::vector<int> freeBodies_, freeColliders_, freeJoints_;
    uint64_t seenTransformCount_ = ~0ull;
    uint64_t seenLayerCount_ = ~0ull;
    bool structureDirty_ = true;  // ownership must be recomputed
    bool anyDirty_ = true;
    bool stepped_ = false;        // a step ran since the last interpolation write
    int enableCounter_ = 0;
    Vector3 gravity_{0.0f, -9.81f, 0.0f};
    std::array<uint32_t, 32> collides_{};

    struct PairEvent;
    std::vector<PairEvent> lastPairs_;
    std::vector<PairEvent> pairs_;
    uint64_t messagesDelivered_ = 0;
};

}  // namespace engine
