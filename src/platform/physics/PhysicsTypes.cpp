/*
 * Describes the physics classes to the reflection system and registers them, so that stored data
 * can set their values by name. A definition ties string names to a class's members: Property
 * entries go through a getter and a setter, Field entries point straight at the data member.
 * RegisterPhysicsTypes then passes the types to the registry in one call, together with those
 * whose member lists are in WheelAndJointTypes.cpp.
 */
#include "platform/physics/PhysicsTypes.h"

// The member lists of the materials, bodies and colliders; the wheel and joint types have theirs
// in WheelAndJointTypes.cpp (two files, so that neither takes long to compile).

namespace engine {

// A write by name stores the number without a setter and marks nothing dirty. The contact callback
// in PhysicsWorld.cpp reads the material as contact points are added, so no shape or body needs a
// rebuild.
ENGINE_REFLECT_DEFINE(PhysicMaterial, EngineType("PhysicMaterial"), Base<Object>(),
                      Field("dynamicFriction", &PhysicMaterial::dynamicFriction),
                      Field("staticFriction", &PhysicMaterial::staticFriction),
                      Field("bounciness", &PhysicMaterial::bounciness));
ENGINE_REFLECT_DEFINE(Rigidbody, EngineType("Rigidbody"), Base<Component>(),
                      Property("mass", &Rigidbody::mass, &Rigidbody::SetMass),
                      Property("drag", &Rigidbody::drag, &Rigidbody::SetDrag),
                      Property("angularDrag", &Rigidbody::angularDrag, &Rigidbody::SetAngularDrag),
                      Property("useGravity", &Rigidbody::useGravity, &Rigidbody::SetUseGravity),
                      Property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::SetIsKinematic),
                      Property("maxAngularVelocity", &Rigidbody::maxAngularVelocity, &Rigidbody::SetMaxAngularVelocity));
// The shape classes below name Collider as their base, so the trigger flag and the material are
// listed here and not repeated there.
ENGINE_REFLECT_DEFINE(Collider, EngineType("Collider"), Base<Behaviour>(),
                      Property("isTrigger", &Collider::isTrigger, &Collider::SetIsTrigger),
                      Property("sharedMaterial", &Collider::sharedMaterial, &Collider::SetSharedMaterial));
ENGINE_REFLECT_DEFINE(BoxCollider, EngineType("BoxCollider"), Base<Collider>(),
                      Property("center", &BoxCollider::center, &BoxCollider::SetCenter),
                      Property("size", &BoxCollider::size, &BoxCollider::SetSize));
ENGINE_REFLECT_DEFINE(SphereCollider, EngineType("SphereCollider"), Base<Collider>(),
                      Property("center", &SphereCollider::center, &SphereCollider::SetCenter),
                      Property("radius", &SphereCollider::radius, &SphereCollider::SetRadius));
ENGINE_REFLECT_DEFINE(CapsuleCollider, EngineType("CapsuleCollider"), Base<Collider>(),
                      Property("center", &CapsuleCollider::center, &CapsuleCollider::SetCenter),
                      Property("radius", &CapsuleCollider::radius, &CapsuleCollider::SetRadius),
                      Property("height", &CapsuleCollider::height, &CapsuleCollider::SetHeight),
                      Property("direction", &CapsuleCollider::direction, &CapsuleCollider::SetDirection));
ENGINE_REFLECT_DEFINE(MeshCollider, EngineType("MeshCollider"), Base<Collider>(),
                      Property("sharedMesh", &MeshCollider::sharedMesh, &MeshCollider::SetSharedMesh),
                      Property("convex", &MeshCollider::convex, &MeshCollider::SetConvex));
// AddCollider files this type under the Data kind, for which RebuildShape makes no Bullet shape,
// so plain Fields do: a change leaves nothing to rebuild.
ENGINE_REFLECT_DEFINE(PolygonCollider2D, EngineType("PolygonCollider2D"), Base<Collider>(),
                      Field("offset", &PolygonCollider2D::offset),
                      Field("usedByEffector", &PolygonCollider2D::usedByEffector));

}  // namespace engine

namespace engine {

void RegisterPhysicsTypes() {
    // A new physics type has to be added to this list too, besides its declaration in the header
    // and its definition.
    engine::RegisterTypes<PhysicMaterial, JointSpring, SoftJointLimit, WheelFrictionCurve, Rigidbody, Collider, BoxCollider,
                          SphereCollider, CapsuleCollider, MeshCollider, WheelCollider, PolygonCollider2D, Joint, HingeJoint,
                          CharacterJoint>();
}

}  // namespace engine
