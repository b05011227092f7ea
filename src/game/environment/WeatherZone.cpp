/*
 * Picks the weather that follows the current one from a table of weighted rows. The weights are
 * scaled to sum to 1 first, since the draw subtracts them from a number in 0..1. A draw that gives
 * nothing playable can fall back to a scan of the whole table, and an empty result means that scan
 * found nothing either.
 */
#include "game/environment/WeatherZone.h"

#include "game/environment/WeatherManager.h"
#include "platform/math/Random.h"

namespace longhaul {

int WeatherZone::DrawEntry(const std::vector<AvailableWeather>& next, float x) {
    for (size_t j = 0; j < next.size(); ++j) {
        if (next[j].probability >= x) return int(j);
        x -= next[j].probability;
    }
    return -1;
}

Ref<WeatherEffect> WeatherZone::ChooseRandom() const {
    const int n = int(transitions.size());
    if (n == 0) return {};
    int r = Random::Range(0, n);
    // Visits each row once from a random start, wrapping round: with 3 rows and a start at 2 the
    // order is 2, 0, 1. Weights play no part here.
    for (int tries = 0; tries < n; ++tries) {
        const WeatherTransition& row = transitions[size_t(r)];
        if (WeatherManager::CanPlayNow(row.effect)) return row.effect;
        for (const AvailableWeather& entry : row.next) {
            if (WeatherManager::CanPlayNow(entry.effect)) return entry.effect;
        }
        r = (r + 1) % n;
    }
    return {};
}

Ref<WeatherEffect> WeatherZone::ChooseNext(const Ref<WeatherEffect>& current) const {
    if (!current) return ChooseRandom();
    for (const WeatherTransition& row : transitions) {
        if (row.effect.get() != current.get()) continue;
        const int j = DrawEntry(row.next, Random::value());
        if (j < 0) continue;
        const int length = int(row.next.size());
        const Ref<WeatherEffect>& drawn = row.next[size_t(j)].effect;
        if (!WeatherManager::CanPlayNow(drawn)) {
            if (j >= 2) return row.next[size_t((j + 1) % length)].effect;
            return ChooseRandom();
        }
        // An effect that may not repeat gives way to its neighbour in the row, wrapping from last
        // to first.
        if (drawn.get() == current.get() && !current->canRepeat && length >= 2) {
            return row.next[size_t((j + 1) % length)].effect;
        }
        return drawn;
    }
    return ChooseRandom();
}

void WeatherZone::NormalizeRow(WeatherTransition& row) {
    float sum = 0.0f;
    for (const AvailableWeather& entry : row.next) sum += entry.probability;
    // A row of zeros stays as it is, since dividing by the sum would give NaN. Otherwise 1, 1, 2
    // becomes 0.25, 0.25, 0.5.
    if (sum == 0.0f) return;
    for (AvailableWeather& entry : row.next) entry.probability /= sum;
}

void WeatherZone::NormalizeProbabilities() {
    for (WeatherTransition& row : transitions) {
        if (!row.next.empty()) NormalizeRow(row);
    }
}

ENGINE_REFLECT_DEFINE(AvailableWeather, "AvailableWeather", Field("effect", &AvailableWeather::effect),
                      Field("probability", &AvailableWeather::probability));
ENGINE_REFLECT_DEFINE(WeatherTransition, "WeatherTransition", Field("effect", &WeatherTransition::effect),
                      Field("next", &WeatherTransition::next));
ENGINE_REFLECT_DEFINE(WeatherZone, "WeatherZone", Base<MonoBehaviour>(), Field("index", &WeatherZone::index),
                      Field("transitions", &WeatherZone::transitions), Field("dayFog", &WeatherZone::dayFog),
                      Field("nightFog", &WeatherZone::nightFog), Field("dayAmbient", &WeatherZone::dayAmbient),
                      Field("nightAmbient", &WeatherZone::nightAmbient));

}  // namespace longhaul
