/*
 * Checks small helpers one by one: angle arithmetic, local-clock time stamps, layer collection,
 * device queries and the folder-based resource cache. Many tests are tables of inputs and expected
 * results, with the edges as rows and the input printed on failure. Tests that count logged errors
 * also pin down which calls report a problem and which just return false. The cache tests use a
 * second fixture that writes real files, because what matters there is when a folder is read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/Platform.h"
#include "game/core/AngleHelpers.h"
#include "game/core/DeviceInfo.h"
#include "game/core/PersistentLayerSetup.h"
#include "game/core/ResourceCache.h"
#include "game/core/TimeUtil.h"
#include "platform/assets/TextAsset.h"
#include "platform/io/Screen.h"
#include "platform/io/SystemInfo.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class HelpersTest : public engine::test::PlatformTest {};

TEST_F(HelpersTest, Wrap360KeepsAnglesWithinZeroUpToAFullTurn) {
    struct Case {
        float angle;
        float wrapped;
    };
    // Whole turns must come out as 0, not 360, and several turns must fold at once: -721 + 3 * 360
    // = 359. For -1e-6f, adding 360 rounds to exactly 360 in float, so the expected 0 keeps the
    // result below a full turn.
    for (const Case& c : {Case{-1, 359}, Case{361, 1}, Case{0, 0}, Case{-90, 270}, Case{-360, 0}, Case{720, 0},
                          Case{360, 0}, Case{-721, 359}, Case{45.5f, 45.5f}, Case{1080, 0},
                          Case{-1e-6f, 0}, Case{359.5f, 359.5f}}) {
        EXPECT_FLOAT_EQ(AngleHelpers::Wrap360(c.angle), c.wrapped) << c.angle;
    }
}

TEST_F(HelpersTest, IsWithinHalfTurnAheadOnItsEdges) {
    struct Case {
        float from;
        float to;
        bool ahead;
    };
    // Exactly half a turn is the delicate case, because the answer then depends on the order of
    // the raw numbers: 90 to 270 counts as ahead, 270 to 90 does not. From 350 to 10 is 20 degrees
    // forward, while 10 to 350 is 340 forward and so not ahead.
    const Case cases[] = {
        {350, 10, true},  // 20 degrees ahead across north
        {10, 350, false}, {0, 180, true},   {270, 90, false}, {90, 270, true},  // 180 ahead with from <= to
        {200, 20, false},                                                     // 180 ahead with from > to
        {30, 30, true},   {-10, 10, true},  {10, -10, false},
        {0, 360, true},  // a full turn ahead is the same heading
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AngleHelpers::IsWithinHalfTurnAhead(c.from, c.to), c.ahead) << c.from << " -> " << c.to;
        EXPECT_EQ(AngleHelpers::IsBetween(c.from, c.to), c.ahead) << "two-argument form, " << c.from << " -> " << c.to;
    }
    // The two-argument form accepts from > to without logging, unlike the three-argument range
    // test below.
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

TEST_F(HelpersTest, IsBetweenIsARangeTestThatReportsReversedBounds) {
    EXPECT_TRUE(AngleHelpers::IsBetween(5, 5, 10));
    EXPECT_TRUE(AngleHelpers::IsBetween(10, 5, 10));
    EXPECT_FALSE(AngleHelpers::IsBetween(11, 5, 10));
    EXPECT_FALSE(AngleHelpers::IsBetween(7, 10, 5));
    // Just the call with bounds 10 and 5 logs; a value outside correctly ordered bounds is an
    // ordinary false.
    EXPECT_EQ(CountLog(LogType::Error), 1);
}

TEST_F(HelpersTest, TimeStampsFollowTheLocalClock) {
    constexpr std::int64_t kSecond = 1'000'000;
    constexpr std::int64_t k2017 = 1483228800LL * kSecond;  // 2017-01-01 00:00 on the local clock
    std::int64_t now = 0;
    // The clock reads `now` by reference on each call, so the loop moves time by assigning to it.
    TimeUtil::SetLocalClock([&] { return now; });
    struct Case {
        std::int64_t micros;
        int minutes;
        double seconds2017;
    };
    // Minutes are cut off while seconds are rounded: one microsecond short of a minute is still
    // minute 24720480 but already second 60. Halves go to the even second, so 1.5 and 2.5 both
    // give 2. One second before 2017 gives -1 and the previous minute.
    const Case cases[] = {
        {k2017, 24720480, 0},
        {k2017 + kSecond / 2, 24720480, 0},           // halves to even
        {k2017 + 3 * kSecond / 2, 24720480, 2},
        {k2017 + 5 * kSecond / 2, 24720480, 2},
        {k2017 + 60 * kSecond - 1, 24720480, 60},
        {k2017 + 60 * kSecond, 24720481, 60},
        {k2017 - kSecond, 24720479, -1},
    };
    for (const Case& c : cases) {
        now = c.micros;
        EXPECT_EQ(TimeUtil::GetMinutesSinceEpoch(), c.minutes) << c.micros;
        EXPECT_EQ(TimeUtil::GetSecondsSince2017(), c.seconds2017) << c.micros;
    }
}

TEST_F(HelpersTest, TheDeviceClockIsUsedWhenNoneIsSet) {
    const int minutes = TimeUtil::GetMinutesSinceEpoch();
    EXPECT_GT(minutes, 24720480) << "after 2017";
    EXPECT_GT(TimeUtil::GetSecondsSince2017(), 0.0);
}

TEST_F(HelpersTest, TheDeviceClockFollowsTheTimeZone) {
    const char* saved = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer that getenv returned; after
    // that, `saved` only tells whether the variable existed.
    const std::string previous = saved ? saved : "";
    auto secondsIn = [](const char* zone) {
        setenv("TZ", zone, 1);
        // Makes the C library read the changed TZ before the clock is asked.
        tzset();
        return TimeUtil::GetSecondsSince2017();
    };
    const double utc = secondsIn("UTC0");
    // POSIX zone strings count hours west of UTC as positive, so -2 lies east and its local clock
    // reads 7200 seconds more. The tolerance of one second covers a tick between the two readings.
    const double plusTwo = secondsIn("LHT-2");  // two hours ahead of UTC
    // The environment belongs to the whole process, so the old zone is put back for later tests,
    // or removed if there was none.
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    EXPECT_NEAR(plusTwo - utc, 7200.0, 1.0);
}

TEST_F(HelpersTest, PersistentLayerSetupMovesAndCollectsTheActiveObjectsOfItsLayers) {
    LayerMask::SetLayerName(8, "Vehicles");
    LayerMask::SetLayerName(9, "Kept");
    auto setup = GameObject::Create("layer setup")->AddComponent<PersistentLayerSetup>();
    setup->layerMask = LayerMask::GetMask({"Vehicles"});
    setup->targetLayerName = "Kept";
    auto truck = GameObject::Create("truck");
    truck->SetLayer(8);
    auto parked = GameObject::Create("parked");
    parked->SetLayer(8);
    parked->SetActive(false);
    auto road = GameObject::Create("road");

    setup->CollectMaskedObjects();
    // Only the truck qualifies: parked is on the right layer but inactive, and road is on layer 0,
    // outside the mask.
    ASSERT_EQ(setup->collected.size(), 1u);
    EXPECT_EQ(setup->collected.front(), truck);

    setup->MoveMaskedObjectsToLayer();
    EXPECT_EQ(truck->layer(), 9);
    EXPECT_EQ(parked->layer(), 8) << "inactive objects stay";
    EXPECT_EQ(road->layer(), 0);

    // The truck now sits on "Kept", so this mask selects it; the unknown target name must leave it
    // there and log one error.
    setup->layerMask = LayerMask::GetMask({"Kept"});
    setup->targetLayerName = "No such layer";
    setup->MoveMaskedObjectsToLayer();
    EXPECT_EQ(truck->layer(), 9);
    EXPECT_EQ(CountLog(LogType::Error), 1);
}

TEST_F(HelpersTest, DeviceInfoReadsTheEngine) {
    Screen::SetDpi(326.0f);
    SystemInfo::SetDeviceModel("bench rig");
    EXPECT_FLOAT_EQ(DeviceInfo::GetScreenDpi(), 326.0f);
    EXPECT_EQ(DeviceInfo::GetDeviceModel(), "bench rig");
}

class ResourceCacheTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Application::SetStreamingAssetsPath((dataDir() / "pack").string());
        Write("cargo/a/crate.txt", "first crate");
        Write("cargo/b/crate.txt", "second crate");
        Write("cargo/barrel.txt", "barrel");
        std::filesystem::create_directories(dataDir() / "pack" / "empty");
    }

    void Write(const std::string& path, const std::string& text) {
        auto file = dataDir() / "pack" / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
};

TEST_F(ResourceCacheTest, AFolderIsLoadedOnceAndTheFirstAssetOfANameIsFound) {
    ResourceCache* cache = ResourceCache::GetInstance();
    // The name is looked up without extension and across subfolders; of the two crates, the one
    // under a/ wins over the one under b/.
    auto crate = cache->GetResource<TextAsset>("cargo", "crate");
    ASSERT_TRUE(crate);
    EXPECT_EQ(crate->text(), "first crate");
    EXPECT_FALSE(cache->GetResource("cargo", "Crate")) << "names are case-sensitive";

    Write("cargo/late.txt", "late");
    EXPECT_FALSE(cache->GetResource("cargo", "late")) << "the folder is not loaded again";
    EXPECT_TRUE(cache->GetResource("cargo", "barrel"));
}

TEST_F(ResourceCacheTest, AnEmptyOrMissingFolderGivesNullForEveryName) {
    ResourceCache* cache = ResourceCache::GetInstance();
    EXPECT_FALSE(cache->GetResource("empty", "anything"));
    // A folder that held nothing still counts as loaded, so a file added after the first lookup
    // stays unseen.
    Write("empty/anything.txt", "too late");
    EXPECT_FALSE(cache->GetResource("empty", "anything"));
    EXPECT_FALSE(cache->GetResource("no such folder", "crate"));
}

}  // namespace
}  // namespace longhaul
