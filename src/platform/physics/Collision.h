#pragma once
// The values handed to the collision messages of MonoBehaviour.
#include <vector>

#include "platform/core/Ref.h"
#include "platform/math/Vector3.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// One point of a contact, seen from the receiving side.
struct ContactPoint {
    Vector3 point;
    // Points from the other collider towards this one (for a box resting on the ground, the
    // box's contacts point up, the ground's down).
    Vector3 normal;
    Ref<Collider> thisCollider;
    Ref<Collider> otherCollider;
    // Negative while the shapes overlap.
    float separation = 0.0f;
};

// A contact between two colliders, seen from one side. A copyable value.
//
// relativeVelocity is the other body's velocity minus this body's, both at the first contact
// point, as they were after the step's forces and gravity and before the solver acted. An impact
// therefore reports its closing speed (a box falling onto the ground reports a velocity pointing
// up on the box's side), not the rest left after the solver. Stay reports the same measure for
// its own step; Exit carries no contacts and a zero velocity.
struct Collision {
    Ref<Collider> collider;  // the other side
    Ref<GameObject> gameObject;
    Ref<Rigidbody> rigidbody;
    Ref<Transform> transform;
    std::vector<ContactPoint> contacts;
    Vector3 relativeVelocity;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<size_t>(index)); }
};

}  // namespace engine
