#include "game/environment/DayNightManager.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(DayNightManager, "DayNightManager", Base<MonoBehaviour>(),
                      Field("intensityFactor", &DayNightManager::intensityFactor));

}  // namespace longhaul
