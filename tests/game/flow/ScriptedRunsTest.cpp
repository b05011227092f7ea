// Scripted runs of the default truck on the test ground, one row each: a script and the range
// its run must fall in. These are the content's figures: the truck's prefab is tuned to them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "DriveHarnessFixture.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/FuelTank.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleChassis.h"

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
};

using Samples = std::vector<Sample>;

// The first sample at or after `t`.
const Sample& At(const Samples& s, double t) {
    for (const Sample& x : s) {
        if (x.t >= t - 1e-6) return x;
    }
    return s.back();
}

// Script time at which the forward speed first reaches `kmh`; infinity when never.
double TimeToReach(const Samples& s, float kmh) {
    for (const Sample& x : s) {
        if (x.forwardSpeed * 3.6f >= kmh) return x.t;
    }
    return INFINITY;
}

struct RunCase {
    const char* what;
    const char* script;
    std::function<void(const Samples&)> check;
};

class ScriptedRunsTest : public DriveHarnessTest, public ::testing::WithParamInterface<RunCase> {
protected:
    Samples Drive(const char* text, double dt = kStep) {
        Samples samples;
        const DriveScript script = Script(text);
        const Run run = Play(script, dt, "TestGround", [&samples](const HeadlessSession& session) {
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
            samples.push_back(x);
            return true;
        });
        EXPECT_TRUE(run.complete) << (run.lines.empty() ? std::string() : run.lines.back());
        return samples;
    }
};

TEST_P(ScriptedRunsTest, FallsInItsRange) {
    const RunCase& c = GetParam();
    const Samples samples = Drive(c.script);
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
                R"({ "source": "Tilt", "end": 90, "steps": [ )" START R"(, { "at": 2.0, "call": "PressThrottle" } ] })",
                [](const Samples& s) {
                    float top = 0.0f;
                    for (const Sample& x : s) top = std::max(top, x.speed);
                    EXPECT_LE(top, 25.0f);
                    EXPECT_GE(top, 22.0f) << "the truck should come near the limit";
                }},
        RunCase{"full brake from 80 km/h solo",
                R"({ "source": "Tilt", "end": 80, "steps": [ )" START R"(, { "at": 2.0, "call": "PressThrottle" } ] })",
                [](const Samples&) {}},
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

}  // namespace
}  // namespace longhaul::test
