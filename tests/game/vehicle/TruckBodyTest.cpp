// Truck bodies on their wheels: standing, rolling, braking and parking, and the chassis guards.
#include <gtest/gtest.h>

#include <cmath>

#include "TruckBodyFixture.h"

namespace longhaul::test {
namespace {

using TruckOnGround = TruckBodyTest;

TEST_F(TruckOnGround, StandingWheelsCarryTheWeightAndTheBodyStaysPut) {
    for (bool extra : {false, true}) {
        SetUp();
        ExpectStands(extra);
        TearDown();
    }
}

TEST_F(TruckOnGround, RollingSlowsByRollingResistanceAloneInAStraightLine) { ExpectRollsFreely(); }

TEST_F(TruckOnGround, FullBrakeStopsWithinTheTyresGrip) {
    Ground();
    TruckBody t = Truck(4000.0f, false);
    Run(2.0f);
    t.body->SetVelocity(Vector3(0.0f, 0.0f, 20.0f));
    for (const auto& w : t.wheels) w->angularVelocity = 20.0f / w->radius;
    t.Set(1.0f, 0.0f, 0.0f);
    float last = t.body->velocity().z;
    float worst = 0.0f;
    for (int i = 0; i < 500; ++i) {
        Steps(1);
        const float v = t.body->velocity().z;
        worst = Mathf::Max(worst, (last - v) / Time::fixedDeltaTime());
        last = v;
        for (const auto& w : t.wheels) ASSERT_GE(w->angularVelocity, 0.0f) << "spin reversed at step " << i;
    }
    EXPECT_LT(t.body->velocity().magnitude(), 0.1f);
    EXPECT_LT(worst, 1.1f * 9.81f * 1.1f);
}

// Parked on a 10 % slope with the handbrake (rear and extra axles only) or the brake, the holding
// forces balance the pull of the weight: neither the extra axle nor a rear axle that carries more
// than half the weight pushes the truck up the slope.
TEST_F(TruckOnGround, ParksOnATenPercentSlope) {
    const float slope = std::atan(0.1f) * Mathf::Rad2Deg;
    for (bool extra : {true, false}) {
        for (bool handbrake : {true, false}) {
            SetUp();
            Ground(-slope);
            TruckBody t = Truck(extra ? 6000.0f : 4000.0f, extra, Vector3(0.0f, 1.0f, 0.0f),
                                Quaternion::Euler(-slope, 0.0f, 0.0f));
            t.Set(handbrake ? 0.0f : 1.0f, handbrake ? 1.0f : 0.0f, 0.0f);
            Run(3.0f);
            const Vector3 start = t.body->position();
            Run(10.0f);
            const char* what = handbrake ? "handbrake" : "brake";
            EXPECT_LT(Vector3::Distance(t.body->position(), start), 0.01f) << what << " extra axle " << extra;
            for (const auto& w : t.wheels) EXPECT_LT(w->load, 20000.0f);
            TearDown();
        }
    }
}

TEST_F(TruckOnGround, ATriggerUnderAWheelCarriesNothing) {
    Ground();
    TruckBody t = Truck(4000.0f, false);
    Run(2.0f);
    std::vector<float> before;
    for (const auto& w : t.wheels) before.push_back(w->load);
    auto zone = GameObject::Create("Zone");
    zone->transform()->SetPosition(Vector3(-1.0f, 0.05f, 2.0f));
    auto box = zone->AddComponent<BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize(Vector3(1.0f, 0.4f, 1.0f));
    Run(0.5f);
    // The truck is symmetric: the wheel over the zone carries what its partner carries.
    EXPECT_NEAR(t.wheels[0]->load, t.wheels[1]->load, 1.0f);
    EXPECT_NEAR(t.wheels[0]->load, before[0], 0.01f * before[0]);
}

// A chassis without its body, its axle set-up or any wheel says so once, without an error, and
// disables itself; its steps never divide by the wheel count.
TEST_F(TruckOnGround, ChassisWithoutBodyOrWheelsSaysSoOnceAndDisables) {
    struct Case {
        const char* name;
        bool body;
        bool axles;
        const char* missing;
    };
    for (const Case c : {Case{"BareTruck", false, false, "Rigidbody"}, Case{"NoAxles", true, false, "VehicleAxleSetup"},
                         Case{"NoWheels", true, true, "wheels"}}) {
        auto truck = GameObject::Create(c.name);
        truck->SetActive(false);
        if (c.body) truck->AddComponent<Rigidbody>();
        if (c.axles) truck->AddComponent<VehicleAxleSetup>();
        auto chassis = truck->AddComponent<VehicleChassis>();
        truck->SetActive(true);
        EXPECT_FALSE(chassis->enabled()) << c.name;
        EXPECT_FALSE(chassis->ready()) << c.name;
        EXPECT_EQ(CountLog(LogType::Log, std::string("'") + c.name + "' has no " + c.missing), 1) << c.name;
        Steps(3);
        EXPECT_EQ(CountLog(LogType::Error), 0) << c.name;
        EXPECT_EQ(CountLog(LogType::Log, c.name), 1) << c.name;
        EXPECT_TRUE(std::isfinite(chassis->GetAverageSlip())) << c.name;
    }
}

TEST_F(TruckOnGround, AirborneSpinDecaysByTheResistanceAndNeverReverses) {
    TruckBody t = Truck(4000.0f, false, Vector3(0.0f, 50.0f, 0.0f));
    t.body->SetUseGravity(false);
    Steps(1);
    auto w = t.wheels[0];
    w->angularVelocity = 5.0f;
    Steps(1);
    const float change = w->maxSpinChange;
    ASSERT_GT(change, 0.0f);
    float last = w->angularVelocity;
    for (int i = 0; i < 2000 && last > 0.0f; ++i) {
        Steps(1);
        EXPECT_GE(w->angularVelocity, 0.0f);
        last = w->angularVelocity;
    }
    EXPECT_EQ(last, 0.0f);
}

}  // namespace
}  // namespace longhaul::test
