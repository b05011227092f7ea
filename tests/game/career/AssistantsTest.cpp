/*
 * Checks how hired assistants finish, cancel and rest from jobs, what they earn or cost, and how
 * their list is saved in slots. The fixture replaces the local clock with a minute counter, so a
 * test moves time by changing wallMinutes and then calls Tick to let the manager react. Hire
 * places a ready-made assistant straight into the profile, past any hiring rules. Money is
 * compared with a value read just before the step under test, so the starting balance does not
 * matter.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/GameFixture.h"
#include "game/career/AssistantManager.h"
#include "game/core/SettingsStore.h"
#include "game/core/TimeUtil.h"
#include "game/save/CloudFiles.h"

namespace longhaul::test {
namespace {

constexpr std::int64_t kMicrosPerMinute = 60'000'000;

// An assistant manager and a timed-state manager on the current profile, a wall clock the test
// sets (in minutes), a toast centre and one truck.
class AssistantsTest : public JobsTest {
protected:
    void SetUp() override {
        JobsTest::SetUp();
        // The lambda reads wallMinutes at each call, so later changes by a test take effect at
        // once. The product, 30,000,000 * 60,000,000 = 1.8e15, needs the 64-bit type.
        TimeUtil::SetLocalClock([this] { return wallMinutes * kMicrosPerMinute; });
        AddToastCenter(AssistantManager::kCompletionToast, "An assistant delivered");
        // Hire marks truck 0 as taken, so the profile must have a truck before the first hire.
        profile->trucks.push_back(std::make_shared<TruckRecord>(Ref<TruckDefinition>()));
        assistants = GameObject::Create("Assistants")->AddComponent<AssistantManager>();
        timed = GameObject::Create(std::string(TimedStateManager::kObjectName))->AddComponent<TimedStateManager>();
        Frames(1);
        assistants->OnProfileLoaded();
    }

    // An assistant on a job of that pay, due at that wall minute, driving truck 0.
    std::shared_ptr<AssistantRecord> Hire(int pay, int dueMinute, int share = 0, int fatigue = 0) {
        // The record is put together by hand in the state of a job under way. Several hires in one
        // test share truck 0, and a due minute in the past makes the job finish at the next Tick.
        auto a = std::make_shared<AssistantRecord>();
        a->sharePercent = share;
        a->job = MakeOffer(depot, yardNear, groceries);
        a->job->pay = pay;
        a->job->distance = 10;
        a->state = AssistantState::OnJob;
        a->dueTime = dueMinute;
        a->fatigue = fatigue;
        a->truckIndex = 0;
        profile->trucks[0]->available = false;
        profile->assistants.push_back(a);
        return a;
    }
    void Tick() { GameEvents::GetInstance()->RaiseOnGameClockTick(); }

    std::int64_t wallMinutes = 30'000'000;
    Ref<AssistantManager> assistants;
    Ref<TimedStateManager> timed;
};

// The due minute itself is still too early: completion needs the clock to be past it. Only the
// overdue job pays, frees the truck, moves it to the destination's parking position and raises one
// toast.
TEST_F(AssistantsTest, AJobDueAMinuteAgoCompletesAtTheNextTickOneDueNowDoesNot) {
    auto dueNow = Hire(1000, static_cast<int>(wallMinutes));
    auto overdue = Hire(1000, static_cast<int>(wallMinutes) - 1);
    const int money = stats().money;
    Tick();
    EXPECT_EQ(dueNow->state, AssistantState::OnJob);
    EXPECT_EQ(overdue->state, AssistantState::Idle);
    EXPECT_EQ(overdue->truckIndex, -1);
    EXPECT_TRUE(DeliveryJob::IsEmpty(overdue->job));
    EXPECT_EQ(stats().money, money + 1000);
    EXPECT_TRUE(profile->trucks[0]->available);
    EXPECT_EQ(profile->trucks[0]->GetPosition(), yardNear->parkingPosition);
    EXPECT_EQ(toasts, std::vector<int>{AssistantManager::kCompletionToast});
}

TEST_F(AssistantsTest, ShareCancellationAndSkillsPriceTheJob) {
    auto a = Hire(1000, 0, 25);
    // A 25 percent share of 1000 leaves 1000 - 250 = 750.
    EXPECT_EQ(AssistantManager::GetPayAfterShare(*a, *a->job), 750);
    EXPECT_EQ(AssistantManager::GetAssistantJobCost(*a), 1125);

    auto skill = AddSkill("skill_groceries", {0.1f});
    groceries->skills = {skill};
    const int money = stats().money;
    assistants->CompleteAssistantJob(*a);
    // The skill adds a tenth: 750 * 1.1 = 825. Taking the share after the bonus gives the same,
    // 1100 * 0.75 = 825.
    EXPECT_EQ(stats().money, money + 825);
}

// The fee is the 1125 that the previous test reads from GetAssistantJobCost for the same pay and
// share. Unlike a completed job, which sets truckIndex to -1, a cancelled one leaves it at 0.
TEST_F(AssistantsTest, CancellingChargesTheFeeAndKeepsTheTruckIndex) {
    auto a = Hire(1000, static_cast<int>(wallMinutes) + 100, 25);
    const int money = stats().money;
    assistants->CancelAssistantJob(*a);
    EXPECT_EQ(stats().money, money - 1125);
    EXPECT_EQ(a->truckIndex, 0);
    EXPECT_EQ(a->state, AssistantState::Idle);
    EXPECT_TRUE(profile->trucks[0]->available);
}

TEST_F(AssistantsTest, MilesCountTheLongDistanceInTheDisplayedUnit) {
    manager->longDistanceThreshold = 100;
    AddSkill(std::string(PlayerProfile::kLongDistanceSkill), {0.5f});
    SettingsStore::SetDistanceUnit(1);
    // In miles 161 is about 100 and 163 about 101, so only the second passes the threshold of 100
    // and earns half of 1000 on top. Compared without conversion, both would pass.
    for (auto [distance, bonus] : {std::pair{161, 0}, std::pair{163, 500}}) {
        auto a = Hire(1000, 0);
        a->job->distance = distance;
        const int money = stats().money;
        assistants->CompleteAssistantJob(*a);
        EXPECT_EQ(stats().money - money, 1000 + bonus) << distance;
    }
}

// A missing job and a distance of zero both give five minutes, while a missing truck gives 100 for
// the distance of 100.
TEST_F(AssistantsTest, DurationsAndTimeTexts) {
    DeliveryJob job;
    job.distance = 100;
    TruckRecord truck{Ref<TruckDefinition>()};
    EXPECT_EQ(assistants->GetJobDurationMinutes(&job, &truck), 833) << "limited trucks run at 90";
    EXPECT_EQ(assistants->GetJobDurationMinutes(&job, nullptr), 100);
    EXPECT_EQ(assistants->GetJobDurationMinutes(nullptr, nullptr), 5);
    job.distance = 0;
    EXPECT_EQ(assistants->GetJobDurationMinutes(&job, &truck), 5);

    // The text shows one minute more than is left, so a running job never reads as zero: 59 + 1 =
    // 60 gives "1 h 00" and 70 + 1 = 71 gives "1 h 11". Negative values are the finished ones.
    const std::pair<int, const char*> texts[] = {{-5, "Finished"}, {0, "0 h 01"}, {59, "1 h 00"}, {119, "2 h 00"}, {70, "1 h 11"}};
    for (auto [minutes, text] : texts) EXPECT_EQ(AssistantManager::FormatMinutes(minutes), text) << minutes;
}

TEST_F(AssistantsTest, AZeroSpeedFactorGivesFiveMinutesAndAnError) {
    DeliveryJob job;
    job.distance = 100;
    TruckRecord truck{Ref<TruckDefinition>()};
    assistants->speedFactor = 0.0f;
    EXPECT_EQ(assistants->GetJobDurationMinutes(&job, &truck), 5);
    EXPECT_EQ(CountLog(LogType::Error, "speed is zero"), 1);
}

// dueTime is read against two clocks: UTC minutes during a job and the career clock during a rest.
TEST_F(AssistantsTest, TiredAssistantsRestOnTheCareerClockAndTheWallClockMovingBackCompletesNothing) {
    // Summer time: the local clock is an hour ahead of UTC.
    const int utcNow = static_cast<int>(wallMinutes);
    TimeUtil::SetTestUtcOffset(3600);
    wallMinutes += 60;
    // Due at UTC + 30 while the local clock shows UTC + 60, so a comparison with local time would
    // finish the job at the first tick.
    auto a = Hire(1000, utcNow + 30, 0, 723);
    Tick();
    // Daylight saving ends: the local clock goes back an hour, UTC goes on.
    TimeUtil::SetTestUtcOffset(0);
    wallMinutes -= 60;
    Tick();
    EXPECT_EQ(a->state, AssistantState::OnJob);
    // UTC now stands one minute past the due time, which ends the job; the high fatigue sends the
    // assistant to rest instead of Idle.
    wallMinutes += 31;
    Tick();
    ASSERT_EQ(a->state, AssistantState::Resting);
    EXPECT_EQ(a->dueTime, stats().clock + 480);
    stats().clock += 480;
    Tick();
    // As with jobs, reaching the due minute exactly is not enough; the extra minute below ends the
    // rest and clears the fatigue.
    EXPECT_EQ(a->state, AssistantState::Resting);
    stats().clock += 1;
    Tick();
    EXPECT_EQ(a->state, AssistantState::Idle);
    EXPECT_EQ(a->fatigue, 0);
}

TEST_F(AssistantsTest, SlotFilesRoundTripAndADamagedOneKeepsTheList) {
    Hire(1000, 0);
    timed->assistants = std::make_shared<AssistantList>(profile->assistants);
    timed->SaveSlot(2);
    // Swapping in an empty list proves that the entry found afterwards came from the slot file.
    timed->assistants = std::make_shared<AssistantList>();
    timed->LoadSlot(2);
    ASSERT_EQ(timed->assistants->size(), 1u);
    EXPECT_EQ(timed->assistants->front()->job->pay, 1000);

    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before LoadSlot reads it.
    std::ofstream(dataDir() / TimedStateManager::SlotName(3), std::ios::binary) << "not a list";
    timed->LoadSlot(3);
    EXPECT_EQ(timed->assistants->size(), 1u);
    EXPECT_EQ(CountLog(LogType::Error, TimedStateManager::SlotName(3)), 1);
}

}  // namespace
}  // namespace longhaul::test
