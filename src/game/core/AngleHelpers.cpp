/*
 * Brings angles in degrees into one turn and tests values against a range. The half-turn test
 * wraps both headings first and then builds on the range test.
 */
#include "game/core/AngleHelpers.h"

#include <cmath>
#include <string>

#include "game/Platform.h"
#include "platform/io/NumberFormat.h"

namespace longhaul {
namespace {

std::string FormatAngle(float value) { return engine::NumberFormat::Shortest(value); }

}  // namespace

float AngleHelpers::Wrap360(float angle) {
    // Into [0, 360): a full turn is 0, and so is a tiny negative angle that rounds up to 360.
    float wrapped = angle;
    // The ceiling picks the fewest whole turns that reach zero or more: -450 gives ceil(1.25) = 2
    // turns, so 270.
    if (angle < 0.0f) wrapped = angle + std::ceil(-angle / 360.0f) * 360.0f;
    else if (angle >= 360.0f) wrapped = angle - std::floor(angle / 360.0f) * 360.0f;
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

bool AngleHelpers::IsBetween(float value, float min, float max) {
    if (min > max) {
        Debug::LogError("AngleHelpers.IsBetween: the upper bound " + FormatAngle(max) +
                        " is below the lower bound " + FormatAngle(min));
        return false;
    }
    return min <= value && value <= max;
}

bool AngleHelpers::IsWithinHalfTurnAhead(float from, float to) {
    const float x = Wrap360(from);
    const float y = Wrap360(to);
    if (x <= y) return IsBetween(y, x, x + 180.0f);
    // Here from is the larger angle, so the half turn ahead is whatever the half turn behind
    // leaves over: from 350 to 10 tests 10 against 170..350, which fails, so the answer is true.
    return !IsBetween(y, x - 180.0f, x);
}

}  // namespace longhaul
