/*
 * Checks and stores the clock settings that game code may change; a refused value logs an error
 * and leaves the old setting in place.
 */
#include "platform/time/Time.h"

#include <cmath>
#include <string>

#include "platform/core/Reset.h"
#include "platform/io/Debug.h"

namespace engine {

void Time::SetTimeScale(float scale) {
    // NaN compares false with everything, so without the isfinite test it would pass the range
    // check and be stored.
    if (!std::isfinite(scale) || scale < 0.0f) {
        Debug::LogError("Time.timeScale must be a finite value of 0 or more, got " + std::to_string(scale));
        return;
    }
    // Large values are clamped without an error: 250 is stored as 100.
    s_.timeScale = scale > 100.0f ? 100.0f : scale;
}

void Time::SetFixedDeltaTime(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0001f) {
        Debug::LogError("Time.fixedDeltaTime must be at least 0.0001 s");
        return;
    }
    s_.fixedDeltaTime = seconds;
}

void Time::SetMaximumDeltaTime(float seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0f) {
        Debug::LogError("Time.maximumDeltaTime must be positive");
        return;
    }
    s_.maximumDeltaTime = seconds;
}

}  // namespace engine
