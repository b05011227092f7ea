#pragma once
// Numbers and positions as text for the game flow's log and report lines, in the C locale.
#include <string>

#include "game/Platform.h"
#include "platform/io/NumberFormat.h"

namespace longhaul {

// The value with a fixed number of decimals (C locale).
inline std::string FormatFixed(double value, int decimals = 1) {
    return engine::NumberFormat::Fixed(value, decimals).value_or("?");
}

// "(x, y, z)" with one decimal.
inline std::string FormatPosition(const Vector3& v) {
    return "(" + FormatFixed(v.x) + ", " + FormatFixed(v.y) + ", " + FormatFixed(v.z) + ")";
}

}  // namespace longhaul
