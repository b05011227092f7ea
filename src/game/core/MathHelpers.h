#pragma once
// Two small vector helpers.
#include <cmath>

#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace longhaul::MathHelpers {

// The horizontal projection (x, z).
inline engine::Vector2 ToVector2XZ(const engine::Vector3& v) { return engine::Vector2(v.x, v.z); }

// True when any component is infinite or NaN.
inline bool IsInvalid(float x, float y, float z) { return !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z); }
inline bool IsInvalid(const engine::Vector3& v) { return IsInvalid(v.x, v.y, v.z); }

}  // namespace longhaul::MathHelpers
