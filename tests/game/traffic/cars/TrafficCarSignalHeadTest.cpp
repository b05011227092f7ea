/*
 * Switches a signal head between green and red, at once and through a timed change, and checks the
 * lamps shown together with the red flag of the lane it controls. The fixture gives the head one
 * lamp per colour, and Shows turns the lit ones into a short string, which lets a case compare
 * lamps with a single value.
 */
#include <gtest/gtest.h>

#include <string>

#include "CarFixture.h"
#include "game/traffic/cars/TrafficCarSignalHead.h"
#include "support/PlatformFixture.h"

namespace longhaul::cars::test {
namespace {

constexpr double kStep = 0.05;

class TrafficCarSignalHeadTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        head = GameObject::Create("Head")->AddComponent<TrafficCarSignalHead>();
        for (auto* lamps : {&head->greenLamps, &head->amberLamps, &head->redLamps})
            lamps->push_back(GameObject::Create("Lamp"));
        lane = MakeLane("Lane", Vector3::zero, Vector3(1, 0, 0), 100);
        head->controlledLanes = {lane};
    }

    // "G", "A", "R" for each set shown.
    std::string Shows() const {
        // Letters are added in the fixed order G, A, R, so amber with red reads "AR" and no lamp
        // at all gives an empty string.
        std::string shown;
        if (head->greenLamps[0]->activeSelf()) shown += "G";
        if (head->amberLamps[0]->activeSelf()) shown += "A";
        if (head->redLamps[0]->activeSelf()) shown += "R";
        return shown;
    }

    Ref<TrafficCarSignalHead> head;
    Ref<TrafficCarLane> lane;
};

TEST_F(TrafficCarSignalHeadTest, SetGreenSwitchesAtOnce) {
    head->SetGreen(false);
    EXPECT_EQ(Shows(), "R");
    EXPECT_TRUE(lane->red());
    EXPECT_EQ(head->stateIndex, 1);
    head->SetGreen(true);
    EXPECT_EQ(Shows(), "G");
    EXPECT_FALSE(lane->red());
    EXPECT_EQ(head->stateIndex, 0);
    // States 0 and 1 are green and red, and index 2 gives a null pointer.
    EXPECT_EQ(head->GetLamps(2), nullptr);
}

struct ChangeCase {
    bool startGreen;
    std::string during;
    bool redDuring;
    std::string after;
    bool redAfter;
};

TEST_F(TrafficCarSignalHeadTest, AChangeRunsThroughThreeSecondsOfAmber) {
    const ChangeCase cases[] = {
        {true, "A", true, "R", true},     // from green: the lanes stop at the start
        {false, "AR", true, "G", false},  // from red: the lanes go at the end
    };
    // The checks sit on both sides of the three seconds: 0.05 + 2.8 = 2.85 s still shows the
    // change, and another 0.4 s makes 3.25 s, when it is over.
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.startGreen);
        head->SetGreen(c.startGreen);
        head->StartChange();
        Frames(1, kStep);
        EXPECT_EQ(Shows(), c.during);
        // The lane is red during both changes, so cars are held whichever way the signal is going.
        EXPECT_EQ(lane->red(), c.redDuring);
        Seconds(2.8, kStep);
        EXPECT_EQ(Shows(), c.during);
        Seconds(0.4, kStep);
        EXPECT_EQ(Shows(), c.after);
        EXPECT_EQ(lane->red(), c.redAfter);
        EXPECT_EQ(head->isGreen, !c.redAfter);
    }
}

}  // namespace
}  // namespace longhaul::cars::test
