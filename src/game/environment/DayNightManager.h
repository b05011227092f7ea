#pragma once
// The day-and-night manager. So far it keeps the factor the career clock hands it (the tick
// interval in seconds); the lighting cycle comes with the environment.
#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class DayNightManager : public SceneSingleton<DayNightManager> {
public:
    float intensityFactor = 1.0f;

    void SetIntensityFactor(float value) { intensityFactor = value; }
};

ENGINE_REFLECT_DECLARE(DayNightManager);

}  // namespace longhaul
