#pragma once
// Registrations of the physics types, so that scenes and prefabs author them. The member lists
// live in PhysicsTypes.cpp and WheelAndJointTypes.cpp.
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/reflect/Reflect.h"

namespace engine {

ENGINE_REFLECT_DECLARE(PhysicMaterial);
ENGINE_REFLECT_DECLARE(JointSpring);
ENGINE_REFLECT_DECLARE(SoftJointLimit);
ENGINE_REFLECT_DECLARE(WheelFrictionCurve);
ENGINE_REFLECT_DECLARE(Rigidbody);
ENGINE_REFLECT_DECLARE(Collider);
ENGINE_REFLECT_DECLARE(BoxCollider);
ENGINE_REFLECT_DECLARE(SphereCollider);
ENGINE_REFLECT_DECLARE(CapsuleCollider);
ENGINE_REFLECT_DECLARE(MeshCollider);
ENGINE_REFLECT_DECLARE(WheelCollider);
ENGINE_REFLECT_DECLARE(PolygonCollider2D);
ENGINE_REFLECT_DECLARE(Joint);
ENGINE_REFLECT_DECLARE(HingeJoint);
ENGINE_REFLECT_DECLARE(CharacterJoint);

// Registers every physics type with the type registry; Engine::Reset runs it.
void RegisterPhysicsTypes();

}  // namespace engine
