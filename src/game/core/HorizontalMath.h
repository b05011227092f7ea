#pragma once
// Distances in the horizontal plane (x and z) and the plain squared 3D distance.
#include "platform/math/Vector3.h"

namespace longhaul {

struct HorizontalMath {
    static float SqrDistanceXZ(const engine::Vector3& a, const engine::Vector3& b) {
        const float dx = a.x - b.x;
        const float dz = a.z - b.z;
        return dx * dx + dz * dz;
    }
    static float DistanceXZ(const engine::Vector3& a, const engine::Vector3& b);
    static float SqrDistance(const engine::Vector3& a, const engine::Vector3& b) { return (a - b).sqrMagnitude(); }
};

}  // namespace longhaul
