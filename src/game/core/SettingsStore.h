#pragma once
// The player's settings: volumes, steering, graphics quality, distance unit and a few options.
// Process-wide values, loaded once from the preferences by the first GetInstance (every user
// calls it once before reading or writing values; the accessors do not load by themselves) and
// written back by the setters, which then raise SettingsStore::Changed.
#include <memory>
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "game/core/HubEvent.h"

namespace longhaul {

using SettingsChangedHandler = std::function<void()>;

class SettingsStore {
public:
    // Preference keys.
    static constexpr std::string_view kSoundVolumeKey = "settings.soundVolume";
    static constexpr std::string_view kMusicVolumeKey = "settings.musicVolume";
    static constexpr std::string_view kSteeringSensitivityKey = "settings.steeringSensitivity";
    static constexpr std::string_view kSteeringModeKey = "settings.steeringMode";
    static constexpr std::string_view kQualityLevelKey = "settings.qualityLevel";
    static constexpr std::string_view kDistanceUnitKey = "settings.distanceUnit";
    static constexpr std::string_view kListOptionKey = "settings.listOption";
    static constexpr std::string_view kToggleOptionKey = "settings.toggleOption";
    static constexpr std::string_view kNavigationEnabledKey = "settings.navigationEnabled";
    static constexpr std::string_view kCameraOptionKey = "settings.cameraOption";
    static constexpr std::string_view kHudControlOptionKey = "settings.hudControlOption";

    // Global shader value that carries the engine's shadow distance after a quality change.
    static constexpr std::string_view kShadowDistanceProperty = "_GlobalShadowDistance";

    // Device memory limits (megabytes) of the first-run quality choice.
    static constexpr int lowMemoryLimitMB = 1025;
    static constexpr int midMemoryLimitMB = 2049;

    // The store; the first call creates it and loads every value.
    static SettingsStore* GetInstance();

    static float GetSoundVolume();
    static float GetMusicVolume();
    static float GetSteeringSensitivity();
    static int GetSteeringMode();
    static int GetQualityLevel();
    static int GetDistanceUnit();
    static int GetListOption();
    static int GetToggleOption();
    static int GetNavigationEnabled();
    static int GetCameraOption();
    static int GetCameraOptionStatic() { return GetCameraOption(); }
    // True exactly when the HUD control option is 1.
    static bool GetHudControlOption();

    // The steering mode's name; empty for a mode outside 0..2.
    static std::string GetSteeringModeName();
    static std::string GetDistanceUnitLabel();
    static std::string GetSpeedUnitLabel();

    // Each stores the value, writes its preference and raises Changed. The list, toggle and
    // camera option setters do nothing when the value is unchanged.
    static void SetSoundVolume(float value);
    static void SetMusicVolume(float value);
    static void SetSteeringSensitivity(float value);
    static void SetSteeringMode(int value);
    // Sets the steering mode for this process only (scripted runs): no preference is written.
    // Raises Changed.
    static void SetSteeringModeForSession(int value);
    static void SetDistanceUnit(int value);
    static void SetListOption(int value);
    static void SetToggleOption(int value);
    static void SetCameraOption(int value);
    static void SetCameraOptionDirect(int value);
    static void SetNavigationEnabled(bool value);
    static void SetHudControlOption(bool value);

    // Selects the engine quality level (0, 1, 2 select engine levels 1, 2, 3; other values none).
    // A level other than the current one is stored and written, the engine's shadow distance is
    // published as a global shader value, and Changed is raised.
    static void ApplyQualityLevel(int level);
    // First run: level 0 below lowMemoryLimitMB of device memory, 1 below midMemoryLimitMB, else 2.
    static void SetDefaultQualityByMemory();

    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(Changed, SettingsChangedHandler)

private:
    SettingsStore() = default;
    static void Load();
};

}  // namespace longhaul
