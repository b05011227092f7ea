#pragma once
// Base of the saved records that have a place in the world (owned trucks and their parts): an
// absolute position with a present flag, a rotation and a dictionary of child names.
#include <string>

#include "game/Platform.h"
#include "platform/reflect/Collections.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

using ChildNames = Dictionary<std::string, std::string>;

class PlacedRecord {
public:
    virtual ~PlacedRecord() = default;

    // The stored position when one was set, else (0, 0, 0).
    Vector3 GetPosition() const { return hasPosition ? position : Vector3(); }
    // Stores the position and marks it present.
    void SetPosition(const Vector3& value);

    // The stored rotation when a position is present, else the identity. A stored rotation of
    // zero length is no rotation at all and reads as the identity too.
    Quaternion GetRotation() const;
    // Stores the four values; the position's present flag is not changed.
    void SetRotation(float x, float y, float z, float w) { rotation = Quaternion(x, y, z, w); }
    void SetRotation(const Quaternion& value) { rotation = value; }

    // A copy of the stored dictionary (empty when none was stored).
    ChildNames GetChildren() const { return children; }
    // Stores a copy of the dictionary, or an empty one for none.
    void SetChildren(const ChildNames* value) { children = value ? *value : ChildNames(); }

    // Saved fields, in this order.
    Vector3 position;
    bool hasPosition = false;
    Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
    ChildNames children;
};

ENGINE_REFLECT_DECLARE_CLASS(PlacedRecord);

// True when the quaternion has no length (so it names no rotation).
bool IsZeroRotation(const Quaternion& q);
// The rotation itself, or the identity for one of zero length.
Quaternion UsableRotation(const Quaternion& q);

}  // namespace longhaul
