/*
 * Drives the weather from the game loop: while time runs, Update ticks the current effect, looks
 * for a successor once it has finished, then writes fog, ambient light and clouds. A selection
 * snapshots the scene's fog and ambient values, asks the zone with the highest weight for an
 * effect and passes it to ApplyEffect, which ends the old effect before starting the new one. Fog
 * and ambient then fade from that snapshot by the effect's blend. Selection, fog and ambient share
 * one set of zone weights, which Update must invalidate before any of them runs.
 */
#include "game/environment/WeatherManager.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/environment/AmbienceZone.h"
#include "game/environment/DayNightManager.h"
#include "game/environment/FogZoneTrigger.h"
#include "game/events/GameEvents.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"

namespace longhaul {
namespace {

Ref<WeatherManager>& InstanceSlot() { return StaticInstanceSlot<WeatherManager, SceneSingleton<WeatherManager>>(); }

// In C++ the remainder of a negative number is negative or zero, so a day is added before the
// second modulo. 1500 gives 60, and -30 stays -30 after the first modulo, becomes 1410, and
// remains 1410.
int Wrap(int minute) {
    return ((minute % WeatherManager::kMinutesPerDay) + WeatherManager::kMinutesPerDay) % WeatherManager::kMinutesPerDay;
}

// Both ends belong to the window: with 360 to 600 the effect is in at minute 600 and out at 601.
// Nothing is wrapped here, so callers pass a minute already brought into 0 to 1439.
bool InWindow(int minute, const WeatherEffect& effect) {
    return int(effect.startMinute) <= minute && minute <= int(effect.endMinute);
}

Color BlendColor(const Color& from, const Color& to, float blend) { return Color::Lerp(from, to, blend); }

}  // namespace

// ---- Lifecycle ----

void WeatherManager::Awake() {
    Ref<WeatherManager>& slot = InstanceSlot();
    // The flag is what keeps a losing copy inert: OnEnable, Start, Update and OnDisable test it,
    // so the copy neither subscribes to events nor takes over the fog nor restores values it did
    // not change.
    if (slot && slot.get() != this) {
        duplicate_ = true;
        Object::Destroy(gameObject());
        return;
    }
    slot = MakeRef(this);
    AssignZoneIndices();
}

void WeatherManager::OnDestroy() {
    Ref<WeatherManager>& slot = InstanceSlot();
    // The slot is cleared only by its holder; otherwise destroying a duplicate would unregister
    // the live manager.
    if (slot.get() == this) slot.reset();
}

void WeatherManager::OnEnable() {
    if (duplicate_) return;
    GameEvents::AddOnPlayerTruckSpawned(this, &WeatherManager::OnPlayerTruckSpawned);
    GameEvents::AddOnGameClockTick(this, &WeatherManager::OnClockTick);
    FogZoneTrigger::SetFogOwner(this);
}

void WeatherManager::OnDisable() {
    if (duplicate_) return;
    GameEvents::RemoveOnPlayerTruckSpawned(this, &WeatherManager::OnPlayerTruckSpawned);
    GameEvents::RemoveOnGameClockTick(this, &WeatherManager::OnClockTick);
    // Another manager may have claimed the fog since OnEnable, so ownership is given up only while
    // it is still held here.
    if (FogZoneTrigger::FogOwner() == this) FogZoneTrigger::SetFogOwner(nullptr);
    RestoreChangedValues();
}

void WeatherManager::Start() {
    if (duplicate_) return;
    // The fallback must come before the selection below, because the snapshot reads the sky blend
    // limits from this material.
    if (!skyboxMaterial) skyboxMaterial = RenderSettings::skybox;
    // The camera is looked up afterwards, so with cameraTransform still unset this call takes the
    // snapshot and picks no effect. The weather then starts from the instant selection in Update.
    SelectWeather(false);
    if (Ref<Camera> camera = Camera::main()) cameraTransform = camera->transform();
    if (skyPlane) {
        Ref<Renderer> renderer = skyPlane->GetComponent<Renderer>();
        cloudMaterial = renderer ? renderer->material() : Ref<Material>();
    } else {
        cloudMaterial = skyboxMaterial;
    }
    CacheDefaultSunGradient();
    if (!audioSource) audioSource = GetComponent<AudioSource>();
}

void WeatherManager::AssignZoneIndices() {
    // The index is the position in the list, with empty slots counted, so that it matches the
    // position of the zone's weight in zoneWeights. Reordering zones at run time requires another
    // call.
    for (size_t i = 0; i < zones.size(); ++i) {
        if (zones[i]) zones[i]->index = int(i);
    }
}

// ---- Clock and day ----

float WeatherManager::GetDayFactor() {
    if (Ref<DayNightManager> dayNight = DayNightManager::GetInstance()) return dayNight->GetDaylightColor().a;
    for (const Ref<Light>& light : Object::FindObjectsOfType<Light>()) {
        if (light && light->type == LightType::Directional) return light->intensity;
    }
    return 1.0f;
}

float WeatherManager::GetDayPhase() {
    Ref<DayNightManager> dayNight = DayNightManager::GetInstance();
    return dayNight ? dayNight->ComputeDayPhase() : 0.0f;
}

int WeatherManager::GetCareerMinute() {
    CareerState* state = CareerContext::Get();
    if (!state || !state->profile) return 0;
    return Wrap(state->profile->GetStats()->GetClock());
}

int WeatherManager::GetTimeOfDay() {
    CareerState* state = CareerContext::Get();
    if (!state) return 0;
    // A missing profile counts as clock 0, leaving the start offset alone as the time of day. With
    // an offset of 480 and a clock of 1000 the sum 1480 wraps to minute 40.
    const int clock = state->profile ? state->profile->GetStats()->GetClock() : 0;
    return Wrap(state->config.clockStartOffset + clock);
}

bool WeatherManager::CanPlayNow(const Ref<WeatherEffect>& effect) {
    // An empty reference cannot be played, whereas IsEffectAllowedAt answers true for one: there
    // the question is whether something has to be stopped.
    if (!effect) return false;
    if (!effect->dependsOnTimeOfDay) return true;
    return InWindow(GetTimeOfDay(), *effect);
}

bool WeatherManager::IsEffectAllowedAt(int minute, const Ref<WeatherEffect>& effect) {
    if (!effect || !effect->dependsOnTimeOfDay) return true;
    return InWindow(Wrap(minute), *effect);
}

void WeatherManager::OnClockTick() {
    if (!currentEffect) return;
    // Progress 0 means the successor is not moved ahead. If the selection yields nothing that fits
    // the time, the old effect stays current and Update tries again once it reports itself
    // finished.
    if (!IsEffectAllowedAt(GetTimeOfDay(), currentEffect)) SetWeather(false, Ref<WeatherEffect>(), 0.0f);
}

// ---- Selection and switching ----

void WeatherManager::SetWeather(bool instant, const Ref<WeatherEffect>& effect, float progress) {
    if (effect) {
        ApplyEffect(effect, false);
        return;
    }
    if (currentEffect) currentEffect->Finish();
    SelectWeather(instant);
    if (progress != 0.0f && currentEffect) currentEffect->SetProgress(progress);
}

void WeatherManager::SelectWeather(bool instant) {
    // The snapshot has to be taken before the new effect touches anything, since it is the
    // starting point of the fade. It is taken even when no effect is found afterwards.
    SnapshotEnvironment();
    Ref<WeatherEffect> next = ChooseNextEffect();
    if (!next) return;
    // The window is read against the time of day, as CanPlayNow and the clock tick read it.
    if (!InWindow(GetTimeOfDay(), *next)) return;
    ApplyEffect(next, instant);
}

Ref<WeatherEffect> WeatherManager::ChooseNextEffect() {
    // Weights already computed this frame are reused. With neither those nor a camera there is no
    // zone to ask, and the empty result leaves the current weather as it is.
    if (!hasZoneWeights && cameraTransform) EnsureZoneWeights();
    if (!hasZoneWeights) return {};
    Ref<WeatherZone> best;
    float bestWeight = -1.0f;
    for (size_t i = 0; i < zones.size() && i < zoneWeights.size(); ++i) {
        if (!zones[i]) continue;
        // Starting from -1 lets a zone of weight 0 win, so all-zero weights still yield a zone.
        // The strict comparison keeps the first of equals: 0.2, 0.5, 0.5 picks the second zone.
        if (zoneWeights[i] > bestWeight) {
            bestWeight = zoneWeights[i];
            best = zones[i];
        }
    }
    if (!best) return {};
    currentZone = best;
    return currentEffect ? best->ChooseNext(currentEffect) : best->ChooseRandom();
}

void WeatherManager::ApplyEffect(const Ref<WeatherEffect>& effect, bool instant) {
    if (!effect) return;
    // Choosing the running effect again only rewinds it. Ending and starting it would respawn its
    // particles, undo and redo its shader changes, and raise both events for weather that has not
    // changed.
    if (effect.get() == currentEffect.get()) {
        RestartCurrentEffect();
        return;
    }
    // The order matters to the shader changes: ending marks the old effect's materials and globals
    // as reverting, and starting then takes over those the new effect also uses, which stops their
    // restore routines.
    EndCurrentEffect(instant);
    StartEffect(effect, instant);
    if (instant) {
        effect->beginPhaseDone = true;
        effect->CompleteBeginPhase();
    }
}

void WeatherManager::RestartCurrentEffect() {
    if (!currentEffect) return;
    // The begin phase is marked done so the repeat continues at full strength. Clearing the
    // finished flag keeps the next Update from selecting again at once.
    currentEffect->beginPhaseDone = true;
    currentEffect->totalTime = 0.0f;
    currentEffect->finished = false;
    currentEffect->CompleteBeginPhase();
}

void WeatherManager::EndCurrentEffect(bool instant) {
    EndParticles();
    if (currentEffect) {
        RevertMaterialEffects(currentEffect, instant);
        RevertGlobalChanges(currentEffect, instant);
    }
    // Raised while currentEffect is still the ending one, and also when there was none, so
    // handlers must accept an empty reference.
    RaiseOnWeatherEnded(currentEffect);
}

void WeatherManager::StartEffect(const Ref<WeatherEffect>& effect, bool instant) {
    // Particles come first because Begin is handed particleSystem. currentEffect is replaced
    // before the started event is raised, so a handler that reads the manager sees the new effect.
    SpawnParticles(effect);
    effect->Begin(particleSystem, audioSource);
    ApplyMaterialEffects(effect, instant);
    ApplyGlobalChanges(effect, instant);
    particlePositionVelocityOffsetScale = effect->particleVelocityOffsetScale;
    currentEffect = effect;
    StartCoroutine(TransitionClouds(instant));
    RaiseOnWeatherStarted(effect);
}

// ---- Frame update ----

void WeatherManager::UpdateCameraTransform() {
    if (cameraTransform) return;
    if (Ref<Camera> camera = Camera::main()) cameraTransform = camera->transform();
}

void WeatherManager::Update() {
    // At time scale 0 the whole update is skipped, so fog, light and clouds keep their last values
    // during a pause.
    if (duplicate_ || Time::timeScale() == 0.0f) return;
    // The camera may have moved, so last frame's weights are dropped before anything can read
    // them.
    hasZoneWeights = false;
    UpdateCameraTransform();
    if (currentEffect) {
        // The tick precedes the fog, ambient and sun updates, which read the effect's blend.
        currentEffect->Tick(Time::deltaTime());
        if (currentEffect->IsFinished()) {
            SelectWeather(false);
        } else {
            UpdateParticles();
        }
    } else {
        // With no weather to fade from, the first effect is put in place at once.
        SelectWeather(true);
    }
    CleanUpParticles();
    UpdateFog();
    UpdateAmbient();
    UpdateClouds();
    if (calculateSunColorEveryFrame) UpdateSunColor();
}

const std::vector<float>* WeatherManager::GetZoneWeights() {
    if (cameraTransform) {
        const std::vector<float>* weights = AmbienceZone::GetWeatherWeights(cameraTransform->position());
        if (!weights) return nullptr;
        // The weights are copied into the member, so later readers in the frame do not depend on
        // the registry's own storage.
        zoneWeights.assign(weights->begin(), weights->end());
    } else {
        zoneWeights.assign(zones.empty() ? 1 : zones.size(), 0.0f);
    }
    return &zoneWeights;
}

bool WeatherManager::EnsureZoneWeights() {
    // A failure is not remembered: while the registry returns null the flag stays false and each
    // call asks again.
    if (!hasZoneWeights) hasZoneWeights = GetZoneWeights() != nullptr;
    return hasZoneWeights;
}

void WeatherManager::SnapshotEnvironment() {
    prevFogColor = RenderSettings::fogColor;
    prevFogDensity = RenderSettings::fogDensity;
    if (skyboxMaterial) {
        if (skyboxMaterial->HasProperty(skyBlendUpperProperty)) {
            prevSkyBlendUpper = skyboxMaterial->GetFloat(skyBlendUpperProperty);
        }
        if (skyboxMaterial->HasProperty(skyBlendLowerProperty)) {
            prevSkyBlendLower = skyboxMaterial->GetFloat(skyBlendLowerProperty);
        }
    }
    prevAmbientSky = RenderSettings::ambientSkyColor;
    prevAmbientEquator = RenderSettings::ambientEquatorColor;
    prevAmbientGround = RenderSettings::ambientGroundColor;
}

FogSettings WeatherManager::ComputeEffectFog() const {
    // Needs a current effect, which UpdateFog checks first. A factor of 0 gives the night values
    // and 1 the day values.
    const float f = GetDayFactor();
    const FogSettings& night = currentEffect->nightFog;
    const FogSettings& day = currentEffect->dayFog;
    FogSettings fog;
    fog.color = Color::Lerp(night.color, day.color, f);
    fog.density = Mathf::Lerp(night.density, day.density, f);
    fog.skyBlendUpper = Mathf::Lerp(night.skyBlendUpper, day.skyBlendUpper, f);
    fog.skyBlendLower = Mathf::Lerp(night.skyBlendLower, day.skyBlendLower, f);
    return fog;
}

FogSettings WeatherManager::ComputeZoneFog() {
    FogSettings fog;
    if (!EnsureZoneWeights()) {
        fog.color = RenderSettings::fogColor;
        fog.density = RenderSettings::fogDensity;
        fog.skyBlendUpper = kNoZonesSkyBlendUpper;
        fog.skyBlendLower = kNoZonesSkyBlendLower;
        return fog;
    }
    const float f = GetDayFactor();
    // The weighted values are summed without dividing by the total weight, so the result keeps the
    // zones' scale when the weights add up to 1. Weights 0.25 and 0.75 with densities 0.01 and
    // 0.03 contribute 0.0025 and 0.0225, together 0.025.
    fog.color = Color(0.0f, 0.0f, 0.0f, 1.0f);
    for (size_t i = 0; i < zones.size() && i < zoneWeights.size(); ++i) {
        const WeatherZone* z = zones[i].get();
        // The weight is found through the index set by AssignZoneIndices; a zone whose index lies
        // outside the weights adds nothing.
        if (!z || z->index < 0 || size_t(z->index) >= zoneWeights.size()) continue;
        const float w = zoneWeights[size_t(z->index)];
        fog.color = fog.color + Color::Lerp(z->nightFog.color, z->dayFog.color, f) * w;
        fog.density += w * Mathf::Lerp(z->nightFog.density, z->dayFog.density, f);
        fog.skyBlendUpper += w * Mathf::Lerp(z->nightFog.skyBlendUpper, z->dayFog.skyBlendUpper, f);
        fog.skyBlendLower += w * Mathf::Lerp(z->nightFog.skyBlendLower, z->dayFog.skyBlendLower, f);
    }
    return fog;
}

void WeatherManager::UpdateFog() {
    if (!RenderSettings::fog) RenderSettings::fog = true;
    FogSettings fog;
    const bool effectFog = (currentEffect && currentEffect->overrideFog) || !cameraTransform;
    if (effectFog) {
        if (!currentEffect) return;  // neither a camera nor an effect: the fog stays
        fog = ComputeEffectFog();
    } else {
        fog = ComputeZoneFog();
    }
    // During the fade the target is mixed with the snapshot, not with last frame's output, so the
    // result depends on blend alone and not on the frame rate. From density 0.01 to 0.03 at blend
    // 0.5 it is 0.02.
    if (currentEffect && currentEffect->blend < 1.0f) {
        const float b = currentEffect->blend;
        fog.color = BlendColor(prevFogColor, fog.color, b);
        fog.density = Mathf::Lerp(prevFogDensity, fog.density, b);
        if (skyboxMaterial) {
            fog.skyBlendUpper = Mathf::Lerp(prevSkyBlendUpper, fog.skyBlendUpper, b);
            fog.skyBlendLower = Mathf::Lerp(prevSkyBlendLower, fog.skyBlendLower, b);
        }
    }
    // The weather owns the fog colour; the fog zones the truck is in blend theirs over it.
    RenderSettings::fogColor = FogZoneTrigger::ApplyToFog(fog.color);
    RenderSettings::fogDensity = fog.density;
    if (skyboxMaterial) {
        skyboxMaterial->SetFloat(skyBlendUpperProperty, fog.skyBlendUpper);
        skyboxMaterial->SetFloat(skyBlendLowerProperty, fog.skyBlendLower);
    }
}

AmbientSettings WeatherManager::ComputeEffectAmbient() const {
    AmbientSettings current{RenderSettings::ambientSkyColor, RenderSettings::ambientEquatorColor,
                            RenderSettings::ambientGroundColor};
    // Without a camera or an effect the present colours are returned, so that UpdateAmbient writes
    // back what is already there.
    if (!cameraTransform || !currentEffect) return current;
    const float f = GetDayFactor();
    const float b = currentEffect->blend;
    const AmbientSettings& night = currentEffect->nightAmbient;
    const AmbientSettings& day = currentEffect->dayAmbient;
    AmbientSettings a;
    // The fade from the snapshot is already included here, which is why UpdateAmbient blends only
    // the zone result.
    a.sky = BlendColor(prevAmbientSky, Color::Lerp(night.sky, day.sky, f), b);
    a.equator = BlendColor(prevAmbientEquator, Color::Lerp(night.equator, day.equator, f), b);
    a.ground = BlendColor(prevAmbientGround, Color::Lerp(night.ground, day.ground, f), b);
    return a;
}

AmbientSettings WeatherManager::ComputeZoneAmbient() {
    AmbientSettings current{RenderSettings::ambientSkyColor, RenderSettings::ambientEquatorColor,
                            RenderSettings::ambientGroundColor};
    if (!cameraTransform || !EnsureZoneWeights()) return current;
    const Color clear(0.0f, 0.0f, 0.0f, 0.0f);
    // Too few weights give all-zero colours rather than a sum over part of the zones.
    if (zoneWeights.size() < zones.size()) return AmbientSettings{clear, clear, clear};
    AmbientSettings day{clear, clear, clear};
    AmbientSettings night{clear, clear, clear};
    for (const Ref<WeatherZone>& zone : zones) {
        const WeatherZone* z = zone.get();
        if (!z || z->index < 0 || size_t(z->index) >= zoneWeights.size()) continue;
        const float w = zoneWeights[size_t(z->index)];
        day.sky = day.sky + z->dayAmbient.sky * w;
        day.equator = day.equator + z->dayAmbient.equator * w;
        day.ground = day.ground + z->dayAmbient.ground * w;
        night.sky = night.sky + z->nightAmbient.sky * w;
        night.equator = night.equator + z->nightAmbient.equator * w;
        night.ground = night.ground + z->nightAmbient.ground * w;
    }
    const float f = GetDayFactor();
    return AmbientSettings{Color::Lerp(night.sky, day.sky, f), Color::Lerp(night.equator, day.equator, f),
                           Color::Lerp(night.ground, day.ground, f)};
}

void WeatherManager::UpdateAmbient() {
    AmbientSettings a;
    if (currentEffect && currentEffect->overrideAmbient) {
        a = ComputeEffectAmbient();
    } else if (cameraTransform) {
        a = ComputeZoneAmbient();
        if (currentEffect && currentEffect->blend < 1.0f) {
            const float b = currentEffect->blend;
            a.sky = BlendColor(prevAmbientSky, a.sky, b);
            a.equator = BlendColor(prevAmbientEquator, a.equator, b);
            a.ground = BlendColor(prevAmbientGround, a.ground, b);
        }
    } else {
        a = ComputeEffectAmbient();
    }
    RenderSettings::ambientSkyColor = a.sky;
    RenderSettings::ambientEquatorColor = a.equator;
    RenderSettings::ambientGroundColor = a.ground;
}

// ---- Sun colour ----

void WeatherManager::CacheDefaultSunGradient() {
    if (Ref<DayNightManager> dayNight = DayNightManager::GetInstance()) defaultSunGradient = dayNight->sunColors;
    currentSunGradient = defaultSunGradient;
    currentSunOwner_.reset();
    currentSunIsDefault_ = true;
}

Color WeatherManager::GetSunColor(float phase) const {
    // The effects' own gradients show only when the colour is computed every frame; otherwise
    // callers get the default gradient at the phase they ask for.
    return calculateSunColorEveryFrame ? sunColor : defaultSunGradient.Evaluate(phase);
}

void WeatherManager::UpdateSunColor() {
    const float t = GetDayPhase();
    sunColor = currentSunGradient.Evaluate(t);
    if (!currentEffect) return;
    const bool own = currentEffect->overrideSunGradient;
    const Gradient& target = own ? currentEffect->sunGradient : defaultSunGradient;
    // currentSunGradient stays the old one throughout the fade, so each frame mixes from the old
    // gradient at the present phase. At blend 0.25 the colour is a quarter of the way to the
    // target.
    if (currentEffect->blend < 1.0f) {
        sunColor = Color::Lerp(sunColor, target.Evaluate(t), currentEffect->blend);
        return;
    }
    // Once the fade is over the target becomes the current gradient. The owner and default flag
    // identify what is held, so the gradient is copied once per change instead of every frame.
    const bool differs = own ? (currentSunIsDefault_ || currentSunOwner_.get() != currentEffect.get()) : !currentSunIsDefault_;
    if (differs) {
        currentSunGradient = target;
        currentSunIsDefault_ = !own;
        currentSunOwner_ = own ? currentEffect : Ref<WeatherEffect>();
        sunColor = target.Evaluate(t);
    }
}

void WeatherManager::OnPlayerTruckSpawned() {
    RenderSettings::fog = true;
    CareerState* state = CareerContext::Get();
    if (state && state->playerTruck) followedRigidbody = state->playerTruck->GetComponent<Rigidbody>();
}

// The configuration fields are registered here; run-time state such as currentEffect and the
// snapshot is not. StartEffect overwrites particlePositionVelocityOffsetScale, so its configured
// value lasts only until the first effect.
ENGINE_REFLECT_DEFINE(WeatherManager, "WeatherManager", Base<MonoBehaviour>(), Field("zones", &WeatherManager::zones),
                      Field("audioSource", &WeatherManager::audioSource),
                      Field("skyboxMaterial", &WeatherManager::skyboxMaterial),
                      Field("skyBlendUpperProperty", &WeatherManager::skyBlendUpperProperty),
                      Field("skyBlendLowerProperty", &WeatherManager::skyBlendLowerProperty),
                      Field("calculateSunColorEveryFrame", &WeatherManager::calculateSunColorEveryFrame),
                      Field("particlesRoot", &WeatherManager::particlesRoot), Field("skyPlane", &WeatherManager::skyPlane),
                      Field("cloudDensityProperty", &WeatherManager::cloudDensityProperty),
                      Field("cloudContrastProperty", &WeatherManager::cloudContrastProperty),
                      Field("cloudCutoutProperty", &WeatherManager::cloudCutoutProperty),
                      Field("cloudOffsetXProperty", &WeatherManager::cloudOffsetXProperty),
                      Field("cloudOffsetZProperty", &WeatherManager::cloudOffsetZProperty),
                      Field("cloudSizeProperty", &WeatherManager::cloudSizeProperty),
                      Field("sunFlareCutout", &WeatherManager::sunFlareCutout),
                      Field("particlePositionVelocityOffsetScale", &WeatherManager::particlePositionVelocityOffsetScale));

}  // namespace longhaul
