/*
 * Resolves a keyed speed limit by a linear search through the overrides, and registers both types
 * with reflection.
 */
#include "game/career/SpeedLimitAsset.h"

namespace longhaul {

float SpeedLimitAsset::GetSpeedMetresPerSecondFor(int key, bool alternative) const {
    for (const SpeedLimitOverride& o : overrides) {
        // A later override with the same key is not reached. The chosen speed is used as stored,
        // even at its default of 0. For example, 90 km/h gives 90 / 3600 * 1000 = 25 m/s.
        if (o.key == key) return SpeedUnits::KmhToMetresPerSecond(alternative ? o.altSpeedKmh : o.speedKmh);
    }
    return SpeedUnits::KmhToMetresPerSecond(speedKmh);
}

ENGINE_REFLECT_DEFINE(SpeedLimitOverride, "SpeedLimitOverride", Field("key", &SpeedLimitOverride::key),
                      Field("speedKmh", &SpeedLimitOverride::speedKmh),
                      Field("altSpeedKmh", &SpeedLimitOverride::altSpeedKmh));

ENGINE_REFLECT_DEFINE(SpeedLimitAsset, "SpeedLimitAsset", Base<ScriptableObject>(), Field("mode", &SpeedLimitAsset::mode),
                      Field("overrides", &SpeedLimitAsset::overrides), Field("speedKmh", &SpeedLimitAsset::speedKmh));

}  // namespace longhaul
