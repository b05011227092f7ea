/*
 * Looks the truck hub up by object name behind a static slot; Awake leaves that slot out, so a
 * second hub object is kept too.
 */
#include "game/events/TruckEvents.h"

#include "game/core/PersistentService.h"
#include "game/core/SceneSingleton.h"

namespace longhaul {

Ref<TruckEvents> TruckEvents::GetInstance() { return FindCachedByName(StaticInstanceSlot<TruckEvents>(), kObjectName); }

void TruckEvents::Awake() { PersistentService::KeepAcrossLoads(*this); }

ENGINE_REFLECT_DEFINE(TruckEvents, "TruckEvents", Base<MonoBehaviour>());

}  // namespace longhaul
