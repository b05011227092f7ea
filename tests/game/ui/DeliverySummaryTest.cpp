/*
 * Runs the delivery summary on one prepared job and checks the reward lines, the net pay and what
 * reaches the player's stats. The job is reached through the profile, and Refresh works out the
 * lines from it. RunStages then grants the perfect bonus, the levels and their rewards, and
 * Collect pays the money, empties the job and saves. Tests that need the later steps call them in
 * that order, while tests about the lines stop after Refresh.
 */
#include <gtest/gtest.h>

#include "support/GameFixture.h"
#include "game/core/SettingsStore.h"
#include "game/ui/DeliverySummaryWindow.h"
#include "game/ui/TutorialManager.h"

namespace longhaul::test {
namespace {

// A begun job of pay 1000 from the depot to the near yard, on time, without damage or truck
// bonus, and the summary window with a level bonus of 2 per level.
class DeliverySummaryTest : public JobsTest {
protected:
    void SetUp() override {
        JobsTest::SetUp();
        window = GameObject::Create("Summary")->AddComponent<DeliverySummaryWindow>();
        window->levelBonusPerLevel = 2;
        window->distanceText = window->gameObject()->AddComponent<Text>();
        job = MakeOffer(depot, yardNear, groceries);
        job->pay = 1000;
        job->distance = 760;
        job->trackedMinimum = 0.0f;
        job->begun = true;
        job->startTime = Now() - 50;
        job->deadline = Now() + 50;
        profile->currentJob = job;
        // Far above the distances used here, so long distance adds no line of its own and the
        // plain report keeps exactly two.
        manager->longDistanceThreshold = 100000;
    }

    // Points into the window's own list, which Refresh fills anew, so look the line up again after
    // each Refresh. Null means that the report has no line with that label.
    const RewardLine* Line(std::string_view label) const {
        for (const auto& line : window->lines) {
            if (line.label == label) return &line;
        }
        return nullptr;
    }

    Ref<DeliverySummaryWindow> window;
    std::shared_ptr<DeliveryJob> job;
};

TEST_F(DeliverySummaryTest, APlainDeliveryHasTheBaseAndDamageLinesAndAPerfectBonus) {
    for (auto [distance, bonus] : {std::pair{760, 3}, std::pair{240, 1}}) {
        job->distance = distance;
        window->Refresh();
        ASSERT_EQ(window->lines.size(), 2u);
        EXPECT_EQ(window->lines[0].money, 1000);
        // Computed in float and truncated just as written, because 1000 * 0.011 lies at 11 and a
        // rounding error just below it would turn a literal 11 into 10.
        EXPECT_EQ(window->lines[0].experience, static_cast<int>(1000.0f * 0.011f));
        EXPECT_EQ(window->lines[1].money, 0);
        // An undamaged load earns experience by distance in whole steps of 20: 760 gives 38 and
        // 240 gives 12.
        EXPECT_EQ(window->lines[1].experience, distance / 20);
        EXPECT_EQ(window->netMoney, 1000);
        EXPECT_TRUE(window->perfectDelivery);
        window->RunStages();
        EXPECT_EQ(window->perfectBonus, bonus) << distance;
        // The next pass must start with this job as the current one, whatever the stages did to
        // the profile.
        profile->currentJob = job;
    }
}

TEST_F(DeliverySummaryTest, WhileRoutesAreLockedTheBaseLineLiftsOneLevel) {
    // The pages are configured before the manager is created, and the assertion below makes sure
    // the routes really are locked, since otherwise the base line would follow the pay.
    manager->config.tutorialPages = {"routes_page"};
    GameObject::Create("Tutorial")->AddComponent<TutorialManager>();
    ASSERT_FALSE(TutorialManager::AreRoutesUnlocked());
    window->Refresh();
    EXPECT_EQ(window->lines[0].experience, profile->GetExperienceToNextLevel() + 1);
}

TEST_F(DeliverySummaryTest, DamageLatenessStateAndUnitShapeTheLines) {
    job->cargoDamage = 100;
    window->Refresh();
    // The deduction is stored as a positive amount, and damage also takes away the line's distance
    // experience.
    EXPECT_EQ(Line("Cargo damage")->money, 250);
    EXPECT_EQ(Line("Cargo damage")->experience, 0);
    EXPECT_FALSE(window->perfectDelivery);
    job->cargoDamage = 0;

    struct Late {
        int taken;
        int deduction;
    };
    // The allowed time is 100 in each case. The figures fit 4 per unit late with a ceiling of 100:
    // 10 late costs 40, 25 late costs 100, and 100 late still costs 100.
    for (const Late late : {Late{125, 100}, Late{110, 40}, Late{200, 100}}) {
        job->startTime = Now() - late.taken;
        job->deadline = job->startTime + 100;
        window->Refresh();
        ASSERT_NE(Line("Late delivery"), nullptr) << late.taken;
        EXPECT_EQ(Line("Late delivery")->money, late.deduction) << late.taken;
        EXPECT_EQ(window->netMoney, 1000 - late.deduction);
        EXPECT_FALSE(window->perfectDelivery);
    }
    // Back on time, so the parking bonus is checked without a late line beside it.
    job->startTime = Now() - 50;
    job->deadline = Now() + 50;

    manager->config.stateOneBonusMoney = 150;
    manager->config.stateOneBonusExperience = 15;
    job->deliveryState = ParkingKind::SpotKind1;
    window->Refresh();
    ASSERT_NE(Line("Parking bonus"), nullptr);
    EXPECT_EQ(Line("Parking bonus")->money, 150);
    EXPECT_EQ(Line("Parking bonus")->experience, 15);

    job->distance = 1000;
    SettingsStore::SetDistanceUnit(1);
    window->Refresh();
    // 1000 * 0.6214 gives 621 whole miles. The rfind call below, limited to position 0, tests that
    // the text starts with the number and leaves the unit's wording open.
    EXPECT_EQ(window->distanceShown, 621);
    EXPECT_EQ(window->distanceText->text.rfind("621 ", 0), 0u);
}

TEST_F(DeliverySummaryTest, TwoLevelsInOneReportGiveTwoSkillPointsAndTheirBonus) {
    job->pay = 40000;
    // Distance 0 leaves the pay as the only source of experience, 40000 * 0.011 or about 440,
    // which has to cover both levels.
    job->distance = 0;
    const int second = stats().secondCurrency;
    const int points = stats().GetSkillPoints();
    window->Refresh();
    window->RunStages();
    EXPECT_EQ(window->levelsGained, 2);
    EXPECT_EQ(profile->GetLevel(), 2);
    // Two levels at 2 each add 4 on top of the perfect bonus, which is read from the window
    // because this test does not fix its size.
    EXPECT_EQ(stats().secondCurrency, second + window->perfectBonus + 2 * 2);
    EXPECT_EQ(stats().GetSkillPoints(), points + 2);
}

TEST_F(DeliverySummaryTest, CollectPaysEmptiesTheJobAndSavesOnce) {
    const int money = stats().money;
    // Counted from here, so saves made during set-up do not matter.
    const int savesBefore = saves;
    window->continueObject = GameObject::Create("Continue");
    window->Refresh();
    window->RunStages();
    window->Collect();
    EXPECT_EQ(stats().money, money + 1000);
    EXPECT_TRUE(DeliveryJob::IsEmpty(profile->currentJob));
    EXPECT_EQ(saves, savesBefore + 1);
    EXPECT_TRUE(window->continueObject->activeSelf());
}

}  // namespace
}  // namespace longhaul::test
