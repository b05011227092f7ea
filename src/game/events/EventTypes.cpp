/*
 * Registers the parking enum and the three event classes with the engine in one call.
 */
#include "game/events/EventTypes.h"

#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

void RegisterEventTypes() {
    engine::RegisterTypes<ParkingKind, GameEvents, TruckEvents, UIEvents>();
}

}  // namespace longhaul
