// Truck bodies on their wheels: standing, rolling, braking and parking, and the chassis guards.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

TEST_F(TruckOnGround, RollingSlowsByRollingResistanceAloneInAStraightLine) {
    for (bool extra : {false, true}) {
        SetUp();
        ExpectRollsFreely(extra);
        TearDown();
    }
}

TEST_F(TruckOnGround, FullBrakeStopsWithinTheTyresGrip) {
    for (bool extra : {false, true}) {
        SetUp();
        Ground();
        TruckBody t = Truck(extra ? 6000.0f : 4000.0f, extra);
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
            for (const auto& w : t.wheels) {
                ASSERT_GE(w->angularVelocity, 0.0f) << "spin reversed at step " << i << ", extra axle " << extra;
            }
        }
        EXPECT_LT(t.body->velocity().magnitude(), 0.1f) << extra;
        EXPECT_LT(worst, 1.1f * 9.81f * 1.1f) << extra;
        TearDown();
    }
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

// The holding forces give each front wheel its half of the measured front share and spread the
// rest over the wheels behind: on the three-axle truck a front wheel still holds 0.325 of the
// weight at a 0.65 front share, and the shares of all wheels add up to the whole body.
TEST_F(TruckOnGround, HoldingSharesSplitTheFrontShareOverTheFrontWheels) {
    struct Row {
        bool extra;
        float f, front, rear;  // front share; each front and each rear wheel's share of the mass
    };
    for (const Row row : {Row{true, 0.65f, 0.325f, 0.0875f}, Row{false, 0.65f, 0.325f, 0.175f},
                          Row{true, 1.0f, 0.25f, 0.125f}}) {
        SetUp();
        Ground();
        const float mass = 6000.0f;
        TruckBody t = Truck(mass, row.extra);
        Steps(1);
        t.chassis->frontWeightShare = row.f;
        float sum = 0.0f;
        for (const auto& w : t.wheels) {
            const float expected = (w->wheelIndex > 1 ? row.rear : row.front) * mass;
            EXPECT_NEAR(w->StaticLoadShare(), expected, 0.01f) << "wheel " << w->wheelIndex << " extra " << row.extra;
            sum += w->StaticLoadShare();
        }
        EXPECT_NEAR(sum, mass, 0.05f) << row.extra;
        TearDown();
    }
}

// Pulls the body with a constant force each step, as a coupled trailer on a slope would.
class ConstantPull : public MonoBehaviour {
public:
    Ref<Rigidbody> body;
    Vector3 force;
    void FixedUpdate() override { body->AddForce(force); }
};

// Parked with the handbrake on the 10 % slope, the standing wheels hold as static friction: an
// extra pull down or up the slope (more than the slope's own) is held, and so is none, while a
// pull beyond the brakes' hold drags the truck.
TEST_F(TruckOnGround, ParkedWheelsHoldAPullAsStaticFriction) {
    struct Row {
        float pull;  // N along the slope, uphill positive
        bool holds;
    };
    const float slope = std::atan(0.1f) * Mathf::Rad2Deg;
    for (const Row row : {Row{0.0f, true}, Row{8000.0f, true}, Row{-4000.0f, true}, Row{-40000.0f, false}}) {
        SetUp();
        Ground(-slope);
        const Quaternion tilt = Quaternion::Euler(-slope, 0.0f, 0.0f);
        TruckBody t = Truck(4000.0f, false, tilt * Vector3(0.0f, 1.0f, 0.0f), tilt);
        t.Set(0.0f, 1.0f, 0.0f);
        Run(3.0f);
        auto pull = t.object->AddComponent<ConstantPull>();
        pull->body = t.body;
        pull->force = tilt * Vector3::forward * row.pull;
        Run(2.0f);
        const Vector3 start = t.body->position();
        Run(10.0f);
        const float moved = Vector3::Distance(t.body->position(), start);
        if (row.holds) {
            EXPECT_LT(moved, 0.01f) << "pull " << row.pull;
        } else {
            EXPECT_GT(moved, 1.0f) << "pull " << row.pull;
        }
        TearDown();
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

// Radius of the circle that steer input 0.5 holds at 10 m/s: the test keeps the speed (there is
// no drivetrain), lets the body settle and takes the circle through three points of its path.
// `spread` gets how far the circle of a later stretch of the path differs from it.
class TruckSteering : public TruckBodyTest {
protected:
    static float SteadyCircleRadius(float& spread) {
        Ground();
        TruckBody t = Truck(4000.0f, false);
        // A centre of mass 0.7 m above the ground: the fixture's own, at the body box, rolls the
        // truck over at the circle's 0.8 g.
        t.chassis->ApplyCenterOfMass(Vector3(0.0f, -0.2f, 0.0f));
        Run(2.0f);
        t.Set(0.0f, 0.0f, 0.5f);
        t.body->SetVelocity(Vector3(0.0f, 0.0f, 10.0f));
        for (const auto& w : t.wheels) w->angularVelocity = 10.0f / w->radius;
        std::vector<Vector3> path;
        for (int i = 0; i < 600; ++i) {
            Vector3 v = t.body->velocity();
            const Vector3 flat(v.x, 0.0f, v.z);
            if (flat.magnitude() > 0.0f) t.body->SetVelocity(flat.normalized() * 10.0f + Vector3(0.0f, v.y, 0.0f));
            Steps(1);
            if (i >= 300 && (i - 300) % 50 == 0) path.push_back(t.body->position());
        }
        const auto circumradius = [](Vector3 a, Vector3 b, Vector3 c) {
            const float ab = std::hypot(b.x - a.x, b.z - a.z);
            const float bc = std::hypot(c.x - b.x, c.z - b.z);
            const float ca = std::hypot(a.x - c.x, a.z - c.z);
            const float area = 0.5f * std::fabs((b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z));
            return ab * bc * ca / (4.0f * area);
        };
        const float first = circumradius(path[0], path[1], path[2]);
        spread = std::fabs(circumradius(path[3], path[4], path[5]) - first);
        return first;
    }
};

TEST_F(TruckSteering, HalfSteerAtTenMetresASecondHoldsARepeatableCircle) {
    float spreads[2];
    float radii[2];
    for (int run = 0; run < 2; ++run) {
        SetUp();
        radii[run] = SteadyCircleRadius(spreads[run]);
        TearDown();
    }
    // 15 degrees on a 4 m wheelbase: at least the geometric 15 m, wider as the tyres slip.
    EXPECT_GT(radii[0], 4.0f / std::tan(15.0f * Mathf::Deg2Rad) * 0.95f);
    EXPECT_LT(radii[0], 25.0f);
    EXPECT_LT(spreads[0], 0.01f * radii[0]) << "steady";
    EXPECT_NEAR(radii[1], radii[0], 0.01f);
    SetUp();
}

// The chassis sets the body's centre of mass from its marker every step, so moving the marker
// moves the centre at the next step, and the wheels under it take more of the load.
TEST_F(TruckOnGround, MovingTheCentreOfMassMarkerMovesTheBodysCentreAtTheNextStep) {
    Ground();
    TruckBody t = Truck(4000.0f, false);
    Run(2.0f);
    ASSERT_TRUE(t.chassis->comMarker);
    EXPECT_EQ(t.body->centerOfMass(), t.chassis->comMarker->localPosition());
    const float shareBefore = t.chassis->frontWeightShare;
    const Vector3 moved = t.chassis->comMarker->localPosition() + Vector3(0.0f, -0.1f, 1.0f);
    t.chassis->comMarker->SetLocalPosition(moved);
    EXPECT_NE(t.body->centerOfMass(), moved);
    Steps(1);
    EXPECT_LT(Vector3::Distance(t.body->centerOfMass(), moved), 1e-5f);
    Run(2.0f);
    EXPECT_GT(t.chassis->frontWeightShare, shareBefore + 0.1f);

    // A position handed to the chassis moves marker and centre at once.
    t.chassis->ApplyCenterOfMass(Vector3(0.0f, 0.2f, -0.5f));
    EXPECT_EQ(t.chassis->comMarker->localPosition(), Vector3(0.0f, 0.2f, -0.5f));
    EXPECT_EQ(t.body->centerOfMass(), Vector3(0.0f, 0.2f, -0.5f));
    EXPECT_EQ(t.chassis->comZ, -0.5f);
}

// A flat tyre puts the rim on the ground: the corner sits lower, and its grip is a tenth of a
// sound tyre's on the same surface; the truck still rolls on it.
TEST_F(TruckOnGround, AFlatTyreRollsOnItsRimWithATenthOfItsGrip) {
    Ground();
    TruckBody t = Truck(4000.0f, false);
    const Ref<TyreWheel> flat = t.wheels[0];
    const Ref<TyreWheel> sound = t.wheels[1];
    flat->flatTyre = true;
    Run(2.0f);
    EXPECT_TRUE(flat->flatInUse);
    EXPECT_FALSE(sound->flatInUse);
    EXPECT_FLOAT_EQ(flat->hubOffset, flat->hitDistance - flat->rimRadius) << "the rim carries the hub";
    EXPECT_FLOAT_EQ(flat->pressureGripScale, 0.1f);
    ASSERT_LT(flat->load, 20000.0f);
    ASSERT_LT(sound->load, 20000.0f);
    EXPECT_FLOAT_EQ(flat->grip, 0.1f * sound->grip);
    EXPECT_LT(flat->wheelPosition.y, sound->wheelPosition.y - 0.005f);

    t.body->SetVelocity(Vector3(0.0f, 0.0f, 5.0f));
    for (const auto& w : t.wheels) w->angularVelocity = 5.0f / w->radius;
    Run(2.0f);
    const float v = t.body->velocity().z;
    EXPECT_GT(v, 4.5f);
    EXPECT_LT(Mathf::Abs(t.body->position().x), 0.1f);
    EXPECT_GT(flat->angularVelocity, 0.0f);
    EXPECT_TRUE(flat->grounded);
}

// Below the nominal pressure the grip falls with the root of the pressure ratio, which is floored
// at a half: 100 and 50 against 200 both give 0.7071.
TEST_F(TruckOnGround, UnderinflatedTyresLoseGripByTheRootOfThePressureRatio) {
    Ground();
    TruckBody t = Truck(4000.0f, false);
    t.axles->frontAxle->tyrePressure = 100.0f;
    t.axles->rearAxle->tyrePressure = 50.0f;
    Run(1.0f);
    for (const auto& w : t.wheels) {
        ASSERT_TRUE(w->grounded);
        EXPECT_NEAR(w->pressureGripScale, 0.7071f, 1e-4f) << "wheel " << w->wheelIndex;
        EXPECT_NEAR(w->grip, 0.7071f * w->surfaceGrip, 1e-4f) << "wheel " << w->wheelIndex;
    }
}

// With aligning torque on, the chassis averages it over the steerable wheels; with none, it is 0.
TEST_F(TruckOnGround, MeanAligningTorqueWithoutASteerableWheelIsZero) {
    for (bool steerable : {true, false}) {
        SetUp();
        Ground();
        TruckBody t = Truck(4000.0f, false);
        t.chassis->aligningTorqueEnabled = true;
        if (!steerable) t.axles->frontAxle->steerAngle = 0.0f;  // taken into the wheels at Start
        Run(2.0f);
        t.body->SetVelocity(Vector3(0.0f, 0.0f, 10.0f));
        for (const auto& w : t.wheels) w->angularVelocity = 10.0f / w->radius;
        t.Set(0.0f, 0.0f, 0.3f);
        for (int i = 0; i < 50; ++i) {
            Steps(1);
            ASSERT_TRUE(std::isfinite(t.chassis->meanAligningTorque)) << steerable;
            if (!steerable) {
                ASSERT_EQ(t.chassis->meanAligningTorque, 0.0f);
            }
        }
        if (steerable) {
            EXPECT_NE(t.chassis->meanAligningTorque, 0.0f);
        }
        TearDown();
    }
    SetUp();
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
