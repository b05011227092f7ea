/*
 * Checks the player settings: what the first run loads and stores, how stored values are read
 * back, and which setters write and announce. The store is static to its callers, but it loads its
 * values in GetInstance, so tests prepare preferences and device data first and call it for that
 * effect. A counter attached to the change event records announcements. Quality gets extra
 * attention because a level is held in the store, saved as a preference and passed on to the
 * engine, where it is numbered one higher.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "game/core/SettingsStore.h"
#include "platform/assets/Shader.h"
#include "platform/core/Engine.h"
#include "platform/io/QualitySettings.h"
#include "platform/io/SystemInfo.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class SettingsStoreTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        changes = 0;
        SettingsStore::AddChanged([this] { ++changes; });
    }
    int changes = 0;
};

TEST_F(SettingsStoreTest, AFirstRunLoadsTheDefaultsAndWritesExactlyThreeKeys) {
    // Called for its effect: this is where the values are loaded, and the three writes and
    // announcements checked below come from it.
    SettingsStore::GetInstance();

    EXPECT_FLOAT_EQ(SettingsStore::GetSoundVolume(), 1.0f);
    EXPECT_FLOAT_EQ(SettingsStore::GetMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(SettingsStore::GetSteeringSensitivity(), 0.5f);
    EXPECT_EQ(SettingsStore::GetSteeringMode(), 0);
    EXPECT_EQ(SettingsStore::GetQualityLevel(), 1);
    EXPECT_EQ(SettingsStore::GetDistanceUnit(), 0);
    EXPECT_EQ(SettingsStore::GetListOption(), 0);
    EXPECT_EQ(SettingsStore::GetToggleOption(), 0);
    EXPECT_EQ(SettingsStore::GetNavigationEnabled(), 1);
    EXPECT_EQ(SettingsStore::GetCameraOption(), 1);
    EXPECT_FALSE(SettingsStore::GetHudControlOption());

    struct Key {
        std::string_view key;
        bool written;
    };
    // A default that was merely read must not appear in the preferences. Of the eleven keys only
    // quality level, distance unit and camera option are stored on a first run.
    const Key keys[] = {
        {SettingsStore::kSoundVolumeKey, false},   {SettingsStore::kMusicVolumeKey, false},
        {SettingsStore::kSteeringSensitivityKey, false}, {SettingsStore::kSteeringModeKey, false},
        {SettingsStore::kQualityLevelKey, true},   {SettingsStore::kDistanceUnitKey, true},
        {SettingsStore::kListOptionKey, false},    {SettingsStore::kToggleOptionKey, false},
        {SettingsStore::kNavigationEnabledKey, false}, {SettingsStore::kCameraOptionKey, true},
        {SettingsStore::kHudControlOptionKey, false},
    };
    for (const Key& k : keys) EXPECT_EQ(PlayerPrefs::HasKey(k.key), k.written) << k.key;
    EXPECT_EQ(PlayerPrefs::GetInt(SettingsStore::kCameraOptionKey), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(SettingsStore::kQualityLevelKey), 1);
    EXPECT_EQ(changes, 3) << "distance unit, camera option and quality level announced";
    // Store level 1 selects engine level 2, one higher.
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
}

TEST_F(SettingsStoreTest, StoredValuesLoadAsTheyAreExceptTheNegativeSteeringModeAndTheNavigationFlag) {
    struct Case {
        std::string_view key;
        int stored;
        // A plain function pointer is enough because these getters are static and return int.
        int (*read)();
        int expected;
    };
    // A negative steering mode becomes 0, but 7 is kept although it has no name. The navigation
    // flag is on for exactly 1, so a stored 2 reads as 0. The other values pass through unchecked,
    // such as quality 5.
    const Case cases[] = {
        {SettingsStore::kSteeringModeKey, -3, &SettingsStore::GetSteeringMode, 0},
        {SettingsStore::kSteeringModeKey, 7, &SettingsStore::GetSteeringMode, 7},
        {SettingsStore::kNavigationEnabledKey, 2, &SettingsStore::GetNavigationEnabled, 0},
        {SettingsStore::kNavigationEnabledKey, 0, &SettingsStore::GetNavigationEnabled, 0},
        {SettingsStore::kNavigationEnabledKey, 1, &SettingsStore::GetNavigationEnabled, 1},
        {SettingsStore::kCameraOptionKey, 0, &SettingsStore::GetCameraOption, 0},
        {SettingsStore::kDistanceUnitKey, 3, &SettingsStore::GetDistanceUnit, 3},
        {SettingsStore::kQualityLevelKey, 2, &SettingsStore::GetQualityLevel, 2},
        {SettingsStore::kQualityLevelKey, 5, &SettingsStore::GetQualityLevel, 5},
        {SettingsStore::kListOptionKey, 4, &SettingsStore::GetListOption, 4},
    };
    for (const Case& c : cases) {
        // Every case needs a store that has not loaded yet, and the preference must be set before
        // GetInstance reads it.
        engine::Engine::Reset(dataDir());
        PlayerPrefs::SetInt(c.key, c.stored);
        SettingsStore::GetInstance();
        EXPECT_EQ(c.read(), c.expected) << c.key << " = " << c.stored;
    }
}

TEST_F(SettingsStoreTest, SteeringModeNamesAndUnitLabels) {
    SettingsStore::GetInstance();
    SettingsStore::SetSteeringMode(1);
    // The wording is left open: the test asks only that mode 1 has a name, that mode 0 has a
    // different one, and that the unknown mode 7 gives an empty string.
    const std::string tilt = SettingsStore::GetSteeringModeName();
    EXPECT_FALSE(tilt.empty());
    SettingsStore::SetSteeringMode(0);
    EXPECT_NE(SettingsStore::GetSteeringModeName(), tilt);
    SettingsStore::SetSteeringMode(7);
    EXPECT_EQ(SettingsStore::GetSteeringModeName(), "");

    // Taken while the unit is still the default 0, to compare with the labels of unit 2.
    const std::string km = SettingsStore::GetDistanceUnitLabel();
    const std::string kmh = SettingsStore::GetSpeedUnitLabel();
    SettingsStore::SetDistanceUnit(2);
    EXPECT_NE(SettingsStore::GetDistanceUnitLabel(), km);
    EXPECT_NE(SettingsStore::GetSpeedUnitLabel(), kmh);
}

TEST_F(SettingsStoreTest, SettersWriteAndAnnounceUnlessTheyReturnEarlyOnAnUnchangedValue) {
    SettingsStore::GetInstance();
    struct Case {
        const char* what;
        std::string_view key;
        std::function<void()> setCurrentValue;
        bool writesAndAnnounces;
    };
    // Each row sets the value that is already loaded, so nothing really changes. List, toggle and
    // camera option return early in that case; the others still write and announce. The direct
    // camera setter skips the comparison that SetCameraOption makes.
    const Case cases[] = {
        {"list option", SettingsStore::kListOptionKey, [] { SettingsStore::SetListOption(0); }, false},
        {"toggle option", SettingsStore::kToggleOptionKey, [] { SettingsStore::SetToggleOption(0); }, false},
        {"camera option", SettingsStore::kCameraOptionKey, [] { SettingsStore::SetCameraOption(1); }, false},
        {"camera option direct", SettingsStore::kCameraOptionKey, [] { SettingsStore::SetCameraOptionDirect(1); }, true},
        {"distance unit", SettingsStore::kDistanceUnitKey, [] { SettingsStore::SetDistanceUnit(0); }, true},
        {"sound volume", SettingsStore::kSoundVolumeKey, [] { SettingsStore::SetSoundVolume(1.0f); }, true},
        {"steering mode", SettingsStore::kSteeringModeKey, [] { SettingsStore::SetSteeringMode(0); }, true},
        {"navigation", SettingsStore::kNavigationEnabledKey, [] { SettingsStore::SetNavigationEnabled(true); }, true},
        {"hud control", SettingsStore::kHudControlOptionKey, [] { SettingsStore::SetHudControlOption(false); }, true},
    };
    for (const Case& c : cases) {
        // Some keys were stored by the first run, so the key is deleted; finding it afterwards
        // proves that the setter wrote it.
        PlayerPrefs::DeleteKey(c.key);
        changes = 0;
        c.setCurrentValue();
        EXPECT_EQ(PlayerPrefs::HasKey(c.key), c.writesAndAnnounces) << c.what;
        EXPECT_EQ(changes, c.writesAndAnnounces ? 1 : 0) << c.what;
    }
    SettingsStore::SetHudControlOption(true);
    EXPECT_TRUE(SettingsStore::GetHudControlOption());
    // The flag is stored as an integer, with 1 for true.
    EXPECT_EQ(PlayerPrefs::GetInt(SettingsStore::kHudControlOptionKey), 1);
}

TEST_F(SettingsStoreTest, TheFirstRunQualityFollowsTheDeviceMemory) {
    struct Case {
        int memoryMB;
        int level;
    };
    // The rows sit on both sides of each limit: up to 1024 MB gives level 0, up to 2048 gives 1,
    // and anything above gives 2.
    for (const Case& c : {Case{512, 0}, Case{1024, 0}, Case{1025, 1}, Case{2048, 1}, Case{2049, 2}, Case{8192, 2}}) {
        engine::Engine::Reset(dataDir());
        SystemInfo::SetSystemMemorySize(c.memoryMB);
        SettingsStore::GetInstance();
        SettingsStore::SetDefaultQualityByMemory();
        EXPECT_EQ(SettingsStore::GetQualityLevel(), c.level) << c.memoryMB << " MB";
        // The fallback -1 is no valid level, so a key that was never written cannot pass as level
        // 0.
        EXPECT_EQ(PlayerPrefs::GetInt(SettingsStore::kQualityLevelKey, -1), c.level) << c.memoryMB << " MB";
        EXPECT_EQ(QualitySettings::GetQualityLevel(), c.level + 1) << c.memoryMB << " MB";
    }
}

TEST_F(SettingsStoreTest, ApplyingTheCurrentLevelReselectsTheEngineLevelWithoutAnAnnouncement) {
    SettingsStore::GetInstance();
    // Puts the engine out of step with the store, which still holds level 1. Applying 1 again must
    // repair the engine but stay silent, since the setting itself has not changed.
    QualitySettings::SetQualityLevel(0);
    changes = 0;
    SettingsStore::ApplyQualityLevel(1);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    EXPECT_EQ(changes, 0);

    SettingsStore::ApplyQualityLevel(0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    // A change of level also passes the engine's shadow distance on to the shaders as a global
    // value.
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat(SettingsStore::kShadowDistanceProperty), QualitySettings::shadowDistance());

    // The store accepts 9 as its level, but the engine has no counterpart and keeps level 1 from
    // the step before.
    SettingsStore::ApplyQualityLevel(9);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1) << "no engine level for 9";
    EXPECT_EQ(SettingsStore::GetQualityLevel(), 9);
}

}  // namespace
}  // namespace longhaul
