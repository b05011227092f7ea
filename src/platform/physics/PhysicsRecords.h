#pragma once
// The world's private records of bodies, colliders, joints and touching pairs.
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "platform/physics/PhysicsWorld.h"

namespace engine {

// ---- records ------------------------------------------------------------------------------

struct PhysicsWorld::BodyRec {
    Ref<Rigidbody> ref;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<int> children;  // collider slots by compound child index
    btTransform localFrame = btTransform::getIdentity();  // centre-of-mass frame in the pivot frame
    bool inWorld = false;
    bool dirty = true;
    bool built = false;
    bool wasKinematic = false;
    bool shapesChanged = false;  // the collider set or a shape changed since the last build
    uint64_t stamp = 0;
    btTransform prevPose = btTransform::getIdentity();
    btTransform currPose = btTransform::getIdentity();
    btTransform writtenPose = btTransform::getIdentity();
    bool interpWritten = false;
    uint64_t interpStamp = 0;
    bool hasTargetPos = false;
    bool hasTargetRot = false;
    btVector3 targetPos{0, 0, 0};
    btQuaternion targetRot = btQuaternion::getIdentity();
    btVector3 preLin{0, 0, 0};
    btVector3 preAng{0, 0, 0};
    btVector3 preCom{0, 0, 0};
};

struct PhysicsWorld::ColliderRec {
    enum Kind { Box, Sphere, Capsule, MeshShape, Wheel, Data };
    Ref<Collider> ref;
    Kind kind = Data;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // static or trigger collider of its own
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<btScalar> vertices;  // scaled, in the collider frame
    std::vector<int> indices;
    std::vector<Vector2> uv;
    bool hull = false;
    int body = -1;
    int childIndex = -1;
    int layer = 0;
    bool trigger = false;
    bool shapeDirty = true;
    uint64_t stamp = 0;
    btVector3 scale{1, 1, 1};
    btTransform local = btTransform::getIdentity();  // in the body's pivot frame
    float volume = 0.0f;
    btVector3 centroid{0, 0, 0};     // in the collider frame
    btVector3 unitInertia{0, 0, 0};  // principal, per kg, collider axes
    bool hullWarned = false;
};

struct PhysicsWorld::JointRec {
    Ref<Joint> ref;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    int bodyA = -1;
    int bodyB = -1;
    bool dirty = true;
    bool broken = false;
    btTransform frameA = btTransform::getIdentity();
    btTransform frameB = btTransform::getIdentity();
    btVector3 gap{0, 0, 0};  // in body B's frame (or the world's)
};

struct PhysicsWorld::PairEvent {
    int idA = 0;
    int idB = 0;
    bool trigger = false;
    int slotA = -1;
    int slotB = -1;
    Ref<Collider> a;
    Ref<Collider> b;
    Ref<GameObject> objA, objB;
    Ref<GameObject> bodyObjA, bodyObjB;
    int first = 0;  // contacts, as seen from A
    int count = 0;
    Vector3 relVelA;
};

}  // namespace engine
