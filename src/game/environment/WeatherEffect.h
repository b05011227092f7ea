#pragma once
// A weather effect: an authored data asset saying how long the weather blends in and lasts, what
// it plays (particles, a sound loop), when in the day it may occur and what it does to the fog,
// the ambient light, the clouds, the sun colour, some materials and some global shader values.
// The asset also carries its own run-time state, so one asset runs as at most one effect.
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/assets/Material.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/assets/Shader.h"
#include "platform/assets/Texture.h"
#include "platform/audio/AudioSource.h"
#include "platform/math/Color.h"
#include "platform/math/Gradient.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector4.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/ParticleSystem.h"

namespace longhaul {

// Fog colour and density, and the skybox material's two fog-blend limits.
struct FogSettings {
    Color color{0.0f, 0.0f, 0.0f, 0.0f};
    float density = 0.0f;
    float skyBlendUpper = 0.0f;
    float skyBlendLower = 0.0f;
};

// The three gradient ambient colours.
struct AmbientSettings {
    Color sky{0.0f, 0.0f, 0.0f, 0.0f};
    Color equator{0.0f, 0.0f, 0.0f, 0.0f};
    Color ground{0.0f, 0.0f, 0.0f, 0.0f};
};

// The cloud layer's material values; speed scrolls the texture (x and z, units per second).
struct CloudSettings {
    float density = 0.0f;
    float contrast = 0.0f;
    Vector2 speed;
    float cutout = 0.0f;
    // How close to the ground the clouds seem to be.
    float size = 0.0f;
};

// Kinds of property a material or global change touches.
enum WeatherPropertyType { kWeatherFloat = 0, kWeatherTexture = 1, kWeatherVector = 2 };

// A change of one material property (optionally switching the material's shader).
struct MaterialEffects {
    int type = kWeatherFloat;
    Ref<Material> material;
    std::string property;
    // Switched to when the change is applied, when set.
    Ref<Shader> shader;
    // Returned to on undo; when empty, the remembered copy takes the shader the material had.
    Ref<Shader> originalShader;
    float value = 0.0f;
    Vector4 vector;
    // When set, a timed change only sets this texture after the delay.
    Ref<Texture> texture;
    float changeDuration = 0.0f;
    float returnDuration = 0.0f;
    float previousFloat = 0.0f;
    Vector4 previousVector;
    float delay = 0.0f;
    // Not authored: the texture the material held before the change, given back on undo.
    Ref<Texture> previousTexture;
};

// A change of one global shader value.
struct GlobalShaderChanges {
    int type = kWeatherFloat;
    std::string property;
    float value = 0.0f;
    Vector4 vector;
    float changeDuration = 0.0f;
    float returnDuration = 0.0f;
    float previousFloat = 0.0f;
    Vector4 previousVector;
    float delay = 0.0f;
    Ref<Texture> tex;
    // Not authored: the global texture before the change, given back on undo.
    Ref<Texture> previousTexture;
};

class WeatherEffect : public ScriptableObject {
public:
    // Duration
    float transitionDuration = 5.0f;
    float iterationMinLength = 30.0f;
    float iterationMaxLength = 30.0f;
    bool canRepeat = false;
    // Effects
    int particleSpawnPhase = 1;
    Ref<GameObject> particlesPrefab;
    float particleVelocityOffsetScale = 0.0f;
    float particleRampTime = 0.0f;
    Ref<AudioClip> sound;
    float soundVolume = 1.0f;
    bool dependsOnTimeOfDay = false;
    float startMinute = 0.0f;
    float endMinute = 1440.0f;
    std::vector<MaterialEffects> materialEffects;
    std::vector<GlobalShaderChanges> globalChanges;
    CloudSettings clouds;
    bool overrideFog = false;
    FogSettings dayFog;
    FogSettings nightFog;
    bool overrideAmbient = false;
    AmbientSettings dayAmbient;
    AmbientSettings nightAmbient;
    bool overrideSunGradient = false;
    Gradient sunGradient;

    // Run-time state, reset by Begin.
    bool beginPhaseDone = false;
    bool finished = false;
    float totalTime = 0.0f;
    float phaseTime = 0.0f;
    float blend = 0.0f;
    float iterationLength = 0.0f;
    int phase = 0;
    Ref<ParticleSystem> particleSystem;
    Ref<AudioSource> audioSource;

    // Starts a run: state reset, the clip set on the source, the main phase's length drawn.
    void Begin(const Ref<ParticleSystem>& particles, const Ref<AudioSource>& source);
    // Advances the run by a frame of scaled time.
    void Tick(float deltaTime);
    // Ends the beginning phase: blend 1, the sound fades in, the manager announces it.
    void CompleteBeginPhase();
    void FadeOutSound();
    void Finish();
    void SkipToMainPhase();
    void MarkBeginPhaseDone();
    // Places the run `progress` of the way through its main phase; only once fully blended.
    bool SetProgress(float progress);
    // Whether the minute of the day lies in the window (ends truncated, both inclusive).
    bool IsActiveAtMinute(int minute) const;
    bool IsFinished() const { return finished; }
    int GetPhase() const { return phase; }

private:
    void UpdateBeginPhase();
    void UpdateMainPhase();
};

ENGINE_REFLECT_DECLARE(FogSettings);
ENGINE_REFLECT_DECLARE(AmbientSettings);
ENGINE_REFLECT_DECLARE(CloudSettings);
ENGINE_REFLECT_DECLARE(MaterialEffects);
ENGINE_REFLECT_DECLARE(GlobalShaderChanges);
ENGINE_REFLECT_DECLARE(WeatherEffect);

}  // namespace longhaul
