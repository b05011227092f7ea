/*
 * Passes meter ratios to subscribers, but only while a service object can be found. The lookup
 * each raiser makes also fills the slot that Awake compares against.
 */
#include "game/core/MeterEvents.h"

#include "game/core/PersistentService.h"
#include "game/core/SceneSingleton.h"

namespace longhaul {

Ref<MeterEvents> MeterEvents::GetInstance() { return FindCachedByName(StaticInstanceSlot<MeterEvents>(), kObjectName); }

namespace {
// Announces the ratio when the service can be found.
template <class Event>
bool RaiseIfServiceFound(Event& event, float ratio) {
    // The service is only a gate: the event is raised without using the found object, and the
    // ratio goes out unclamped.
    if (!MeterEvents::GetInstance()) return false;
    event.Raise(ratio);
    return true;
}
}  // namespace

bool MeterEvents::TryRaiseOnMeterAChanged(float ratio) { return RaiseIfServiceFound(OnMeterAChanged, ratio); }
bool MeterEvents::TryRaiseOnMeterBChanged(float ratio) { return RaiseIfServiceFound(OnMeterBChanged, ratio); }

void MeterEvents::Awake() { PersistentService::KeepGuarded(*this, StaticInstanceSlot<MeterEvents>()); }

ENGINE_REFLECT_DEFINE(MeterEvents, "MeterEvents", Base<MonoBehaviour>());

}  // namespace longhaul
