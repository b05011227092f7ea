/*
 * Draws debug shapes as single lines: cubes and arrows are broken down into line calls that take
 * the shared pen colour current at that moment.
 */
#include "game/core/Gizmos.h"

#include "platform/io/Debug.h"
#include "platform/math/Quaternion.h"

namespace longhaul {

using engine::Vector3;

void Gizmos::DrawLine(const Vector3& from, const Vector3& to) { engine::Debug::DrawLine(from, to, color); }

void Gizmos::DrawCube(const Vector3& center, const Vector3& size) {
    const Vector3 h = size * 0.5f;
    // Bits 0, 1 and 2 of the index choose the positive side on x, y and z: corner 5 lies at +x,
    // -y, +z.
    auto corner = [&](int i) {
        return center + Vector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    };
    for (int i = 0; i < 8; ++i) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            // Joins corners that differ in one bit, starting from the one where it is clear, so
            // each of the 12 edges is drawn once.
            if (!(i & bit)) DrawLine(corner(i), corner(i | bit));
        }
    }
}

void DebugArrow::Draw(const Vector3& origin, const Vector3& direction, float headLength, float headAngle) {
    Gizmos::DrawLine(origin, origin + direction);
    // A zero direction has no heading to turn the head lines from, so only the zero-length shaft
    // is drawn.
    if (direction.sqrMagnitude() == 0.0f) return;
    const Vector3 back = -direction.normalized() * headLength;
    const Vector3 tip = origin + direction;
    Gizmos::DrawLine(tip, tip + engine::Quaternion::Euler(0.0f, headAngle, 0.0f) * back);
    Gizmos::DrawLine(tip, tip + engine::Quaternion::Euler(0.0f, -headAngle, 0.0f) * back);
}

}  // namespace longhaul
