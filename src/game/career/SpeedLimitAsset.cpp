#include "game/career/SpeedLimitAsset.h"

namespace longhaul {

float SpeedLimitAsset::GetSpeedMetresPerSecondFor(int key, bool alternative) const {
    for (const SpeedLimitOverride& o : overrides) {
        if (o.key == key) return SpeedUnits::KmhToMetresPerSecond(alternative ? o.altSpeedKmh : o.speedKmh);
    }
    return SpeedUnits::KmhToMetresPerSecond(speedKmh);
}

}  // namespace longhaul
