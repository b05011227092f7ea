/*
 * Looks the UI hub up by object name behind a static slot and hands Awake's guard the same slot to
 * compare against.
 */
#include "game/events/UIEvents.h"

#include "game/core/PersistentService.h"
#include "game/core/SceneSingleton.h"

namespace longhaul {

Ref<UIEvents> UIEvents::GetInstance() { return FindCachedByName(StaticInstanceSlot<UIEvents>(), kObjectName); }

void UIEvents::Awake() { PersistentService::KeepGuarded(*this, StaticInstanceSlot<UIEvents>()); }

ENGINE_REFLECT_DEFINE(UIEvents, "UIEvents", Base<MonoBehaviour>());

}  // namespace longhaul
