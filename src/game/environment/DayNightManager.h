#pragma once
// The day-and-night manager. It turns the career clock into a time of day (the clock plus the
// configuration's start offset, in minutes, 1440 to a day), turns the sun's pivot across the
// sky (0..180 degrees over the daylight window, 180..360 over the night), colours and dims the
// sun light from a gradient, sets the moon's phase, switches the day and night probes, flips
// the dark shading with hysteresis and announces daybreak and nightfall on the game events.
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/math/Gradient.h"
#include "platform/math/Vector2.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/LensFlare.h"
#include "platform/render/Light.h"

namespace longhaul {

class DayNightManager : public SceneSingleton<DayNightManager> {
public:
    static constexpr int minutesPerDay = 1440;
    // The tick interval until the clock hands over its own: the clock's default of 2 ticks a
    // second.
    static constexpr float kDefaultTickInterval = 0.5f;
    // Names of the values this manager publishes and stores.
    static constexpr std::string_view kMoonPhaseKey = "environment.moonPhase";
    static constexpr std::string_view kDarkShadingProperty = "_GlobalDarkShading";
    static constexpr std::string_view kLitKeyword = "SCENE_LIT";
    static constexpr std::string_view kDarkKeyword = "SCENE_DARK";
    static constexpr std::string_view kMoonPhaseProperty = "_MoonPhase";
    // The clock text: hours and minutes, and the text without a profile.
    static constexpr const char* kClockFormat = "%02d:%02d";
    static constexpr std::string_view kClockPlaceholder = "--:--";
    // The sun colour when there is no sun light.
    static constexpr Color kNoSunColor{1.0f, 0.97f, 0.65f, 1.0f};

    // The current time of day in minutes (0..1439).
    static inline int timeOfDay = 0;

    // General
    int clockStartOffset = 720;  // replaced at start-up by GameConfig::clockStartOffset
    Vector3 followOffset;
    int dayStart = 360;
    int dayEnd = 1080;
    // Sun settings: the sun colour over the daylight window; alpha is the intensity.
    Gradient sunColors;
    float intensityMultiplier = 1.0f;
    float skyDistance = 1000.0f;
    // Moon settings: the whole part modulo 8 is the phase shown; the step is added at daybreak.
    float moonPhase = 0.0f;
    float moonPhaseStep = 1.0f;
    // Object references
    Ref<Transform> sunPivot;
    Ref<Transform> moon;
    Ref<ReflectionProbe> dayProbe;
    Ref<Behaviour> nightProbe;
    bool driveProbeIntensity = true;
    Vector2 probeIntensityRange{0.0f, 1.0f};
    bool smoothTransitions = true;

    // Seconds between two clock ticks: the length of every fade and the time base of the sun's
    // turning.
    float tickInterval = kDefaultTickInterval;
    // The tick interval under the name the clock first used.
    float& intensityFactor = tickInterval;

    // Run-time state.
    Ref<Light> sunLight;
    Ref<LensFlare> sunFlare;
    Ref<Material> moonMaterial;
    int dayDuration = 0;
    int nightDuration = 0;
    float phase = 0.0f;
    float previousPhase = 0.0f;
    float angleStep = 0.0f;
    Vector3 sunAngles;
    Color startColor, targetColor;
    float startIntensity = 0.0f, targetIntensity = 0.0f, fadeElapsed = 0.0f;
    float lastIntensity = 0.0f;
    bool isDay = false;
    bool firstUpdate = true;
    bool darkShading = false;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    // dayStart <= timeOfDay <= dayEnd.
    bool IsDaytime() const { return dayStart <= timeOfDay && timeOfDay <= dayEnd; }
    // Lamps are on outside the daylight window (both of its ends count as day).
    bool AreLightsOn() const { return !IsDaytime(); }
    static int GetTimeOfDay() { return timeOfDay; }

    // Stores the interval; a value that is not a positive finite number is refused with an
    // error line and the interval stays.
    void SetTickInterval(float seconds);
    // The clock's first name for SetTickInterval.
    void SetIntensityFactor(float seconds) { SetTickInterval(seconds); }

    // Progress through the daylight window, or through the night, 0..1.
    float ComputeDayPhase() const;
    // The sun light's intensity over the multiplier; 1 without a sun light.
    float GetNormalizedSunIntensity() const;
    Color GetSunColor() const;
    // The gradient at the phase by day; clear black by night.
    Color GetDaylightColor() const;
    void SetSunFlareEnabled(bool enabled);
    // (normalised sun intensity + 3 x grey of the sky ambient) x 0.5.
    float GetBrightness() const;

    // Clock texts: minutes / 60 and minutes % 60; the hour within the day; and the game time
    // now, or the placeholder without a profile.
    static std::string FormatHoursMinutes(int minutes);
    static std::string FormatTimeOfDay(int minutes);
    static std::string GetCurrentTimeText();

    // The clock tick: the time of day anew (when a profile is loaded), then the lighting.
    void OnClockTick();
    void UpdateLighting();
    // The hysteresis switch: darkening below 0.7 turns dark shading on, brightening above 0.6
    // turns it off; returns the state.
    bool UpdateDarkShading(bool darkening);
    void UpdateProbeIntensity();
    void BeginDay();
    void BeginNight();

private:
    // The career clock plus the offset, when a profile with stats is loaded.
    bool ComputeTimeOfDay();
    void RotateSun();
    void FadeSunLight();
    void FollowPlayerTruck();
    void ApplyColor(const Color& c);
    void SetProbes(bool day);
};

ENGINE_REFLECT_DECLARE(DayNightManager);

}  // namespace longhaul
