#include "game/career/PlacedRecord.h"

namespace longhaul {

void PlacedRecord::SetPosition(const Vector3& value) {
    position = value;
    hasPosition = true;
}

Quaternion PlacedRecord::GetRotation() const { return hasPosition ? UsableRotation(rotation) : Quaternion::identity; }

bool IsZeroRotation(const Quaternion& q) { return Quaternion::Dot(q, q) == 0.0f; }

Quaternion UsableRotation(const Quaternion& q) { return IsZeroRotation(q) ? Quaternion::identity : q; }

}  // namespace longhaul
