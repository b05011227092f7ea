/*
 * Checks traffic light timing by stepping simulated time and reading which lamps are on. A
 * junction controller drives two lists of lights in turn, a light can also run a cycle of its own,
 * and a plain handler carries the go and stop callbacks. The junction tests call MakeJunction,
 * then StartController, which fixes the zero point that RunTo measures from. RunTo takes times
 * since that start, so the times within one test have to increase.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/traffic/JunctionArea.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/TrafficLightController.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

constexpr double kStep = 0.01;

// What a light's lamps show: "G" go, "C" caution, "S" stop, "SC" stop and caution.
std::string Shows(const TrafficLight& light) {
    // Only the first lamp of each list is read, so each list needs at least one. Letters are added
    // in the order G, S, C, which makes a light with all lamps on read "GSC".
    std::string shown;
    if (light.goLamps[0]->gameObject()->activeSelf()) shown += "G";
    if (light.stopLamps[0]->gameObject()->activeSelf()) shown += "S";
    if (light.cautionLamps[0]->gameObject()->activeSelf()) shown += "C";
    return shown;
}

// A junction object with its area and a controller of two lists of one light each.
class TrafficLightTest : public engine::test::PlatformTest {
protected:
    Ref<TrafficLight> MakeLight(const std::string& name, bool lampsOn = false) {
        Ref<GameObject> object = GameObject::Create(name);
        Ref<TrafficLight> light = object->AddComponent<TrafficLight>();
        // One lamp goes into each of the three lists, as Shows expects, and each is a child of the
        // light's own object.
        for (auto* group : {&light->goLamps, &light->cautionLamps, &light->stopLamps}) {
            Ref<GameObject> lamp = GameObject::Create(name + " lamp");
            lamp->transform()->SetParent(object->transform());
            lamp->SetActive(lampsOn);
            group->push_back(lamp->transform());
        }
        return light;
    }

    void MakeJunction(bool trafficLights) {
        Ref<GameObject> junction = GameObject::Create("Junction");
        junction->AddComponent<JunctionArea>()->trafficLights = trafficLights;
        // All lamps start on, a mix none of the controller's samples shows, so a light that still
        // reads "GSC" has not been touched.
        lightA = MakeLight("A", true);
        lightB = MakeLight("B", true);
        // Phases that differ from those the controller starts with, so a test can tell replaced
        // values from kept ones.
        lightA->phase = 3;
        lightB->phase = 1;
        controller = junction->AddComponent<TrafficLightController>();
        controller->lightsA = {lightA};
        controller->lightsB = {lightB};
    }

    // Runs to `at` seconds after the controller started.
    void RunTo(double at) { Seconds(at - (Time::timeAsDouble() - start), kStep); }

    void StartController() {
        Frames(1, kStep);  // Start runs at the beginning of this frame
        // Takes off the frame just run, so that zero is the time before that step.
        start = Time::timeAsDouble() - kStep;
    }

    Ref<TrafficLight> lightA, lightB;
    Ref<TrafficLightController> controller;
    double start = 0.0;
};

TEST_F(TrafficLightTest, TheControllerRunsTheTwoListsInOpposition) {
    MakeJunction(true);
    StartController();
    struct Sample {
        double at;
        const char* a;
        const char* b;
    };
    // In each sample at least one list shows plain stop. The last three repeat the first ones a
    // cycle later: 0.5 + 31 = 31.5 and 1.5 + 31 = 32.5.
    const Sample samples[] = {
        {0.5, "S", "S"},   {1.5, "SC", "S"},  {5, "G", "S"},    {12.5, "C", "S"},  {16, "S", "S"},
        {17.5, "S", "SC"}, {20, "S", "G"},    {29, "S", "C"},   {31.5, "S", "S"},  {32.5, "SC", "S"},
        {34.5, "G", "S"},
    };
    for (const auto& s : samples) {
        RunTo(s.at);
        EXPECT_EQ(Shows(*lightA), s.a) << "list A at " << s.at;
        EXPECT_EQ(Shows(*lightB), s.b) << "list B at " << s.at;
        EXPECT_EQ(lightA->green, Shows(*lightA) == "G") << s.at;
    }
}

TEST_F(TrafficLightTest, TheLightShowsStopFromCautionsEndToTheNextGo) {
    MakeJunction(true);
    StartController();
    RunTo(2.2);
    // Counting begins after the first go, so the stop shown at start-up is not added to the total.
    ASSERT_TRUE(lightA->ShowsGo());
    int stopSteps = 0;
    int steps = 0;
    double firstStop = -1, lastStop = -1;
    // Ends just short of the go at 33 s, so the loop sees a single stretch of stop: 32.9 - 15 =
    // 17.9 s.
    while (Time::timeAsDouble() - start < 32.9) {
        Frames(1, kStep);
        ++steps;
        if (lightA->ShowsStop()) {
            ++stopSteps;
            if (firstStop < 0) firstStop = Time::timeAsDouble() - start;
            lastStop = Time::timeAsDouble() - start;
        }
    }
    RunTo(33.2);
    EXPECT_TRUE(lightA->ShowsGo());
    EXPECT_FALSE(lightA->ShowsStop());
    EXPECT_NEAR(firstStop, 15.0, 0.1);
    EXPECT_NEAR(lastStop, 32.9, 0.1) << "stop, then stop and caution, up to the go at 33 s";
    EXPECT_NEAR(stopSteps * kStep, 17.9, 0.15) << "18 s of the 31 s cycle, not the 16 s of phase 0";
}

TEST_F(TrafficLightTest, AuthoredPhasesAreReplacedAndLightsOffChangesNothing) {
    MakeJunction(true);
    StartController();
    EXPECT_EQ(lightA->phase, 1) << "started at 0, advanced once";
    EXPECT_EQ(lightB->phase, 0) << "started at 4, advanced through the unchanged 5";

    // Tears down and sets up again inside the test so that the second junction gets a fresh
    // platform. The order matters, and the test's own teardown then closes the second one.
    PlatformTest::TearDown();
    PlatformTest::SetUp();
    MakeJunction(false);
    StartController();
    // Longer than a full 31 s cycle, so a controller that was merely late would be noticed.
    RunTo(40);
    EXPECT_EQ(Shows(*lightA), "GSC") << "the lamps keep the scene's state";
    EXPECT_EQ(lightA->phase, 3);
    EXPECT_FALSE(lightA->green);
}

TEST_F(TrafficLightTest, AnEmptyListWaitsAFrameInsteadOfStallingIt) {
    MakeJunction(true);
    // The list holds one null entry and is put in place before StartController, because Start runs
    // in that call's frame. List A must still reach go at its usual time.
    controller->lightsB = {Ref<TrafficLight>()};
    StartController();
    RunTo(5);
    EXPECT_EQ(Shows(*lightA), "G");
    EXPECT_EQ(Shows(*lightB), "GSC") << "not in any running list";
}

TEST_F(TrafficLightTest, TheOwnCycleRaisesItsEventsAndBringsALargePhaseIntoRange) {
    struct Case {
        int phase;
        double firstGo;
    };
    // From 0 go is shown at once; from 7 (run as 4) after the 2 s wait of phase 4.
    for (const Case c : {Case{0, 0.0}, Case{7, 2.0}}) {
        Ref<TrafficLight> light = MakeLight("Own " + std::to_string(c.phase));
        light->phase = c.phase;
        int goes = 0, stops = 0;
        light->AddOnGo([&] { ++goes; });
        const int token = light->AddOnStop([&] { ++stops; });
        const double begin = Time::timeAsDouble();
        light->StartCoroutine(light->RunCycle());
        // Measured from this pass's own begin, as the second case starts long after the first. The
        // times below are offsets from the first go: caution is read at 11 s in the first case and
        // 13 s in the second.
        auto runTo = [&](double at) { Seconds(at - (Time::timeAsDouble() - begin), kStep); };

        runTo(c.firstGo + 5);
        EXPECT_EQ(Shows(*light), "G") << c.phase;
        EXPECT_TRUE(light->green);
        EXPECT_EQ(goes, 1);
        runTo(c.firstGo + 11);
        EXPECT_EQ(Shows(*light), "C");
        runTo(c.firstGo + 20);
        EXPECT_EQ(Shows(*light), "S");
        runTo(c.firstGo + 23);
        // Caution alone comes between stop and go here, where the controller shows stop and
        // caution together.
        EXPECT_EQ(Shows(*light), "C");
        EXPECT_EQ(stops, 3);
        // Only the stop subscription is removed, so the go count can still rise to 2 while the
        // stop count must stay at 3.
        light->RemoveOnStop(token);
        runTo(c.firstGo + 35);
        EXPECT_EQ(goes, 2);
        EXPECT_EQ(stops, 3) << "removed";
        // The go callback is still subscribed and refers to this pass's local counter. The cycle
        // has to end here, or stepping time in the next pass could call it after the counter is
        // gone.
        light->StopAllCoroutines();
    }
}

TEST(TrafficLightHandlerTest, InvokesSubscribersInOrderAndNothingWithoutThem) {
    TrafficLightHandler handler;
    // Invoking with no subscribers must simply return.
    handler.Invoke();
    std::vector<int> calls;
    handler.Add([&] { calls.push_back(1); });
    const int second = handler.Add([&] { calls.push_back(2); });
    handler.Add([&] { calls.push_back(3); });
    // Removing the middle subscriber by its token must leave the other two in their order, hence 1
    // then 3.
    handler.Remove(second);
    handler.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace longhaul
