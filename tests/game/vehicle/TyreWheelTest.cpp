// The tyre model and the wheel's step on their own: curves, peak tables, slips and stages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TruckBodyFixture.h"

namespace longhaul::test {
namespace {

// Gives each test a single wheel under a 4000 kg body, with no chassis component. The tests write
// the wheel's inputs as fields, call one method such as CombinedForces or Initialize directly, and
// read the results back from fields; no frame runs in between.
class TyreModelTest : public TruckBodyTest {
protected:
    void SetUp() override {
        TruckBodyTest::SetUp();
        auto owner = GameObject::Create("Owner");
        owner->AddComponent<Rigidbody>()->SetMass(4000.0f);
        chassisObject = owner;
        auto go = GameObject::Create("Wheel");
        go->transform()->SetParent(owner->transform(), false);
        wheel = go->AddComponent<TyreWheel>();
        auto sets = TyreCoefficientSets::Shared();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a wheel
        // without coefficients.
        ASSERT_TRUE(sets) << "the content pack's coefficient table";
        wheel->lateralCoefficients = *sets->Lateral(0);
        wheel->longitudinalCoefficients = *sets->Longitudinal(0);
        wheel->aligningCoefficients = *sets->Aligning(0);
    }
    Ref<GameObject> chassisObject;
    Ref<TyreWheel> wheel;
};

TEST_F(TyreModelTest, FastAtanAndTheLoadCap) {
    EXPECT_EQ(TyreWheel::FastAtan(0.0f), 0.0f);
    // The exact arctangent of 1 is 0.7854. The test pins the approximation's own value, so a more
    // accurate formula would fail here too.
    EXPECT_NEAR(TyreWheel::FastAtan(1.0f), 0.77238f, 1e-5f);
    EXPECT_NEAR(TyreWheel::FastAtan(-1.0f), -0.77238f, 1e-5f);

    const auto& b = wheel->longitudinalCoefficients;
    const float d20 = b[1] * 400.0f + b[2] * 20.0f;
    struct Case { float loadN, curveKn, gripScale; };
    // The force curve is read at no more than 20 kN, and load above that becomes a grip factor of
    // at most 2. 30 kN gives 30 / 20 = 1.5, while 50 kN would give 2.5 and is held at 2. The 10 kN
    // case comes last to show that grip is worked out afresh on each call and falls back to 1.
    for (const Case& c : {Case{30000.0f, 20.0f, 1.5f}, Case{50000.0f, 20.0f, 2.0f}, Case{10000.0f, 10.0f, 1.0f}}) {
        wheel->CombinedForces(c.loadN);
        EXPECT_FLOAT_EQ(wheel->grip, c.gripScale) << c.loadN;
        const float d = b[1] * c.curveKn * c.curveKn + b[2] * c.curveKn;
        EXPECT_NEAR(wheel->peakLongitudinalForce, d * c.gripScale, 1e-2f) << c.loadN;
    }
    EXPECT_NEAR(d20 / 20000.0f, 1.0f, 0.05f) << "friction near 1 at the cap on grip 1";
}

TEST_F(TyreModelTest, PeakTablesAreSinglePeakedAndInterpolated) {
    wheel->BuildPeakSlipTables(20);
    ASSERT_EQ(wheel->peakSlipRatioTable.size(), 20u);
    // The bounds are strict, so a peak lying on either end of the range fails.
    for (int i = 0; i < 20; ++i) {
        EXPECT_GT(wheel->peakSlipRatioTable[i], 0.0f) << i;
        EXPECT_LT(wheel->peakSlipRatioTable[i], 1.9f) << i;
        EXPECT_GT(wheel->peakSlipAngleTable[i], 0.0f) << i;
        EXPECT_LT(wheel->peakSlipAngleTable[i], 19.8f) << i;
    }
    // Ramps replace the built values, so an interpolated result shows directly which table
    // position was read.
    for (int i = 0; i < 20; ++i) {
        wheel->peakSlipRatioTable[i] = float(i);
        wheel->peakSlipAngleTable[i] = 10.0f * float(i);
    }
    struct Case { float fz, ratio; };
    // Entry i belongs to load (i + 1) x 0.5, so the position is load / 0.5 - 1: 1.25 falls at 1.5,
    // halfway between entries 1 and 2. Loads below 0.5 take the first entry and loads above 10 the
    // last.
    for (const Case& c : {Case{0.2f, 0.0f}, Case{0.49f, 0.0f}, Case{10.0f, 19.0f}, Case{15.0f, 19.0f},
                          Case{1.25f, 1.5f}, Case{0.5f, 0.0f}, Case{9.75f, 18.5f}}) {
        wheel->PeakSlipAtLoad(c.fz);
        EXPECT_FLOAT_EQ(wheel->peakSlipRatio, c.ratio) << c.fz;
        EXPECT_FLOAT_EQ(wheel->peakSlipAngle, 10.0f * c.ratio) << c.fz;
    }
}

TEST_F(TyreModelTest, OnlyWheelsTwoAndThreeTakeTheRearLowSlipFactor) {
    auto chassis = chassisObject->AddComponent<VehicleChassis>();  // no wheels: disabled, still readable
    chassis->rearSlipFactor = 0.5f;
    wheel->chassis = chassis;
    for (int index : {0, 1, 2, 3, 4, 5}) {
        wheel->wheelIndex = index;
        // CombinedForces writes its results back to the wheel, so each index starts again from the
        // same slips and peaks.
        wheel->peakSlipAngleTable.assign(20, 8.0f);
        wheel->peakSlipRatioTable.assign(20, 0.1f);
        wheel->peakSlipAngle = 8.0f;
        wheel->slipAngle = 0.0f;
        wheel->slipStateY = 0.01f;
        // The state's rate is zero when the lateral speed equals the 8 m/s floor times the state:
        // 8 x 0.01 = 0.08.
        wheel->lateralSpeed = 0.08f;  // steady: the state stays
        wheel->longitudinalSpeed = 0.0f;
        wheel->CombinedForces(5000.0f);
        const float plain = -57.29578f * TyreWheel::FastAtan(wheel->slipStateY);
        // Dividing by the factor of 0.5 doubles the angle for wheels 2 and 3. The choice goes by
        // wheel index, so 4 and 5 stay plain.
        const float expected = (index == 2 || index == 3) ? plain / 0.5f : plain;
        EXPECT_NEAR(wheel->slipAngle, expected, 1e-4f) << index;
    }
}

TEST_F(TyreModelTest, StandstillCamberShiftSlipSpeedFloorAndNoAligningMoment) {
    wheel->lateralCoefficients[11] = 5.0f;
    // With coefficients 12 and 13 at zero, only the term of coefficient 11 remains: -5 x 5 x 4 =
    // -100 at 1 m/s, and nothing at standstill.
    wheel->lateralCoefficients[12] = 0.0f;
    wheel->lateralCoefficients[13] = 0.0f;
    wheel->absLongitudinalSpeed = 0.0f;
    const float still = wheel->LateralForce(5.0f, 0.0f, 4.0f);
    EXPECT_NEAR(still, 0.0f, 1e-3f) << "k = 0 at standstill";
    wheel->absLongitudinalSpeed = 1.0f;
    EXPECT_NEAR(wheel->LateralForce(5.0f, 0.0f, 4.0f), -5.0f * 5.0f * 4.0f, 1e-2f);

    // The relaxation runs at v = 8 m/s at standstill.
    wheel->slipStateY = 0.1f;
    wheel->lateralSpeed = 0.0f;
    wheel->longitudinalSpeed = 0.0f;
    wheel->relaxStiffLat = 0.0f;
    wheel->CombinedForces(5000.0f);
    // Without the speed floor the rate would be zero here and the old slip would never decay. With
    // it the rate is -8 x 0.1 / 0.5 = -1.6 per second.
    EXPECT_NEAR(wheel->slipRateY, -8.0f * 0.1f / 0.5f, 1e-4f);
    EXPECT_EQ(wheel->aligningMoment, 0.0f) << "without a chassis enabling it";
}

TEST_F(TyreModelTest, ZeroPeaksAndNonFiniteForcesGiveZero) {
    // Slips are normalised by their peaks, so a zero peak would divide by zero. Both the
    // normalised slips and the forces must come out as exactly 0, which a NaN would fail.
    wheel->peakSlipRatioTable.assign(20, 0.0f);
    wheel->peakSlipAngleTable.assign(20, 0.0f);
    wheel->slipStateX = 0.2f;
    wheel->slipStateY = 0.2f;
    wheel->CombinedForces(5000.0f);
    EXPECT_EQ(wheel->normSlipX, 0.0f);
    EXPECT_EQ(wheel->normSlipY, 0.0f);
    EXPECT_EQ(wheel->longitudinalForce, 0.0f);
    EXPECT_EQ(wheel->lateralForce, 0.0f);

    // Valid peaks are rebuilt before the coefficients are spoiled, so the non-finite values enter
    // through the force curves and not through the tables.
    wheel->BuildPeakSlipTables(20);
    wheel->longitudinalCoefficients[2] = std::numeric_limits<float>::quiet_NaN();
    wheel->lateralCoefficients[2] = std::numeric_limits<float>::infinity();
    wheel->CombinedForces(5000.0f);
    EXPECT_EQ(wheel->longitudinalForce, 0.0f);
    EXPECT_EQ(wheel->lateralForce, 0.0f);
    EXPECT_TRUE(std::isfinite(wheel->normSlipX) && std::isfinite(wheel->normSlipY));
}

TEST_F(TyreModelTest, InitializeDerivesTheVerticalTyre) {
    // The sidewall is what the rim leaves of the radius, 0.265 of it.
    wheel->rimRadius = 0.735f * wheel->radius;
    wheel->Initialize();
    EXPECT_NEAR(wheel->sidewall, 0.0901f, 1e-4f);
    EXPECT_NEAR(wheel->tyreStiffness, 151004.0f, 2.0f);
    EXPECT_NEAR(wheel->lateralTyreStiffness, 221976.0f, 2.0f);
    EXPECT_NEAR(wheel->longitudinalTyreStiffness, 887902.0f, 8.0f);
    // Calling Initialize again derives everything anew, and the lateral and longitudinal stiffness
    // vanish with the pressure.
    wheel->tyrePressure = 0.0f;
    wheel->Initialize();
    EXPECT_EQ(wheel->lateralTyreStiffness, 0.0f);
    EXPECT_EQ(wheel->longitudinalTyreStiffness, 0.0f);
}

// The wheel raises the centring signal on the step its steering angle comes back within 10
// degrees, from either side, and only then.
TEST_F(TyreModelTest, SteeringBackWithinTenDegreesRaisesTheCentringSignalOnce) {
    int heard = 0;
    TruckEvents::AddOnSteeringReturned([&heard] { ++heard; });
    wheel->maxSteerAngle = 40.0f;  // the angles below are exact in steer inputs
    struct Case {
        float from, to;
        int raised;
    };
    // 20 to 10 raises the signal, so the limit itself counts as inside. 5 to -5 crosses the centre
    // without leaving the band and stays silent.
    for (const Case c : {Case{20.0f, 5.0f, 1}, Case{5.0f, -5.0f, 0}, Case{-20.0f, -5.0f, 1}, Case{20.0f, 10.0f, 1},
                         Case{-11.0f, -10.0f, 1}, Case{5.0f, 20.0f, 0}, Case{20.0f, 15.0f, 0}}) {
        wheel->steerInput = c.from / 40.0f;
        // This step makes the starting angle the wheel's previous one. The count is cleared after
        // it, so only the steps at the new angle are counted, and three of them show that staying
        // inside does not repeat the signal.
        wheel->ContactForces(5000.0f, Vector3::up);
        heard = 0;
        for (int step = 0; step < 3; ++step) {
            wheel->steerInput = c.to / 40.0f;
            wheel->ContactForces(5000.0f, Vector3::up);
        }
        EXPECT_EQ(heard, c.raised) << c.from << " -> " << c.to;
    }
}

TEST_F(TyreModelTest, BumpStopAtRestIsOneHundredthOfItsRate) {
    wheel->body = chassisObject->GetComponent<Rigidbody>();
    wheel->axleCount = 2;
    wheel->axleWheelCount = 2;
    wheel->pointVelocity = Vector3::zero;
    // One wheel's share of the body is 4000 / 2 / 2 = 1000 kg, which makes k 627840 and the
    // expected force about 6278 N.
    const float m = 4000.0f / 2.0f / 2.0f;
    const float k = 9.81f * m * 32.0f * 1.0f * 2.0f;
    EXPECT_NEAR(wheel->BumpStopForce(0.0f), 0.01f * k, 0.05f);
}

TEST(TyreWheelContactTest, CompressionSpeedFollowsTheNormalFromCosine099) {
    // Normal and suspension axis differ, so the branches give different speeds.
    const Vector3 velocity(0.0f, -2.0f, 3.0f);
    const Vector3 normal(0.0f, 0.8f, -0.6f);
    const Vector3 up(0.0f, 1.0f, 0.0f);
    struct Case { float cos; float expected; };
    // The velocity along the normal is -3.4, so cosine 1 gives 3.4 and 0.99 gives 3.366. Just
    // below 0.99 the suspension axis is used instead, giving 2.
    for (const Case& c : {Case{0.99f, -Vector3::Dot(velocity, normal) * 0.99f},
                          Case{1.0f, -Vector3::Dot(velocity, normal)},
                          Case{0.9899f, 2.0f}}) {
        EXPECT_FLOAT_EQ(TyreWheel::CompressionSpeed(velocity, normal, up, c.cos), c.expected) << c.cos;
    }
}

}  // namespace
}  // namespace longhaul::test
