#include "game/environment/DayNightManager.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(DayNightManager, "DayNightManager", Base<MonoBehaviour>(),
                      Field("intensityFactor", &DayNightManager::intensityFactor),
                      Field("timeOfDay", &DayNightManager::timeOfDay), Field("dayStart", &DayNightManager::dayStart),
                      Field("dayEnd", &DayNightManager::dayEnd));

}  // namespace longhaul
