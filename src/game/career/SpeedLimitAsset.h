#pragma once
// A speed limit (km/h) with overrides by key, and the speed unit conversions. Every conversion is
// single precision, evaluated left to right as written.
#include <vector>

#include "game/Platform.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

struct SpeedUnits {
    static constexpr float kKilometresPerMile = 1.609344f;

    static float KmhToMetresPerSecond(float x) { return x / 3600.0f * 1000.0f; }
    static float MetresPerSecondToKmh(float x) { return x * 3600.0f / 1000.0f; }
    static float MetresPerSecondToMph(float x) { return x * 3600.0f / 1000.0f / kKilometresPerMile; }
    static float KmhToMph(float x) { return x / kKilometresPerMile; }
};

struct SpeedLimitOverride {
    int key = 0;
    float speedKmh = 0.0f;
    float altSpeedKmh = 0.0f;
};

class SpeedLimitAsset : public ScriptableObject {
public:
    int mode = 1;
    std::vector<SpeedLimitOverride> overrides;
    float speedKmh = 50.0f;

    float GetSpeedMetresPerSecond() const { return SpeedUnits::KmhToMetresPerSecond(speedKmh); }
    float GetSpeedMph() const { return SpeedUnits::KmhToMph(speedKmh); }
    // The first override with that key (its alternative speed or its speed), else the asset's
    // own speed; in m/s.
    float GetSpeedMetresPerSecondFor(int key, bool alternative) const;
};

ENGINE_REFLECT_DECLARE(SpeedLimitOverride);
ENGINE_REFLECT_DECLARE(SpeedLimitAsset);

}  // namespace longhaul
