#include "game/traffic/TrafficTypes.h"

#include "game/traffic/TrafficArea.h"
#include "game/traffic/TrafficCarDriver.h"
#include "game/traffic/TrafficManager.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

void RegisterTrafficTypes() {
    engine::RegisterTypes<TrafficArea, TrafficCarDriver, TrafficManager>();
}

}  // namespace longhaul
