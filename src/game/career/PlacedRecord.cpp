/*
 * Ties the position to its present flag and reads an unset rotation as the identity.
 */
#include "game/career/PlacedRecord.h"

namespace longhaul {

// The flag also opens the stored rotation to GetRotation.
void PlacedRecord::SetPosition(const Vector3& value) {
    position = value;
    hasPosition = true;
}

Quaternion PlacedRecord::GetRotation() const { return hasPosition ? UsableRotation(rotation) : Quaternion::identity; }

// An exact test: the default (0, 0, 0, 0) matches, while other unnormalised values pass through
// UsableRotation unchanged.
bool IsZeroRotation(const Quaternion& q) { return Quaternion::Dot(q, q) == 0.0f; }

Quaternion UsableRotation(const Quaternion& q) { return IsZeroRotation(q) ? Quaternion::identity : q; }

ENGINE_REFLECT_DEFINE_CLASS(PlacedRecord, "PlacedRecord", Field("position", &PlacedRecord::position),
                            Field("hasPosition", &PlacedRecord::hasPosition), Field("rotation", &PlacedRecord::rotation),
                            Field("children", &PlacedRecord::children));

}  // namespace longhaul
