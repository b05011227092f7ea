#pragma once
// A weather region: which effect may follow which, with what probability, and the region's own
// fog and ambient colours by day and by night. Every zone is listed in the weather manager's
// zones; its index is its place in that list and indexes the zone weights at the camera.
#include <vector>

#include "game/Platform.h"
#include "game/environment/WeatherEffect.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// An effect that may follow, and how likely (normalised per row when the zone wakes).
struct AvailableWeather {
    Ref<WeatherEffect> effect;
    float probability = 0.0f;
};

// One row of the transition table: the effects that may follow `effect`.
struct WeatherTransition {
    Ref<WeatherEffect> effect;
    std::vector<AvailableWeather> next;
};

class WeatherZone : public MonoBehaviour {
public:
    int index = 0;
    std::vector<WeatherTransition> transitions;
    FogSettings dayFog;
    FogSettings nightFog;
    AmbientSettings dayAmbient;
    AmbientSettings nightAmbient;

    // The rows are normalised here, before any selection reads them.
    void Awake() override { NormalizeProbabilities(); }

    // The effect to follow `current`: drawn from its row by Random::value, else a random pick.
    Ref<WeatherEffect> ChooseNext(const Ref<WeatherEffect>& current) const;
    // A random row whose effect (or one of whose next entries) may play now; none without rows.
    Ref<WeatherEffect> ChooseRandom() const;
    void NormalizeProbabilities();
    static void NormalizeRow(WeatherTransition& row);
    // The entry the walk over the row draws for x in 0..1, or -1 when none is drawn.
    static int DrawEntry(const std::vector<AvailableWeather>& next, float x);
};

ENGINE_REFLECT_DECLARE(AvailableWeather);
ENGINE_REFLECT_DECLARE(WeatherTransition);
ENGINE_REFLECT_DECLARE(WeatherZone);

}  // namespace longhaul
