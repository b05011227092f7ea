/*
 * Describes the wheel and joint types to the reflection system by pairing each listed name with a
 * way to reach the value. A Field holds a member pointer, so access through it runs no code of the
 * class, while a Property goes through a getter and a setter. Base links a type to its parent's
 * list, so inherited members are not repeated. The names are separate strings: renaming a C++
 * member does not change them.
 */
#include "platform/physics/PhysicsTypes.h"

// The member lists of the wheel and joint types (RegisterPhysicsTypes in PhysicsTypes.cpp
// registers them).
namespace engine {

// WheelCollider's suspensionSpring is a JointSpring, so this list also describes the inside of
// that field.
ENGINE_REFLECT_DEFINE(JointSpring, EngineType("JointSpring"), Field("spring", &JointSpring::spring),
                      Field("damper", &JointSpring::damper), Field("targetPosition", &JointSpring::targetPosition));
ENGINE_REFLECT_DEFINE(SoftJointLimit, EngineType("SoftJointLimit"), Field("limit", &SoftJointLimit::limit),
                      Field("bounciness", &SoftJointLimit::bounciness),
                      Field("contactDistance", &SoftJointLimit::contactDistance));
// Shared by the wheel's forwardFriction and sidewaysFriction, which differ only in their values.
ENGINE_REFLECT_DEFINE(WheelFrictionCurve, EngineType("WheelFrictionCurve"),
                      Field("extremumSlip", &WheelFrictionCurve::extremumSlip),
                      Field("extremumValue", &WheelFrictionCurve::extremumValue),
                      Field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip),
                      Field("asymptoteValue", &WheelFrictionCurve::asymptoteValue),
                      Field("stiffness", &WheelFrictionCurve::stiffness));
// motorTorque, brakeTorque and steerAngle are public but not listed, and neither is the private
// state such as spin_ and compression_; code that walks this list sees the wheel's setup, not its
// controls or motion.
ENGINE_REFLECT_DEFINE(WheelCollider, EngineType("WheelCollider"), Base<Collider>(),
                      Field("center", &WheelCollider::center), Field("radius", &WheelCollider::radius),
                      Field("suspensionDistance", &WheelCollider::suspensionDistance),
                      Field("suspensionSpring", &WheelCollider::suspensionSpring), Field("mass", &WheelCollider::mass),
                      Field("wheelDampingRate", &WheelCollider::wheelDampingRate),
                      Field("forceAppPointDistance", &WheelCollider::forceAppPointDistance),
                      Field("forwardFriction", &WheelCollider::forwardFriction),
                      Field("sidewaysFriction", &WheelCollider::sidewaysFriction));
// autoConfigureConnectedAnchor is the one plain Field here: writing it runs no setter, unlike the
// other entries.
ENGINE_REFLECT_DEFINE(Joint, EngineType("Joint"), Base<Component>(),
                      Property("connectedBody", &Joint::connectedBody, &Joint::SetConnectedBody),
                      Property("anchor", &Joint::anchor, &Joint::SetAnchor),
                      Property("connectedAnchor", &Joint::connectedAnchor, &Joint::SetConnectedAnchor),
                      Field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor),
                      Property("axis", &Joint::axis, &Joint::SetAxis),
                      Property("enableCollision", &Joint::enableCollision, &Joint::SetEnableCollision));
// Only what a hinge adds is listed; the connected body, anchors and axis come through Base<Joint>.
ENGINE_REFLECT_DEFINE(HingeJoint, EngineType("HingeJoint"), Base<Joint>(),
                      Property("useSpring", &HingeJoint::useSpring, &HingeJoint::SetUseSpring),
                      Property("spring", &HingeJoint::spring, &HingeJoint::SetSpring));
// The main axis is Joint's own `axis`; swingAxis is added here beside the two twist and two swing
// limits, and all of them are written through setters.
ENGINE_REFLECT_DEFINE(CharacterJoint, EngineType("CharacterJoint"), Base<Joint>(),
                      Property("swingAxis", &CharacterJoint::swingAxis, &CharacterJoint::SetSwingAxis),
                      Property("lowTwistLimit", &CharacterJoint::lowTwistLimit, &CharacterJoint::SetLowTwistLimit),
                      Property("highTwistLimit", &CharacterJoint::highTwistLimit, &CharacterJoint::SetHighTwistLimit),
                      Property("swing1Limit", &CharacterJoint::swing1Limit, &CharacterJoint::SetSwing1Limit),
                      Property("swing2Limit", &CharacterJoint::swing2Limit, &CharacterJoint::SetSwing2Limit));

}  // namespace engine
