/*
 * Keeps one table of per-level graphics settings and an index that picks the level in force.
 * Getters and setters reach the current row through the shared state, so an edit stays with its
 * level when the index moves away and back. The table is a mutable copy of the constant defaults,
 * which a reset copies in again.
 */
#include "platform/io/QualitySettings.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/Reset.h"
#include "platform/io/Debug.h"

namespace engine {
namespace {

struct Level {
    const char* name;
    float shadowDistance;
    int antiAliasing;
    int vSyncCount;
    int pixelLightCount;
};

constexpr std::array<Level, 4> kDefaultLevels{{
    {"Low", 20.0f, 0, 0, 0},
    {"Medium", 40.0f, 0, 1, 1},
    {"High", 70.0f, 2, 1, 2},
    {"Ultra", 150.0f, 4, 1, 4},
}};
constexpr int kDefaultLevel = 2;

struct QualityState {
    std::array<Level, 4> levels = kDefaultLevels;
    int current = kDefaultLevel;
    // Indexes without a range check; SetQualityLevel is what keeps current within the table.
    Level& level() { return levels[static_cast<size_t>(current)]; }
};

QualityState& State() {
    static QualityState state;
    return state;
}

static ResetHook resetHook([] { State() = QualityState{}; });

}  // namespace

// The order matches the level numbers, so a name's index can be passed to SetQualityLevel.
std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> result;
    for (const Level& level : State().levels) result.emplace_back(level.name);
    return result;
}

int QualitySettings::GetQualityLevel() { return State().current; }

void QualitySettings::SetQualityLevel(int level, bool /*applyExpensiveChanges*/) {
    // With four levels, 7 becomes 3 and -1 becomes 0.
    State().current = std::clamp(level, 0, static_cast<int>(kDefaultLevels.size()) - 1);
}

float QualitySettings::shadowDistance() { return State().level().shadowDistance; }

void QualitySettings::SetShadowDistance(float distance) {
    // This test has to come before the clamp: std::max(NaN, 0.0f) returns the NaN, and infinity
    // would pass as well.
    if (!std::isfinite(distance)) {
        Debug::LogError("QualitySettings.shadowDistance must be finite");
        return;
    }
    State().level().shadowDistance = std::max(distance, 0.0f);
}

int QualitySettings::antiAliasing() { return State().level().antiAliasing; }

void QualitySettings::SetAntiAliasing(int samples) {
    if (samples != 0 && samples != 2 && samples != 4 && samples != 8) {
        Debug::LogError("QualitySettings.antiAliasing must be 0, 2, 4 or 8, got " + std::to_string(samples));
        // A refused count leaves the level's previous value in force.
        return;
    }
    State().level().antiAliasing = samples;
}

int QualitySettings::vSyncCount() { return State().level().vSyncCount; }

void QualitySettings::SetVSyncCount(int count) { State().level().vSyncCount = std::clamp(count, 0, 4); }

int QualitySettings::pixelLightCount() { return State().level().pixelLightCount; }

void QualitySettings::SetPixelLightCount(int count) { State().level().pixelLightCount = std::max(count, 0); }

}  // namespace engine
