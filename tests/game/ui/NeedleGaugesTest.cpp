// The dashboard's needles: the rev factor over speed bands with its simulated shift, the needle
// angles, the fuel sweep at engine start and stop, the plain fuel needle and the panel switch.
#include <gtest/gtest.h>

#include "HudInstrumentsFixture.h"
#include "game/events/GameEvents.h"
#include "game/ui/NeedleGauges.h"
#include "game/vehicle/PlayerTruckMonitor.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/RectTransform.h"

namespace longhaul {
namespace {

// Tests the dashboard needles by setting their inputs, either fields written directly or raised
// events, and comparing the resulting state and rotation. The rev counter tests mix direct calls
// of UpdateRevFactor, which make exactly one step, with real frames for the timed shift and the
// needle angles. The fuel tests raise engine and fuel events and record the values the gauge sends
// out through UIEvents. The dashboard tests raise camera modes and look at two panels and their
// gauges before another frame runs.
void ExpectRotation(const Ref<Transform>& t, Vector3 euler) {
    // Comparing the angle between the rotations avoids Euler components, since different triples
    // can describe the same rotation.
    EXPECT_LT(Quaternion::Angle(t->localRotation(), Quaternion::Euler(euler)), 0.01f)
        << "wanted (" << euler.x << ", " << euler.y << ", " << euler.z << ")";
}

// Sets up a rev counter with a running engine, two empty needle objects and the bands 0 to 20 and
// 20 to 40 km/h. The drivetrain is disabled by the fixture, so engineRunning changes only when a
// test writes it.
class RevCounterNeedleTest : public test::HudInstrumentsTest {
protected:
    void SetUp() override {
        HudInstrumentsTest::SetUp();
        // The axis is registered under the name the needle uses, so that Throttle can drive the
        // input during real frames.
        InputAxis throttle;
        throttle.name = std::string(RevCounterNeedle::kThrottleAxis);
        throttle.type = AxisType::Analog;
        Input::ConfigureAxis(throttle);
        drivetrain = PlaceTruckWithDrivetrain();
        drivetrain->engineRunning = true;
        Ref<GameObject> object = GameObject::Create("RevCounter");
        needle = object->AddComponent<RevCounterNeedle>();
        needle->drivetrain = drivetrain;
        needle->speedNeedle = GameObject::Create("SpeedNeedle");
        needle->revNeedle = GameObject::Create("RevNeedle");
        needle->speedBands = {0.0f, 20.0f, 40.0f};
        // The factor gained per percent of the band, so that 100 percent reaches maxFactor. It is
        // set here because some tests call UpdateRevFactor without running a frame first.
        needle->factorStep = (needle->maxFactor - 1.0f) / 100.0f;
    }
    void Throttle(float value) { Input::SetAxisValue(RevCounterNeedle::kThrottleAxis, value); }

    Ref<Drivetrain> drivetrain;
    Ref<RevCounterNeedle> needle;
};

TEST_F(RevCounterNeedleTest, BandsAndTheFactorTargetFollowTheSpeed) {
    needle->speedKmh = 25.0f;
    // A deliberately wrong band: with the throttle released it must be looked up from the speed,
    // and 25 lies between 20 and 40.
    needle->band = 0;
    needle->UpdateRevFactor(0.0f);
    EXPECT_EQ(needle->band, 1) << "released: the band holding 25 km/h";

    struct Case {
        float from;
        float expected;
    };
    // Pressed at 30 km/h in band 1: p = 50, target 1 + 0.014 x 50 = 1.7, a tenth of the gap a
    // frame, never above the maximum factor.
    for (const Case& c : {Case{1.0f, 1.07f}, Case{1.7f, 1.7f}, Case{2.0f, 1.97f}, Case{3.0f, 2.4f}}) {
        SCOPED_TRACE(c.from);
        needle->speedKmh = 30.0f;
        needle->band = 1;
        needle->shifting = false;
        needle->revFactor = c.from;
        needle->UpdateRevFactor(1.0f);
        EXPECT_FALSE(needle->shifting);
        EXPECT_NEAR(needle->revFactor, c.expected, 1e-5f);
    }
    // The gap shrinks to nine tenths with each call, so after 200 calls from 2.4 what remains is
    // far below the tolerance.
    for (int frame = 0; frame < 200; ++frame) needle->UpdateRevFactor(1.0f);
    EXPECT_NEAR(needle->revFactor, 1.7f, 1e-4f);
}

TEST_F(RevCounterNeedleTest, ABandLimitStartsASimulatedShiftThatAdvancesTheBandAfterHalfASecond) {
    // The extra limit gives band 1 a successor, 40 to 60, to shift into. The speed of 40 sits
    // exactly on the upper limit of band 1, which is enough to start the shift.
    needle->speedBands = {0.0f, 20.0f, 40.0f, 60.0f};
    needle->speedKmh = 40.0f;
    needle->band = 1;
    needle->revFactor = 2.0f;
    Throttle(1.0f);
    Frames(1);
    ASSERT_TRUE(needle->shifting);
    EXPECT_LT(needle->revFactor, 2.0f);
    // The checks bracket the half second: still shifting in the old band after about 0.4 s,
    // finished and one band higher after about 0.6 s.
    Seconds(0.4);
    EXPECT_TRUE(needle->shifting);
    EXPECT_EQ(needle->band, 1);
    Seconds(0.2);
    EXPECT_FALSE(needle->shifting);
    EXPECT_EQ(needle->band, 2);

    // At or above the last limit, in the last band, the factor stays for the frame.
    needle->speedBands = {0.0f, 20.0f, 40.0f};
    needle->speedKmh = 45.0f;
    needle->band = 2;
    needle->revFactor = 1.8f;
    needle->UpdateRevFactor(1.0f);
    EXPECT_FLOAT_EQ(needle->revFactor, 1.8f);
    EXPECT_FALSE(needle->shifting);
}

TEST_F(RevCounterNeedleTest, TheNeedlesTurnWithSpeedAndFactorOnlyWhileTheEngineRuns) {
    Ref<Rigidbody> body = needle->gameObject()->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    // The velocity points along negative z, yet the speed must come out positive: 20 x 3.6 = 72.
    body->SetVelocity(Vector3(0.0f, 0.0f, -20.0f));  // 72 km/h
    Throttle(0.0f);
    needle->revFactor = 1.5f;
    Frames(1);
    EXPECT_NEAR(needle->speedKmh, 72.0f, 1e-3f);
    // 72 x -0.9 turns the speed needle to -64.8 degrees.
    ExpectRotation(needle->speedNeedle->transform(), Vector3(72.0f * -0.9f, -90.0f, 0.0f));
    // The expected angle uses the factor read back after the frame, as the frame may have moved it
    // from 1.5.
    ExpectRotation(needle->revNeedle->transform(), Vector3((needle->revFactor - 1.0f) * -70.0f, -90.0f, 0.0f));

    drivetrain->engineRunning = false;
    const Quaternion before = needle->speedNeedle->transform()->localRotation();
    // A changed speed, 18 km/h, would turn the needle visibly if it were still updated; exact
    // equality shows it was left alone.
    body->SetVelocity(Vector3(0.0f, 0.0f, -5.0f));
    Frames(2);
    EXPECT_EQ(needle->speedNeedle->transform()->localRotation(), before);
}

TEST_F(RevCounterNeedleTest, FewerThanTwoBandLimitsEaseTheFactorToIdleWithOneLogLine) {
    for (std::vector<float> bands : {std::vector<float>{}, std::vector<float>{20.0f}}) {
        needle->speedBands = bands;
        needle->revFactor = 2.0f;
        needle->speedKmh = 30.0f;
        needle->UpdateRevFactor(1.0f);
        // With no usable band the speed plays no part, and one call lowers the factor from 2.0 by
        // 0.05 towards idle.
        EXPECT_NEAR(needle->revFactor, 1.95f, 1e-5f);
    }
    // The two rounds above both meet the condition, but the warning is logged only once.
    EXPECT_EQ(CountLog(LogType::Warning, "fewer than two speed band limits"), 1);
}

// Holds a fuel gauge with its own needle and collects in `shown` each value and maximum it sends.
// Despite its name, the steering input event is the channel that carries these fuel values.
class FuelGaugeTest : public test::HudInstrumentsTest {
protected:
    void SetUp() override {
        HudInstrumentsTest::SetUp();
        Ref<GameObject> object = GameObject::Create("FuelGauge");
        gauge = object->AddComponent<ProgressIndicator>();
        gauge->needle = GameObject::Create("FuelNeedle")->transform();
        gaugeToken = UIEvents::AddOnSteeringInput([this](float value, float max) { shown.emplace_back(value, max); });
        // Gives the gauge a frame to start before a test raises events at it.
        Frames(1);
    }
    void TearDown() override {
        UIEvents::RemoveOnSteeringInput(gaugeToken);
        HudInstrumentsTest::TearDown();
    }
    // The tests use state 1 as the engine start and state 3 as the stop.
    void Engine(int gaugeState) { TruckEvents::GetInstance()->RaiseOnEngineStateChanged(gaugeState); }
    void Fuel(float level) { TruckEvents::GetInstance()->RaiseOnFuelChanged(level, 100.0f); }

    Ref<ProgressIndicator> gauge;
    std::vector<std::pair<float, float>> shown;
    HandlerToken gaugeToken;
};

TEST_F(FuelGaugeTest, AnEngineStartSweepsUpToTheLevelAndAStopSweepsDownAndIgnoresReports) {
    PlaceTruckWithDrivetrain(40.0f, 100.0f);
    // Placing the truck runs a frame, so anything recorded until now is dropped.
    shown.clear();
    Fuel(30.0f);
    EXPECT_TRUE(shown.empty()) << "not following before the engine starts";

    Engine(1);
    Seconds(0.2);
    Frames(1);
    EXPECT_EQ(gauge->gaugeState, ProgressIndicator::Following);
    // The sweep aims at the tank's own level of 40, not at the 30 reported before the start.
    EXPECT_FLOAT_EQ(gauge->shown, 40.0f);
    ASSERT_FALSE(shown.empty());
    // Strictly rising values mean that no step is sent twice. The last one stays below 40, so
    // reaching the target sends nothing more although the gauge then shows 40.
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i].first, shown[i - 1].first);
    EXPECT_LT(shown.back().first, 40.0f);
    for (const auto& [value, max] : shown) EXPECT_FLOAT_EQ(max, 100.0f);

    shown.clear();
    Fuel(35.0f);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FLOAT_EQ(shown[0].first, 35.0f);
    // At 35 of 100 the needle has covered 0.35 of the 150 degrees from 75 to -75, which puts it at
    // 22.5.
    ExpectRotation(gauge->needle, Vector3(0.0f, 0.0f, Mathf::Lerp(75.0f, -75.0f, 0.35f)));

    Engine(3);
    Seconds(0.3);
    // The state stays Falling after the needle has reached zero, and in that state fuel reports
    // have no effect.
    EXPECT_EQ(gauge->gaugeState, ProgressIndicator::Falling);
    EXPECT_FLOAT_EQ(gauge->shown, 0.0f);
    shown.clear();
    Fuel(20.0f);
    EXPECT_TRUE(shown.empty()) << "stopped: reports are ignored";
}

TEST_F(FuelGaugeTest, NoPlayerTruckDoesNothingAndNoCapacityShowsAnEmptyGauge) {
    // Set by hand, so that a start which went ahead without a truck would show as a change of
    // state.
    gauge->gaugeState = ProgressIndicator::Following;
    Engine(1);
    EXPECT_EQ(gauge->gaugeState, ProgressIndicator::Following);
    EXPECT_EQ(CountLog(LogType::Warning, "no player truck"), 1);

    PlaceTruckWithDrivetrain(0.0f, 0.0f);
    shown.clear();
    Engine(1);
    Frames(2);
    EXPECT_EQ(gauge->gaugeState, ProgressIndicator::Following);
    EXPECT_FLOAT_EQ(gauge->shown, 0.0f);
    // With a maximum of zero the needle must rest at the empty end, 75 degrees, whatever the
    // level. The warning is shared with the engine start above and appears once.
    gauge->Display(5.0f, 0.0f);
    ExpectRotation(gauge->needle, Vector3(0.0f, 0.0f, 75.0f));
    EXPECT_EQ(CountLog(LogType::Warning, "the tank has no capacity"), 1);
}

TEST_F(FuelGaugeTest, ThePlainNeedleFollowsEveryReport) {
    Ref<FuelGaugeView> view = GameObject::Create("Plain")->AddComponent<FuelGaugeView>();
    view->needle = GameObject::Create("PlainNeedle")->transform();
    struct Case {
        float level;
        float angle;
    };
    // No engine start is needed for this needle. A report of 50 stands in the middle at 0 degrees,
    // and the two ends are 75 when empty and -75 when full.
    for (const Case& c : {Case{50.0f, 0.0f}, Case{0.0f, 75.0f}, Case{100.0f, -75.0f}}) {
        SCOPED_TRACE(c.level);
        Fuel(c.level);
        ExpectRotation(view->needle, Vector3(0.0f, 0.0f, c.angle));
    }
}

// Builds panels with a non-zero x, so that a test can tell whether a slide moves y alone.
class DashboardSwitcherTest : public test::HudInstrumentsTest {
protected:
    Ref<PlayerTruckMonitor> Panel(std::string name, float y) {
        Ref<GameObject> object = GameObject::Create(std::move(name));
        object->AddComponent<RectTransform>()->SetAnchoredPosition(Vector2(30.0f, y));
        return object->AddComponent<PlayerTruckMonitor>();
    }
    static float Y(const Ref<PlayerTruckMonitor>& panel) { return panel->GetComponent<RectTransform>()->anchoredPosition().y; }
    static float X(const Ref<PlayerTruckMonitor>& panel) { return panel->GetComponent<RectTransform>()->anchoredPosition().x; }
};

TEST_F(DashboardSwitcherTest, CameraModesSlideThePanelsRebindTheirMonitorAndReplayTheirSweep) {
    Ref<Drivetrain> drivetrain = PlaceTruckWithDrivetrain(40.0f, 100.0f);
    drivetrain->engineRunning = true;
    Ref<DashboardSwitcher> switcher = GameObject::Create("Dashboard")->AddComponent<DashboardSwitcher>();
    switcher->panelA = Panel("PanelA", -50.0f);
    switcher->panelB = Panel("PanelB", -50.0f);
    switcher->gaugeA = GameObject::Create("GaugeA")->AddComponent<ProgressIndicator>();
    switcher->gaugeB = GameObject::Create("GaugeB")->AddComponent<ProgressIndicator>();
    Frames(1);
    // Both gauges rest part-way up a sweep to 40 of 100.
    for (const Ref<ProgressIndicator>& gauge : {switcher->gaugeA, switcher->gaugeB}) {
        gauge->target = 40.0f;
        gauge->capacity = 100.0f;
        gauge->shown = 10.0f;
    }

    // Mode 2 comes first, while the panels are still at their initial -50, a height that neither
    // of the other modes uses.
    GameEvents::GetInstance()->RaiseOnCameraModeChanged(2);
    EXPECT_FLOAT_EQ(Y(switcher->panelA), -50.0f) << "mode 2 changes nothing";

    // Mode 0 brings panel A to 0 and binds its monitor to the player truck, and sends panel B down
    // to -200 with no truck.
    GameEvents::GetInstance()->RaiseOnCameraModeChanged(0);
    EXPECT_FLOAT_EQ(Y(switcher->panelA), 0.0f);
    EXPECT_FLOAT_EQ(Y(switcher->panelB), -200.0f);
    EXPECT_FLOAT_EQ(X(switcher->panelA), 30.0f);
    EXPECT_EQ(switcher->panelA->truck, manager->playerTruck);
    EXPECT_FALSE(switcher->panelB->truck);
    EXPECT_EQ(switcher->gaugeA->gaugeState, ProgressIndicator::Rising);
    EXPECT_GT(switcher->gaugeA->shown, 10.0f) << "the replay goes on from the shown value";
    EXPECT_EQ(switcher->gaugeB->gaugeState, ProgressIndicator::Falling);
    // No frame has run since the event. The rising gauge has already taken a step within it, while
    // the falling one has only changed state and still shows 10.
    EXPECT_FLOAT_EQ(switcher->gaugeB->shown, 10.0f);

    // Mode 1 is the mirror image. Gauge B was left falling at 10, and must turn round and rise
    // from there.
    GameEvents::GetInstance()->RaiseOnCameraModeChanged(1);
    EXPECT_FLOAT_EQ(Y(switcher->panelA), -200.0f);
    EXPECT_FLOAT_EQ(Y(switcher->panelB), 0.0f);
    EXPECT_EQ(switcher->panelB->truck, manager->playerTruck);
    EXPECT_EQ(switcher->gaugeB->gaugeState, ProgressIndicator::Rising);
    EXPECT_GT(switcher->gaugeB->shown, 10.0f);
}

}  // namespace
}  // namespace longhaul
