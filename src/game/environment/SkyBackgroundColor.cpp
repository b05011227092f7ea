#include "game/environment/SkyBackgroundColor.h"

#include "game/environment/DayNightManager.h"
#include "game/events/GameEvents.h"
#include "platform/render/Camera.h"

namespace longhaul {

float SkyBackgroundColor::DaylightFactor(float normalizedSunIntensity) {
    return Mathf::Clamp01(normalizedSunIntensity * 1.4f - 0.3f);
}

float SkyBackgroundColor::GetDaylightFactor() {
    const Ref<DayNightManager> manager = DayNightManager::GetInstance();
    return DaylightFactor(manager ? manager->GetNormalizedSunIntensity() : 1.0f);
}

void SkyBackgroundColor::Apply() {
    currentColor = Color::Lerp(nightColor, dayColor, GetDaylightFactor());
    for (const Ref<Camera>& camera : cameras) {
        if (camera) camera->backgroundColor = currentColor;
    }
}

void SkyBackgroundColor::OnEnable() {
    Apply();
    GameEvents::AddOnGameClockTick(this, &SkyBackgroundColor::Apply);
}

void SkyBackgroundColor::OnDisable() { GameEvents::RemoveOnGameClockTick(this, &SkyBackgroundColor::Apply); }

ENGINE_REFLECT_DEFINE(SkyBackgroundColor, "SkyBackgroundColor", Base<MonoBehaviour>(),
                      Field("dayColor", &SkyBackgroundColor::dayColor),
                      Field("nightColor", &SkyBackgroundColor::nightColor),
                      Field("cameras", &SkyBackgroundColor::cameras));

}  // namespace longhaul
