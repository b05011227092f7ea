/*
 * Lighting advances in two rhythms. Each clock tick recomputes the time of day and the phase, then
 * sets targets: a sun angle, a colour and an intensity. Each frame, Update moves the pivot and the
 * light towards those targets, using tickInterval as the time the move should take. Start has to
 * find the light and load the moon phase before the ticks can drive them. previousPhase,
 * lastIntensity and isDay carry the state of one tick into the next, which is how changes of
 * direction and the switch between day and night are noticed.
 */
#include "game/environment/DayNightManager.h"

#include <cmath>
#include <cstdio>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/environment/WeatherManager.h"
#include "game/events/GameEvents.h"
#include "game/save/CloudPrefs.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/assets/Shader.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderSettings.h"

namespace longhaul {
namespace {

ResetHook timeOfDayReset([] { DayNightManager::timeOfDay = 0; });

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

const PlayerStats* CurrentStats() {
    CareerState* state = CareerContext::Get();
    if (!state || !state->profile) return nullptr;
    return state->profile->GetStats().get();
}

std::string FormatClock(int hours, int minutes) {
    char text[32];
    std::snprintf(text, sizeof text, DayNightManager::kClockFormat, hours, minutes);
    return text;
}

}  // namespace

void DayNightManager::OnEnable() { GameEvents::AddOnGameClockTick(this, &DayNightManager::OnClockTick); }

void DayNightManager::OnDisable() {
    GameEvents::RemoveOnGameClockTick(this, &DayNightManager::OnClockTick);
    // The shader global outlives this component, so it is cleared here rather than left at the
    // last value.
    Shader::SetGlobalFloat(kDarkShadingProperty, 0.0f);
}

void DayNightManager::SetTickInterval(float seconds) {
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with zero and negatives.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
        Debug::LogError("DayNightManager.SetTickInterval: the interval must be a positive number of seconds, got " +
                            std::to_string(seconds) + "; it stays " + std::to_string(tickInterval),
                        this);
        return;
    }
    tickInterval = seconds;
}

bool DayNightManager::ComputeTimeOfDay() {
    const PlayerStats* stats = CurrentStats();
    const int clock = stats ? stats->GetClock() : 0;
    // The second modulo keeps the result in 0..1439 even for a negative sum, since % keeps the
    // sign of the dividend. With offset 720 and clock 800, 1520 becomes 80; a sum of -30 becomes
    // 1410.
    timeOfDay = ((clockStartOffset + clock) % minutesPerDay + minutesPerDay) % minutesPerDay;
    return stats != nullptr;
}

void DayNightManager::Start() {
    if (CareerState* state = CareerContext::Get()) clockStartOffset = state->config.clockStartOffset;
    ComputeTimeOfDay();

    sunLight = GetComponentInChildren<Light>();
    if (sunLight) {
        // Must come before the moon is placed, because the moon's position is taken from the
        // light's forward direction.
        sunLight->transform()->LookAt(*transform(), Vector3::up);
        sunFlare = sunLight->GetComponent<LensFlare>();
    } else {
        Debug::Log("DayNightManager: no sun light among the children; the sun is not driven", this);
    }
    if (moon) {
        if (sunLight) moon->SetPosition(sunLight->transform()->forward() * skyDistance);
        if (Ref<Renderer> renderer = moon->GetComponentInChildren<Renderer>()) moonMaterial = renderer->material();
    }
    if (sunLight) {
        Ref<Transform> t = sunLight->transform();
        // Only the size of the authored z counts, and the light always ends up on the negative z
        // side: a local z of 2 or -2 with skyDistance 1000 gives -2000.
        t->SetLocalPosition(Vector3::back * std::fabs(t->localPosition().z * skyDistance));
    }
    dayDuration = dayEnd - dayStart;
    nightDuration = minutesPerDay - dayEnd + dayStart;

    // The first run stores the configured phase, so later runs continue from the saved value
    // instead of the field's.
    if (CloudPrefs::HasKey(kMoonPhaseKey)) {
        moonPhase = CloudPrefs::GetFloat(kMoonPhaseKey);
    } else {
        CloudPrefs::SetFloat(kMoonPhaseKey, moonPhase);
    }
    Shader::SetGlobalFloat(kDarkShadingProperty, 0.0f);

    phase = ComputeDayPhase();
    lastIntensity = sunLight ? sunLight->intensity : 0.0f;
    if (dayStart < timeOfDay && timeOfDay < dayEnd) {
        const Color c = sunColors.Evaluate(phase);
        if (smoothTransitions) {
            // Aims the fade at the current colour from the light's present state, so the light
            // already moves before the first clock tick arrives.
            targetColor = c;
            startColor = sunLight ? sunLight->color : c;
            targetIntensity = c.a * intensityMultiplier;
            startIntensity = sunLight ? sunLight->intensity : 0.0f;
            fadeElapsed = 0.0f;
        } else if (sunLight) {
            sunLight->color = c;
            sunLight->intensity = c.a;
        }
    } else {
        targetIntensity = startIntensity = 0.0f;
    }
}

float DayNightManager::ComputeDayPhase() const {
    if (dayStart <= timeOfDay && timeOfDay <= dayEnd) {
        const int duration = dayEnd - dayStart;
        // An empty window yields 0 instead of a division by zero.
        return duration > 0 ? Mathf::Clamp01(float(timeOfDay - dayStart) / float(duration)) : 0.0f;
    }
    // Minutes after midnight are shifted by a day so that the night is one unbroken range. With
    // the day at 360..1080, minute 120 becomes 1560, which is 480 of 720 night minutes, or about
    // 0.67.
    const int t = timeOfDay < dayStart ? timeOfDay + minutesPerDay : timeOfDay;
    const int duration = minutesPerDay - dayEnd + dayStart;
    return duration > 0 ? Mathf::Clamp01(float(t - dayEnd) / float(duration)) : 0.0f;
}

float DayNightManager::GetNormalizedSunIntensity() const {
    if (!sunLight) return 1.0f;
    // Takes out the multiplier that the smooth path puts into targetIntensity.
    return sunLight->intensity / intensityMultiplier;
}

Color DayNightManager::GetSunColor() const { return sunLight ? sunLight->color : kNoSunColor; }

Color DayNightManager::GetDaylightColor() const { return isDay ? sunColors.Evaluate(phase) : Color(0.0f, 0.0f, 0.0f, 0.0f); }

void DayNightManager::SetSunFlareEnabled(bool enabled) {
    if (sunFlare) sunFlare->SetEnabled(enabled);
}

float DayNightManager::GetBrightness() const {
    return (GetNormalizedSunIntensity() + 3.0f * RenderSettings::ambientSkyColor.grayscale()) * 0.5f;
}

std::string DayNightManager::FormatHoursMinutes(int minutes) { return FormatClock(minutes / 60, minutes % 60); }

std::string DayNightManager::FormatTimeOfDay(int minutes) {
    // Drops whole days from the hour: 1500 minutes give 25 - 24 = 1 hour and 0 minutes, so 01:00,
    // where FormatHoursMinutes would give 25:00.
    return FormatClock(minutes / 60 - 24 * (minutes / minutesPerDay), minutes % 60);
}

std::string DayNightManager::GetCurrentTimeText() {
    CareerState* state = CareerContext::Get();
    if (!state || !state->profile || !state->profile->GetStats()) return std::string(kClockPlaceholder);
    return FormatHoursMinutes((state->config.clockStartOffset + state->profile->GetStats()->GetClock()) % minutesPerDay);
}

void DayNightManager::OnClockTick() {
    // The time has to be refreshed first, since UpdateLighting derives the phase and the day or
    // night branch from timeOfDay.
    ComputeTimeOfDay();
    UpdateLighting();
}

void DayNightManager::ApplyColor(const Color& c) {
    if (smoothTransitions) {
        targetColor = c;
        // The new fade starts from what the light shows now, not from the old target, so a tick
        // that arrives before the last fade is done causes no jump.
        startColor = sunLight ? sunLight->color : c;
        targetIntensity = c.a * intensityMultiplier;
        startIntensity = sunLight ? sunLight->intensity : 0.0f;
        fadeElapsed = 0.0f;
    } else if (sunLight) {
        sunLight->color = c;
        sunLight->intensity = c.a;
    }
}

void DayNightManager::UpdateLighting() {
    phase = ComputeDayPhase();
    if (IsDaytime()) {
        // The phase restarts near 0 at daybreak, so the old one is moved back by a whole window to
        // keep the step small and positive. A last night phase of 0.998 becomes -0.002, and a new
        // phase of 0 gives 0.36 degrees instead of about -180.
        if (!isDay) previousPhase -= 1.0f;
        const Vector3 angles(phase * 180.0f, 0.0f, 0.0f);
        angleStep = (phase - previousPhase) * 180.0f;
        if (Finite(angles)) {
            // Angles still at zero mean that no target has been set yet; the pivot then jumps
            // straight to its place instead of sweeping across the sky.
            if (sunAngles.sqrMagnitude() < 1e-10f && sunPivot) sunPivot->SetLocalRotation(Quaternion::Euler(angles));
            sunAngles = angles;
        }
        Color c = GetDaylightColor();
        // A weather manager in the scene replaces the gradient's colour, and with it the intensity
        // held in alpha.
        if (Ref<WeatherManager> weather = WeatherManager::GetInstance()) c = weather->GetSunColor(phase);
        ApplyColor(c);
        UpdateProbeIntensity();
        // lastIntensity dates from the end of the previous tick, so the comparison sees what
        // FadeSunLight has done since then or, without smoothing, what ApplyColor has just
        // written.
        if (sunLight && lastIntensity != sunLight->intensity) UpdateDarkShading(lastIntensity > sunLight->intensity);
        if (!isDay || firstUpdate) BeginDay();
    } else {
        if (isDay) previousPhase -= 1.0f;
        angleStep = (phase - previousPhase) * 180.0f;
        const Vector3 angles(phase * 180.0f + 180.0f, 0.0f, 0.0f);
        // Completes the previous tick's turn before a new target is set, so that a slow frame rate
        // cannot let the pivot fall further behind.
        if (sunPivot) sunPivot->SetLocalRotation(Quaternion::Euler(sunAngles));
        if (Finite(angles)) {
            if ((sunAngles.sqrMagnitude() < 1e-10f || isDay) && sunPivot) sunPivot->SetLocalRotation(Quaternion::Euler(angles));
            sunAngles = angles;
        }
        if (sunLight) sunLight->intensity = 0.0f;
        if (smoothTransitions) {
            // With both ends at zero, the fade in Update cannot bring the light back during the
            // night.
            targetIntensity = startIntensity = 0.0f;
            fadeElapsed = 0.0f;
        }
        // firstUpdate forces the announcement when the game starts at night, because isDay is
        // false from the outset and would show no change. This must run before lastIntensity is
        // overwritten below, as BeginNight compares against it.
        if (isDay || firstUpdate) BeginNight();
    }
    firstUpdate = false;
    lastIntensity = sunLight ? sunLight->intensity : 0.0f;
    previousPhase = phase;
}

bool DayNightManager::UpdateDarkShading(bool darkening) {
    if (darkening == darkShading) return darkShading;
    const float brightness = GetBrightness();
    // Between 0.6 and 0.7 both tests can pass, so the direction decides: at 0.65 a falling light
    // turns dark shading on and a rising one turns it off.
    if (darkening && brightness < 0.7f) {
        Shader::SetGlobalFloat(kDarkShadingProperty, 1.0f);
        darkShading = true;
        Shader::DisableKeyword(kLitKeyword);
        Shader::EnableKeyword(kDarkKeyword);
    } else if (!darkening && brightness > 0.6f) {
        Shader::SetGlobalFloat(kDarkShadingProperty, 0.0f);
        darkShading = false;
        Shader::EnableKeyword(kLitKeyword);
        Shader::DisableKeyword(kDarkKeyword);
    }
    return darkShading;
}

void DayNightManager::UpdateProbeIntensity() {
    if (!driveProbeIntensity || !dayProbe) return;
    const float sun = sunLight ? sunLight->intensity : 0.0f;
    // The sun is clamped to 0..1, so the probe never leaves its range: a range of 0.2..1 with a
    // sun of 0.5 gives 0.6.
    dayProbe->intensity = Mathf::Lerp(probeIntensityRange.x, probeIntensityRange.y, Mathf::Clamp01(sun));
}

void DayNightManager::SetProbes(bool day) {
    if (dayProbe) dayProbe->SetEnabled(day);
    if (nightProbe) nightProbe->SetEnabled(!day);
}

void DayNightManager::BeginDay() {
    // Set before the event is raised, so that listeners who read isDay already see the new state.
    isDay = true;
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnNightEnded();
    SetProbes(true);
    // The phase is shown first and advanced afterwards, so the stored value is the one for the
    // next daybreak. A moonPhase of 9.5 shows as 1.
    if (moonMaterial) moonMaterial->SetInt(kMoonPhaseProperty, int(std::fmod(moonPhase, 8.0f)));
    moonPhase += moonPhaseStep;
    CloudPrefs::SetFloat(kMoonPhaseKey, moonPhase);
}

void DayNightManager::BeginNight() {
    isDay = false;
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnNightStarted();
    SetProbes(false);
    if (sunLight && lastIntensity != sunLight->intensity) UpdateDarkShading(lastIntensity > sunLight->intensity);
}

void DayNightManager::Update() {
    if (moon) {
        if (Ref<Camera> camera = Camera::main()) moon->LookAt(*camera->transform(), Vector3::up);
    }
    RotateSun();
    if (smoothTransitions) FadeSunLight();
    FollowPlayerTruck();
}

void DayNightManager::RotateSun() {
    if (!sunPivot) return;
    // Spreads the tick's angle over the interval. With a 720-minute day and one minute per tick,
    // angleStep is 0.25 degrees; a 0.02 s frame at a 0.5 s interval turns 0.01 degrees.
    const float maxStep = Time::deltaTime() * angleStep / tickInterval;
    // tickInterval is a public field, so a zero can arrive without passing SetTickInterval; the
    // infinite or NaN step that results is dropped here.
    if (!std::isfinite(maxStep)) return;
    sunPivot->SetLocalRotation(
        Quaternion::RotateTowards(sunPivot->localRotation(), Quaternion::Euler(sunAngles), maxStep));
}

void DayNightManager::FadeSunLight() {
    fadeElapsed += Time::deltaTime();
    if (!sunLight) return;
    // Reaches 1 after one interval and stays there, so a late tick leaves the light resting on its
    // target.
    const float t = Mathf::Clamp01(fadeElapsed / tickInterval);
    sunLight->color = Color::Lerp(startColor, targetColor, t);
    sunLight->intensity = Mathf::Lerp(startIntensity, targetIntensity, t);
}

void DayNightManager::FollowPlayerTruck() {
    CareerState* state = CareerContext::Get();
    if (!state || !state->playerTruck) return;
    const Vector3 truck = state->playerTruck->transform()->position();
    transform()->SetPosition(Vector3(truck.x, transform()->position().y, truck.z) + followOffset);
}

ENGINE_REFLECT_DEFINE(DayNightManager, "DayNightManager", Base<MonoBehaviour>(),
                      Field("clockStartOffset", &DayNightManager::clockStartOffset),
                      Field("followOffset", &DayNightManager::followOffset), Field("dayStart", &DayNightManager::dayStart),
                      Field("dayEnd", &DayNightManager::dayEnd), Field("sunColors", &DayNightManager::sunColors),
                      Field("intensityMultiplier", &DayNightManager::intensityMultiplier),
                      Field("skyDistance", &DayNightManager::skyDistance), Field("moonPhase", &DayNightManager::moonPhase),
                      Field("moonPhaseStep", &DayNightManager::moonPhaseStep),
                      Field("sunPivot", &DayNightManager::sunPivot), Field("moon", &DayNightManager::moon),
                      Field("dayProbe", &DayNightManager::dayProbe), Field("nightProbe", &DayNightManager::nightProbe),
                      Field("driveProbeIntensity", &DayNightManager::driveProbeIntensity),
                      Field("probeIntensityRange", &DayNightManager::probeIntensityRange),
                      Field("smoothTransitions", &DayNightManager::smoothTransitions),
                      Field("tickInterval", &DayNightManager::tickInterval));

}  // namespace longhaul
