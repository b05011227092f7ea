/*
 * Turns the sun's intensity into one daylight factor and blends both colour pairs by it. Apply
 * does the whole job and keeps no state that the next call depends on, so it can run at any time.
 * Disabling leaves the last colours in place.
 */
#include "game/environment/SkyBackgroundColor.h"

#include "game/environment/DayNightManager.h"
#include "game/events/GameEvents.h"
#include "platform/assets/Material.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Skybox.h"

namespace longhaul {

// An intensity of 0.5 gives 0.7 - 0.3 = 0.4, so the blend is 40% day.
float SkyBackgroundColor::DaylightFactor(float normalizedSunIntensity) {
    return Mathf::Clamp01(normalizedSunIntensity * 1.4f - 0.3f);
}

float SkyBackgroundColor::GetDaylightFactor() {
    const Ref<DayNightManager> manager = DayNightManager::GetInstance();
    return DaylightFactor(manager ? manager->GetNormalizedSunIntensity() : 1.0f);
}

void SkyBackgroundColor::Apply() {
    const float daylight = GetDaylightFactor();
    currentColor = Color::Lerp(nightColor, dayColor, daylight);
    currentHorizonColor = Color::Lerp(nightHorizonColor, dayHorizonColor, daylight);
    for (const Ref<Camera>& camera : cameras) {
        if (!camera) continue;
        camera->backgroundColor = currentColor;
        // The sky the camera clears to: its own, else the scene's.
        const Ref<Skybox> own = camera->GetComponent<Skybox>();
        // A camera's own sky counts only while its component is enabled and has a material.
        // Cameras that share the scene's sky write the same colours to it again, which changes
        // nothing.
        const Ref<Material> sky = own && own->enabled() && own->material ? own->material : RenderSettings::skybox;
        if (!sky) continue;
        sky->SetColor(Skybox::kTopColor, currentColor);
        sky->SetColor(Skybox::kBottomColor, currentHorizonColor);
    }
}

void SkyBackgroundColor::OnEnable() {
    // Applied before the first tick, so the colours do not wait for the clock.
    Apply();
    GameEvents::AddOnGameClockTick(this, &SkyBackgroundColor::Apply);
}

void SkyBackgroundColor::OnDisable() { GameEvents::RemoveOnGameClockTick(this, &SkyBackgroundColor::Apply); }

ENGINE_REFLECT_DEFINE(SkyBackgroundColor, "SkyBackgroundColor", Base<MonoBehaviour>(),
                      Field("dayColor", &SkyBackgroundColor::dayColor),
                      Field("nightColor", &SkyBackgroundColor::nightColor),
                      Field("dayHorizonColor", &SkyBackgroundColor::dayHorizonColor),
                      Field("nightHorizonColor", &SkyBackgroundColor::nightHorizonColor),
                      Field("cameras", &SkyBackgroundColor::cameras));

}  // namespace longhaul
