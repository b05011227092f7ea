/*
 * Checks the player profile: the experience curve, skill levels and the values they select,
 * meters, rests, and the hints shared with the cloud preferences. Most tests set the fixture
 * profile's stats directly and then call one method; setting them this way skips the level reports
 * and skill points that AddExperience hands out. Skill values take two inputs, the level stored in
 * the profile and the table in a skill definition, and fall back to a neutral 1.0 when there is no
 * definition or its table is empty. The price multiplier and the tutorial page query are reached
 * without a profile object, so those tests set up shared state.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/GameFixture.h"
#include "game/career/AssistantRecord.h"
#include "game/core/MeterEvents.h"
#include "game/career/ShownHintsRecord.h"
#include "game/career/TutorialProgress.h"
#include "game/save/CloudPrefs.h"
#include "platform/services/CloudStore.h"

namespace longhaul::test {
namespace {

using PlayerProfileTest = CareerTest;

TEST_F(PlayerProfileTest, LevelThresholdsGrowByTwentyPercentTruncatedSteps) {
    // Each step is 1.2 times the step before it, truncated, and the truncated value is carried on:
    // 200, 240, 288, 345, 414, 496. Adding them gives 200, 440, 728, 1073, 1487, 1983. Carrying
    // the fractions along would make the sixth step 497 and shift every later threshold.
    const std::vector<int> thresholds = {200,  440,  728,  1073, 1487,  1983,  2578,  3292,  4148,  5175,
                                         6407, 7885, 9658, 11785, 14337, 17399, 21073, 25481, 30770, 37116};
    EXPECT_EQ(PlayerProfile::ExperienceForLevel(0), 0);
    EXPECT_EQ(PlayerProfile::ExperienceForLevel(-3), 0);
    for (size_t i = 0; i < thresholds.size(); ++i) {
        const int level = static_cast<int>(i) + 1;
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(PlayerProfile::ExperienceForLevel(level), thresholds[i]);
        // A threshold already belongs to its new level and one point less to the level below: 200
        // is level 1, 199 is level 0.
        EXPECT_EQ(PlayerProfile::LevelForExperience(thresholds[i]), level);
        EXPECT_EQ(PlayerProfile::LevelForExperience(thresholds[i] - 1), level - 1);
    }
}

TEST_F(PlayerProfileTest, LevelProgressAndRemainingExperience) {
    struct Case {
        int experience;
        int level;
        float progress;
        int toNext;
    };
    // Progress is the part of the current step already covered. 1000 lies 272 past the level 3
    // threshold of 728, in a step of 345, so 73 remain. Negative experience stays at level 0 but
    // is not clamped: -50 gives -50/200 and 250 to go.
    const Case cases[] = {
        {0, 0, 0.0f, 200},         {199, 0, 0.995f, 1},   {200, 1, 0.0f, 240},   {439, 1, 239.0f / 240.0f, 1},
        {440, 2, 0.0f, 288},       {-50, 0, -0.25f, 250}, {1000, 3, 272.0f / 345.0f, 73},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("experience " + std::to_string(c.experience));
        stats().experience = c.experience;
        EXPECT_EQ(profile->GetLevel(), c.level);
        EXPECT_FLOAT_EQ(profile->GetLevelProgress(), c.progress);
        EXPECT_EQ(profile->GetExperienceToNextLevel(), c.toNext);
    }
}

TEST_F(PlayerProfileTest, TheCurveKeepsCountingUpToTheLargestExperience) {
    const int top = PlayerProfile::LevelForExperience(INT_MAX);
    EXPECT_GT(top, 20);
    EXPECT_LE(PlayerProfile::ExperienceForLevel(top), INT_MAX);
    EXPECT_EQ(PlayerProfile::ExperienceForLevel(top + 1), INT_MAX) << "a threshold beyond the int range reads as the largest int";
}

TEST_F(PlayerProfileTest, GainingLevelsReportsEachLevelPassedAndGivesSkillPoints) {
    profile->SetName("Ann");
    profile->AddExperience(600);
    EXPECT_EQ(profile->GetLevel(), 2);
    EXPECT_EQ(stats().skillPoints, 2);
    ASSERT_EQ(analytics.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(analytics[i].name, "level_up");
        // Experience 600 passes the thresholds 200 and 440. The reports carry the level being
        // left, 0 and then 1, not the level reached.
        const std::vector<std::pair<std::string, std::string>> expected = {{"level", std::to_string(i)}, {"character", "Ann"}};
        EXPECT_EQ(analytics[i].parameters, expected);
    }

    analytics.clear();
    profile->AddExperience(100);  // 700: still level 2
    EXPECT_TRUE(analytics.empty());
    EXPECT_EQ(stats().skillPoints, 2);
}

TEST_F(PlayerProfileTest, LosingALevelTakesSkillPointsAndReportsNothing) {
    // Set directly, so no points are given for these two levels. Falling from 450 to 150 crosses
    // both thresholds downwards and takes two of the five points.
    stats().experience = 450;
    stats().skillPoints = 5;
    profile->AddExperience(-300);  // 150: from level 2 to 0
    EXPECT_EQ(profile->GetLevel(), 0);
    EXPECT_EQ(stats().skillPoints, 3);
    EXPECT_TRUE(analytics.empty());
}

TEST_F(PlayerProfileTest, ANewProfileHasItsSkillKeysMetersAndMembers) {
    PlayerProfile fresh;
    EXPECT_EQ(fresh.GetSkillLevels().Count(), 12u);
    for (std::string_view key : PlayerProfile::kSkillKeys) EXPECT_EQ(fresh.GetSkillLevel(key), 0) << key;
    EXPECT_EQ(fresh.GetSkillLevel("no_such_skill"), 0);

    const auto& newStats = fresh.GetStats();
    ASSERT_TRUE(newStats);
    EXPECT_EQ(newStats, fresh.GetStats()) << "created once and kept";
    EXPECT_EQ(newStats->money, 100000);
    EXPECT_EQ(newStats->secondCurrency, 5);
    EXPECT_EQ(newStats->selectedTruckIndex, -1);
    EXPECT_FLOAT_EQ(fresh.GetMeterAMax(), 1800.0f);
    EXPECT_FLOAT_EQ(newStats->meterBMax, 2400.0f);
    EXPECT_EQ(fresh.GetShownHints(), fresh.GetShownHints());
    EXPECT_TRUE(fresh.GetItemListAsset());
    EXPECT_EQ(fresh.GetItemListAsset(), fresh.GetItemListAsset());
    EXPECT_TRUE(fresh.GetTrucks().empty());
    EXPECT_EQ(fresh.GetMaxAssistantId(), 0);
    EXPECT_EQ(fresh.GetId(), "");

    SkillLevels levels;
    levels.Add("a", 3);
    fresh.SetSkillLevels(&levels);
    EXPECT_EQ(fresh.GetSkillLevel("a"), 3);
    // Null empties the table; it does not bring back the twelve keys of a new profile.
    fresh.SetSkillLevels(nullptr);
    EXPECT_EQ(fresh.GetSkillLevels().Count(), 0u);
}

TEST_F(PlayerProfileTest, TheLargestAssistantIdIsFoundInAnyOrder) {
    // The largest id stands in the middle, so taking the first or the last entry would fail. The
    // null entry added afterwards has to be skipped.
    for (int id : {4, 9, 2}) {
        auto assistant = std::make_shared<AssistantRecord>();
        assistant->id = id;
        profile->assistants.push_back(assistant);
    }
    profile->assistants.push_back(nullptr);
    EXPECT_EQ(profile->GetMaxAssistantId(), 9);
}

TEST_F(PlayerProfileTest, SkillValuesComeFromTheDefinitionNamedByTheKey) {
    auto skill = AddSkill(PlayerProfile::kPriceSkill, {1.0f, 0.9f, 0.8f});
    struct Case {
        int level;
        float value;
    };
    // The value must be the same by key, by definition and through the static price multiplier,
    // which reads the current profile.
    for (const Case& c : {Case{0, 1.0f}, Case{1, 0.9f}, Case{2, 0.8f}}) {
        profile->skillLevels[std::string(PlayerProfile::kPriceSkill)] = c.level;
        EXPECT_FLOAT_EQ(profile->GetSkillValue(PlayerProfile::kPriceSkill), c.value) << c.level;
        EXPECT_FLOAT_EQ(profile->GetSkillValueOf(*skill), c.value) << c.level;
        EXPECT_FLOAT_EQ(PlayerProfile::GetPriceMultiplier(), c.value) << c.level;
    }
    EXPECT_EQ(profile->GetSkillLevelOf(*skill), 2);
    EXPECT_FLOAT_EQ(profile->GetSkillValue(PlayerProfile::kFuelSkill), 1.0f) << "no definition: neutral";
    EXPECT_EQ(PlayerProfile::FindSkillDefinition(skill->key), skill);
    EXPECT_FALSE(PlayerProfile::FindSkillDefinition(PlayerProfile::kPriceSkill)) << "matched by the key text, not the name";
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

TEST_F(PlayerProfileTest, ALevelOutsideTheValueTableReadsTheNearestEndAndIsReportedOnce) {
    AddSkill(PlayerProfile::kFineSkill, {1.0f, 0.9f, 0.8f});
    const std::string key(PlayerProfile::kFineSkill);
    // The table has three values, so level 7 reads the last and -2 the first. The three bad reads
    // log one error between them, because the report is made once for the key.
    profile->skillLevels[key] = 7;
    EXPECT_FLOAT_EQ(profile->GetSkillValue(key), 0.8f);
    EXPECT_FLOAT_EQ(profile->GetSkillValue(key), 0.8f);
    profile->skillLevels[key] = -2;
    EXPECT_FLOAT_EQ(profile->GetSkillValue(key), 1.0f);
    EXPECT_EQ(CountLog(LogType::Error, "outside its value table"), 1);

    AddSkill("empty_table", {});
    // Even level 0 is outside an empty table. The neutral 1.0 is returned, and this key gets an
    // error of its own.
    profile->skillLevels["empty_table"] = 0;
    EXPECT_FLOAT_EQ(profile->GetSkillValue("empty_table"), 1.0f);
    EXPECT_EQ(CountLog(LogType::Error, "outside its value table"), 2);
}

TEST_F(PlayerProfileTest, WithoutAProfileThePriceMultiplierIsNeutralAndLogged) {
    manager->profile = nullptr;
    EXPECT_FLOAT_EQ(PlayerProfile::GetPriceMultiplier(), 1.0f);
    EXPECT_EQ(CountLog(LogType::Error, "no current profile"), 1);
}

TEST_F(PlayerProfileTest, RestsResetMeterAAdvanceTheClockAndSave) {
    struct Case {
        bool full;
        float meterA;
        int clock;
    };
    for (const Case& c : {Case{true, 0.0f, 1200}, Case{false, 1620.0f, 120}}) {
        stats().meterA = 1700.0f;
        stats().clock = 0;
        // Reset for each case so that the count shows exactly one save per rest.
        saves = 0;
        profile->RecoverMeterA(c.full);
        EXPECT_FLOAT_EQ(stats().meterA, c.meterA) << c.full;
        EXPECT_EQ(stats().clock, c.clock) << c.full;
        EXPECT_EQ(saves, 1) << c.full;
    }
    // A tenth of 15 is 1.5, which becomes 1. The change comes after the loop because both cases
    // there rely on the rest time set up before.
    manager->config.restTime = 15;
    stats().clock = 0;
    profile->RecoverMeterA(false);
    EXPECT_EQ(stats().clock, 1) << "a tenth of the rest time, truncated";
}

TEST_F(PlayerProfileTest, ResettingMeterBAnnouncesTheEmptyMeterWithoutSaving) {
    GameObject::Create(std::string(MeterEvents::kObjectName))->AddComponent<MeterEvents>();
    std::vector<float> ratios;
    MeterEvents::AddOnMeterBChanged([&](float ratio) { ratios.push_back(ratio); });
    stats().meterB = 1200.0f;
    EXPECT_FLOAT_EQ(profile->GetMeterBRatio(), 0.5f);
    profile->ResetMeterB();
    EXPECT_FLOAT_EQ(stats().meterB, 0.0f);
    EXPECT_EQ(ratios, std::vector<float>{0.0f});
    EXPECT_EQ(saves, 0);
}

// The tutorial manager's page list as the career floor hears it.
std::vector<std::string> IntroFuelRoutes() { return {"intro", "fuel", "routes"}; }

TEST_F(PlayerProfileTest, ShownHintsAndTheCloudPreferencesShareTheTutorialPages) {
    engine::CloudStore::UseFolder(dataDir() / "cloud");
    // The query is held globally, so it is taken out again at the end of the test.
    TutorialProgress::SetPageIdsQuery(&IntroFuelRoutes);
    {
        CloudScope cloud;
        CloudPrefs::SetInt("fuel", 1);
    }
    ShownHintsRecord hints;
    // The sync works in both directions, but only for tutorial pages. "routes" is known here and
    // goes to the cloud, "fuel" is known there and is appended here, "intro" was shown on neither
    // side, and "other" stays local because it is no page.
    hints.pageIds = {"routes", "other"};
    hints.SyncWithPrefs();

    EXPECT_EQ(hints.pageIds, (std::vector<std::string>{"routes", "other", "fuel"}));
    EXPECT_EQ(CloudPrefs::GetInt("routes", true), 1) << "marked in the cloud too";
    EXPECT_FALSE(CloudPrefs::HasKey("intro", true));
    EXPECT_FALSE(CloudPrefs::HasKey("other", true)) << "not a tutorial page";
    EXPECT_FALSE(CloudPrefs::useCloud);

    hints.SyncWithPrefs();  // nothing more to share
    EXPECT_EQ(hints.pageIds.size(), 3u);
    TutorialProgress::SetPageIdsQuery(nullptr);
}

}  // namespace
}  // namespace longhaul::test
