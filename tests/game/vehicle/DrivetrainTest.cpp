// The drivetrain: the engine's torque, friction, governor, starter and limiter; the clutch; the
// gearbox's requests and timed shifts; the 6x4 truck driving away under power; and the guards
// for an empty driven list and an engine without fuel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "TruckBodyFixture.h"
#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PartDefinition.h"
#include "game/career/TruckPartRecord.h"
#include "game/events/GameEvents.h"
#include "game/vehicle/Clutch.h"

namespace longhaul::test {
namespace {

// ---- engine and clutch on a bare drivetrain ----

class BareDrivetrain : public TruckBodyTest {
protected:
    Ref<Drivetrain> Make() {
        auto d = GameObject::Create("Engine")->AddComponent<Drivetrain>();
        d->RebuildPowerCurve(false, 1.0f);
        d->FindIdleThrottle();
        return d;
    }
};

TEST_F(BareDrivetrain, CurveAndTableTorque) {
    auto d = Make();
    const struct {
        float rpm, torque;
    } curve[] = {{1000.0f, 230.4f}, {2500.0f, 360.0f}, {5000.0f, 295.1f}};
    for (const auto& c : curve) EXPECT_NEAR(d->GetEngineTorque(1.0f, c.rpm), c.torque, 0.05f) << c.rpm;
    EXPECT_NEAR(d->GetEngineTorque(0.5f, 2500.0f), 180.0f, 0.01f);

    d->useTorqueTable = true;
    d->torqueTable = {{800.0f, 100.0f}, {2000.0f, 300.0f}, {4000.0f, 200.0f}};
    d->torqueTableRows = 3;
    const struct {
        float rpm, torque;
    } table[] = {{700.0f, 0.0f}, {800.0f, 100.0f}, {1400.0f, 200.0f}, {3000.0f, 250.0f}, {4000.0f, 0.0f}, {5000.0f, 0.0f}};
    for (const auto& t : table) EXPECT_NEAR(d->GetEngineTorque(1.0f, t.rpm), t.torque, 0.01f) << t.rpm;
    d->torqueTableRows = 0;  // an empty table falls back to the curve
    EXPECT_NEAR(d->GetEngineTorque(1.0f, 2500.0f), 360.0f, 0.01f);
}

TEST_F(BareDrivetrain, FrictionAtAndBelowIdle) {
    auto d = Make();
    const float ref = d->frictionReferenceTorque;
    EXPECT_NEAR(ref, 295.1f, 0.05f);
    EXPECT_NEAR(d->FrictionTorque(1.0f, 1000.0f), 0.25f * 0.25f * ref, 1e-3f);
    const float d500 = 1.0f - 0.9f * 0.5f;
    EXPECT_NEAR(d->FrictionTorque(1.0f, 500.0f), ref * 0.25f * (d500 + (1.0f - d500) * 500.0f / 6000.0f), 1e-3f);
    // The idle throttle just overcomes the friction at idle.
    EXPECT_GE(d->GetEngineTorque(1.0f, 1000.0f) * d->idleThrottleBase, d->FrictionTorque(1.0f, 1000.0f));
    EXPECT_LT(d->GetEngineTorque(1.0f, 1000.0f) * (d->idleThrottleBase - 0.0001f), d->FrictionTorque(1.0f, 1000.0f));
}

TEST_F(BareDrivetrain, GovernorAndStallThreshold) {
    auto d = Make();
    const struct {
        float rpm, share;
    } governor[] = {{900.0f, 1.0f}, {1000.0f, 1.0f}, {1150.0f, 0.7f}, {1300.0f, 0.4f}, {1301.0f, 0.0f}};
    for (const auto& g : governor) {
        d->rpm = g.rpm;
        d->IdleGovernorStage();
        EXPECT_NEAR(d->idleThrottle, g.share * d->idleThrottleBase, 1e-6f) << g.rpm;
    }
    d->rpm = 19.0f;
    d->throttle = 1.0f;
    d->TorqueStage();
    EXPECT_GT(d->grossTorque, 0.0f);
    EXPECT_EQ(d->netTorque, 0.0f);
    EXPECT_EQ(d->torqueImpulse, 0.0f);
}

TEST_F(BareDrivetrain, StartEngineNeedsAnAutomaticOrAPressedClutch) {
    const float lifted = 1000.0f * 0.10471976f * 1.5f;
    const struct {
        bool gearbox, clutch;
        float engagement;
        bool starts;
    } cases[] = {{false, false, 1.0f, false}, {false, false, 0.5f, true}, {false, true, 1.0f, true},
                 {true, true, 1.0f, true}};
    for (const auto& c : cases) {
        auto d = Make();
        d->automaticGearbox = c.gearbox;
        d->automaticClutch = c.clutch;
        d->clutch->engagement = c.engagement;
        d->StartEngine();
        EXPECT_NEAR(d->engineSpeed, c.starts ? lifted : 0.0f, 1e-3f) << c.gearbox << c.clutch << c.engagement;
    }
}

TEST_F(BareDrivetrain, EngineStateIsSignalledOncePerChange) {
    auto d = Make();
    d->canStall = true;
    std::vector<int> states;
    TruckEvents::AddOnEngineStateChanged([&](int s) { states.push_back(s); });
    for (float r : {400.0f, 600.0f, 3000.0f, 40.0f, 20.0f, 10.0f, 600.0f}) {
        d->engineSpeed = r * d->rpmToRadPerSec;
        d->SpeedLimitStage();
        d->SpeedLimitStage();
    }
    EXPECT_EQ(states, (std::vector<int>{1, 3, 1}));
    EXPECT_TRUE(d->engineRunning);
}

// Runs a function inside the next physics step, where the step time is the fixed step.
class InStep : public MonoBehaviour {
public:
    std::function<void()> run;
    void FixedUpdate() override {
        if (run) run();
        run = nullptr;
    }
};

TEST_F(BareDrivetrain, ClutchPassesTheLockingImpulseUpToItsCapacity) {
    Clutch c;
    c.engagement = 0.5f;
    c.capacity = 900.0f;
    auto probe = GameObject::Create("Probe")->AddComponent<InStep>();
    probe->run = [&] {
        EXPECT_FLOAT_EQ(c.ComputeTorque(300.0f, 100.0f, 0.3f, 50.0f, 10.0f, 0.0f, 0.0f), 9.0f);
        EXPECT_FLOAT_EQ(c.torqueLimit, 9.0f);
        EXPECT_EQ(c.slipSpeed, 200.0f);
        EXPECT_FLOAT_EQ(c.ComputeTorque(100.0f, 300.0f, 0.3f, 50.0f, 10.0f, 0.0f, 0.0f), -9.0f);
        EXPECT_FLOAT_EQ(c.ComputeTorque(100.0f, 100.0f, 0.3f, 50.0f, 10.0f, 500.0f, 0.0f), -9.0f);
        EXPECT_EQ(c.ComputeTorque(150.0f, 150.0f, 0.3f, 50.0f, 10.0f, 0.0f, 0.0f), 0.0f);
        // A small slip locks within the limit: both sides end the step at one speed.
        const float ie = 0.3f, id = 50.0f, ratio = 10.0f;
        const float j = c.ComputeTorque(101.0f, 100.0f, ie, id, ratio, 0.0f, 0.0f);
        EXPECT_LT(Mathf::Abs(j), 9.0f);
        EXPECT_NEAR(101.0f - j / ie, (100.0f / ratio + j * ratio / id) * ratio, 1e-3f);
    };
    Steps(1);
    EXPECT_EQ(probe->run, nullptr);
}

TEST_F(BareDrivetrain, ClutchSignalsItsStateAtEverySetting) {
    Clutch c;
    std::vector<bool> states;
    TruckEvents::AddOnClutchStateChanged([&](bool open) { states.push_back(open); });
    for (float e : {0.0f, 0.0f, 0.01f, 0.01f, 1.0f}) c.SetEngagement(e);
    EXPECT_EQ(states, (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(c.GetEngagement(), 1.0f);
}

TEST_F(BareDrivetrain, ClutchCapacityFollowsPeakTorqueAndMultiplier) {
    auto d = Make();
    // 312.5 rounds to even.
    d->peakNetTorque = 195.3125f;
    d->UpdateClutchCapacity();
    EXPECT_EQ(d->clutchCapacity, 312.0f);
    EXPECT_EQ(d->clutch->capacity, 312.0f);
    d->SetTorqueMultiplier(0.7f);
    EXPECT_FLOAT_EQ(d->clutchCapacity, 218.4f);
    EXPECT_FLOAT_EQ(d->clutch->capacity, 218.4f);
}

// ---- the drivetrain on the 6x4 truck ----

// One physics step of the driven truck as the tests see it.
struct Sample {
    float time, rpm, speed, engagement, shiftStart, totalFuel, fuelRate;
    int gear;
    bool shifting, quick;
};

class DrivenTruckTest : public TruckBodyTest {
protected:
    static float ForwardSpeed(const DrivenTruck& t) {
        return t.object->transform()->InverseTransformDirection(t.body->velocity()).z;
    }
    static Sample Take(const DrivenTruck& t) {
        const Drivetrain& d = *t.drivetrain;
        return {Time::time(),           d.rpm,       ForwardSpeed(t), d.clutch->GetEngagement(), d.shiftStartTime,
                d.totalFuel,            d.fuelRate,  d.gear,          d.shifting,                d.quickShift};
    }
    // Steps the truck, one sample after each step.
    static std::vector<Sample> Record(const DrivenTruck& t, float seconds) {
        std::vector<Sample> out;
        const int n = int(seconds / Time::fixedDeltaTime() + 0.5f);
        for (int i = 0; i < n; ++i) {
            Steps(1);
            out.push_back(Take(t));
        }
        return out;
    }
    static std::vector<Sample> DriveAway(DrivenTruck t);
    // A standing truck on the road that has settled for 3 s with its engine idling in neutral.
    DrivenTruck Standing() {
        Road();
        DrivenTruck t = Driven();
        Run(3.0f);
        return t;
    }
};

TEST_F(DrivenTruckTest, QuickAndRefusedGearRequests) {
    DrivenTruck t = Standing();
    Drivetrain& d = *t.drivetrain;
    ASSERT_EQ(d.gear, d.neutralGear);
    ASSERT_EQ(d.firstGear, 2);
    ASSERT_EQ(d.firstReverseGear, 0);
    for (int n : {7, -1}) {
        d.RequestGear(n);
        EXPECT_FALSE(d.shifting) << n;
    }
    d.RequestGear(2);  // neutral -> first: quick
    EXPECT_TRUE(d.shifting && d.quickShift);
    d.RequestGear(4);  // refused while the shift runs
    EXPECT_EQ(d.targetGear, 2);
    Steps(1);
    EXPECT_EQ(d.gear, 2);
    EXPECT_FALSE(d.shifting);
    EXPECT_TRUE(d.shiftSoundPending);

    d.manualMode = true;  // every request quick, 2 -> 3 too
    d.RequestGear(3);
    EXPECT_TRUE(d.quickShift);
    Steps(1);
    EXPECT_EQ(d.gear, 3);
    EXPECT_FALSE(d.automaticGearbox);

    d.automaticClutch = false;  // manual clutch: only with the pedal fully down
    d.clutch->engagement = 0.2f;
    d.RequestGear(4);
    EXPECT_FALSE(d.shifting);
    d.clutch->engagement = 0.0f;
    d.RequestGear(4);
    EXPECT_TRUE(d.shifting);
}

// With the automatic gearbox a 2 -> 3 request in motion opens the clutch at once, shows neutral
// after 0.165 s and gear 3 after 0.33 s, signalling the gear at every step from then on.
TEST_F(DrivenTruckTest, TimedShiftMilestones) {
    DrivenTruck t = Standing();
    Drivetrain& d = *t.drivetrain;
    t.source->wanted = 1.0f;
    for (int i = 0; i < 1000 && !(d.gear == 2 && d.rpm > 4000.0f && d.clutch->GetEngagement() == 1.0f); ++i) Steps(1);
    ASSERT_EQ(d.gear, 2);
    ASSERT_FALSE(d.shifting);
    std::vector<int> signalled;
    TruckEvents::AddOnGearEngaged([&](int g) { signalled.push_back(g); });
    d.RequestGear(3);
    EXPECT_FALSE(d.quickShift);
    const auto trace = Record(t, 1.0f);
    ASSERT_GT(trace[0].shiftStart, 0.0f);
    const float start = trace[0].shiftStart;
    EXPECT_EQ(trace[0].engagement, 0.0f);
    float neutralAt = -1.0f, inGearAt = -1.0f;
    int stepsInGear = 0;
    for (const Sample& s : trace) {
        if (neutralAt < 0.0f && s.gear == 1) neutralAt = s.time - start;
        if (inGearAt < 0.0f && s.gear == 3) inGearAt = s.time - start;
        if (inGearAt >= 0.0f && (s.shifting || s.time - start < 0.5f)) ++stepsInGear;
        if (s.time - start < 0.5f - 1e-4f) {
            EXPECT_EQ(s.engagement, 0.0f) << s.time - start;
        }
    }
    const float dt = Time::fixedDeltaTime();
    EXPECT_GE(neutralAt, 0.165f - 1e-4f);
    EXPECT_LT(neutralAt, 0.165f + dt);
    EXPECT_GE(inGearAt, 0.33f - 1e-4f);
    EXPECT_LT(inGearAt, 0.33f + dt);
    EXPECT_FALSE(trace.back().shifting);
    EXPECT_EQ(trace.back().gear, 3);
    // Every step from gear 3 until the shift ended signalled it, and nothing else was signalled.
    EXPECT_EQ(int(signalled.size()), stepsInGear);
    for (int g : signalled) EXPECT_EQ(g, 3);
}

// From any forward gear, an automatic downshift below 3 m/s goes straight to first gear.
TEST_F(DrivenTruckTest, SlowDownshiftGoesToFirstGear) {
    DrivenTruck t = Standing();
    Drivetrain& d = *t.drivetrain;
    for (int from : {3, 4, 5, 6}) {
        d.shifting = false;
        d.shiftReady = true;
        d.gear = from;
        d.clutch->engagement = 1.0f;
        d.clutch->slipSpeed = 0.0f;
        d.clutchEngaging = false;
        d.rpm = 1500.0f;
        d.localSpeed = 2.0f;
        d.AutomaticGearChoice();
        EXPECT_TRUE(d.shifting) << from;
        EXPECT_EQ(d.targetGear, d.firstGear) << from;
        EXPECT_FALSE(d.shiftReady);
    }
    d.shifting = false;
    d.shiftReady = true;
    d.gear = 5;
    d.localSpeed = 5.0f;
    d.AutomaticGearChoice();
    EXPECT_EQ(d.targetGear, 4);
}

// Revving in neutral with the clutch open rocks the body about the reaction axis, at most with
// 2000 N m. The truck floats without gravity, so only that torque turns it.
TEST_F(DrivenTruckTest, NeutralRevvingRocksTheBody) {
    for (float multiplier : {1.0f, 100.0f}) {
        if (multiplier != 1.0f) {
            TearDown();
            SetUp();
        }
        DrivenTruck t = Driven(true, 6000.0f, Vector3(0.0f, 50.0f, 0.0f));
        t.body->SetUseGravity(false);
        t.source->wanted = 1.0f;
        t.source->selectFirstGear = false;
        Steps(3);
        Drivetrain& d = *t.drivetrain;
        d.torqueMultiplier = multiplier;
        const Vector3 w0 = t.body->angularVelocity();
        Steps(1);
        ASSERT_EQ(d.gear, d.neutralGear);
        ASSERT_EQ(d.clutch->GetEngagement(), 0.0f);
        ASSERT_GT(d.netTorque, 0.0f);
        const float applied = Mathf::Min(d.netTorque, 2000.0f);
        const Vector3 dw = t.body->angularVelocity() - w0;
        const float izz = t.body->inertiaTensor().z;
        EXPECT_NEAR(dw.z, -applied * Time::fixedDeltaTime() / izz, 0.02f * applied * Time::fixedDeltaTime() / izz)
            << multiplier;
        EXPECT_NEAR(dw.x, 0.0f, 1e-4f);
        if (multiplier > 1.0f) {
            EXPECT_EQ(applied, 2000.0f);
        }
    }
}

// In neutral at full throttle: a cut time of 0 clamps the engine at the maximum rpm; 0.1 s cuts
// the throttle for 0.1 s and then releases it for one step.
TEST_F(DrivenTruckTest, RevLimiter) {
    for (float cut : {0.0f, 0.1f}) {
        if (cut != 0.0f) {
            TearDown();
            SetUp();
        }
        DrivenTruck t = Standing();
        Drivetrain& d = *t.drivetrain;
        d.revLimiter = true;
        d.revLimitCutTime = cut;
        t.source->wanted = 1.0f;
        t.source->selectFirstGear = false;
        float highest = 0.0f;
        int cutSteps = 0, released = 0, run = 0;
        std::vector<int> runs;
        for (int i = 0; i < 200; ++i) {
            Steps(1);
            highest = Mathf::Max(highest, d.rpm);
            if (d.limiterCut) ++run;
            if (d.limiterReleased) {
                ++released;
                runs.push_back(run + 1);  // the step that released counted the timer too
                run = 0;
            }
            cutSteps += d.limiterCut;
        }
        if (cut == 0.0f) {
            EXPECT_NEAR(highest, 6000.0f, 0.5f);
            EXPECT_EQ(cutSteps, 0);
            EXPECT_EQ(released, 0);
        } else {
            ASSERT_GT(released, 2);
            for (int r : runs) EXPECT_EQ(r, 5);  // 0.1 s of 0.02 s steps
        }
    }
}

// From rest at full throttle: idle, engagement, one upshift at a time, a steady top speed, and
// the fuel burnt. Returns the trace for the determinism check.
std::vector<Sample> DrivenTruckTest::DriveAway(DrivenTruck t) {
    Drivetrain& d = *t.drivetrain;
    // A small level keeps the float rounding of the tank's drain well below the 1 % checked.
    t.tank->SetFuel(1.0f);
    const float dt = Time::fixedDeltaTime();
    std::vector<Sample> trace;
    const auto step = [&] {
        Steps(1);
        trace.push_back({Time::time(), d.rpm,
                         t.object->transform()->InverseTransformDirection(t.body->velocity()).z,
                         d.clutch->GetEngagement(), d.shiftStartTime, d.totalFuel, d.fuelRate, d.gear, d.shifting,
                         d.quickShift});
    };
    for (int i = 0; i < 150; ++i) step();
    EXPECT_NEAR(d.rpm, d.idleRpm, 0.01f * d.idleRpm);
    EXPECT_EQ(d.gear, d.neutralGear);
    EXPECT_EQ(d.upshiftRpm, d.maxPowerRpm);
    const size_t from = trace.size();
    d.RefreshTotalFuel();
    const float fuel0 = d.totalFuel;
    EXPECT_EQ(fuel0, t.tank->GetFuel());
    t.source->wanted = 1.0f;
    double burnt = 0.0;
    std::vector<double> burntAt(from, 0.0);
    for (int i = 0; i < int(120.0f / dt); ++i) {
        step();
        burnt += double(d.fuelRate) * dt;
        burntAt.push_back(burnt);
    }
    // The clutch starts to close at the engagement rpm, in first gear.
    for (size_t i = from; i < trace.size(); ++i) {
        if (trace[i].engagement > 0.0f) {
            EXPECT_GE(trace[i - 1].rpm, d.clutchEngageRpm);
            EXPECT_EQ(trace[i].gear, d.firstGear);
            break;
        }
    }
    // Gears go in one at a time; each timed shift is asked for at the upshift rpm and meets its
    // milestones (neutral at 0.33 and the new gear at 0.66 of the shift time).
    std::vector<int> gears;
    int timedShifts = 0;
    for (size_t i = from; i < trace.size(); ++i) {
        const Sample& s = trace[i];
        if (s.gear != d.neutralGear && (gears.empty() || gears.back() != s.gear)) gears.push_back(s.gear);
        if (!s.shifting || trace[i - 1].shifting || s.quick) continue;
        ++timedShifts;
        EXPECT_GE(trace[i - 1].rpm, d.upshiftRpm) << "shift at " << s.time;
        const int before = trace[i - 1].gear;
        size_t k = i;
        while (k < trace.size() && trace[k].shiftStart <= 0.0f) ++k;
        if (k >= trace.size()) {
            ADD_FAILURE() << "a shift never started at " << s.time;
            return trace;
        }
        const float start = trace[k].shiftStart;
        EXPECT_EQ(trace[k].time, start);
        float neutralAt = -1.0f, gearAt = -1.0f;
        for (size_t j = k; j < trace.size() && trace[j].shiftStart == start; ++j) {
            const float e = trace[j].time - start;
            EXPECT_EQ(trace[j].engagement < 1.0f || !trace[j].shifting, true);
            if (neutralAt < 0.0f && trace[j].gear == d.neutralGear) neutralAt = e;
            if (gearAt < 0.0f && trace[j].gear == before + 1) gearAt = e;
        }
        EXPECT_GE(neutralAt, 0.165f - 1e-4f) << s.time;
        EXPECT_LT(neutralAt, 0.165f + dt) << s.time;
        EXPECT_GE(gearAt, 0.33f - 1e-4f) << s.time;
        EXPECT_LT(gearAt, 0.33f + dt) << s.time;
    }
    EXPECT_EQ(gears, (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(timedShifts, 4);
    // A steady top speed in top gear: the last 10 s stay within 0.5 %.
    const float top = trace.back().speed;
    EXPECT_GT(top, 20.0f);
    for (size_t i = trace.size() - size_t(10.0f / dt); i < trace.size(); ++i) {
        EXPECT_NEAR(trace[i].speed, top, 0.005f * top);
        EXPECT_EQ(trace[i].gear, 6);
    }
    // On the way there the speed falls only while a timed shift holds the clutch open, or in the
    // two steps after it, while the driver's throttle catches up (it is written before the step).
    for (size_t i = from + 2; i < trace.size() && trace[i].speed < 0.98f * top; ++i) {
        if (trace[i].speed < trace[i - 1].speed - 1e-3f) {
            bool open = false;
            for (size_t k = i - 2; k <= i; ++k) open = open || trace[k].shifting || trace[k].engagement < 1.0f;
            EXPECT_TRUE(open) << "speed fell at " << trace[i].time;
        }
    }
    // The tanks' sum (refreshed once a second) fell by the integral of the flow.
    size_t last = trace.size() - 1;
    while (last > from && trace[last - 1].totalFuel == trace[last].totalFuel) --last;
    const double fell = double(fuel0) - double(trace[last].totalFuel);
    EXPECT_GT(fell, 0.01);
    EXPECT_NEAR(fell, burntAt[last], 0.01 * fell);
    return trace;
}

TEST_F(DrivenTruckTest, SixByFourDrivesAwayAndRunsTwiceTheSame) {
    Road();
    const std::vector<Sample> first = DriveAway(Driven());
    TearDown();
    SetUp();
    Road();
    const std::vector<Sample> second = DriveAway(Driven());
    ASSERT_EQ(first.size(), second.size());
    const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (size_t i = 0; i < first.size(); ++i) {
        const Sample& a = first[i];
        const Sample& b = second[i];
        const bool equal = same(a.time, b.time) && same(a.rpm, b.rpm) && same(a.speed, b.speed) &&
                           same(a.engagement, b.engagement) && same(a.shiftStart, b.shiftStart) &&
                           same(a.totalFuel, b.totalFuel) && same(a.fuelRate, b.fuelRate) && a.gear == b.gear &&
                           a.shifting == b.shifting && a.quick == b.quick;
        ASSERT_TRUE(equal) << "runs part at step " << i;
    }
}

// A drive type that would drive no wheel keeps the wheels driven so far, with one error line;
// an empty list at start-up drives nothing and stays a number.
TEST_F(DrivenTruckTest, DriveTypeWithoutWheelsKeepsThePreviousWheels) {
    DrivenTruck t = Standing();
    Drivetrain& d = *t.drivetrain;
    const std::vector<Ref<TyreWheel>> before = d.drivenWheels;
    ASSERT_EQ(before.size(), 4u);
    t.source->wanted = 1.0f;
    Run(3.0f);
    const float v0 = ForwardSpeed(t);
    EXPECT_GT(v0, 1.0f);
    t.axles->rearAxle->driven = false;
    for (const auto& axle : t.axles->extraAxles) axle->driven = false;
    d.SetDriveType(3);
    EXPECT_EQ(CountLog(LogType::Error, "drives no wheel"), 1);
    EXPECT_EQ(d.drivenWheels, before);
    EXPECT_EQ(d.torqueShare, 0.25f);
    for (const auto& w : before) EXPECT_TRUE(w->driven);
    Run(3.0f);
    EXPECT_GT(ForwardSpeed(t), v0 + 1.0f);
    EXPECT_TRUE(std::isfinite(d.rpm));
    EXPECT_EQ(CountLog(LogType::Error, "drives no wheel"), 1);

    TearDown();
    SetUp();
    Road();
    DrivenTruck empty = Driven();
    empty.axles->rearAxle->driven = false;
    for (const auto& axle : empty.axles->extraAxles) axle->driven = false;
    empty.drivetrain->drivenWheels.clear();  // as a truck without rear-axle wheels
    empty.source->wanted = 1.0f;
    Run(3.0f);
    EXPECT_EQ(CountLog(LogType::Error, "drives no wheel"), 1);
    EXPECT_EQ(empty.drivetrain->torqueShare, 0.0f);
    EXPECT_TRUE(std::isfinite(empty.drivetrain->rpm));
    EXPECT_TRUE(std::isfinite(empty.drivetrain->gearboxSpeed));
    EXPECT_GT(empty.drivetrain->rpm, 1000.0f);
    EXPECT_LT(Mathf::Abs(ForwardSpeed(empty)), 0.05f);
}

// An automatic truck whose tank runs dry at 80 km/h loses its torque at once and its engine runs
// down to 0 and stays there; the out-of-fuel check (as the game runs it every frame) fires once.
// A refill and a start bring it back.
TEST_F(DrivenTruckTest, DryTankStopsTheEngineUntilRefilledAndStarted) {
    GameObject::Create("GameEvents")->AddComponent<GameEvents>();
    DrivenTruck t = Standing();
    Drivetrain& d = *t.drivetrain;
    t.source->wanted = 1.0f;
    for (int i = 0; i < 3000 && ForwardSpeed(t) < 80.0f / 3.6f; ++i) Steps(1);
    ASSERT_GE(ForwardSpeed(t), 80.0f / 3.6f);
    std::vector<int> states;
    TruckEvents::AddOnEngineStateChanged([&](int s) { states.push_back(s); });
    int outOfFuel = 0;
    GameEvents::AddOnOutOfFuel([&] { ++outOfFuel; });
    const auto frame = [&] {
        Steps(1);
        if (t.tank->GetFuel() == 0.0f && d.engineRunning) {
            d.StopEngine();
            GameEvents::GetInstance()->RaiseOnOutOfFuel();
        }
    };
    t.tank->SetFuel(0.0f);
    frame();
    EXPECT_FALSE(d.hasFuel);
    EXPECT_EQ(d.grossTorque, 0.0f);
    int i = 0;
    for (; i < 3000 && !(d.rpm == 0.0f && d.engineSpeed == 0.0f); ++i) frame();
    ASSERT_EQ(d.rpm, 0.0f) << "engagement " << d.clutch->GetEngagement() << " engaging " << d.clutchEngaging
                           << " gear " << d.gear << " shifting " << d.shifting << " speed " << ForwardSpeed(t)
                           << " on " << d.engineOn << " net " << d.netTorque << " ci " << d.clutchImpulse;
    for (int k = 0; k < int(10.0f / Time::fixedDeltaTime()); ++k) {
        frame();
        ASSERT_EQ(d.rpm, 0.0f) << k;
    }
    EXPECT_EQ(states, std::vector<int>{3});
    EXPECT_EQ(outOfFuel, 1);
    EXPECT_FALSE(d.engineRunning);

    t.tank->SetFuel(50.0f);
    d.StartEngine();
    Run(5.0f);
    EXPECT_TRUE(d.engineRunning);
    EXPECT_GE(d.rpm, 0.99f * d.idleRpm);
    EXPECT_EQ(states, (std::vector<int>{3, 1}));
    EXPECT_EQ(outOfFuel, 1);
}

// The start-up starts the fuel-sum and the speed-readout routines by name, unless the input
// suppresses them; the readout raises the whole display speed every frame.
TEST_F(DrivenTruckTest, StartUpRoutines) {
    for (bool suppress : {false, true}) {
        if (suppress) {
            TearDown();
            SetUp();
        }
        Road();
        DrivenTruck t = Driven();
        t.source->suppressRoutines = suppress;
        std::vector<int> shown;
        TruckEvents::AddOnSpeedShown([&](int v) { shown.push_back(v); });
        t.source->wanted = 1.0f;
        Run(6.0f);
        const float kmh = ForwardSpeed(t) * 3.6f;
        if (suppress) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(t.drivetrain->totalFuel, 0.0f);
            continue;
        }
        EXPECT_GT(t.drivetrain->totalFuel, 49.0f);
        // Every frame after the first one.
        EXPECT_EQ(int(shown.size()), int(6.0f / Time::fixedDeltaTime()) - 1);
        ASSERT_FALSE(shown.empty());
        EXPECT_GT(kmh, 10.0f);
        EXPECT_NEAR(float(shown.back()), kmh, 1.0f);
        EXPECT_LE(float(shown.back()), t.source->displaySpeed);
    }
}

// An engine switched off stays off (the idle hold only keeps a running engine from stalling);
// the starter's pulses crank it until it runs on its own.
TEST_F(DrivenTruckTest, StopAndStarterPulses) {
    DrivenTruck t = Standing();
    Drivetrain& d = *t.drivetrain;
    d.StopEngine();
    Run(3.0f);
    EXPECT_EQ(d.rpm, 0.0f);
    EXPECT_FALSE(d.engineRunning);
    t.source->starterInput = true;
    int pulses = 0;
    bool wasPulsing = false;
    for (int i = 0; i < 250 && !d.engineOn; ++i) {
        Steps(1);
        if (d.starterTorque > 0.0f && !wasPulsing) ++pulses;
        wasPulsing = d.starterTorque > 0.0f;
    }
    EXPECT_TRUE(d.engineRunning);
    EXPECT_GE(pulses, 1);
    t.source->starterInput = false;
    Run(3.0f);
    EXPECT_TRUE(d.engineOn);
    EXPECT_NEAR(d.rpm, d.idleRpm, 0.02f * d.idleRpm);
}

// The current truck record's transmission type sets the gearbox and clutch flags; without a
// career the authored flags stay and one line says so.
TEST_F(DrivenTruckTest, TransmissionTypeOfTheCurrentTruck) {
    const struct {
        int type;
        bool gearbox, clutch, manual;
    } cases[] = {{0, true, true, false}, {1, false, true, true}, {2, false, false, true}};
    for (const auto& c : cases) {
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        std::vector<Ref<PartDefinition>> parts;
        for (const char* name : {"Automatic", "Manual", "ManualClutch"}) {
            parts.push_back(ScriptableObject::CreateInstance<PartDefinition>());
            parts.back()->SetName(name);
        }
        auto slot = ScriptableObject::CreateInstance<PartSlot>();
        slot->kind = PartKind::GearboxMode;
        slot->parts = parts;
        slot->OnEnable();
        CareerState career;
        career.currentTruck = std::make_shared<TruckRecord>();
        career.currentTruck->parts.push_back(std::make_shared<TruckPartRecord>(parts[size_t(c.type)]));
        career.currentTruck->parts.back()->installed = true;
        CareerContext::Set(&career);
        Road();
        DrivenTruck t = Driven();
        Steps(2);
        EXPECT_EQ(t.drivetrain->automaticGearbox, c.gearbox) << c.type;
        EXPECT_EQ(t.drivetrain->automaticClutch, c.clutch) << c.type;
        EXPECT_EQ(t.drivetrain->manualMode, c.manual) << c.type;
        EXPECT_EQ(CountLog(LogType::Log, "no current truck record"), 0);
        // The tank mirrors its level into the record.
        t.tank->SetFuel(12.5f);
        Steps(1);
        EXPECT_NEAR(career.currentTruck->GetResourceLevel(), 12.5f, 0.01f);
        CareerContext::Set(nullptr);
    }
    TearDown();
    SetUp();
    Road();
    DrivenTruck t = Driven();
    Steps(2);
    EXPECT_TRUE(t.drivetrain->automaticGearbox && t.drivetrain->automaticClutch && !t.drivetrain->manualMode);
    EXPECT_EQ(CountLog(LogType::Log, "no current truck record"), 1);
}

// The drivetrain takes the chassis's active source at Awake, and each source the chassis picks.
TEST_F(DrivenTruckTest, TheChassisHandsItsSourceToTheDrivetrain) {
    Ground();
    TruckBody t = Truck(4000.0f, false);
    auto d = t.object->AddComponent<Drivetrain>();
    ASSERT_TRUE(t.chassis->activeInput);
    EXPECT_EQ(d->input, t.chassis->activeInput);
    t.chassis->SetInputSource("Touch");
    EXPECT_EQ(d->input, Ref<VehicleInput>(t.chassis->touchInput));
}

}  // namespace
}  // namespace longhaul::test
