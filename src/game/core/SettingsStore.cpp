/*
 * Keeps the player's settings in one file-level struct and mirrors them to PlayerPrefs. The first
 * GetInstance fills the struct through Load; getters then read it directly. Most setters update
 * the struct, write the preference and raise Changed, in that order, so a handler that calls a
 * getter sees the new value. The platform reset restores the struct and empties the store's slot,
 * so the next GetInstance loads again.
 */
#include "game/core/SettingsStore.h"

#include <array>

#include "game/core/SceneSingleton.h"
#include "platform/assets/Shader.h"
#include "platform/io/QualitySettings.h"
#include "platform/io/SystemInfo.h"

namespace longhaul {
namespace {

constexpr std::array<std::string_view, 3> kSteeringModeNames = {"Buttons", "Tilt", "Wheel"};
constexpr std::string_view kKilometresLabel = "km";
constexpr std::string_view kMilesLabel = "mi";
constexpr std::string_view kKilometresPerHourLabel = "km/h";
constexpr std::string_view kMilesPerHourLabel = "mph";

constexpr float kDefaultVolume = 1.0f;
constexpr float kDefaultSteeringSensitivity = 0.5f;
constexpr int kDefaultQualityLevel = 1;
constexpr int kDefaultCameraOption = 1;

// The values before the first load. The quality level and the camera option start at 0, so the
// load's calls with their defaults store, write and announce them on the first run.
struct Values {
    float soundVolume = kDefaultVolume;
    float musicVolume = kDefaultVolume;
    float steeringSensitivity = kDefaultSteeringSensitivity;
    int steeringMode = 0;
    int qualityLevel = 0;
    int distanceUnit = 0;
    int listOption = 0;
    int toggleOption = 0;
    int navigationEnabled = 1;
    int cameraOption = 0;
    int hudControlOption = 0;
};

// The static getters read this without checking for a load, so before the first GetInstance they
// return the initial values above.
Values values;
ResetHook resetValues([] { values = Values{}; });

// Testing for the key keeps a stored 0 distinct from a missing preference: a volume saved as 0
// loads as 0, not as the fallback 1.
float LoadFloat(std::string_view key, float fallback) {
    return PlayerPrefs::HasKey(key) ? PlayerPrefs::GetFloat(key) : fallback;
}

int LoadInt(std::string_view key, int fallback) { return PlayerPrefs::HasKey(key) ? PlayerPrefs::GetInt(key) : fallback; }

void StoreFloat(float& field, std::string_view key, float value) {
    field = value;
    PlayerPrefs::SetFloat(key, value);
    SettingsStore::Changed.Raise();
}

void StoreInt(int& field, std::string_view key, int value) {
    field = value;
    PlayerPrefs::SetInt(key, value);
    SettingsStore::Changed.Raise();
}

// Compares with the value in memory, not with the stored preference, so an equal value writes
// nothing even when the key does not exist yet.
void StoreIntIfChanged(int& field, std::string_view key, int value) {
    if (field != value) StoreInt(field, key, value);
}

}  // namespace

SettingsStore* SettingsStore::GetInstance() {
    auto& slot = LazyInstanceSlot<SettingsStore>();
    if (!slot) {
        // The slot is filled before Load because Load raises Changed: a handler that calls
        // GetInstance meanwhile gets this store instead of starting a second load. Such a handler
        // can still see old values for settings that Load has not reached.
        slot.reset(new SettingsStore());
        Load();
    }
    return slot.get();
}

void SettingsStore::Load() {
    // Assigned directly rather than through the setters, so loading these three neither writes nor
    // announces.
    values.soundVolume = LoadFloat(kSoundVolumeKey, kDefaultVolume);
    values.musicVolume = LoadFloat(kMusicVolumeKey, kDefaultVolume);
    values.steeringSensitivity = LoadFloat(kSteeringSensitivityKey, kDefaultSteeringSensitivity);

    values.steeringMode = LoadInt(kSteeringModeKey, 0);
    // Only negative modes are corrected. A stored 7 stays 7, and GetSteeringModeName returns an
    // empty string for it.
    if (values.steeringMode < 0) values.steeringMode = 0;

    // Written (and announced) on every load.
    SetDistanceUnit(LoadInt(kDistanceUnitKey, 0));

    values.listOption = LoadInt(kListOptionKey, 0);
    SetListOption(values.listOption);
    values.toggleOption = LoadInt(kToggleOptionKey, 0);
    SetToggleOption(values.toggleOption);

    // A stored option is copied silently; only a missing one goes through the setter.
    if (PlayerPrefs::HasKey(kCameraOptionKey)) {
        values.cameraOption = PlayerPrefs::GetInt(kCameraOptionKey);
    } else {
        SetCameraOption(kDefaultCameraOption);
    }

    if (PlayerPrefs::HasKey(kQualityLevelKey)) {
        values.qualityLevel = PlayerPrefs::GetInt(kQualityLevelKey);
        // The field already holds this level, so the call selects the engine level and stops at
        // its equality test, with no write and no announcement.
        ApplyQualityLevel(values.qualityLevel);
    } else {
        ApplyQualityLevel(kDefaultQualityLevel);
    }

    // Anything other than 1 loads as off: a stored 2 becomes 0 in memory, while the preference
    // keeps its 2.
    values.navigationEnabled = LoadInt(kNavigationEnabledKey, 1) == 1 ? 1 : 0;
    values.hudControlOption = LoadInt(kHudControlOptionKey, 0);
}

float SettingsStore::GetSoundVolume() { return values.soundVolume; }
float SettingsStore::GetMusicVolume() { return values.musicVolume; }
float SettingsStore::GetSteeringSensitivity() { return values.steeringSensitivity; }
int SettingsStore::GetSteeringMode() { return values.steeringMode; }
int SettingsStore::GetQualityLevel() { return values.qualityLevel; }
int SettingsStore::GetDistanceUnit() { return values.distanceUnit; }
int SettingsStore::GetListOption() { return values.listOption; }
int SettingsStore::GetToggleOption() { return values.toggleOption; }
int SettingsStore::GetNavigationEnabled() { return values.navigationEnabled; }
int SettingsStore::GetCameraOption() { return values.cameraOption; }
bool SettingsStore::GetHudControlOption() { return values.hudControlOption == 1; }

std::string SettingsStore::GetSteeringModeName() {
    const int mode = values.steeringMode;
    // The setters accept any int, so the range is checked here before the mode is used as an
    // index.
    if (mode < 0 || mode >= static_cast<int>(kSteeringModeNames.size())) return {};
    return std::string(kSteeringModeNames[static_cast<std::size_t>(mode)]);
}

std::string SettingsStore::GetDistanceUnitLabel() {
    // Every non-zero unit counts as miles: 0 gives km, while 1 and 5 both give mi.
    return std::string(values.distanceUnit == 0 ? kKilometresLabel : kMilesLabel);
}

std::string SettingsStore::GetSpeedUnitLabel() {
    return std::string(values.distanceUnit == 0 ? kKilometresPerHourLabel : kMilesPerHourLabel);
}

void SettingsStore::SetSoundVolume(float value) { StoreFloat(values.soundVolume, kSoundVolumeKey, value); }
void SettingsStore::SetMusicVolume(float value) { StoreFloat(values.musicVolume, kMusicVolumeKey, value); }
void SettingsStore::SetSteeringSensitivity(float value) {
    StoreFloat(values.steeringSensitivity, kSteeringSensitivityKey, value);
}
void SettingsStore::SetSteeringMode(int value) { StoreInt(values.steeringMode, kSteeringModeKey, value); }
// The preference keeps its earlier mode, which the next Load brings back.
void SettingsStore::SetSteeringModeForSession(int value) {
    values.steeringMode = value;
    Changed.Raise();
}
void SettingsStore::SetDistanceUnit(int value) { StoreInt(values.distanceUnit, kDistanceUnitKey, value); }
void SettingsStore::SetListOption(int value) { StoreIntIfChanged(values.listOption, kListOptionKey, value); }
void SettingsStore::SetToggleOption(int value) { StoreIntIfChanged(values.toggleOption, kToggleOptionKey, value); }
void SettingsStore::SetCameraOption(int value) { StoreIntIfChanged(values.cameraOption, kCameraOptionKey, value); }
// Writes and announces even when the option is unchanged, unlike SetCameraOption.
void SettingsStore::SetCameraOptionDirect(int value) { StoreInt(values.cameraOption, kCameraOptionKey, value); }
void SettingsStore::SetNavigationEnabled(bool value) {
    StoreInt(values.navigationEnabled, kNavigationEnabledKey, value ? 1 : 0);
}
void SettingsStore::SetHudControlOption(bool value) {
    StoreInt(values.hudControlOption, kHudControlOptionKey, value ? 1 : 0);
}

void SettingsStore::ApplyQualityLevel(int level) {
    // Comes before the equality test so that a level just loaded into the field still reaches the
    // engine. Level 0 selects engine level 1; level 3 selects none, though the steps below still
    // store it.
    if (level >= 0 && level <= 2) QualitySettings::SetQualityLevel(level + 1, true);
    if (level == values.qualityLevel) return;
    values.qualityLevel = level;
    PlayerPrefs::SetInt(kQualityLevelKey, level);
    // Must follow SetQualityLevel, because the shadow distance read here belongs to the quality
    // level now selected.
    Shader::SetGlobalFloat(kShadowDistanceProperty, QualitySettings::shadowDistance());
    Changed.Raise();
}

void SettingsStore::SetDefaultQualityByMemory() {
    const int memory = SystemInfo::systemMemorySize();
    // The limits are exclusive: 1024 MB gives level 0, 1025 and 2048 give 1, and 2049 gives 2.
    const int level = memory < lowMemoryLimitMB ? 0 : memory < midMemoryLimitMB ? 1 : 2;
    ApplyQualityLevel(level);
}

}  // namespace longhaul
