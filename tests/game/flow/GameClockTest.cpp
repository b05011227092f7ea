/*
 * Runs the game clock on simulated time and counts its ticks in two places, the tick event of the
 * GameEvents hub and the career clock in the profile's stats. At the default two ticks a second,
 * plus one tick at once on starting, each expected count follows from the seconds played. The
 * tests cover pausing, restarting, stopping, a missing profile and a missing hub.
 */
#include <gtest/gtest.h>

#include "support/GameFixture.h"
#include "game/flow/GameClock.h"
#include "game/environment/DayNightManager.h"

namespace longhaul::test {
namespace {

class GameClockTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        tickToken = GameEvents::AddOnGameClockTick([this] { ++ticks; });
    }
    // The handler captures this, so it must be removed before the fixture goes away. One test
    // destroys the hub first, so removal also has to work without it.
    void TearDown() override {
        GameEvents::RemoveOnGameClockTick(tickToken);
        FlowTest::TearDown();
    }

    // A clock that has started (its first tick is immediate).
    Ref<GameClock> StartedClock() {
        Ref<GameClock> clock = GameObject::Create("Clock")->AddComponent<GameClock>();
        Frames(1);
        return clock;
    }

    int ticks = 0;
    HandlerToken tickToken;
};

TEST_F(GameClockTest, SixtySecondsOfPlayGiveOneHundredTwentyOneTicksAndNoneWhilePaused) {
    StartedClock();
    EXPECT_EQ(ticks, 1) << "the first tick comes at once";
    Seconds(60.0);
    // One immediate tick plus 60 * 2.
    EXPECT_EQ(ticks, 121);
    EXPECT_EQ(stats().GetClock(), 121) << "each tick advances the career clock by one";

    Time::SetTimeScale(0.0f);
    Seconds(30.0);
    EXPECT_EQ(ticks, 121) << "no tick while the time scale is 0";

    Time::SetTimeScale(1.0f);
    Seconds(5.0);
    EXPECT_EQ(ticks, 131) << "resuming continues at two ticks a second";
}

TEST_F(GameClockTest, TicksBeforeAProfileExistsAreIgnored) {
    manager->profile = nullptr;
    StartedClock();
    Seconds(2.0);
    // The clock is running here, but its ticks are dropped and not saved up: one second after the
    // profile returns the count is 2, with nothing added for the earlier time.
    EXPECT_EQ(ticks, 0);

    manager->profile = profile;
    Seconds(1.0);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(stats().GetClock(), 2);
}

TEST_F(GameClockTest, StartingARunningClockRestartsItInsteadOfDoublingTheRate) {
    Ref<GameClock> clock = StartedClock();
    clock->StartClock();  // ticks at once again
    EXPECT_EQ(ticks, 2);
    Seconds(10.0);
    // Two immediate ticks plus 10 * 2 make 22; a second clock running beside the first would have
    // given 42.
    EXPECT_EQ(ticks, 22);
}

TEST_F(GameClockTest, StoppingOrDisablingEndsTheTicksAndOnlyStartClockBringsThemBack) {
    Ref<GameClock> clock = StartedClock();
    clock->StopClock();
    Seconds(3.0);
    EXPECT_EQ(ticks, 1);

    clock->StartClock();
    clock->SetEnabled(false);
    Seconds(3.0);
    // The second tick is the immediate one from StartClock; disabling the component then ends the
    // run.
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(clock->IsRunning());

    clock->SetEnabled(true);
    Seconds(3.0);
    EXPECT_EQ(ticks, 2) << "re-enabling does not restart the clock by itself";
}

TEST_F(GameClockTest, TheDayAndNightManagerGetsTheTickInterval) {
    Ref<DayNightManager> dayNight = GameObject::Create("DayNight")->AddComponent<DayNightManager>();
    StartedClock();
    EXPECT_FLOAT_EQ(dayNight->intensityFactor, 0.5f);
}

TEST_F(GameClockTest, ARateThatIsNotAboveZeroIsRefused) {
    Ref<GameClock> clock = GameObject::Create("Clock")->AddComponent<GameClock>();
    // Set before the first frame, because that is when the clock starts and checks its rate.
    clock->ticksPerSecond = 0.0f;
    Frames(1);
    Seconds(2.0);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(CountLog(LogType::Error, "ticksPerSecond must be above 0"), 1);
}

TEST_F(GameClockTest, ATickWithoutTheGameEventsHubStillAdvancesTheClockAndSaysSo) {
    Object::DestroyImmediate(GameObject::Find("GameEvents"));
    StartedClock();
    EXPECT_EQ(stats().GetClock(), 1);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(CountLog(LogType::Error, "no game events hub"), 1);
}

}  // namespace
}  // namespace longhaul::test
