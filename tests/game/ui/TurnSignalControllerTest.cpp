/*
 * Raises button events through UIEvents at a TurnSignalController and checks the blink and
 * headlight events that come back through TruckEvents. SetUp creates both event objects before the
 * controller, registers the recording handlers and runs one frame, so everything is listening
 * before a test presses a button. The tests then compare the recorded side, phase and time of each
 * blink while Run steps the player loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/ui/TurnSignalController.h"
#include "platform/time/PlayerLoop.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// The controller on a truck, stepped in frames of 1/100 s; every blink event is recorded with
// the time it came.
class TurnSignalControllerTest : public engine::test::PlatformTest {
protected:
    struct Blink {
        int side;
        bool lit;
        double t;
    };

    void SetUp() override {
        PlatformTest::SetUp();
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        controller = GameObject::Create("Truck")->AddComponent<TurnSignalController>();
        TruckEvents::AddOnTurnSignalBlink([this](int side, bool lit) { blinks.push_back({side, lit, Time::timeAsDouble()}); });
        TruckEvents::AddOnHeadlightModeChanged([this](int mode) { lightModes.push_back(mode); });
        PlayerLoop::RunFrame(kFrame);
    }
    static void Press(int side) { UIEvents::GetInstance()->RaiseOnModeButtonPressed(TurnSignalSide(side)); }
    static void Run(double seconds) { PlayerLoop::RunSeconds(seconds, kFrame); }

    static constexpr double kFrame = 0.01;
    Ref<TurnSignalController> controller;
    std::vector<Blink> blinks;
    std::vector<int> lightModes;
};

TEST_F(TurnSignalControllerTest, TheLightButtonCyclesThreeModesAndAnnouncesEach) {
    // The mode starts at 0, so four presses give 1, 2, 0, 1; the fourth shows that counting goes
    // on after the wrap.
    for (int i = 0; i < 4; ++i) UIEvents::GetInstance()->RaiseOnHeadlightButtonPressed();
    EXPECT_EQ(lightModes, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(controller->lightMode, 1);
}

TEST_F(TurnSignalControllerTest, TheLampStartsLitAlternatesEvery372msAndEndsDarkAfterTheSteeringCentres) {
    Press(1);
    ASSERT_FALSE(blinks.empty());
    EXPECT_EQ(blinks[0].side, 2);
    EXPECT_FALSE(blinks[0].lit) << "the other side is switched off first";
    Run(1.0);
    // The first event only darkens side 2, so it is left out of the lamp's own rhythm.
    std::vector<Blink> left(blinks.begin() + 1, blinks.end());
    ASSERT_GE(left.size(), 3u);
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(left[i].side, 1);
        EXPECT_EQ(left[i].lit, i % 2 == 0) << "lit first, then alternating";
        if (i > 0) {
            // A change can only land on a frame, so a gap of 0.372 s is seen as about 0.37 or 0.38
            // s; the 1e-9 absorbs floating-point rounding.
            EXPECT_NEAR(left[i].t - left[i - 1].t, 0.372, kFrame + 1e-9);
        }
    }
    // Centred during a lit phase: the blink ends at the next dark phase.
    while (!blinks.back().lit) PlayerLoop::RunFrame(kFrame);
    TruckEvents::GetInstance()->RaiseOnSteeringCentred();
    const std::size_t before = blinks.size();
    Run(1.0);
    // A blink that kept running would change at least twice in this second, as 2 x 0.372 = 0.744
    // s. Exactly one more event proves that it stopped.
    ASSERT_EQ(blinks.size(), before + 1);
    EXPECT_FALSE(blinks.back().lit);
    EXPECT_FALSE(controller->IsBlinking());
    EXPECT_EQ(controller->activeSide, 0);

    // One press of the same button starts blinking again.
    Press(1);
    EXPECT_TRUE(controller->IsBlinking());
    EXPECT_EQ(controller->activeSide, 1);
    EXPECT_TRUE(blinks.back().lit);
}

TEST_F(TurnSignalControllerTest, TheOtherButtonSwitchesSidesAndTheSameButtonSwitchesOff) {
    Press(2);
    Run(0.1);
    blinks.clear();
    Press(1);
    ASSERT_EQ(blinks.size(), 2u);
    EXPECT_EQ(blinks[0].side, 2);
    EXPECT_FALSE(blinks[0].lit);
    EXPECT_EQ(blinks[1].side, 1);
    EXPECT_TRUE(blinks[1].lit);
    blinks.clear();
    Press(1);
    EXPECT_FALSE(controller->IsBlinking());
    EXPECT_EQ(controller->activeSide, 0);
    ASSERT_EQ(blinks.size(), 2u);
    EXPECT_FALSE(blinks[0].lit);
    EXPECT_FALSE(blinks[1].lit);
}

TEST_F(TurnSignalControllerTest, AtTimeScaleZeroTheLampHoldsItsPhase) {
    Press(1);
    Run(0.1);
    Time::SetTimeScale(0.0f);
    const std::size_t before = blinks.size();
    Run(2.0);
    EXPECT_EQ(blinks.size(), before);
    Time::SetTimeScale(1.0f);
    // The 0.1 s before the pause plus 0.4 s exceeds 0.372 s, so the held phase must end here.
    Run(0.4);
    EXPECT_GT(blinks.size(), before);
}

}  // namespace
}  // namespace longhaul::test
