#pragma once
// Angle wrapping and heading tests, in degrees.
#include <string_view>

namespace longhaul {

namespace AngleHelpers {
// Whole turns added to a negative angle, taken from one above 360: the result lies in
// 0..360 inclusive (-90 gives 270, 720 gives 0, 360 stays 360).
float Wrap360(float angle);

// min <= value <= max. With min > max an error line is logged and the result is false.
bool IsBetween(float value, float min, float max);

// Whether `to` lies within the half turn of increasing angle from `from`, after wrapping
// both: with d = (to - from) mod 360, d in 0..180 inclusive when from <= to, and d strictly
// between 0 and 180 when from > to.
bool IsWithinHalfTurnAhead(float from, float to);
// The two-argument form of IsBetween is the half-turn test.
inline bool IsBetween(float from, float to) { return IsWithinHalfTurnAhead(from, to); }
}  // namespace AngleHelpers

}  // namespace longhaul
