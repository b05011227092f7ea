#include "game/environment/EnvironmentTypes.h"

#include "game/environment/AudioManager.h"
#include "game/environment/DayNightManager.h"
#include "game/environment/MovingPlatform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

void RegisterEnvironmentTypes() {
    engine::RegisterTypes<AudioManager, DayNightManager, MovingPlatform>();
}

}  // namespace longhaul
