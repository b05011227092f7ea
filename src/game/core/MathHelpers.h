#pragma once
// Small numeric checks.
#include <cmath>

#include "platform/math/Vector3.h"

namespace longhaul::MathHelpers {

// True when any component is infinite or NaN.
inline bool IsInvalid(const engine::Vector3& v) {
    return !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z);
}

}  // namespace longhaul::MathHelpers
