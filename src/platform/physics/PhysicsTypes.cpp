#include "platform/physics/PhysicsTypes.h"

namespace engine {

ENGINE_REFLECT_DEFINE(PhysicMaterial, EngineType("PhysicMaterial"), Base<Object>(),
                      Field("dynamicFriction", &PhysicMaterial::dynamicFriction),
                      Field("staticFriction", &PhysicMaterial::staticFriction),
                      Field("bounciness", &PhysicMaterial::bounciness));
ENGINE_REFLECT_DEFINE(JointSpring, EngineType("JointSpring"), Field("spring", &JointSpring::spring),
                      Field("damper", &JointSpring::damper), Field("targetPosition", &JointSpring::targetPosition));
ENGINE_REFLECT_DEFINE(SoftJointLimit, EngineType("SoftJointLimit"), Field("limit", &SoftJointLimit::limit),
                      Field("bounciness", &SoftJointLimit::bounciness),
                      Field("contactDistance", &SoftJointLimit::contactDistance));
ENGINE_REFLECT_DEFINE(WheelFrictionCurve, EngineType("WheelFrictionCurve"),
                      Field("extremumSlip", &WheelFrictionCurve::extremumSlip),
                      Field("extremumValue", &WheelFrictionCurve::extremumValue),
                      Field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip),
                      Field("asymptoteValue", &WheelFrictionCurve::asymptoteValue),
                      Field("stiffness", &WheelFrictionCurve::stiffness));
ENGINE_REFLECT_DEFINE(Rigidbody, EngineType("Rigidbody"), Base<Component>(),
                      Property("mass", &Rigidbody::mass, &Rigidbody::SetMass),
                      Property("drag", &Rigidbody::drag, &Rigidbody::SetDrag),
                      Property("angularDrag", &Rigidbody::angularDrag, &Rigidbody::SetAngularDrag),
                      Property("useGravity", &Rigidbody::useGravity, &Rigidbody::SetUseGravity),
                      Property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::SetIsKinematic),
                      Property("maxAngularVelocity", &Rigidbody::maxAngularVelocity, &Rigidbody::SetMaxAngularVelocity));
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
ENGINE_REFLECT_DEFINE(WheelCollider, EngineType("WheelCollider"), Base<Collider>(),
                      Field("center", &WheelCollider::center), Field("radius", &WheelCollider::radius),
                      Field("suspensionDistance", &WheelCollider::suspensionDistance),
                      Field("suspensionSpring", &WheelCollider::suspensionSpring), Field("mass", &WheelCollider::mass),
                      Field("wheelDampingRate", &WheelCollider::wheelDampingRate),
                      Field("forceAppPointDistance", &WheelCollider::forceAppPointDistance),
                      Field("forwardFriction", &WheelCollider::forwardFriction),
                      Field("sidewaysFriction", &WheelCollider::sidewaysFriction));
ENGINE_REFLECT_DEFINE(PolygonCollider2D, EngineType("PolygonCollider2D"), Base<Collider>(),
                      Field("offset", &PolygonCollider2D::offset),
                      Field("usedByEffector", &PolygonCollider2D::usedByEffector));
ENGINE_REFLECT_DEFINE(Joint, EngineType("Joint"), Base<Component>(),
                      Property("connectedBody", &Joint::connectedBody, &Joint::SetConnectedBody),
                      Property("anchor", &Joint::anchor, &Joint::SetAnchor),
                      Property("connectedAnchor", &Joint::connectedAnchor, &Joint::SetConnectedAnchor),
                      Field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor),
                      Property("axis", &Joint::axis, &Joint::SetAxis),
                      Property("enableCollision", &Joint::enableCollision, &Joint::SetEnableCollision));
ENGINE_REFLECT_DEFINE(HingeJoint, EngineType("HingeJoint"), Base<Joint>(),
                      Property("useSpring", &HingeJoint::useSpring, &HingeJoint::SetUseSpring),
                      Property("spring", &HingeJoint::spring, &HingeJoint::SetSpring));
ENGINE_REFLECT_DEFINE(CharacterJoint, EngineType("CharacterJoint"), Base<Joint>(),
                      Property("swingAxis", &CharacterJoint::swingAxis, &CharacterJoint::SetSwingAxis),
                      Property("lowTwistLimit", &CharacterJoint::lowTwistLimit, &CharacterJoint::SetLowTwistLimit),
                      Property("highTwistLimit", &CharacterJoint::highTwistLimit, &CharacterJoint::SetHighTwistLimit),
                      Property("swing1Limit", &CharacterJoint::swing1Limit, &CharacterJoint::SetSwing1Limit),
                      Property("swing2Limit", &CharacterJoint::swing2Limit, &CharacterJoint::SetSwing2Limit));

}  // namespace engine

namespace engine {

void RegisterPhysicsTypes() {
    engine::RegisterTypes<PhysicMaterial, JointSpring, SoftJointLimit, WheelFrictionCurve, Rigidbody, Collider, BoxCollider,
                          SphereCollider, CapsuleCollider, MeshCollider, WheelCollider, PolygonCollider2D, Joint, HingeJoint,
                          CharacterJoint>();
}

}  // namespace engine
