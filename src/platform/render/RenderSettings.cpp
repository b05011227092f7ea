/*
 * Works out the sun that is drawn and restores the settings' defaults. The direction, colour and
 * intensity getters each look up the active light afresh, and fall back to the fixed values when
 * there is none.
 */
#include "platform/render/RenderSettings.h"

#include "platform/assets/Material.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reset.h"
#include "platform/core/Transform.h"
#include "platform/render/Light.h"

namespace engine {

Ref<Light> RenderSettings::ActiveSun() {
    // A sun that has been set is returned even when disabled, which SunIntensity turns into zero
    // rather than the fixed sun's intensity.
    if (sun) return sun;
    for (const Ref<Light>& light : Object::FindObjectsOfType<Light>())
        if (light->type == LightType::Directional && light->isActiveAndEnabled()) return light;
    return {};
}

Vector3 RenderSettings::SunDirection() {
    Ref<Light> light = ActiveSun();
    return light ? light->transform()->forward() : sunDirection;
}

Color RenderSettings::SunColor() {
    Ref<Light> light = ActiveSun();
    return light ? light->color : sunColor;
}

float RenderSettings::SunIntensity() {
    Ref<Light> light = ActiveSun();
    return light ? (light->enabled() ? light->intensity : 0.0f) : sunIntensity;
}

void RenderSettings::ResetToDefaults() {
    sun.reset();
    sunDirection = {0.0f, -0.8f, 0.6f};
    sunColor = {1.0f, 1.0f, 1.0f, 1.0f};
    sunIntensity = 1.0f;
    // ambientLight refers to the sky colour, so it is reset here too.
    ambientSkyColor = ambientEquatorColor = ambientGroundColor = {0.4f, 0.4f, 0.4f, 1.0f};
    fog = false;
    fogColor = {0.5f, 0.5f, 0.5f, 1.0f};
    fogDensity = 0.01f;
    fogMode = FogMode::ExponentialSquared;
    skybox.reset();
}

namespace {
ResetHook s_reset([] { RenderSettings::ResetToDefaults(); });
}

}  // namespace engine
