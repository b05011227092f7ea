#pragma once
// The day-and-night manager. So far it keeps the factor the career clock hands it (the tick
// interval in seconds) and the time of day with its day window; the lighting cycle that computes
// the time of day comes with the environment.
#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class DayNightManager : public SceneSingleton<DayNightManager> {
public:
    float intensityFactor = 1.0f;

    // Minutes of the day; the day runs from dayStart to dayEnd, both included.
    float timeOfDay = 720.0f;
    float dayStart = 360.0f;
    float dayEnd = 1200.0f;

    void SetIntensityFactor(float value) { intensityFactor = value; }
    bool IsDaytime() const { return dayStart <= timeOfDay && timeOfDay <= dayEnd; }
    // The vehicle lights burn outside the day window (its bounds count as day).
    bool AreLightsOn() const { return !IsDaytime(); }
};

ENGINE_REFLECT_DECLARE(DayNightManager);

}  // namespace longhaul
