/*
 * Runs one weather effect through a blend-in phase and a main phase of random length. Begin resets
 * the state and draws that length, then Tick moves the clocks: blend climbs to 1,
 * CompleteBeginPhase starts the sound and announces the weather, and the main phase runs until its
 * length is passed and finished is set. SkipToMainPhase, MarkBeginPhaseDone and Finish jump ahead
 * in this sequence. The state only records progress; applying fog, materials or particles is not
 * done here.
 */
#include "game/environment/WeatherEffect.h"

#include "game/environment/AudioManager.h"
#include "game/environment/WeatherManager.h"
#include "platform/math/Random.h"

namespace longhaul {
namespace {

// Used for both fades and separate from transitionDuration. The fade-out starts as finished is
// set, so the sound can outlast the run.
constexpr float kSoundFadeSeconds = 5.0f;

}  // namespace

// Call this before the other run methods: it supplies the source and the main phase's length. The
// clip is only assigned here; the fade-in comes with CompleteBeginPhase.
void WeatherEffect::Begin(const Ref<ParticleSystem>& particles, const Ref<AudioSource>& source) {
    beginPhaseDone = false;
    finished = false;
    totalTime = 0.0f;
    phaseTime = 0.0f;
    blend = 0.0f;
    audioSource = source;
    if (audioSource) audioSource->clip = sound;
    particleSystem = particles;
    // Linear between the two limits: 20 and 40 with a random value of 0.25 give 25 seconds, and
    // equal limits give a fixed length.
    iterationLength = iterationMinLength + Random::value() * (iterationMaxLength - iterationMinLength);
}

// The second test is not an else: the tick that completes the blend also enters the main phase,
// with phaseTime back at 0.
void WeatherEffect::Tick(float deltaTime) {
    totalTime += deltaTime;
    phaseTime += deltaTime;
    if (!beginPhaseDone) UpdateBeginPhase();
    if (beginPhaseDone) UpdateMainPhase();
}

void WeatherEffect::UpdateBeginPhase() {
    phase = 0;
    // With a duration of 5, 2 seconds give 0.4. Clamping turns any overshoot into exactly 1, so
    // the equality test below is reliable.
    blend = Mathf::Clamp01(phaseTime / transitionDuration);
    if (blend == 1.0f) {
        // Set before the call, so listeners to the announcement already find the phase done.
        beginPhaseDone = true;
        CompleteBeginPhase();
    }
}

void WeatherEffect::UpdateMainPhase() {
    phase = 1;
    // Strictly greater: a 30 second phase is still running at exactly 30.
    if (phaseTime > iterationLength) {
        finished = true;
        phaseTime = 0.0f;
        FadeOutSound();
    }
}

// Shared by the normal end of the blend and by both ways of cutting it short. Resetting phaseTime
// drops the overshoot, so the main phase counts from 0. The announcement comes last, when the
// clock and blend are settled, and is left out when there is no manager.
void WeatherEffect::CompleteBeginPhase() {
    phaseTime = 0.0f;
    blend = 1.0f;
    if (sound && audioSource) AudioManager::FadeIn(audioSource, soundVolume, kSoundFadeSeconds);
    if (WeatherManager::GetInstance()) WeatherManager::RaiseOnWeatherEstablished(MakeRef(this));
}

void WeatherEffect::FadeOutSound() {
    if (sound && audioSource) AudioManager::FadeOut(audioSource, kSoundFadeSeconds);
}

// Ends the run from either phase. Marking the beginning done keeps a later Tick from resuming the
// blend; blend itself keeps its value.
void WeatherEffect::Finish() {
    beginPhaseDone = true;
    finished = true;
    phaseTime = 0.0f;
    FadeOutSound();
}

// Also clears finished and totalTime, but keeps the length Begin drew.
void WeatherEffect::SkipToMainPhase() {
    beginPhaseDone = true;
    totalTime = 0.0f;
    finished = false;
    CompleteBeginPhase();
}

// Unlike SkipToMainPhase, leaves totalTime and finished as they are.
void WeatherEffect::MarkBeginPhaseDone() {
    beginPhaseDone = true;
    CompleteBeginPhase();
}

// Refused while blending, because phaseTime then drives blend. Half of a 30 second phase sets 15;
// a progress of 1 sets exactly 30, so the run finishes on the next tick that adds time. The value
// is not clamped, and totalTime does not move.
bool WeatherEffect::SetProgress(float progress) {
    if (blend < 1.0f) return false;
    phaseTime = iterationLength * progress;
    return true;
}

bool WeatherEffect::IsActiveAtMinute(int minute) const {
    // C++ remainders keep the sign, so 1440 is added and the remainder taken again: -30 becomes
    // 1410 and 1500 becomes 60.
    const int m = ((minute % 1440) + 1440) % 1440;
    // The start must not be later than the end for a minute to match. dependsOnTimeOfDay is not
    // consulted here.
    return int(startMinute) <= m && m <= int(endMinute);
}

ENGINE_REFLECT_DEFINE(FogSettings, "FogSettings", Field("color", &FogSettings::color),
                      Field("density", &FogSettings::density), Field("skyBlendUpper", &FogSettings::skyBlendUpper),
                      Field("skyBlendLower", &FogSettings::skyBlendLower));
ENGINE_REFLECT_DEFINE(AmbientSettings, "AmbientSettings", Field("sky", &AmbientSettings::sky),
                      Field("equator", &AmbientSettings::equator), Field("ground", &AmbientSettings::ground));
ENGINE_REFLECT_DEFINE(CloudSettings, "CloudSettings", Field("density", &CloudSettings::density),
                      Field("contrast", &CloudSettings::contrast), Field("speed", &CloudSettings::speed),
                      Field("cutout", &CloudSettings::cutout), Field("size", &CloudSettings::size));
// previousTexture is not registered, as it is filled only at run time.
ENGINE_REFLECT_DEFINE(MaterialEffects, "MaterialEffects", Field("type", &MaterialEffects::type),
                      Field("material", &MaterialEffects::material), Field("property", &MaterialEffects::property),
                      Field("shader", &MaterialEffects::shader), Field("originalShader", &MaterialEffects::originalShader),
                      Field("value", &MaterialEffects::value), Field("vector", &MaterialEffects::vector),
                      Field("texture", &MaterialEffects::texture),
                      Field("changeDuration", &MaterialEffects::changeDuration),
                      Field("returnDuration", &MaterialEffects::returnDuration),
                      Field("previousFloat", &MaterialEffects::previousFloat),
                      Field("previousVector", &MaterialEffects::previousVector), Field("delay", &MaterialEffects::delay));
ENGINE_REFLECT_DEFINE(GlobalShaderChanges, "GlobalShaderChanges", Field("type", &GlobalShaderChanges::type),
                      Field("property", &GlobalShaderChanges::property), Field("value", &GlobalShaderChanges::value),
                      Field("vector", &GlobalShaderChanges::vector),
                      Field("changeDuration", &GlobalShaderChanges::changeDuration),
                      Field("returnDuration", &GlobalShaderChanges::returnDuration),
                      Field("previousFloat", &GlobalShaderChanges::previousFloat),
                      Field("previousVector", &GlobalShaderChanges::previousVector),
                      Field("delay", &GlobalShaderChanges::delay), Field("tex", &GlobalShaderChanges::tex));
// Only the authored settings are registered; the state reset by Begin is left out.
ENGINE_REFLECT_DEFINE(WeatherEffect, "WeatherEffect", Base<ScriptableObject>(),
                      Field("transitionDuration", &WeatherEffect::transitionDuration),
                      Field("iterationMinLength", &WeatherEffect::iterationMinLength),
                      Field("iterationMaxLength", &WeatherEffect::iterationMaxLength),
                      Field("canRepeat", &WeatherEffect::canRepeat),
                      Field("particleSpawnPhase", &WeatherEffect::particleSpawnPhase),
                      Field("particlesPrefab", &WeatherEffect::particlesPrefab),
                      Field("particleVelocityOffsetScale", &WeatherEffect::particleVelocityOffsetScale),
                      Field("particleRampTime", &WeatherEffect::particleRampTime), Field("sound", &WeatherEffect::sound),
                      Field("soundVolume", &WeatherEffect::soundVolume),
                      Field("dependsOnTimeOfDay", &WeatherEffect::dependsOnTimeOfDay),
                      Field("startMinute", &WeatherEffect::startMinute), Field("endMinute", &WeatherEffect::endMinute),
                      Field("materialEffects", &WeatherEffect::materialEffects),
                      Field("globalChanges", &WeatherEffect::globalChanges), Field("clouds", &WeatherEffect::clouds),
                      Field("overrideFog", &WeatherEffect::overrideFog), Field("dayFog", &WeatherEffect::dayFog),
                      Field("nightFog", &WeatherEffect::nightFog), Field("overrideAmbient", &WeatherEffect::overrideAmbient),
                      Field("dayAmbient", &WeatherEffect::dayAmbient), Field("nightAmbient", &WeatherEffect::nightAmbient),
                      Field("overrideSunGradient", &WeatherEffect::overrideSunGradient),
                      Field("sunGradient", &WeatherEffect::sunGradient));

}  // namespace longhaul
