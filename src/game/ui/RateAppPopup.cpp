#include "game/ui/RateAppPopup.h"

#include "game/core/SceneSingleton.h"

namespace longhaul {

Ref<RateAppPopup> RateAppPopup::GetInstance() {
    return FindCachedByName(StaticInstanceSlot<RateAppPopup>(), kObjectName);
}

void RateAppPopup::Show() {
    showing = true;
    Time::SetTimeScale(0.0f);
}

void RateAppPopup::Close() { showing = false; }

void RateAppPopup::Update() {
    if (showing && Time::timeScale() != 0.0f) Time::SetTimeScale(0.0f);
}

ENGINE_REFLECT_DEFINE(RateAppPopup, "RateAppPopup", Base<MonoBehaviour>());

}  // namespace longhaul
