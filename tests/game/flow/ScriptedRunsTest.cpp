// Scripted runs of the default truck on the test ground, one row each: a script and the range
// its run must fall in. These are the content's figures: the truck's prefab is tuned to them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "DriveHarnessFixture.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/FuelTank.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"

namespace longhaul::test {
namespace {

// What the truck did in one frame of the run.
struct Sample {
    double t = 0.0;  // script time
    Vector3 position;
    Vector3 trailerPosition;
    float forwardSpeed = 0.0f;  // m/s along the truck, negative backing
    float speed = 0.0f;         // |v| in m/s
    float rpm = 0.0f;
    int gear = 0;
    int neutralGear = 1;
    float upCos = 1.0f;  // cosine between the truck's up axis and the world's
    int stoppedWheels = 0;
    float fuel = 0.0f;
    float fuelPer100Km = 0.0f;  // the drivetrain's own figure
    float throttle = 0.0f;
};

using Samples = std::vector<Sample>;

// The first sample at or after `t`.
const Sample& At(const Samples& s, double t) {
    for (const Sample& x : s) {
        if (x.t >= t - 1e-6) return x;
    }
    return s.back();
}

// The forward speed at `t`, interpolated between the samples around it.
float SpeedAt(const Samples& s, double t) {
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i].t < t - 1e-9) continue;
        const double f = (t - s[i - 1].t) / (s[i].t - s[i - 1].t);
        return float(s[i - 1].forwardSpeed + f * (s[i].forwardSpeed - s[i - 1].forwardSpeed));
    }
    return s.back().forwardSpeed;
}

// Script time at which the forward speed first reaches `kmh`; infinity when never.
double TimeToReach(const Samples& s, float kmh) {
    for (const Sample& x : s) {
        if (x.forwardSpeed * 3.6f >= kmh) return x.t;
    }
    return INFINITY;
}

// Script time of the first sample at or after `from` whose forward speed is at or below `kmh`.
double TimeToSlowTo(const Samples& s, double from, float kmh) {
    for (const Sample& x : s) {
        if (x.t >= from - 1e-6 && x.forwardSpeed * 3.6f <= kmh) return x.t;
    }
    return INFINITY;
}

struct RunCase {
    const char* what;
    const char* script;
    std::function<void(const Samples&)> check;
    // From `holdFrom` s on, the test holds this speed with the throttle (the scripts have no
    // speed step yet); 0: no hold.
    float holdKmh = 0.0f;
    double holdFrom = 0.0;
};

class ScriptedRunTest : public DriveHarnessTest {
protected:
    Samples Drive(const char* text, double dt = kStep, float holdKmh = 0.0f, double holdFrom = 0.0) {
        Samples samples;
        const DriveScript script = Script(text);
        const Run run = Play(script, dt, "TestGround", [&](const HeadlessSession& session) {
            const DrivePlayer* player = session.drivePlayer();
            Ref<GameObject> truck = player ? player->truck() : nullptr;
            if (!truck) return true;
            Ref<Rigidbody> body = truck->GetComponent<Rigidbody>();
            Ref<Drivetrain> drivetrain = truck->GetComponent<Drivetrain>();
            Ref<VehicleAxleSetup> axles = truck->GetComponent<VehicleAxleSetup>();
            Sample x;
            x.t = samples.empty() ? 0.0 : samples.back().t + Time::deltaTime();
            x.position = body->position();
            if (player->trailer()) x.trailerPosition = player->trailer()->transform()->position();
            const Vector3 v = body->velocity();
            x.forwardSpeed = truck->transform()->InverseTransformDirection(v).z;
            x.speed = v.magnitude();
            x.rpm = drivetrain->rpm;
            x.gear = drivetrain->gear;
            x.neutralGear = drivetrain->neutralGear;
            x.upCos = Vector3::Dot(truck->transform()->up(), Vector3::up);
            for (const auto& w : axles->allWheels) x.stoppedWheels += w->grounded && std::fabs(w->angularVelocity) < 0.1f;
            for (const auto& tank : drivetrain->fuelTanks) x.fuel += tank->GetFuel();
            x.fuelPer100Km = drivetrain->fuelPer100Km;
            x.throttle = drivetrain->throttle;
            samples.push_back(x);
            if (holdKmh > 0.0f && x.t >= holdFrom) {
                // A proportional driver on the HUD throttle.
                Ref<MobileVehicleInput> tilt = truck->GetComponent<MobileVehicleInput>();
                const float error = (holdKmh - x.forwardSpeed * 3.6f) / 10.0f;
                tilt->SetThrottle(Mathf::Clamp(0.3f + error, 0.0f, 1.0f));
            }
            return true;
        });
        EXPECT_TRUE(run.complete) << (run.lines.empty() ? std::string() : run.lines.back());
        return samples;
    }
};

class ScriptedRunsTest : public ScriptedRunTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ScriptedRunsTest, FallsInItsRange) {
    const RunCase& c = GetParam();
    const Samples samples = Drive(c.script, kStep, c.holdKmh, c.holdFrom);
    ASSERT_FALSE(samples.empty()) << c.what;
    c.check(samples);
}

#define START R"({ "at": 0.00, "raise": "UIEvents.OnEngineStartPressed" }, { "at": 1.50, "raise": "UIEvents.OnEngineStartReleased" })"

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptedRunsTest,
    ::testing::Values(
        RunCase{"engine start and idle",
                R"({ "source": "Tilt", "end": 8, "steps": [ )" START R"( ] })",
                [](const Samples& s) {
                    for (double t = 5.0; t <= 8.0; t += 0.5) EXPECT_NEAR(At(s, t).rpm, 600.0f, 20.0f) << t;
                }},
        RunCase{"0 to 60 km/h solo",
                R"({ "source": "Tilt", "end": 40, "steps": [ )" START R"(, { "at": 2.0, "call": "PressThrottle" } ] })",
                [](const Samples& s) {
                    const double t = TimeToReach(s, 60.0f) - 2.0;
                    EXPECT_GE(t, 10.0);
                    EXPECT_LE(t, 25.0);
                }},
        RunCase{"the 90 km/h limit holds",
                R"({ "source": "Tilt", "end": 60, "steps": [ )" START R"(, { "at": 2.0, "call": "PressThrottle" } ] })",
                [](const Samples& s) {
                    float top = 0.0f;
                    for (const Sample& x : s) top = std::max(top, x.speed);
                    // Measured after the world step, which adds one step of drive to the
                    // clamped velocity.
                    EXPECT_LE(top, 25.0f + 0.05f);
                    EXPECT_GE(top, 22.0f) << "the truck should come near the limit";
                }},
        RunCase{"full brake from 80 km/h solo",
                R"({ "source": "Tilt", "end": 40, "steps": [ )" START R"(, { "at": 2.0, "call": "PressThrottle" },
                    { "at": 20.4, "call": "ReleaseThrottle" }, { "at": 20.4, "call": "PressBrake" } ] })",
                [](const Samples& s) {
                    const Sample& start = At(s, 20.4);
                    EXPECT_NEAR(start.forwardSpeed * 3.6f, 80.0f, 3.0f);
                    const double stop = TimeToSlowTo(s, 20.4, 0.5f);
                    ASSERT_TRUE(std::isfinite(stop));
                    const float distance = At(s, stop).position.z - start.position.z;
                    EXPECT_GE(distance, 25.0f);
                    EXPECT_LE(distance, 45.0f);
                    for (const Sample& x : s) {
                        if (x.t > 20.4 && x.t < stop && x.forwardSpeed > 2.0f) {
                            EXPECT_EQ(x.stoppedWheels, 0) << x.t;
                        }
                    }
                }},
        RunCase{"a step to half lock at 40 km/h does not roll the truck",
                R"({ "source": "Tilt", "end": 30, "steps": [ )" START R"(, { "at": 15.0, "gyro": [0, 16.3, 0] } ] })",
                [](const Samples& s) {
                    EXPECT_NEAR(At(s, 15.0).forwardSpeed * 3.6f, 40.0f, 3.0f);
                    for (const Sample& x : s) ASSERT_GE(x.upCos, std::cos(30.0f * Mathf::Deg2Rad)) << x.t;
                },
                40.0f, 2.0},
        RunCase{"full lock at 15 km/h holds a circle",
                R"({ "source": "Tilt", "end": 80, "steps": [ )" START R"(, { "at": 10.0, "gyro": [0, 40, 0] } ] })",
                [](const Samples& s) {
                    // The centre is the mean of a lap's points; every point lies on one radius.
                    std::vector<Vector3> lap;
                    for (const Sample& x : s) {
                        if (x.t >= 40.0) lap.push_back(x.position);
                    }
                    Vector3 centre;
                    for (const Vector3& p : lap) centre += p / float(lap.size());
                    float lo = INFINITY, hi = 0.0f;
                    for (const Vector3& p : lap) {
                        const float r = Vector2(p.x - centre.x, p.z - centre.z).magnitude();
                        lo = std::min(lo, r);
                        hi = std::max(hi, r);
                    }
                    EXPECT_LE(hi - lo, 1.0f) << "radius " << lo << " to " << hi << " v " << s.back().forwardSpeed << " " << s.back().position.x << " " << s.back().position.z;
                },
                15.0f, 2.0},
        RunCase{"a steady 85 km/h burns 25 to 40 l per 100 km",
                R"({ "source": "Tilt", "end": 70, "steps": [ )" START R"( ] })",
                [](const Samples& s) {
                    const Sample& a = At(s, 40.0);
                    const Sample& b = At(s, 70.0);
                    EXPECT_NEAR(a.forwardSpeed * 3.6f, 85.0f, 2.0f);
                    const float km = (b.position.z - a.position.z) / 1000.0f;
                    const float per100 = (a.fuel - b.fuel) / km * 100.0f;
                    EXPECT_GE(per100, 25.0f) << per100 << " " << b.fuelPer100Km << " thr " << b.throttle;
                    EXPECT_LE(per100, 40.0f) << per100;
                },
                85.0f, 2.0},
        RunCase{"brake held at a standstill backs the truck",
                R"({ "source": "Tilt", "end": 12, "steps": [ )" START R"(, { "at": 4.0, "call": "PressBrake" } ] })",
                [](const Samples& s) {
                    const float backed = -(At(s, 12.0).position.z - At(s, 7.0).position.z);
                    EXPECT_GE(backed, 2.0f);
                    EXPECT_LT(At(s, 12.0).gear, At(s, 12.0).neutralGear);
                }},
        RunCase{"0 to 60 km/h loaded to 40 t",
                R"({ "source": "Tilt", "trailer": true, "trailerCargo": 24500, "end": 90, "steps": [ )" START
                R"(, { "at": 2.0, "call": "PressThrottle" } ] })",
                [](const Samples& s) {
                    const double t = TimeToReach(s, 60.0f) - 2.0;
                    EXPECT_GE(t, 30.0);
                    EXPECT_LE(t, 70.0);
                }}),
    [](const ::testing::TestParamInfo<RunCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// The pull-away script with frames of 1/30 s and of 1/60 s: the speeds agree within 1 % at every
// second (or 0.1 km/h near a standstill) through the pull-away, the shifts and the stop. The brake
// held at a standstill then selects reverse, which the input decides once per rendered frame, so
// the two runs back away up to one long frame apart; the comparison ends there.
TEST_F(ScriptedRunTest, FrameRatesGiveTheSameSpeeds) {
    const char* script = R"({ "source": "Tilt", "end": 30, "steps": [ )" START R"(, { "at": 2.0, "call": "PressThrottle" },
        { "at": 20.0, "call": "ReleaseThrottle" }, { "at": 20.0, "call": "PressBrake" } ] })";
    const Samples slow = Drive(script, 1.0 / 30.0);
    TearDown();
    SetUp();
    const Samples fast = Drive(script, 1.0 / 60.0);
    ASSERT_FALSE(slow.empty() || fast.empty());
    for (int second = 1; second <= 23; ++second) {
        const float a = SpeedAt(slow, second) * 3.6f;
        const float b = SpeedAt(fast, second) * 3.6f;
        EXPECT_NEAR(a, b, std::max(0.01f * std::fabs(b), 0.1f)) << second << " s";
    }
}

// Stopped on the ramp with the handbrake: the truck's parking brake also applies the coupled
// trailer's brakes, and every braked wheel holds as static friction would.
TEST_F(ScriptedRunTest, TheHandbrakeHoldsTruckAndTrailerOnTheRamp) {
    const Samples s = Drive(R"({ "source": "Tilt", "trailer": true, "trailerCargo": 24500, "end": 150, "steps": [ )" START R"(,
        { "at": 2.0, "call": "PressThrottle" }, { "at": 104.0, "call": "ReleaseThrottle" },
        { "at": 104.0, "call": "PressBrake" }, { "at": 104.0, "call": "SetHandbrake", "value": 1.0 },
        { "at": 114.0, "call": "ReleaseBrake" } ] })");
    ASSERT_FALSE(s.empty());
    const Sample& a = At(s, 118.0);
    const Sample& b = At(s, 148.0);
    // Both stand on the slope: the ramp rises from z 700 to 819.
    EXPECT_GT(a.trailerPosition.z - 7.0f, 700.0f);
    EXPECT_LT(a.position.z + 4.0f, 819.0f);
    EXPECT_LT(Vector3::Distance(a.position, b.position), 0.01f);
    EXPECT_LT(Vector3::Distance(a.trailerPosition, b.trailerPosition), 0.01f);
    std::printf("handbrake on the ramp: truck %.4f m, trailer %.4f m in 30 s\n", Vector3::Distance(a.position, b.position),
                Vector3::Distance(a.trailerPosition, b.trailerPosition));
}

}  // namespace
}  // namespace longhaul::test
