/*
 * Checks the stabiliser by setting the chassis speed and the wheels' slip by hand and calling its
 * FixedUpdate() directly. StepAt() does not advance the physics, so a torque applied by the assist
 * waits on the body until YawRateAfterStep() simulates one step and reads the resulting spin.
 * Results are read from the centre-of-mass marker, the body, the grip bonuses of the wheels and
 * the values the stabiliser stores. A pending torque or left-over velocity would carry into a
 * later measurement, so tests clear them in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TruckBodyFixture.h"
#include "game/vehicle/VehicleBehaviour.h"

namespace longhaul::test {
namespace {

class StabiliserTest : public TruckBodyTest {
protected:
    void SetUp() override {
        TruckBodyTest::SetUp();
        // The truck is placed 50 up, so in these short tests its spin comes from applied torque
        // and not from the ground.
        truck = Truck(6000.0f, true, Vector3(0.0f, 50.0f, 0.0f));
        stabiliser = truck.object->AddComponent<VehicleStabiliser>();
        Steps(1);  // the chassis places its centre-of-mass marker at Start
        ASSERT_TRUE(truck.chassis->comMarker);
        // The step above has let the body move, and the spin measurements need it at rest.
        truck.body->SetVelocity(Vector3::zero);
        truck.body->SetAngularVelocity(Vector3::zero);
    }

    // One assist step at that speed with those normalised slip angles (wheels in order).
    void StepAt(float kmh, std::vector<float> slips) {
        truck.chassis->forwardSpeed = kmh / 3.6f;
        // Wheels beyond the end of the list get 0, so an empty list means no slip at all.
        for (size_t i = 0; i < truck.wheels.size(); ++i) truck.wheels[i]->normSlipY = i < slips.size() ? slips[i] : 0.0f;
        stabiliser->FixedUpdate();
    }
    float MarkerHeight() const { return truck.chassis->comMarker->localPosition().y; }
    void ExpectBonuses(float slipGrip, float speedGrip) const {
        for (const auto& w : truck.wheels) {
            EXPECT_NEAR(w->gripBonusA, slipGrip, 1e-6f) << w->wheelIndex;
            EXPECT_NEAR(w->gripBonusB, speedGrip, 1e-6f) << w->wheelIndex;
        }
    }
    // The body's spin about the world up axis after one free 0.02 s step from rest.
    float YawRateAfterStep() const {
        Physics::Simulate(0.02f);
        return truck.body->angularVelocity().y;
    }

    TruckBody truck;
    Ref<VehicleStabiliser> stabiliser;
};

TEST_F(StabiliserTest, PastThePeakSlipItDropsTheMassCentrePushesYawBackAndAddsGrip) {
    // The set height is read before the step, because the assist moves the marker away from it.
    const float setHeight = truck.chassis->comY;
    StepAt(60.0f, {0.2f, -1.5f});
    EXPECT_FLOAT_EQ(stabiliser->largestSlip, -1.5f);
    // The slip of 1.5 counts as 1 here: 1 x 0.35 x strength 0.5 = 0.175. The same cap gives the
    // slip grip of 0.5.
    EXPECT_NEAR(stabiliser->lastComDrop, 0.175f, 1e-6f);
    EXPECT_NEAR(MarkerHeight(), setHeight - 0.175f, 1e-6f);
    EXPECT_NEAR(truck.body->centerOfMass().y, setHeight - 0.175f, 1e-6f);
    // The slip is 0.5 past the peak of 1, and 0.5 x 5000 = 2500, with the sign of the slip.
    EXPECT_NEAR(stabiliser->lastYawTorque, -2500.0f, 1e-3f);
    ExpectBonuses(0.5f, (60.0f - 35.0f) * 0.0015f * 0.5f);

    // Applied as +2500 N m about the truck's up axis: the same spin as that torque given directly.
    const float assisted = YawRateAfterStep();
    // Velocities are cleared but the lowered mass centre stays, so both torques act on the same
    // body setup.
    truck.body->SetAngularVelocity(Vector3::zero);
    truck.body->SetVelocity(Vector3::zero);
    truck.body->AddRelativeTorque(Vector3(0.0f, 2500.0f, 0.0f));
    const float direct = YawRateAfterStep();
    EXPECT_GT(assisted, 0.0f);
    EXPECT_NEAR(assisted, direct, std::fabs(direct) * 1e-4f);
}

TEST_F(StabiliserTest, BelowThePeakTheTorqueIsStoredOnly) {
    StepAt(60.0f, {0.8f});
    // A slip of 0.8 is 0.2 short of the peak, and -0.2 x 5000 = -1000. The value is stored, yet
    // the body must not turn.
    EXPECT_NEAR(stabiliser->lastYawTorque, -1000.0f, 1e-3f);
    EXPECT_FLOAT_EQ(YawRateAfterStep(), 0.0f);
}

TEST_F(StabiliserTest, SpeedGripGrowsWithSpeedAboveActivation) {
    StepAt(75.0f, {});
    // (75 - 35) x 0.0015 x 0.5 = 0.03, and without slip the other bonus stays 0.
    ExpectBonuses(0.0f, 0.03f);
}

TEST_F(StabiliserTest, LargestSlipKeepsTheSignOfTheLargestMagnitude) {
    struct Row {
        std::vector<float> slips;
        float largest;
    };
    // In the row with 0.4 and -0.4 the magnitudes are equal and the earlier wheel's value is kept.
    for (const Row& row : {Row{{-0.5f, 0.2f}, -0.5f}, Row{{0.2f, -0.6f}, -0.6f}, Row{{0.4f, -0.4f}, 0.4f},
                           Row{{}, 0.0f}}) {
        StepAt(60.0f, row.slips);
        EXPECT_FLOAT_EQ(stabiliser->largestSlip, row.largest) << row.slips.size();
        EXPECT_FLOAT_EQ(stabiliser->largestSlipMagnitude, std::fabs(row.largest));
    }
}

TEST_F(StabiliserTest, AtOrBelowActivationSpeedItResets) {
    const float setHeight = truck.chassis->comY;
    StepAt(60.0f, {1.5f});
    ASSERT_LT(MarkerHeight(), setHeight - 0.1f);
    // Simulating here uses up the pending torque, which would otherwise turn the body in the last
    // check of this test.
    ASSERT_GT(std::fabs(YawRateAfterStep()), 0.0f);  // takes the torque of that step
    truck.body->SetAngularVelocity(Vector3::zero);

    // Exactly 35 km/h resets instead of acting.
    float speed = 35.0f / 3.6f;
    while (std::fabs(speed * 3.6f) > 35.0f) speed = std::nextafter(speed, 0.0f);
    while (std::fabs(speed * 3.6f) < 35.0f) speed = std::nextafter(speed, 100.0f);
    // Dividing 35 by 3.6 and multiplying back can miss 35 by a rounding step. The loops above move
    // to neighbouring floats until the product is exact, as the boundary case needs.
    ASSERT_EQ(std::fabs(speed * 3.6f), 35.0f);
    truck.chassis->forwardSpeed = speed;
    // The wheel still has its slip of 1.5 from the step before, so the zeros below come from the
    // speed alone.
    stabiliser->FixedUpdate();
    EXPECT_FLOAT_EQ(stabiliser->speedKmh, 35.0f);
    EXPECT_FLOAT_EQ(MarkerHeight(), setHeight);
    EXPECT_FLOAT_EQ(truck.body->centerOfMass().y, setHeight);
    ExpectBonuses(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(YawRateAfterStep(), 0.0f);
}

TEST_F(StabiliserTest, DisablingRestoresTheMarkerAndZeroesTheBonuses) {
    const float setHeight = truck.chassis->comY;
    StepAt(80.0f, {0.9f});
    ASSERT_LT(MarkerHeight(), setHeight);
    // No further step runs after this, so the restoring has to happen in the disabling itself.
    stabiliser->SetEnabled(false);
    EXPECT_FLOAT_EQ(MarkerHeight(), setHeight);
    ExpectBonuses(0.0f, 0.0f);
}

TEST_F(StabiliserTest, StrengthIsClampedEachStepAndNegativeSettingsRaisedAtAwake) {
    stabiliser->strength = 1.7f;
    StepAt(60.0f, {0.5f});
    EXPECT_FLOAT_EQ(stabiliser->strength, 1.0f);
    EXPECT_NEAR(stabiliser->lastComDrop, 0.175f, 1e-6f);  // 0.5 x 0.35 x 1

    auto other = GameObject::Create("Other");
    // The object is inactive while the fields are set, so Awake runs on activation and finds the
    // negative values.
    other->SetActive(false);
    auto negative = other->AddComponent<VehicleStabiliser>();
    negative->strength = -0.3f;
    negative->comDropScale = -1.0f;
    negative->yawTorqueScale = -2.0f;
    negative->speedGripScale = -0.1f;
    other->SetActive(true);
    // No step has run on this component, so the raising to 0 is the work of Awake and not of the
    // clamp in each step.
    EXPECT_EQ(negative->strength, 0.0f);
    EXPECT_EQ(negative->comDropScale, 0.0f);
    EXPECT_EQ(negative->yawTorqueScale, 0.0f);
    EXPECT_EQ(negative->speedGripScale, 0.0f);
}

}  // namespace
}  // namespace longhaul::test
