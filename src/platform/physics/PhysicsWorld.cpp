/*
 * Keeps a Bullet world in step with the game's bodies, colliders and joints, and reports touching
 * pairs to behaviours. Changes from components mark records dirty; Sync later rebuilds shapes,
 * then bodies, then joints, since each stage marks or feeds the next. A step syncs, moves
 * kinematic bodies, applies wheel forces, runs Bullet, writes poses back to the transforms and
 * then dispatches messages. Records sit in slot arrays, and the slot number is stored both on the
 * component and on the Bullet object, so either side can find its record. Transform change stamps
 * separate moves by game code from poses written here.
 */
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsRecords.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>

#include "platform/assets/Mesh.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Reset.h"
#include "platform/core/Transform.h"
#include "platform/io/Debug.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"

namespace engine {

namespace {

// Stored in userIndex2 to tell which array the slot in userIndex points into: colliders_ for a
// collider's own object, bodies_ for a body, whose shape may combine several colliders.
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;
// Contacts closer than this count as touching for collision messages; triggers need overlap.
constexpr float kContactOffset = 0.01f;
constexpr int kSolverIterations = 10;

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Scale is left out, as a rigid pose has none; RebuildShape works it into the shapes instead.
btTransform PivotOf(const Transform& t) {
    return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

// Bullet's global callbacks are plain function pointers without user data, so they reach the world
// through this pointer. The constructor sets it and the destructor clears it.
PhysicsWorld* g_world = nullptr;

bool ChildPairCallback(const btCollisionShape* a, const btCollisionShape* b) {
    return !g_world || g_world->ShapePairAllowed(a, b);
}

struct PairFilter : btOverlapFilterCallback {
    // Bullet asks this when two bounding boxes begin to overlap, and a refused pair is not kept. A
    // later change of layers therefore has no effect until the objects leave the world and enter
    // it again.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!g_world) return true;
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        return g_world->PairAllowed(a, b);
    }
};

// The world with a hook between collision detection and the solver, where the velocities an
// impact is reported with are taken.
class SteppedWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void solveConstraints(btContactSolverInfo& info) override {
        // The solver changes the velocities, so an impact speed read after it would already be the
        // rebound. Dispatch uses the values saved here.
        if (g_world) g_world->CapturePreSolveVelocities();
        btDiscreteDynamicsWorld::solveConstraints(info);
    }
};

// The numeric order of the enumerators is their priority, so reordering the enum changes how
// materials mix.
float CombineModeRank(PhysicMaterialCombine m) { return static_cast<float>(static_cast<int>(m)); }

}  // namespace

float PhysicMaterial::Combine(float a, PhysicMaterialCombine modeA, float b, PhysicMaterialCombine modeB) {
    // The mode with the higher rank wins and a tie means equal modes, so swapping the two
    // materials gives the same result. For 0.4 and 0.6, Average gives 0.5, Minimum 0.4, Multiply
    // 0.24 and Maximum 0.6.
    PhysicMaterialCombine mode = CombineModeRank(modeA) >= CombineModeRank(modeB) ? modeA : modeB;
    switch (mode) {
        case PhysicMaterialCombine::Average: return 0.5f * (a + b);
        case PhysicMaterialCombine::Minimum: return std::min(a, b);
        case PhysicMaterialCombine::Multiply: return a * b;
        case PhysicMaterialCombine::Maximum: return std::max(a, b);
    }
    // Reached when the mode holds a number outside the enumerators; it then counts as Average.
    return 0.5f * (a + b);
}

namespace {
// One contact point, already turned so that A is the collider with the smaller instance id. Normal
// and relative velocity are as seen from A.
struct RawContact {
    int idA, idB;
    bool trigger;
    int slotA, slotB;
    Vector3 point;
    Vector3 normalOnA;
    float separation;
    Vector3 relVelA;
};
// Kept between steps to reuse their memory and cleared by Dispatch. The first and count of a
// PairEvent index g_points, so they hold just until the next clear.
std::vector<RawContact> g_raw;
std::vector<ContactPoint> g_points;
}  // namespace

// ---- world lifetime ---------------------------------------------------------------------------

namespace {
std::unique_ptr<PhysicsWorld>& Slot() {
    // A function-local static is made on first use, so it does not depend on the order in which
    // static objects of other source files are set up.
    static std::unique_ptr<PhysicsWorld> world;
    return world;
}

void AddLoopHooks() {
    // Simulated poses go back into the transforms at the start of a frame, before that frame's
    // steps; interpolated ones are written after the steps. These two hooks use Current so that
    // they do nothing without a world, while the step hook creates one if needed.
    PlayerLoop::AddHook(LoopPhase::FrameStart, [] {
        if (PhysicsWorld* w = PhysicsWorld::Current()) w->RestoreInterpolation();
    });
    PlayerLoop::AddHook(LoopPhase::PhysicsStep, [] { PhysicsWorld::Get().Step(Time::fixedDeltaTime()); });
    PlayerLoop::AddHook(LoopPhase::AfterFixedSteps, [] {
        if (PhysicsWorld* w = PhysicsWorld::Current()) w->WriteInterpolation();
    });
}

ResetHook g_reset([] {
    // The old world goes first, so that its destructor clears the global callbacks before the new
    // constructor sets them.
    Slot().reset();
    PhysicsWorld::Get();
});
}  // namespace

struct PhysicsWorldAccess {
    static PhysicsWorld* Make() { return new PhysicsWorld(); }
};

PhysicsWorld& PhysicsWorld::Get() {
    auto& slot = Slot();
    if (!slot) {
        slot.reset(PhysicsWorldAccess::Make());
        AddLoopHooks();
    }
    return *slot;
}

// Null while no world exists. Use this instead of Get where asking must not create one.
PhysicsWorld* PhysicsWorld::Current() { return Slot().get(); }

PhysicsWorld::PhysicsWorld() {
    // The order matters: the dispatcher takes the configuration, and the world takes pointers to
    // the four parts made before it.
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<SteppedWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    world_->setGravity(ToBt(gravity_));
    // With this off, Bullet's step does not refresh the bounds of resting objects, which is why
    // code that moves an object by hand calls updateSingleAabb afterwards.
    world_->setForceUpdateAllAabbs(false);
    auto& info = world_->getSolverInfo();
    info.m_numIterations = kSolverIterations;
    // Without random ordering of the constraints, the same input is solved in the same order
    // again.
    info.m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    filter_ = std::make_unique<PairFilter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    // Row a holds one bit per layer b. With all the bits set, every layer collides with every
    // other until SetLayersCollide clears some.
    collides_.fill(~0u);
    g_world = this;
    gCompoundChildShapePairCallback = &ChildPairCallback;
    gCompoundCompoundChildShapePairCallback = &ChildPairCallback;
    // Bullet calls this as contact points are added, for objects carrying the custom material
    // flag. It replaces Bullet's own mix of friction and restitution with the one from the two
    // materials. A collider without a material takes the values of a default-constructed
    // PhysicMaterial.
    gContactAddedCallback = [](btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                               const btCollisionObjectWrapper* w1, int, int index1) {
        if (!g_world) return false;
        auto material = [&](const btCollisionObjectWrapper* w, int index) -> PhysicMaterial* {
            // A body's shape is a compound, so the child index is needed to find which of its
            // colliders, and so which material, was hit.
            int slot = g_world->ColliderSlotOf(w->getCollisionObject(), index);
            if (slot < 0) return nullptr;
            Collider* c = g_world->colliders_[size_t(slot)]->ref.get();
            return c ? c->sharedMaterial().get() : nullptr;
        };
        PhysicMaterial* m0 = material(w0, index0);
        PhysicMaterial* m1 = material(w1, index1);
        PhysicMaterial fallback;
        const PhysicMaterial& a = m0 ? *m0 : fallback;
        const PhysicMaterial& b = m1 ? *m1 : fallback;
        cp.m_combinedFriction = PhysicMaterial::Combine(a.dynamicFriction, a.frictionCombine, b.dynamicFriction,
                                                        b.frictionCombine);
        cp.m_combinedRestitution =
            PhysicMaterial::Combine(a.bounciness, a.bounceCombine, b.bounciness, b.bounceCombine);
        return false;
    };
}

// Joints first, then bodies and collision objects, then the shapes they use.
PhysicsWorld::~PhysicsWorld() {
    // A constraint refers to its bodies, so it has to leave the world before they do.
    for (auto& j : joints_) {
        if (j && j->constraint) world_->removeConstraint(j->constraint.get());
    }
    joints_.clear();
    for (auto& b : bodies_) {
        if (b && b->inWorld) world_->removeRigidBody(b->body.get());
    }
    for (auto& c : colliders_) {
        if (c && c->object) world_->removeCollisionObject(c->object.get());
    }
    for (auto& b : bodies_) {
        if (b) b->body.reset();
    }
    for (auto& c : colliders_) {
        if (c) c->object.reset();
    }
    // The compounds and collider shapes go with these records; the Bullet objects that pointed to
    // them were freed in the loops above.
    bodies_.clear();
    colliders_.clear();
    world_.reset();
    // If another world has since taken over the globals, they are left to it.
    if (g_world == this) {
        g_world = nullptr;
        gCompoundChildShapePairCallback = nullptr;
        gCompoundCompoundChildShapePairCallback = nullptr;
        gContactAddedCallback = nullptr;
    }
}

void PhysicsWorld::SetGravity(const Vector3& value) {
    // One bad component would spread into the velocity and pose of the falling bodies, so the old
    // gravity is kept.
    if (!Finite(value)) {
        Debug::LogError("Physics.gravity: a NaN or infinite gravity was refused");
        return;
    }
    gravity_ = value;
    world_->setGravity(ToBt(value));
    // Bullet passes world gravity on to active bodies, so sleeping ones are set here and woken to
    // feel the change. Bodies not built yet get theirs in RebuildBody.
    for (auto& b : bodies_) {
        if (!b || !b->built) continue;
        Rigidbody* rb = b->ref.get();
        b->body->setGravity(rb && rb->useGravity() ? ToBt(value) : btVector3(0, 0, 0));
        b->body->activate(true);
    }
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Debug::LogError("Physics.IgnoreLayerCollision: layers must be in 0..31");
        return;
    }
    // The table is kept symmetric. Turning off layers 8 and 9 clears bit 9 in row 8 and bit 8 in
    // row 9, so LayersCollide may be asked in either order.
    auto set = [&](int x, int y) {
        if (collide) collides_[size_t(x)] |= (1u << y);
        else collides_[size_t(x)] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
    // Existing pairs are filtered again.
    for (auto& c : colliders_) {
        // A rebuild takes the object out of the Bullet world and puts it back, which makes the
        // broad phase ask PairFilter again.
        if (c && c->object) c->shapeDirty = true;
    }
    for (auto& b2 : bodies_) {
        if (b2) b2->dirty = true;
    }
    anyDirty_ = true;
}

// ---- filters --------------------------------------------------------------------------------

int PhysicsWorld::ColliderSlotOf(const btCollisionObject* object, int childIndex) const {
    // Turns a contact's object and child index into a collider slot. A collider's own object
    // carries the slot directly; for a body, children lists the slots in the order in which the
    // child shapes were added.
    if (!object) return -1;
    int kind = object->getUserIndex2();
    int slot = object->getUserIndex();
    if (kind == kColliderObject) return slot;
    if (kind != kBodyObject || slot < 0 || size_t(slot) >= bodies_.size() || !bodies_[size_t(slot)]) return -1;
    const auto& children = bodies_[size_t(slot)]->children;
    if (childIndex >= 0 && size_t(childIndex) < children.size()) return children[size_t(childIndex)];
    // Without a usable child index the answer is clear just for a body with a single collider.
    // Otherwise the result is -1, and Dispatch drops the contact.
    return children.size() == 1 ? children[0] : -1;
}

bool PhysicsWorld::PairAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
    struct Side {
        int body = -1;
        bool dynamic = false;
        bool trigger = false;
        int layer = -1;  // -1: a compound, filtered per child
    };
    // Fills in one side of the pair and returns false for an object without a known tag, which
    // refuses the pair.
    auto side = [&](const btCollisionObject* o, Side& s) {
        int slot = o->getUserIndex();
        if (o->getUserIndex2() == kBodyObject) {
            // The layer stays -1 here, as the children of one body may lie on different layers.
            // ShapePairAllowed settles those child by child.
            s.body = slot;
            const BodyRec* rec = bodies_[size_t(slot)].get();
            s.dynamic = rec && !rec->body->isKinematicObject();
            return true;
        }
        if (o->getUserIndex2() != kColliderObject || slot < 0) return false;
        const ColliderRec& c = *colliders_[size_t(slot)];
        s.body = c.body;
        s.trigger = c.trigger;
        s.layer = c.layer;
        s.dynamic = false;
        if (c.body >= 0 && !c.trigger) s.dynamic = !bodies_[size_t(c.body)]->body->isKinematicObject();
        return true;
    };
    Side sa, sb;
    if (!side(a, sa) || !side(b, sb)) return false;
    // Parts of one body ignore each other, so a trigger on a vehicle is not set off by the vehicle
    // itself. The test for >= 0 matters because unowned colliders share the value -1.
    if (sa.body >= 0 && sa.body == sb.body) return false;
    if (sa.layer >= 0 && sb.layer >= 0 && !LayersCollide(sa.layer, sb.layer)) return false;
    // A trigger needs a body on at least one side, kinematic or not. A solid pair needs a dynamic
    // side, so a kinematic body against a static wall is refused: neither could be pushed.
    if (sa.trigger || sb.trigger) return sa.body >= 0 || sb.body >= 0;
    return sa.dynamic || sb.dynamic;
}

bool PhysicsWorld::ShapePairAllowed(const btCollisionShape* a, const btCollisionShape* b) const {
    int sa = a->getUserIndex();
    int sb = b->getUserIndex();
    // A shape that carries no collider slot, such as a compound as a whole, is let through; its
    // children are asked about in turn.
    if (sa < 0 || sb < 0) return true;
    return LayersCollide(colliders_[size_t(sa)]->layer, colliders_[size_t(sb)]->layer);
}

void PhysicsWorld::CapturePreSolveVelocities() {
    // Position is saved along with the velocities, since the speed at a contact point depends on
    // its distance from the centre of mass at that moment.
    for (auto& b : bodies_) {
        if (!b || !b->inWorld) continue;
        b->preLin = b->body->getLinearVelocity();
        b->preAng = b->body->getAngularVelocity();
        b->preCom = b->body->getCenterOfMassPosition();
    }
}

// ---- registration ---------------------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody& rb) {
    // A body that already has a slot is left as it is, so a repeated call does no harm.
    if (rb.slot_ >= 0) return;
    int slot;
    // Removal empties an entry instead of erasing it, so the other slots keep their numbers;
    // emptied slots are used again first.
    if (!freeBodies_.empty()) {
        slot = freeBodies_.back();
        freeBodies_.pop_back();
    } else {
        slot = int(bodies_.size());
        bodies_.emplace_back();
    }
    auto rec = std::make_unique<BodyRec>();
    rec->ref = MakeRef(&rb);
    // Starts without mass and with the empty shape, and stays outside the Bullet world.
    // RebuildBody supplies shape, mass, pose and flags at the next Sync.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &emptyShape_);
    rec->body = std::make_unique<btRigidBody>(info);
    rec->body->setUserIndex(slot);
    rec->body->setUserIndex2(kBodyObject);
    rb.velocity_ = Vector3::zero;
    rb.angularVelocity_ = Vector3::zero;
    rec->wasKinematic = rb.isKinematic();
    bodies_[size_t(slot)] = std::move(rec);
    rb.slot_ = slot;
    // Makes Sync look up the owner of every collider again, because the new body may take over
    // colliders on its object and below.
    structureDirty_ = true;
    anyDirty_ = true;
}

// Drops the constraints that refer to this body before it leaves the world, and marks their
// records dirty so that Sync builds them again.
void PhysicsWorld::RemoveJointsOf(int bodySlot) {
    for (auto& j : joints_) {
        if (!j || !j->constraint) continue;
        if (j->bodyA == bodySlot || j->bodyB == bodySlot) {
            RemoveConstraint(*j);
            j->dirty = true;
            anyDirty_ = true;
        }
    }
}

void PhysicsWorld::RemoveConstraint(JointRec& joint) {
    if (joint.constraint) {
        world_->removeConstraint(joint.constraint.get());
        joint.constraint.reset();
    }
    // bodyA and bodyB name slots just while a constraint exists. Clearing them keeps a later body
    // that reuses the slot from being taken for a partner.
    joint.bodyA = joint.bodyB = -1;
}

void PhysicsWorld::RemoveBodyFromWorld(BodyRec& rec) {
    if (!rec.inWorld) return;
    // Joints go before the body, as their constraints point into it. The early return above lets
    // callers use this without checking first.
    RemoveJointsOf(rec.body->getUserIndex());
    world_->removeRigidBody(rec.body.get());
    rec.inWorld = false;
}

void PhysicsWorld::AddBodyToWorld(BodyRec& rec) {
    if (rec.inWorld) return;
    world_->addRigidBody(rec.body.get());
    rec.inWorld = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    int slot = rb.slot_;
    if (slot < 0 || size_t(slot) >= bodies_.size() || !bodies_[size_t(slot)]) return;
    BodyRec& rec = *bodies_[size_t(slot)];
    RemoveBodyFromWorld(rec);
    // The colliders outlive the body. Until Sync finds them another owner further up they count as
    // static, and shapeDirty asks for an object of their own.
    for (auto& c : colliders_) {
        if (c && c->body == slot) {
            c->body = -1;
            c->childIndex = -1;
            c->shapeDirty = true;
        }
    }
    for (auto& j : joints_) {
        if (j && (j->bodyA == slot || j->bodyB == slot)) j->dirty = true;
    }
    // The Bullet body is freed with its record, which is possible now that the world and the
    // constraints have let go of it.
    bodies_[size_t(slot)].reset();
    freeBodies_.push_back(slot);
    rb.slot_ = -1;
    rb.velocity_ = Vector3::zero;
    rb.angularVelocity_ = Vector3::zero;
    structureDirty_ = true;
    anyDirty_ = true;
}

void PhysicsWorld::BodyChanged(Rigidbody& rb) {
    if (rb.slot_ < 0) return;
    // The rebuild waits for the next Sync, so several setter calls in a row cost one rebuild.
    bodies_[size_t(rb.slot_)]->dirty = true;
    anyDirty_ = true;
}

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.slot_ >= 0) return;
    int slot;
    if (!freeColliders_.empty()) {
        slot = freeColliders_.back();
        freeColliders_.pop_back();
    } else {
        slot = int(colliders_.size());
        colliders_.emplace_back();
    }
    auto rec = std::make_unique<ColliderRec>();
    rec->ref = MakeRef(&c);
    // The kind is settled once from the class, and RebuildShape relies on it for its static casts.
    // A class that matches none of the tests becomes Data and gets no shape.
    if (dynamic_cast<BoxCollider*>(&c)) rec->kind = ColliderRec::Box;
    else if (dynamic_cast<SphereCollider*>(&c)) rec->kind = ColliderRec::Sphere;
    else if (dynamic_cast<CapsuleCollider*>(&c)) rec->kind = ColliderRec::Capsule;
    else if (dynamic_cast<MeshCollider*>(&c)) rec->kind = ColliderRec::MeshShape;
    else if (dynamic_cast<WheelCollider*>(&c)) rec->kind = ColliderRec::Wheel;
    else rec->kind = ColliderRec::Data;
    rec->layer = c.gameObject()->layer();
    rec->trigger = c.isTrigger();
    colliders_[size_t(slot)] = std::move(rec);
    c.slot_ = slot;
    // Wheels have no shape; this list is how StepWheels finds them.
    if (colliders_[size_t(slot)]->kind == ColliderRec::Wheel) wheels_.push_back(slot);
    structureDirty_ = true;
    anyDirty_ = true;
}

void PhysicsWorld::RemoveColliderObject(ColliderRec& rec) {
    if (rec.object) {
        world_->removeCollisionObject(rec.object.get());
        rec.object.reset();
    }
}

// Takes a collider out of its body's compound or out of the world, leaving the shape.
void PhysicsWorld::DetachCollider(int slot) {
    // Childhood in the compound decides how much must be undone. A solid child takes its body out
    // of the world, since compound and mass no longer fit; a trigger or wheel just marks the body.
    // The owner in rec.body stays as it was, for the caller to change.
    ColliderRec& rec = *colliders_[size_t(slot)];
    if (rec.body >= 0 && rec.childIndex >= 0) {
        BodyRec& body = *bodies_[size_t(rec.body)];
        RemoveBodyFromWorld(body);
        body.dirty = true;
        body.shapesChanged = true;
        anyDirty_ = true;
    } else if (rec.body >= 0) {
        bodies_[size_t(rec.body)]->dirty = true;  // wheel set or trigger set changed
        anyDirty_ = true;
    }
    rec.childIndex = -1;
    RemoveColliderObject(rec);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    int slot = c.slot_;
    if (slot < 0 || size_t(slot) >= colliders_.size() || !colliders_[size_t(slot)]) return;
    DetachCollider(slot);
    ColliderRec& rec = *colliders_[size_t(slot)];
    if (rec.body >= 0 && rec.childIndex < 0) {
        // Make sure no compound keeps the shape.
        BodyRec& body = *bodies_[size_t(rec.body)];
        if (std::find(body.children.begin(), body.children.end(), slot) != body.children.end()) {
            RemoveBodyFromWorld(body);
            body.dirty = true;
        }
    }
    // All bodies are searched, because an old owner's compound can still hold the shape after the
    // record has been given to a new one.
    for (auto& b : bodies_) {
        if (!b) continue;
        auto it = std::find(b->children.begin(), b->children.end(), slot);
        if (it != b->children.end()) {
            RemoveBodyFromWorld(*b);
            b->dirty = true;
            b->shapesChanged = true;
            // The compound must not reach the shape that goes now.
            b->compound.reset();
            // A Bullet body needs some shape at all times, so the empty one stands in until the
            // rebuild.
            b->body->setCollisionShape(&emptyShape_);
            b->children.clear();
        }
    }
    wheels_.erase(std::remove(wheels_.begin(), wheels_.end(), slot), wheels_.end());
    // This frees the shape, so it has to come after the compounds and the world have dropped it.
    colliders_[size_t(slot)].reset();
    freeColliders_.push_back(slot);
    c.slot_ = -1;
    anyDirty_ = true;
}

void PhysicsWorld::ColliderChanged(Collider& c) {
    if (c.slot_ < 0) return;
    colliders_[size_t(c.slot_)]->shapeDirty = true;
    anyDirty_ = true;
}

void PhysicsWorld::AddJoint(Joint& j) {
    if (j.slot_ >= 0) return;
    int slot;
    if (!freeJoints_.empty()) {
        slot = freeJoints_.back();
        freeJoints_.pop_back();
    } else {
        slot = int(joints_.size());
        joints_.emplace_back();
    }
    auto rec = std::make_unique<JointRec>();
    // A JointRec starts out dirty, so marking the world is enough for the next Sync to build the
    // constraint.
    rec->ref = MakeRef(&j);
    joints_[size_t(slot)] = std::move(rec);
    j.slot_ = slot;
    anyDirty_ = true;
}

void PhysicsWorld::RemoveJoint(Joint& j) {
    int slot = j.slot_;
    if (slot < 0 || size_t(slot) >= joints_.size() || !joints_[size_t(slot)]) return;
    // The constraint leaves the Bullet world before its record is freed, as the world holds just a
    // plain pointer to it.
    RemoveConstraint(*joints_[size_t(slot)]);
    joints_[size_t(slot)].reset();
    freeJoints_.push_back(slot);
    j.slot_ = -1;
}

void PhysicsWorld::JointChanged(Joint& j) {
    if (j.slot_ < 0) return;
    joints_[size_t(j.slot_)]->dirty = true;
    anyDirty_ = true;
}

// ---- shapes ---------------------------------------------------------------------------------

int PhysicsWorld::OwnerBodyOf(Collider& c) const {
    // The nearest registered body on the object or above it owns the collider. A Rigidbody without
    // a slot is passed over and the search goes on upwards; -1 means the collider stands alone.
    for (Transform* t = c.transform().get(); t; t = t->parentRaw()) {
        GameObject* go = t->gameObject().get();
        if (!go) break;
        if (auto rb = go->GetComponent<Rigidbody>(); rb && rb->slot_ >= 0) return rb->slot_;
    }
    return -1;
}

// Gives the collider's world pose with its centre offset worked in, because Bullet's boxes,
// spheres and capsules are centred on their own origin. On a bad pose it returns false and leaves
// frame untouched, so the caller picks the fallback.
bool PhysicsWorld::ColliderFrame(const Collider& c, btTransform& frame) const {
    Vector3 center;
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) center = box->center();
    else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) center = sphere->center();
    else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) center = capsule->center();
    else if (auto* wheel = dynamic_cast<const WheelCollider*>(&c)) center = wheel->center;
    const Transform& t = *c.transform();
    Vector3 p = t.TransformPoint(center);
    Quaternion q = t.rotation();
    if (!Finite(p) || !Finite(q)) {
        Debug::LogError("Physics: a NaN or infinite position or rotation was refused; the collider keeps its pose",
                        c.gameObject().get());
        return false;
    }
    frame = btTransform(ToBt(q), ToBt(p));
    return true;
}

// Takes the collider out of everything that uses its old shape, makes the new shape, and then
// either asks the owning body for a rebuild or enters a static or trigger object of its own.
void PhysicsWorld::RebuildShape(ColliderRec& rec) {
    rec.shapeDirty = false;
    Collider* c = rec.ref.get();
    if (!c) return;
    const int slot = c->slot_;
    if (rec.body >= 0) {
        BodyRec& body = *bodies_[size_t(rec.body)];
        RemoveBodyFromWorld(body);
        body.dirty = true;
    }
    // A compound holds plain pointers to its child shapes, so any that contains this one is
    // dropped before the shape is replaced.
    for (auto& b : bodies_) {
        if (b && b->compound && std::find(b->children.begin(), b->children.end(), slot) != b->children.end()) {
            RemoveBodyFromWorld(*b);
            b->compound.reset();
            b->body->setCollisionShape(&emptyShape_);
            b->children.clear();
            b->dirty = true;
        }
    }
    RemoveColliderObject(rec);
    rec.childIndex = -1;
    rec.trigger = c->isTrigger();
    // Wheels feel the ground through a ray and Data colliders take no part in the simulation, so
    // both end here without a shape.
    if (rec.kind == ColliderRec::Wheel || rec.kind == ColliderRec::Data) {
        rec.shape.reset();
        return;
    }

    Vector3 lossy = c->transform()->lossyScale();
    if (!Finite(lossy)) {
        Debug::LogError("Physics: a NaN or infinite scale was refused; the collider keeps its shape", c->gameObject().get());
        // With a bad scale an earlier shape is kept, and the code below enters it again; without
        // one there is nothing to enter.
        if (!rec.shape) return;
    } else {
        // Sizes use the magnitude of the scale, so a mirrored object still gets a valid box. Mesh
        // vertices further down use the signed scale and are truly mirrored. Sync compares
        // rec.scale with the current scale to notice a change.
        Vector3 s{std::fabs(lossy.x), std::fabs(lossy.y), std::fabs(lossy.z)};
        rec.scale = ToBt(s);
        std::unique_ptr<btCollisionShape> shape;
        rec.meshArray.reset();
        rec.hull = false;
        switch (rec.kind) {
            case ColliderRec::Box: {
                auto* box = static_cast<BoxCollider*>(c);
                Vector3 size = Vector3::Scale(box->size(), s);
                size = {std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)};
                // Bullet takes half extents, hence the factor of 0.5.
                shape = std::make_unique<btBoxShape>(ToBt(size * 0.5f));
                rec.volume = size.x * size.y * size.z;
                rec.centroid = {0, 0, 0};
                // Inertia of 1 kg, which RebuildBody multiplies by the collider's share of the
                // mass. A box of 2 x 1 x 4 gives (1 + 16) / 12 = 1.42, (4 + 16) / 12 = 1.67 and (4
                // + 1) / 12 = 0.42.
                rec.unitInertia = btVector3(size.y * size.y + size.z * size.z, size.x * size.x + size.z * size.z,
                                            size.x * size.x + size.y * size.y) / 12.0f;
                break;
            }
            case ColliderRec::Sphere: {
                auto* sphere = static_cast<SphereCollider*>(c);
                // A sphere cannot be stretched, so the largest axis decides: radius 0.5 under
                // scale (1, 2, 0.5) becomes 1.
                float r = std::fabs(sphere->radius()) * std::max({s.x, s.y, s.z});
                shape = std::make_unique<btSphereShape>(r);
                rec.volume = 4.0f / 3.0f * Mathf::PI * r * r * r;
                rec.centroid = {0, 0, 0};
                rec.unitInertia = btVector3(1, 1, 1) * (0.4f * r * r);
                break;
            }
            case ColliderRec::Capsule: {
                auto* capsule = static_cast<CapsuleCollider*>(c);
                int axis = std::clamp(capsule->direction(), 0, 2);
                // The radius follows the larger of the two scales across the capsule's axis; the
                // scale along the axis acts on the height alone.
                float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
                float r = std::fabs(capsule->radius()) * across;
                // The height includes both caps, while Bullet wants the length of the cylinder
                // between them. Radius 0.5 and height 2 leave a cylinder of 1; height 0.5 is
                // raised to 1 and leaves 0, which is a sphere.
                float h = std::max(std::fabs(capsule->height()) * s[axis], 2.0f * r);
                float cyl = h - 2.0f * r;
                if (axis == 0) shape = std::make_unique<btCapsuleShapeX>(r, cyl);
                else if (axis == 1) shape = std::make_unique<btCapsuleShape>(r, cyl);
                else shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
                rec.volume = Mathf::PI * r * r * cyl + 4.0f / 3.0f * Mathf::PI * r * r * r;
                rec.centroid = {0, 0, 0};
                // An approximation: the capsule is treated as a solid cylinder of the full height
                // h.
                float along = (h * h) / 12.0f + 0.25f * r * r;
                btVector3 inertia(along, along, along);
                inertia[axis] = 0.5f * r * r;
                rec.unitInertia = inertia;
                break;
            }
            case ColliderRec::MeshShape: {
                auto* meshCollider = static_cast<MeshCollider*>(c);
                Mesh* mesh = meshCollider->sharedMesh().get();
                // Without vertices the shape stays null, and the collider is absent from the world
                // until it changes again.
                if (!mesh || mesh->vertexCount() == 0) break;
                rec.vertices.clear();
                for (const Vector3& v : mesh->vertices()) {
                    rec.vertices.push_back(v.x * lossy.x);
                    rec.vertices.push_back(v.y * lossy.y);
                    rec.vertices.push_back(v.z * lossy.z);
                }
                // Copies are kept in the record because the triangle array below points into them;
                // they must not change while that shape is in use.
                rec.indices = mesh->triangles();
                rec.uv = mesh->uv();
                bool onBody = rec.body >= 0 && !rec.trigger;
                btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
                for (size_t i = 0; i + 2 < rec.vertices.size(); i += 3) {
                    btVector3 v(rec.vertices[i], rec.vertices[i + 1], rec.vertices[i + 2]);
                    lo.setMin(v);
                    hi.setMax(v);
                }
                btVector3 ext = hi - lo;
                // Volume, centre and inertia are those of the bounding box. The floor of 1 mm
                // gives a flat mesh a volume too: a plane of 10 x 10 counts as 0.1 and still takes
                // a share of the mass.
                rec.volume = std::max(ext.x(), 1e-3f) * std::max(ext.y(), 1e-3f) * std::max(ext.z(), 1e-3f);
                rec.centroid = (lo + hi) * 0.5f;
                rec.unitInertia = btVector3(ext.y() * ext.y() + ext.z() * ext.z(), ext.x() * ext.x() + ext.z() * ext.z(),
                                            ext.x() * ext.x() + ext.y() * ext.y()) / 12.0f;
                // On a body the hull is used even for a mesh not marked convex, since Bullet's
                // triangle mesh shape is meant for objects that do not move. Fewer than three
                // indices make no triangle, so the hull of the points is used there too.
                if (meshCollider->convex() || onBody || rec.indices.size() < 3) {
                    if (onBody && !meshCollider->convex() && !rec.hullWarned) {
                        Rigidbody* rb = bodies_[size_t(rec.body)]->ref.get();
                        if (rb && !rb->isKinematic()) {
                            rec.hullWarned = true;
                            Debug::LogWarning("A non-convex mesh collider on a dynamic body is used as its convex hull",
                                              c->gameObject().get());
                        }
                    }
                    auto hull = std::make_unique<btConvexHullShape>(rec.vertices.data(), int(rec.vertices.size() / 3),
                                                                    int(3 * sizeof(btScalar)));
                    // Bullet adds its margin around a hull, so zero keeps the surface where the
                    // vertices are.
                    hull->setMargin(0.0f);
                    shape = std::move(hull);
                    rec.hull = true;
                } else {
                    rec.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                        int(rec.indices.size() / 3), rec.indices.data(), int(3 * sizeof(int)),
                        int(rec.vertices.size() / 3), rec.vertices.data(), int(3 * sizeof(btScalar)));
                    shape = std::make_unique<btBvhTriangleMeshShape>(rec.meshArray.get(), true);
                }
                break;
            }
            default: break;
        }
        rec.shape = std::move(shape);
    }
    if (!rec.shape) return;
    // Lets ShapePairAllowed get from a shape back to its collider.
    rec.shape->setUserIndex(slot);

    // A solid collider on a body gets no object of its own; RebuildBody, which Sync runs after the
    // shapes, adds the shape to the compound.
    if (rec.body >= 0 && !rec.trigger) {
        bodies_[size_t(rec.body)]->dirty = true;
        bodies_[size_t(rec.body)]->shapesChanged = true;
        anyDirty_ = true;
        return;
    }
    btTransform frame;
    if (!ColliderFrame(*c, frame)) frame = btTransform::getIdentity();
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(rec.shape.get());
    object->setUserIndex(slot);
    object->setUserIndex2(kColliderObject);
    // The material flag is what makes Bullet call the contact callback for this object. A trigger
    // also gets the no-response flag: its contacts are found and reported, but push nothing.
    int flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (rec.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    object->setWorldTransform(frame);
    // Bullet skips pairs in which neither side is active. A trigger that travels with a body stays
    // awake, so its overlap with a resting object is still found.
    object->setActivationState(rec.body >= 0 ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    world_->addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
    rec.object = std::move(object);
}

void PhysicsWorld::UpdateStandalonePose(ColliderRec& rec) {
    Collider* c = rec.ref.get();
    if (!c || !rec.object) return;
    btTransform frame;
    if (!ColliderFrame(*c, frame)) return;
    rec.object->setWorldTransform(frame);
    // Needed by hand, as the step does not refresh the bounds of resting objects. Without it the
    // broad phase would look for the collider at its old place.
    world_->updateSingleAabb(rec.object.get());
}

// ---- bodies ---------------------------------------------------------------------------------

void PhysicsWorld::RebuildBody(int slot) {
    BodyRec& rec = *bodies_[size_t(slot)];
    rec.dirty = false;
    Rigidbody* rb = rec.ref.get();
    if (!rb) return;
    // Shape, mass and flags are changed while the body is out of the world. This also drops its
    // joint constraints, which Sync makes again after the bodies.
    RemoveBodyFromWorld(rec);

    btTransform pivot;
    {
        Vector3 p = rb->transform()->position();
        Quaternion q = rb->transform()->rotation();
        if (Finite(p) && Finite(q)) {
            pivot = btTransform(ToBt(q), ToBt(p));
        } else {
            Debug::LogError("Physics: a NaN or infinite position or rotation was refused; the body keeps its pose",
                            rb->gameObject().get());
            // Bullet stores the centre-of-mass pose, which is pivot * localFrame, so the inverse
            // of localFrame gives the last good pivot back.
            pivot = rec.built ? rec.body->getWorldTransform() * rec.localFrame.inverse() : btTransform::getIdentity();
        }
    }

    // The colliders of the compound, in hierarchy order, down to (not into) other bodies.
    std::vector<int> children;
    std::vector<btTransform> locals;
    const btTransform invPivot = pivot.inverse();
    // Walks the hierarchy depth first and passes itself along to recurse. A child with another
    // registered body is skipped together with everything below it, as those colliders belong to
    // that body.
    auto visit = [&](auto&& self, GameObject& go) -> void {
        for (auto& cref : go.GetComponents<Collider>()) {
            Collider* c = cref.get();
            if (!c || c->slot_ < 0) continue;
            ColliderRec& cr = *colliders_[size_t(c->slot_)];
            // Ownership was settled by Sync. Triggers have objects of their own and add neither
            // shape nor mass.
            if (cr.body != slot || cr.trigger || !cr.shape || cr.kind == ColliderRec::Wheel) continue;
            btTransform frame;
            // A bad pose falls back on the last known place within the body.
            if (!ColliderFrame(*c, frame)) frame = pivot * cr.local;
            cr.local = invPivot * frame;
            children.push_back(c->slot_);
            locals.push_back(cr.local);
        }
        for (Transform* child : go.transform()->children()) {
            GameObject* cgo = child->gameObject().get();
            if (!cgo || !cgo->activeInHierarchy()) continue;
            auto other = cgo->GetComponent<Rigidbody>();
            if (other && other->slot_ >= 0 && other->slot_ != slot) continue;
            self(self, *cgo);
        }
    };
    visit(visit, *rb->gameObject());

    // Mass properties, uniform density. A changed collider set or shape drops explicit values.
    if (rec.built && rec.shapesChanged) {
        // The first build is let by, so a centre of mass or inertia set before the body was built
        // survives it.
        rb->explicitCenterOfMass_ = false;
        rb->explicitInertia_ = false;
    }
    rec.shapesChanged = false;
    const float mass = rb->mass();
    float totalVolume = 0.0f;
    // Volume stands in for mass. With 10 kg and volumes of 1 and 3, the colliders weigh 2.5 and
    // 7.5 kg; centred at x = 0 and x = 4, they put the centre of mass at x = 3.
    for (int s : children) totalVolume += colliders_[size_t(s)]->volume;
    btVector3 com(0, 0, 0);
    if (rb->explicitCenterOfMass_) {
        com = ToBt(rb->centerOfMass_);
    } else if (totalVolume > 0.0f) {
        for (size_t i = 0; i < children.size(); ++i) {
            const ColliderRec& cr = *colliders_[size_t(children[i])];
            com += (locals[i] * cr.centroid) * (cr.volume / totalVolume);
        }
    }
    btVector3 diag(1, 1, 1);
    btMatrix3x3 axes = btMatrix3x3::getIdentity();
    if (rb->explicitInertia_) {
        diag = ToBt(rb->inertiaTensor_);
        axes.setRotation(ToBt(rb->inertiaRotation_));
    } else if (totalVolume > 0.0f) {
        btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (size_t i = 0; i < children.size(); ++i) {
            const ColliderRec& cr = *colliders_[size_t(children[i])];
            const float m = mass * cr.volume / totalVolume;
            const btMatrix3x3& r = locals[i].getBasis();
            btMatrix3x3 d(cr.unitInertia.x() * m, 0, 0, 0, cr.unitInertia.y() * m, 0, 0, 0, cr.unitInertia.z() * m);
            // Turns the collider's own inertia into the body's axes before it is summed.
            btMatrix3x3 it = r * d * r.transpose();
            btVector3 o = locals[i] * cr.centroid - com;
            const float o2 = o.length2();
            for (int a = 0; a < 3; ++a) {
                // Parallel axis theorem: mass away from the centre resists turning more. The 2.5
                // kg collider at offset x = -3 adds 2.5·9 = 22.5 about y and z and nothing about
                // x.
                for (int b = 0; b < 3; ++b) it[a][b] += m * ((a == b ? o2 : 0.0f) - o[a] * o[b]);
            }
            tensor = btMatrix3x3(tensor[0] + it[0], tensor[1] + it[1], tensor[2] + it[2]);
        }
        btMatrix3x3 rot;
        // Bullet accepts just a diagonal inertia, so the tensor is turned to its principal axes.
        // That rotation goes into localFrame and is stored on the component along with the
        // moments.
        tensor.diagonalize(rot, 1e-6f, 32);
        diag = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
        axes = rot;
        btQuaternion q;
        axes.getRotation(q);
        rb->inertiaRotation_ = FromBt(q);
        rb->inertiaTensor_ = FromBt(diag);
    } else if (!rb->explicitInertia_) {
        rb->inertiaTensor_ = Vector3::one;
        rb->inertiaRotation_ = Quaternion::identity;
    }
    if (!rb->explicitCenterOfMass_) rb->centerOfMass_ = FromBt(com);
    const btTransform oldFrame = rec.localFrame;
    // Links the object's pivot with Bullet's body origin: body pose = pivot * localFrame. The code
    // that moves or reads a body has to apply this frame or its inverse.
    rec.localFrame = btTransform(axes, com);

    // Colliders that are not taken into the new compound must not keep an index into the old one.
    for (auto& c : colliders_) {
        if (c && c->body == slot) c->childIndex = -1;
    }
    const btTransform invFrame = rec.localFrame.inverse();
    if (children.empty()) {
        rec.compound.reset();
        rec.body->setCollisionShape(&emptyShape_);
    } else {
        auto compound = std::make_unique<btCompoundShape>(true, int(children.size()));
        for (size_t i = 0; i < children.size(); ++i) {
            ColliderRec& cr = *colliders_[size_t(children[i])];
            cr.childIndex = int(i);
            // Children are placed relative to the centre of mass, not the pivot. With the centre
            // at x = 3 and unturned axes, a collider at x = 4 becomes a child at x = 1.
            compound->addChildShape(invFrame * locals[i], cr.shape.get());
        }
        // The body is pointed at the new compound before the move below frees the old one.
        rec.body->setCollisionShape(compound.get());
        rec.compound = std::move(compound);
    }
    rec.children = std::move(children);

    btRigidBody& body = *rec.body;
    const bool kinematic = rb->isKinematic();
    btVector3 lin = body.getLinearVelocity();
    btVector3 ang = body.getAngularVelocity();
    // A body that stops being kinematic carries on with the velocity last set on the component,
    // since zero was stored in Bullet while it was kinematic.
    if (rec.wasKinematic && !kinematic) {
        lin = ToBt(rb->lastSetVelocity_);
        ang = ToBt(rb->lastSetAngularVelocity_);
    }
    rec.wasKinematic = kinematic;
    int flags = body.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    // The mode bits are cleared first and set again to match the current state, so none is left
    // over from an earlier build.
    flags &= ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE |
               btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (rec.children.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body.setCollisionFlags(flags);
    if (kinematic) {
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        // Kept from falling asleep, so that Bullet goes on working out its velocity from the moves
        // made in Step.
        body.setActivationState(DISABLE_DEACTIVATION);
        lin = ang = btVector3(0, 0, 0);
    } else {
        body.setMassProps(mass, diag);
        // Bullet's setActivationState does not leave DISABLE_DEACTIVATION, so a body that is no
        // longer kinematic has to be forced out of it to be able to sleep.
        if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    }
    body.updateInertiaTensor();
    // A fallback step length, as the damping formula divides by dt.
    const float dt = Time::fixedDeltaTime() > 0.0f ? Time::fixedDeltaTime() : 0.02f;
    auto damping = [dt](float drag) {
        // The engine's drag divides the velocity by (1 + drag·dt) each step.
        return drag <= 0.0f ? 0.0f : 1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt);
    };
    body.setDamping(std::clamp(damping(rb->drag()), 0.0f, 1.0f), std::clamp(damping(rb->angularDrag()), 0.0f, 1.0f));
    // This replaces the full set of rigid body flags. The gravity flag keeps the world from
    // handing its own gravity to a body that has gravity turned off.
    body.setFlags(rb->useGravity() ? 0 : BT_DISABLE_WORLD_GRAVITY);
    body.setSleepingThresholds(0.05f, 0.05f);
    if (rb->collisionDetectionMode() != CollisionDetectionMode::Discrete && !rec.children.empty()) {
        btVector3 lo, hi;
        body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 ext = hi - lo;
        float minExt = std::min({ext.x(), ext.y(), ext.z()});
        // Moves shorter than half the smallest extent skip the sweep, as they cannot pass through
        // a thin obstacle unseen. The swept sphere fits inside the body: an extent of 0.2 gives a
        // threshold of 0.1 and a radius of 0.08.
        body.setCcdMotionThreshold(0.5f * minExt);
        body.setCcdSweptSphereRadius(0.4f * minExt);
    } else {
        body.setCcdMotionThreshold(0.0f);
    }
    // The pivot stays where it is; the centre of mass moves with the new frame.
    (void)oldFrame;
    btTransform placed = pivot;
    if (rec.interpWritten) {
        // The transform shows an interpolated pose: the body goes back to its simulated one.
        placed = pivot * rec.writtenPose.inverse() * rec.currPose;
        // The pose now in the transform becomes the written one, so a move already worked into the
        // body is not applied again later.
        rec.writtenPose = pivot;
        rec.interpStamp = rb->transform()->changeStamp();
    }
    // Set before the velocities and before the body enters the world, so that Bullet starts from
    // the final pose and bounds.
    body.setCenterOfMassTransform(placed * rec.localFrame);
    body.setLinearVelocity(lin);
    body.setAngularVelocity(ang);
    if (!rec.built) {
        // Both poses start at the pivot; otherwise the first interpolated frame would blend in
        // from the origin.
        rec.prevPose = rec.currPose = pivot;
        rec.built = true;
    }
    AddBodyToWorld(rec);
    // Has to follow addRigidBody, which may assign the world's gravity, and setMassProps, since
    // Bullet stores gravity as a force that depends on the mass.
    body.setGravity(rb->useGravity() ? ToBt(gravity_) : btVector3(0, 0, 0));
    if (!kinematic) body.activate(true);
    // Records the transform as seen, so that Sync does not take it for a move.
    rec.stamp = rb->transform()->changeStamp();
    // Joint frames are measured from centre-of-mass frames, which may just have changed, and the
    // constraints of this body were dropped above.
    for (auto& j : joints_) {
        if (j) j->dirty = true;
    }
}

// Moves the simulated body to where game code has put its transform. Velocities are kept, while a
// pending kinematic target is dropped.
void PhysicsWorld::Teleport(BodyRec& rec) {
    Rigidbody* rb = rec.ref.get();
    if (!rb) return;
    Vector3 p = rb->transform()->position();
    Quaternion q = rb->transform()->rotation();
    if (!Finite(p) || !Finite(q)) {
        Debug::LogError("Physics: a NaN or infinite position or rotation was refused; the body keeps its pose",
                        rb->gameObject().get());
        return;
    }
    btTransform pivot(ToBt(q), ToBt(p));
    if (rec.interpWritten) {
        // The transform showed an interpolated pose: the simulated pose makes the same move.
        pivot = pivot * rec.writtenPose.inverse() * rec.currPose;
        // Taken anew from the transform; otherwise RestoreInterpolation would see the same move
        // once more and apply it twice.
        rec.writtenPose = PivotOf(*rb->transform());
        rec.interpStamp = rb->transform()->changeStamp();
    }
    rec.body->setCenterOfMassTransform(pivot * rec.localFrame);
    if (rec.inWorld) world_->updateSingleAabb(rec.body.get());
    // Setting both poses makes the jump immediate, where interpolation would otherwise glide
    // across the gap.
    rec.prevPose = rec.currPose = pivot;
    rec.hasTargetPos = rec.hasTargetRot = false;
    if (!rb->isKinematic()) rec.body->activate(true);
    for (auto& j : joints_) {
        if (j && j->constraint && (j->bodyA == rec.body->getUserIndex() || j->bodyB == rec.body->getUserIndex())) {
            // A moved body keeps its joints; nothing to rebuild.
        }
    }
}

// ---- joints ---------------------------------------------------------------------------------

void PhysicsWorld::RebuildJoint(int slot) {
    JointRec& rec = *joints_[size_t(slot)];
    rec.dirty = false;
    // The old constraint goes first, so each early return below leaves the joint without one and
    // not with an outdated one.
    RemoveConstraint(rec);
    Joint* joint = rec.ref.get();
    if (!joint || rec.broken) return;
    if (joint->connectedSet_ && !joint->connectedBody_) {
        rec.broken = true;  // the connected body was destroyed: the joint goes with it
        return;
    }
    auto own = joint->gameObject()->GetComponent<Rigidbody>();
    if (!own || own->slot_ < 0) return;
    BodyRec& a = *bodies_[size_t(own->slot_)];
    // A constraint needs its bodies in the Bullet world. RebuildBody marks the joints dirty again
    // when it enters one.
    if (!a.inWorld) return;
    BodyRec* b = nullptr;
    if (Rigidbody* other = joint->connectedBody_.get()) {
        if (other->slot_ < 0) return;
        b = bodies_[size_t(other->slot_)].get();
        if (!b->inWorld) return;
    }
    const Transform& t = *joint->transform();
    Vector3 anchorWorld = t.TransformPoint(joint->anchor());
    Vector3 axis = t.TransformDirection(joint->axis());
    // A zero axis has no direction to normalise, so the object's right is used.
    if (axis.sqrMagnitude() < 1e-12f) axis = t.right();
    axis = axis.normalized();
    Vector3 second = t.TransformDirection(Vector3::up);
    if (auto* cj = dynamic_cast<CharacterJoint*>(joint)) second = t.TransformDirection(cj->swingAxis());
    // Removes the part of the second axis that lies along the first, so the two are at right
    // angles.
    second = second - axis * Vector3::Dot(second, axis);
    if (second.sqrMagnitude() < 1e-8f) {
        // If the second axis was parallel to the first, a world axis replaces it. The 0.9 test
        // avoids up when the joint axis itself points nearly up or down.
        second = std::fabs(axis.y) < 0.9f ? Vector3::up : Vector3::right;
        second = (second - axis * Vector3::Dot(second, axis));
    }
    second = second.normalized();
    btVector3 x = ToBt(axis), y = ToBt(second), z = x.cross(y);
    // btMatrix3x3 takes its numbers row by row, so x, y and z end up as columns. The joint's x
    // axis is therefore the hinge or twist axis.
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    btTransform jointWorldA(basis, ToBt(anchorWorld));
    Vector3 anchorB = joint->connectedAnchor();
    // The connected anchor is local to the connected body, or a world position when there is none.
    Vector3 anchorBWorld = b ? b->ref->transform()->TransformPoint(anchorB) : anchorB;
    btTransform jointWorldB(basis, ToBt(anchorBWorld));
    rec.frameA = a.body->getWorldTransform().inverse() * jointWorldA;
    rec.frameB = b ? b->body->getWorldTransform().inverse() * jointWorldB : jointWorldB;
    // Start satisfied; the gap closes at maxCorrectionSpeed.
    btVector3 gapWorld = ToBt(anchorWorld) - ToBt(anchorBWorld);
    // The gap is turned into body B's axes so that it keeps its meaning as the body rotates. An
    // anchor at x = 2 against a connected anchor at x = 1.5 gives a gap of 0.5, by which frame B
    // is shifted at the start.
    rec.gap = b ? b->body->getWorldTransform().getBasis().transpose() * gapWorld : gapWorld;
    // A gap below 0.1 mm is dropped, which spares UpdateJointGaps from waking the bodies for it.
    if (rec.gap.length() < 1e-4f) rec.gap = btVector3(0, 0, 0);
    btTransform frameB = rec.frameB;
    frameB.getOrigin() += rec.gap;
    if (b) {
        rec.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a.body, *b->body, rec.frameA, frameB);
    } else {
        rec.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a.body, rec.frameA);
        rec.constraint->setFrames(rec.frameA, frameB);
    }
    auto& c = *rec.constraint;
    c.setLinearLowerLimit(btVector3(0, 0, 0));
    c.setLinearUpperLimit(btVector3(0, 0, 0));
    if (auto* hinge = dynamic_cast<HingeJoint*>(joint)) {
        // Bullet reads a lower limit above the upper one as no limit. The other two axes are held
        // at zero.
        c.setAngularLowerLimit(btVector3(1, 0, 0));
        c.setAngularUpperLimit(btVector3(-1, 0, 0));  // free about the axis
        if (hinge->useSpring()) {
            JointSpring s = hinge->spring();
            // Indices 0 to 2 are the linear axes and 3 to 5 the turns about the joint's x, y and
            // z, so 3 is the hinge axis.
            c.enableSpring(3, true);
            c.setStiffness(3, s.spring);
            c.setDamping(3, s.damper);
            // The target is negated and turned into radians; HingeAngle negates in the same way,
            // so target and reading agree in sign.
            c.setEquilibriumPoint(3, -s.targetPosition * Mathf::Deg2Rad);
        }
    } else if (auto* cj = dynamic_cast<CharacterJoint*>(joint)) {
        const float d = Mathf::Deg2Rad;
        // The twist has separate ends, while one swing value serves both sides: 40 degrees allows
        // -40 to 40.
        c.setAngularLowerLimit(btVector3(cj->lowTwistLimit().limit * d, -cj->swing1Limit().limit * d,
                                         -cj->swing2Limit().limit * d));
        c.setAngularUpperLimit(btVector3(cj->highTwistLimit().limit * d, cj->swing1Limit().limit * d,
                                         cj->swing2Limit().limit * d));
        c.setBounce(3, std::max(cj->lowTwistLimit().bounciness, cj->highTwistLimit().bounciness));
        c.setBounce(4, cj->swing1Limit().bounciness);
        c.setBounce(5, cj->swing2Limit().bounciness);
    } else {
        c.setAngularLowerLimit(btVector3(0, 0, 0));
        c.setAngularUpperLimit(btVector3(0, 0, 0));
    }
    // Bullet's second argument switches collisions between the linked bodies off, hence the
    // negation.
    world_->addConstraint(&c, !joint->enableCollision());
    // Lets RemoveJointsOf find this joint when one of its bodies leaves the world.
    rec.bodyA = own->slot_;
    rec.bodyB = b ? joint->connectedBody_->slot_ : -1;
    a.body->activate(true);
    if (b) b->body->activate(true);
}

void PhysicsWorld::UpdateJointGaps(float dt) {
    for (auto& j : joints_) {
        // Joints whose gap has closed are passed over, so they do not keep their bodies awake.
        if (!j || !j->constraint || j->gap.isZero()) continue;
        Joint* joint = j->ref.get();
        float speed = joint ? joint->maxCorrectionSpeed() : 1.0f;
        float len = j->gap.length();
        float step = std::max(0.0f, speed) * dt;
        // Shortens the gap without turning it. A gap of 0.5 at speed 1 and dt = 0.02 goes to 0.48
        // and is gone after about 25 steps; the last one ends at exactly zero.
        j->gap = len <= step ? btVector3(0, 0, 0) : j->gap * ((len - step) / len);
        btTransform frameB = j->frameB;
        frameB.getOrigin() += j->gap;
        j->constraint->setFrames(j->frameA, frameB);
        j->constraint->getRigidBodyA().activate(true);
        j->constraint->getRigidBodyB().activate(true);
    }
}

float PhysicsWorld::HingeAngle(int slot) const {
    if (slot < 0 || size_t(slot) >= joints_.size() || !joints_[size_t(slot)]) return 0.0f;
    auto& c = joints_[size_t(slot)]->constraint;
    if (!c) return 0.0f;
    // Brings the stored angles up to date with the bodies' present poses before one is read.
    c->calculateTransforms();
    return -c->getAngle(0) * Mathf::Rad2Deg;
}

// ---- synchronisation ------------------------------------------------------------------------

void PhysicsWorld::Sync() {
    const uint64_t layers = GameObject::layerChangeCount();
    const uint64_t moves = Transform::changeCount();
    // With no dirty flag set and both counters unchanged there is nothing to do, so callers may
    // sync freely.
    if (!anyDirty_ && !structureDirty_ && layers == seenLayerCount_ && moves == seenTransformCount_) return;

    if (layers != seenLayerCount_) {
        seenLayerCount_ = layers;
        for (auto& c : colliders_) {
            if (!c) continue;
            Collider* col = c->ref.get();
            if (!col) continue;
            int layer = col->gameObject()->layer();
            if (layer == c->layer) continue;
            c->layer = layer;
            if (c->object) c->shapeDirty = true;  // filtered again on re-entry
            else if (c->body >= 0) bodies_[size_t(c->body)]->dirty = true;
        }
    }

    if (moves != seenTransformCount_ || structureDirty_) {
        for (auto& b : bodies_) {
            // Dirty and unbuilt bodies are left to RebuildBody, which reads the transform itself.
            if (!b || !b->built || b->dirty) continue;
            Rigidbody* rb = b->ref.get();
            if (!rb) continue;
            uint64_t stamp = rb->transform()->changeStamp();
            // The stamp is recorded after poses are written from here, so a different one means
            // that other code moved the object.
            if (stamp != b->stamp) {
                Teleport(*b);
                b->stamp = stamp;
            }
        }
        for (size_t i = 0; i < colliders_.size(); ++i) {
            auto& c = colliders_[i];
            if (!c) continue;
            Collider* col = c->ref.get();
            if (!col) continue;
            const uint64_t stamp = col->transform()->changeStamp();
            // After a body was added or removed, even a collider that has not moved may have a new
            // owner.
            if (stamp == c->stamp && !structureDirty_) continue;
            c->stamp = stamp;
            int owner = OwnerBodyOf(*col);
            if (owner != c->body) {
                // Has to run while c->body still names the old owner, whose compound must give the
                // collider up. The new owner is marked because its mass properties change as well.
                DetachCollider(int(i));
                c->body = owner;
                c->shapeDirty = true;
                if (owner >= 0) {
                    bodies_[size_t(owner)]->dirty = true;
                    bodies_[size_t(owner)]->shapesChanged = true;
                }
                continue;
            }
            if (c->kind == ColliderRec::Wheel || c->kind == ColliderRec::Data) continue;
            Vector3 lossy = col->transform()->lossyScale();
            btVector3 s(std::fabs(lossy.x), std::fabs(lossy.y), std::fabs(lossy.z));
            // The tolerance is on the squared length, so differences in scale up to 1e-6 cause no
            // rebuild.
            if (Finite(lossy) && (s - c->scale).length2() > 1e-12f) {
                c->shapeDirty = true;
                continue;
            }
            if (c->body >= 0 && c->childIndex >= 0) {
                BodyRec& body = *bodies_[size_t(c->body)];
                btTransform frame;
                if (!ColliderFrame(*col, frame) || !body.ref) continue;
                // The pose is compared relative to the body, so moving the whole object does not
                // count as a change. Just a collider shifted within its body leads to a rebuild.
                btTransform local = PivotOf(*body.ref->transform()).inverse() * frame;
                if ((local.getOrigin() - c->local.getOrigin()).length2() > 1e-10f ||
                    (local.getRotation() - c->local.getRotation()).length2() > 1e-10f) {
                    // shapesChanged is left alone here, so an explicit centre of mass or inertia
                    // outlives this rebuild.
                    body.dirty = true;
                }
            } else if (c->object) {
                UpdateStandalonePose(*c);
            }
        }
        structureDirty_ = false;
    }

    // The order is fixed: rebuilding a shape marks its body dirty, and rebuilding a body marks the
    // joints.
    for (auto& c : colliders_) {
        if (c && c->shapeDirty) RebuildShape(*c);
    }
    for (size_t i = 0; i < bodies_.size(); ++i) {
        if (bodies_[i] && bodies_[i]->dirty) RebuildBody(int(i));
    }
    for (size_t i = 0; i < joints_.size(); ++i) {
        if (joints_[i] && joints_[i]->dirty) RebuildJoint(int(i));
    }
    anyDirty_ = false;
    seenTransformCount_ = Transform::changeCount();
}

void PhysicsWorld::RecordStamps() {
    for (auto& b : bodies_) {
        if (b && b->ref) b->stamp = b->ref->transform()->changeStamp();
    }
    for (auto& c : colliders_) {
        // Colliders without a body are left out, so that Sync still notices their moves and
        // updates their objects.
        if (c && c->body >= 0 && c->ref) c->stamp = c->ref->transform()->changeStamp();
    }
}

void PhysicsWorld::WriteBack() {
    // Remembers whether all moves had been seen before this method adds its own. If not, the
    // counter stays behind on purpose, so the next Sync still looks for the others.
    const bool clean = seenTransformCount_ == Transform::changeCount();
    for (auto& b : bodies_) {
        if (!b || !b->inWorld) continue;
        Rigidbody* rb = b->ref.get();
        if (!rb) continue;
        Transform& t = *rb->transform();
        btTransform pivot;
        if (rb->isKinematic()) {
            pivot = b->body->getWorldTransform() * b->localFrame.inverse();
            // A kinematic body's transform is written just after a requested move. Otherwise the
            // transform is the source of the pose, and writing it would merely add rounding.
            if (b->hasTargetPos || b->hasTargetRot) {
                t.SetPositionAndRotation(FromBt(pivot.getOrigin()), FromBt(pivot.getRotation()));
                b->hasTargetPos = b->hasTargetRot = false;
            }
        } else {
            pivot = b->body->getWorldTransform() * b->localFrame.inverse();
            Vector3 p = FromBt(pivot.getOrigin());
            Quaternion q = FromBt(pivot.getRotation());
            // A pose that is no longer finite stays out of the transform, which keeps its last
            // good value.
            if (Finite(p) && Finite(q)) t.SetPositionAndRotation(p, q);
        }
        // The last two simulated poses are what WriteInterpolation blends between.
        b->prevPose = b->currPose;
        b->currPose = pivot;
        stepped_ = true;
    }
    for (auto& c : colliders_) {
        // Triggers have objects of their own, so they must be carried along after their body has
        // moved.
        if (c && c->object && c->body >= 0) UpdateStandalonePose(*c);
    }
    RecordStamps();
    if (clean) seenTransformCount_ = Transform::changeCount();
}

void PhysicsWorld::WriteInterpolation() {
    // Moves made since the step (trigger and collision callbacks) reach the bodies before the
    // stamps are taken below; taken first, they would hide those moves from the next step.
    if (seenTransformCount_ != Transform::changeCount()) Sync();
    const bool clean = seenTransformCount_ == Transform::changeCount();
    bool any = false;
    const float fixedDt = Time::fixedDeltaTime();
    // The fraction of a fixed step that has passed since the last one: with steps of 0.02, time
    // 1.013 and fixed time 1.0 it is 0.65.
    float alpha = fixedDt > 0.0f ? float((Time::timeAsDouble() - Time::fixedTimeAsDouble()) / fixedDt) : 1.0f;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    for (auto& b : bodies_) {
        if (!b || !b->inWorld) continue;
        Rigidbody* rb = b->ref.get();
        if (!rb || rb->interpolation() != RigidbodyInterpolation::Interpolate || rb->isKinematic()) continue;
        btVector3 p = b->prevPose.getOrigin().lerp(b->currPose.getOrigin(), alpha);
        btQuaternion q = b->prevPose.getRotation().slerp(b->currPose.getRotation(), alpha);
        rb->transform()->SetPositionAndRotation(FromBt(p), FromBt(q));
        // Read back from the transform, so rounding in the transform is not mistaken later for a
        // move by game code.
        b->writtenPose = PivotOf(*rb->transform());
        b->interpWritten = true;
        b->interpStamp = rb->transform()->changeStamp();
        any = true;
    }
    if (!any) return;
    RecordStamps();
    if (clean) seenTransformCount_ = Transform::changeCount();
}

void PhysicsWorld::RestoreInterpolation() {
    // Bodies moved by game code since the last frame's write, interpolated or not, are moved first:
    // the stamps taken below would otherwise hide a not interpolated body's move from the step.
    if (seenTransformCount_ != Transform::changeCount()) Sync();
    const bool clean = seenTransformCount_ == Transform::changeCount();
    bool any = false;
    for (auto& b : bodies_) {
        if (!b || !b->interpWritten) continue;
        // Cleared before Teleport is called below. Teleport would otherwise carry the move over to
        // the simulated pose a second time.
        b->interpWritten = false;
        Rigidbody* rb = b->ref.get();
        if (!rb) continue;
        Transform& t = *rb->transform();
        any = true;
        if (t.changeStamp() == b->interpStamp) {
            t.SetPositionAndRotation(FromBt(b->currPose.getOrigin()), FromBt(b->currPose.getRotation()));
            continue;
        }
        // Moved by game code since the interpolated write: apply the same move to the simulated pose.
        btTransform now = PivotOf(t);
        // Example along x: written at 5.3, moved by game code to 7.3, simulated at 5.5. The move
        // of 2 carries over and the body goes to 7.5.
        btTransform moved = now * b->writtenPose.inverse() * b->currPose;
        t.SetPositionAndRotation(FromBt(moved.getOrigin()), FromBt(moved.getRotation()));
        Teleport(*b);
    }
    if (!any) return;
    RecordStamps();
    if (clean) seenTransformCount_ = Transform::changeCount();
}

// ---- the step -------------------------------------------------------------------------------

void PhysicsWorld::Step(float dt) {
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(dt > 0.0f)) return;
    Sync();
    for (auto& b : bodies_) {
        if (!b || !b->inWorld || !(b->hasTargetPos || b->hasTargetRot)) continue;
        Rigidbody* rb = b->ref.get();
        if (!rb || !rb->isKinematic()) continue;
        btTransform pivot = b->body->getWorldTransform() * b->localFrame.inverse();
        // Position and rotation are independent: a target for one leaves the other at the body's
        // present value.
        if (b->hasTargetPos) pivot.setOrigin(b->targetPos);
        if (b->hasTargetRot) pivot.setRotation(b->targetRot);
        b->body->setWorldTransform(pivot * b->localFrame);  // the velocity of the move comes from Bullet
        world_->updateSingleAabb(b->body.get());
    }
    // Wheel forces and joint frames have to be in place before Bullet runs, as the step takes them
    // as input.
    StepWheels(dt);
    UpdateJointGaps(dt);
    // Zero sub-steps make Bullet advance by exactly dt in one go; the player loop already provides
    // the fixed step.
    world_->stepSimulation(dt, 0);
    for (auto& b : bodies_) {
        if (!b || !b->inWorld) continue;
        Rigidbody* rb = b->ref.get();
        if (!rb || rb->isKinematic()) continue;
        btVector3 w = b->body->getAngularVelocity();
        const float cap = rb->maxAngularVelocity();
        // Shortens the vector but keeps its axis: with a cap of 7, a spin of 14 is halved.
        if (w.length2() > cap * cap) b->body->setAngularVelocity(w * (cap / w.length()));
    }
    // Transforms are written before the messages go out, so handlers see the poses of this step.
    WriteBack();
    Dispatch();
}

void PhysicsWorld::SetKinematicTarget(int slot, const Vector3* position, const Quaternion* rotation) {
    if (slot < 0 || !bodies_[size_t(slot)]) return;
    BodyRec& b = *bodies_[size_t(slot)];
    // Stores the request until the next Step. A null argument leaves that part alone, and a second
    // call before the step replaces the first.
    if (position) {
        b.hasTargetPos = true;
        b.targetPos = ToBt(*position);
    }
    if (rotation) {
        b.hasTargetRot = true;
        b.targetRot = ToBt(*rotation);
    }
}

// ---- body state -------------------------------------------------------------------------------

btRigidBody* PhysicsWorld::BulletBody(int slot) {
    if (slot < 0 || size_t(slot) >= bodies_.size() || !bodies_[size_t(slot)]) return nullptr;
    // Pending changes are built in first, so a force applied right after a change of mass acts on
    // the new mass.
    if (bodies_[size_t(slot)]->dirty) Sync();
    return bodies_[size_t(slot)] ? bodies_[size_t(slot)]->body.get() : nullptr;
}

void PhysicsWorld::ApplyForce(Rigidbody& rb, const Vector3& force, ForceMode mode, bool atPoint, const Vector3& point) {
    btRigidBody* body = BulletBody(rb.slot_);
    if (!body || rb.isKinematic()) return;
    btVector3 f = ToBt(force);
    // Bullet takes the point as an offset from the centre of mass. A zero offset pushes without
    // turning the body.
    btVector3 rel = atPoint ? ToBt(point) - body->getCenterOfMassPosition() : btVector3(0, 0, 0);
    const float m = rb.mass();
    switch (mode) {
        case ForceMode::Force: body->applyForce(f, rel); break;
        // Multiplying by the mass cancels Bullet's division by it: 3 m/s² on 4 kg is passed as 12
        // and accelerates the body by 3 again. Forces act in the next step, while impulses change
        // the velocity at once.
        case ForceMode::Acceleration: body->applyForce(f * m, rel); break;
        case ForceMode::Impulse: body->applyImpulse(f, rel); break;
        case ForceMode::VelocityChange: body->applyImpulse(f * m, rel); break;
    }
    body->activate(true);
}

void PhysicsWorld::ApplyTorque(Rigidbody& rb, const Vector3& torque, ForceMode mode) {
    btRigidBody* body = BulletBody(rb.slot_);
    if (!body || rb.isKinematic()) return;
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force: body->applyTorque(t); break;
        // The angular counterpart of multiplying by the mass: the world inertia, recovered from
        // its inverse, turns the acceleration into a torque.
        case ForceMode::Acceleration: body->applyTorque(body->getInvInertiaTensorWorld().inverse() * t); break;
        case ForceMode::Impulse: body->applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange: body->setAngularVelocity(body->getAngularVelocity() + t); break;
    }
    body->activate(true);
}

Vector3 PhysicsWorld::CenterOfMassLocal(int slot) const {
    // The slot is not checked here, so the caller must pass one that is in use.
    const auto& b = bodies_[size_t(slot)];
    return FromBt(b->localFrame.getOrigin());
}

Vector3 PhysicsWorld::WorldCenterOfMass(int slot) const {
    return FromBt(bodies_[size_t(slot)]->body->getCenterOfMassPosition());
}

bool PhysicsWorld::PivotPose(int slot, Vector3& position, Quaternion& rotation) const {
    // Before its first build the body has not been placed, so there is no pose to report.
    if (slot < 0 || size_t(slot) >= bodies_.size() || !bodies_[size_t(slot)] || !bodies_[size_t(slot)]->built) return false;
    const BodyRec& b = *bodies_[size_t(slot)];
    btTransform pivot = b.body->getWorldTransform() * b.localFrame.inverse();
    position = FromBt(pivot.getOrigin());
    rotation = FromBt(pivot.getRotation());
    return true;
}

Ref<Rigidbody> PhysicsWorld::AttachedBody(int colliderSlot) const {
    if (colliderSlot < 0 || size_t(colliderSlot) >= colliders_.size() || !colliders_[size_t(colliderSlot)]) return {};
    int body = colliders_[size_t(colliderSlot)]->body;
    if (body < 0 || !bodies_[size_t(body)]) return {};
    return bodies_[size_t(body)]->ref;
}

bool PhysicsWorld::ColliderBounds(int slot, Vector3& min, Vector3& max) const {
    if (slot < 0 || size_t(slot) >= colliders_.size() || !colliders_[size_t(slot)]) return false;
    const ColliderRec& c = *colliders_[size_t(slot)];
    if (!c.shape) return false;
    btTransform frame;
    // The frame comes from wherever the collider lives: its own object, its place in the body's
    // compound, or the transform while it is not yet attached to either. Wheels have no shape and
    // return false above.
    if (c.object) frame = c.object->getWorldTransform();
    else if (c.body >= 0 && c.childIndex >= 0) {
        const BodyRec& b = *bodies_[size_t(c.body)];
        frame = b.body->getWorldTransform() * b.compound->getChildTransform(c.childIndex);
    } else {
        Collider* col = c.ref.get();
        if (!col || !ColliderFrame(*col, frame)) return false;
    }
    btVector3 lo, hi;
    c.shape->getAabb(frame, lo, hi);
    min = FromBt(lo);
    max = FromBt(hi);
    return true;
}

// ---- messages -------------------------------------------------------------------------------

namespace {

enum class EventKind { Enter, Stay, Exit };

// Sends one message (its MonoBehaviour::PhysicsMessage bit) to the behaviours of the object that
// take it; the calls made.
template <class F>
int DeliverTo(GameObject* go, unsigned message, bool exit, F&& call) {
    // The object's mask of accepted messages refuses most calls cheaply before its components are
    // searched.
    if (!go || !go->IsAlive() || !(go->physicsMessageReceivers() & message)) return 0;
    int calls = 0;
    for (auto& b : go->GetComponents<MonoBehaviour>()) {
        MonoBehaviour* mb = b.get();
        if (!mb || !(mb->physicsMessages() & message)) continue;
        // An exit reaches an enabled behaviour even on an inactive object, since deactivating the
        // object may be what ended the contact.
        if (exit ? !mb->enabled() : !mb->isActiveAndEnabled()) continue;
        ++calls;
        // An exception from one handler is logged, and the remaining behaviours still get the
        // message.
        try {
            call(*mb);
        } catch (const std::exception& e) {
            Debug::LogException(e, mb);
        }
    }
    return calls;
}

bool TakesMessage(const GameObject* go, unsigned message) {
    return go && go->IsAlive() && (go->physicsMessageReceivers() & message);
}

}  // namespace

void PhysicsWorld::Dispatch() {
    // Works in stages: collect the contact points, sort them and group them into pairs, compare
    // the pairs with those of the last step to find enter, stay and exit, and deliver the events.
    g_raw.clear();
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int k = 0; k < n; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            int s0 = ColliderSlotOf(o0, pt.m_index0);
            int s1 = ColliderSlotOf(o1, pt.m_index1);
            if (s0 < 0 || s1 < 0 || s0 == s1) continue;
            const ColliderRec& c0 = *colliders_[size_t(s0)];
            const ColliderRec& c1 = *colliders_[size_t(s1)];
            Collider* a0 = c0.ref.get();
            Collider* a1 = c1.ref.get();
            if (!a0 || !a1) continue;
            const bool trigger = c0.trigger || c1.trigger;
            // A solid pair counts as touching across a gap of up to 0.01, while a trigger needs
            // real overlap. A gap of 0.005 is thus reported for solids but not for triggers.
            if (pt.getDistance() > (trigger ? 0.0f : kContactOffset)) continue;
            if (!LayersCollide(c0.layer, c1.layer)) continue;
            RawContact raw;
            raw.trigger = trigger;
            btVector3 p = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
            auto velocityAt = [&](int bodySlot) {
                if (bodySlot < 0) return btVector3(0, 0, 0);
                const BodyRec& b = *bodies_[size_t(bodySlot)];
                // Velocity of the body at the contact point, from the values saved before the
                // solver: linear part plus spin times lever arm. A collider without a body counts
                // as still.
                return b.preLin + b.preAng.cross(p - b.preCom);
            };
            btVector3 v0 = velocityAt(c0.body), v1 = velocityAt(c1.body);
            // Bullet's normal points from body 1 towards body 0.
            btVector3 n0 = pt.m_normalWorldOnB;
            // The smaller instance id becomes A, so a pair has the same key in each step whichever
            // way round Bullet reports it.
            bool swap = a0->GetInstanceID() > a1->GetInstanceID();
            raw.idA = swap ? a1->GetInstanceID() : a0->GetInstanceID();
            raw.idB = swap ? a0->GetInstanceID() : a1->GetInstanceID();
            raw.slotA = swap ? s1 : s0;
            raw.slotB = swap ? s0 : s1;
            raw.point = FromBt(p);
            raw.normalOnA = FromBt(swap ? -n0 : n0);
            // The velocity of B minus that of A. With the sides swapped, object 1 is A and the
            // difference turns round.
            raw.relVelA = FromBt(swap ? v0 - v1 : v1 - v0);
            raw.separation = pt.getDistance();
            g_raw.push_back(raw);
        }
    }
    // Brings the points of a pair together and puts the pairs in the order that the comparison
    // below depends on. The stable sort keeps a pair's points in Bullet's order.
    std::stable_sort(g_raw.begin(), g_raw.end(), [](const RawContact& x, const RawContact& y) {
        if (x.idA != y.idA) return x.idA < y.idA;
        if (x.idB != y.idB) return x.idB < y.idB;
        return x.trigger < y.trigger;
    });

    g_points.clear();
    pairs_.clear();
    for (size_t i = 0; i < g_raw.size();) {
        size_t j = i;
        PairEvent pe;
        const RawContact& r = g_raw[i];
        pe.idA = r.idA;
        pe.idB = r.idB;
        pe.trigger = r.trigger;
        pe.slotA = r.slotA;
        pe.slotB = r.slotB;
        pe.a = colliders_[size_t(r.slotA)]->ref;
        pe.b = colliders_[size_t(r.slotB)]->ref;
        pe.objA = pe.a->gameObject();
        pe.objB = pe.b->gameObject();
        // Set just when the body sits on another object than the collider, so that object is told
        // as well without one object being told twice.
        if (auto body = AttachedBody(r.slotA); body && body->gameObject() != pe.objA) pe.bodyObjA = body->gameObject();
        if (auto body = AttachedBody(r.slotB); body && body->gameObject() != pe.objB) pe.bodyObjB = body->gameObject();
        pe.first = int(g_points.size());
        // The first contact point speaks for the pair; its velocity is the one handlers receive.
        pe.relVelA = r.relVelA;
        while (j < g_raw.size() && g_raw[j].idA == r.idA && g_raw[j].idB == r.idB && g_raw[j].trigger == r.trigger) {
            ContactPoint cp;
            cp.point = g_raw[j].point;
            cp.normal = g_raw[j].normalOnA;
            cp.thisCollider = pe.a;
            cp.otherCollider = pe.b;
            cp.separation = g_raw[j].separation;
            g_points.push_back(cp);
            ++j;
        }
        pe.count = int(g_points.size()) - pe.first;
        pairs_.push_back(std::move(pe));
        i = j;
    }

    // Events, fixed before any handler runs.
    struct Event {
        EventKind kind;
        PairEvent pair;
        std::vector<ContactPoint> contacts;
    };
    std::vector<Event> events;
    auto key = [](const PairEvent& p) { return std::tuple(p.idA, p.idB, p.trigger); };
    // Walks two sorted lists side by side. With (1,2) and (3,4) now and (1,2) and (2,5) before, it
    // yields stay for (1,2), exit for (2,5) and enter for (3,4).
    size_t i = 0, k = 0;
    while (i < pairs_.size() || k < lastPairs_.size()) {
        if (k >= lastPairs_.size() || (i < pairs_.size() && key(pairs_[i]) < key(lastPairs_[k]))) {
            events.push_back({EventKind::Enter, pairs_[i], {}});
            ++i;
        } else if (i >= pairs_.size() || key(lastPairs_[k]) < key(pairs_[i])) {
            events.push_back({EventKind::Exit, lastPairs_[k], {}});
            ++k;
        } else {
            // A pair that stays in touch costs nothing more where no behaviour of its objects
            // takes the stay message.
            const PairEvent& p = pairs_[i];
            // Both lists advance before the continue below; otherwise the loop would not get past
            // a pair that nobody listens to.
            ++i;
            ++k;
            const unsigned stay = p.trigger ? MonoBehaviour::kTriggerStay : MonoBehaviour::kCollisionStay;
            if (!TakesMessage(p.objA.get(), stay) && !TakesMessage(p.bodyObjA.get(), stay) &&
                !TakesMessage(p.objB.get(), stay) && !TakesMessage(p.bodyObjB.get(), stay)) {
                continue;
            }
            events.push_back({EventKind::Stay, p, {}});
        }
        Event& e = events.back();
        // An exit has no points: those in g_points belong to this step, while an ended pair's
        // first and count refer to an earlier one.
        if (e.kind != EventKind::Exit && !e.pair.trigger) {
            e.contacts.assign(g_points.begin() + e.pair.first, g_points.begin() + e.pair.first + e.pair.count);
        }
    }
    // Saved before any handler runs, so the next comparison does not depend on what handlers do.
    // The counts are cleared because g_points is refilled in the next step.
    lastPairs_ = pairs_;
    for (auto& p : lastPairs_) p.count = 0;

    for (Event& e : events) {
        const bool exit = e.kind == EventKind::Exit;
        // An exit is still delivered when one collider is gone, so the remaining side learns that
        // the contact has ended.
        if (!exit && (!e.pair.a || !e.pair.b)) continue;  // destroyed by an earlier handler
        for (int side = 0; side < 2; ++side) {
            const Ref<Collider>& self = side == 0 ? e.pair.a : e.pair.b;
            const Ref<Collider>& other = side == 0 ? e.pair.b : e.pair.a;
            GameObject* obj = (side == 0 ? e.pair.objA : e.pair.objB).get();
            GameObject* bodyObj = (side == 0 ? e.pair.bodyObjA : e.pair.bodyObjB).get();
            if (e.pair.trigger) {
                const unsigned message = e.kind == EventKind::Enter  ? MonoBehaviour::kTriggerEnter
                                         : e.kind == EventKind::Stay ? MonoBehaviour::kTriggerStay
                                                                     : MonoBehaviour::kTriggerExit;
                auto call = [&](MonoBehaviour& mb) {
                    if (e.kind == EventKind::Enter) mb.OnTriggerEnter(other);
                    else if (e.kind == EventKind::Stay) mb.OnTriggerStay(other);
                    else mb.OnTriggerExit(other);
                };
                messagesDelivered_ += DeliverTo(obj, message, exit, call);
                // Tells the object holding the body about contacts of colliders on its children. A
                // null bodyObj is refused inside DeliverTo.
                if (bodyObj != obj) messagesDelivered_ += DeliverTo(bodyObj, message, exit, call);
                continue;
            }
            const unsigned message = e.kind == EventKind::Enter  ? MonoBehaviour::kCollisionEnter
                                     : e.kind == EventKind::Stay ? MonoBehaviour::kCollisionStay
                                                                 : MonoBehaviour::kCollisionExit;
            // No message is built where no behaviour takes it.
            if (!TakesMessage(obj, message) && (bodyObj == obj || !TakesMessage(bodyObj, message))) continue;
            Collision collision;
            collision.collider = other;
            if (Collider* oc = other.get()) {
                collision.gameObject = oc->gameObject();
                collision.transform = oc->transform();
                collision.rigidbody = oc->attachedRigidbody();
            }
            // Stored as seen from A, so side B gets the opposite sign. An exit has no contact to
            // measure and reports zero.
            collision.relativeVelocity = exit ? Vector3::zero : (side == 0 ? e.pair.relVelA : -e.pair.relVelA);
            collision.contacts = e.contacts;
            if (side == 1) {
                // The same turn for the points: B sees the normal reversed and itself as
                // thisCollider.
                for (auto& cp : collision.contacts) {
                    cp.normal = -cp.normal;
                    std::swap(cp.thisCollider, cp.otherCollider);
                }
            }
            (void)self;
            auto call = [&](MonoBehaviour& mb) {
                if (e.kind == EventKind::Enter) mb.OnCollisionEnter(collision);
                else if (e.kind == EventKind::Stay) mb.OnCollisionStay(collision);
                else mb.OnCollisionExit(collision);
            };
            messagesDelivered_ += DeliverTo(obj, message, exit, call);
            if (bodyObj != obj) messagesDelivered_ += DeliverTo(bodyObj, message, exit, call);
        }
    }
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    for (const auto& b : bodies_) {
        if (!b || !b->inWorld || !b->body) continue;
        // Kinematic bodies are counted apart and do not enter bodies or awake.
        if (b->body->isKinematicObject()) {
            ++s.kinematic;
            continue;
        }
        ++s.bodies;
        if (b->body->isActive()) ++s.awake;
    }
    for (const auto& c : colliders_) s.colliders += c ? 1 : 0;
    s.manifolds = dispatcher_->getNumManifolds();
    // Pairs found by the last Dispatch, triggers included. The message count is a running total
    // over the world's life.
    s.contactPairs = int(lastPairs_.size());
    s.messagesDelivered = messagesDelivered_;
    return s;
}

}  // namespace engine
