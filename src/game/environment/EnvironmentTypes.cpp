#include "game/environment/EnvironmentTypes.h"

#include "game/environment/DayNightManager.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

void RegisterEnvironmentTypes() {
    engine::RegisterTypes<DayNightManager>();
}

}  // namespace longhaul
