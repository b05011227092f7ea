/*
 * Takes the root of the squared horizontal distance; height differences do not count.
 */
#include "game/core/HorizontalMath.h"

#include <cmath>

namespace longhaul {

float HorizontalMath::DistanceXZ(const engine::Vector3& a, const engine::Vector3& b) {
    return std::sqrt(SqrDistanceXZ(a, b));
}

}  // namespace longhaul
