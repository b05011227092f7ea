#pragma once
// Numbers and positions as text for the game flow's log and report lines, in the C locale.
#include <charconv>
#include <string>

#include "game/Platform.h"

namespace longhaul {

// The value with a fixed number of decimals (C locale).
inline std::string FormatFixed(double value, int decimals = 1) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("?");
}

// "(x, y, z)" with one decimal.
inline std::string FormatPosition(const Vector3& v) {
    return "(" + FormatFixed(v.x) + ", " + FormatFixed(v.y) + ", " + FormatFixed(v.z) + ")";
}

}  // namespace longhaul
