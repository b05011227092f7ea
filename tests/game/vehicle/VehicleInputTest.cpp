#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "InputTruckFixture.h"

namespace longhaul::test {
namespace {

// The keyboard source as the base under test: its raw inputs are set by hand after each read.
class VehicleInputTest : public InputTruckTest {
protected:
    void SetUp() override {
        InputTruckTest::SetUp();
        base = keyboard.get();
    }
    void Pedals(float throttle, float brake, float steer = 0.0f) {
        base->throttleInput = throttle;
        base->brakeInput = brake;
        base->steerInput = steer;
    }
    void SetSlips(float angle, float ratio = 0.0f) {
        for (const auto& w : truck.wheels) {
            w->normSlipY = angle;
            w->normSlipX = ratio;
        }
    }
    VehicleInput* base = nullptr;
};

TEST_F(VehicleInputTest, SteeringIsARateUpToThreeTenthsOfAMetrePerSecond) {
    struct Row {
        float speed, steering;
    };
    // From 0.5 with the input released: the standstill branch leaves the wheels where they are,
    // the rate-limited one moves them toward the centre at 1 / (0.1 + v x 0.05) per second.
    for (const Row& row : {Row{0.0f, 0.5f}, Row{0.3f, 0.5f}, Row{0.31f, 0.5f - 0.02f / (0.1f + 0.31f * 0.05f)}}) {
        Standing(1);
        base->steering = 0.5f;
        Pedals(0.0f, 0.0f, 0.0f);
        StepAt(*base, row.speed);
        EXPECT_NEAR(base->steering, row.steering, 1e-6f) << row.speed;
    }
    // A held input at a standstill keeps turning the wheels, up to full lock.
    Standing(1);
    base->steering = 0.0f;
    Pedals(0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 10; ++i) StepAt(*base, 0.0f);
    EXPECT_FLOAT_EQ(base->steering, 1.0f);
}

TEST_F(VehicleInputTest, ThrottleRisesAtThePressRateAndIsHeldAtIdleDuringAShift) {
    Standing(2);
    Pedals(1.0f, 0.0f);
    for (float expected : {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f}) {
        StepAt(*base, 5.0f);
        EXPECT_NEAR(base->throttle, expected, 1e-5f);
        EXPECT_NEAR(drivetrain->throttle, expected, 1e-5f);
    }
    // A shift forces the throttle to 0, and the bound lifts it to the idle throttle.
    Standing(2, 0.15f);
    drivetrain->shifting = true;
    StepAt(*base, 5.0f);
    EXPECT_FLOAT_EQ(base->throttle, 0.15f);
    EXPECT_FLOAT_EQ(drivetrain->throttle, 0.15f);
    // After it the throttle rises again from there at the press rate.
    drivetrain->shifting = false;
    StepAt(*base, 5.0f);
    EXPECT_NEAR(base->throttle, 0.35f, 1e-5f);
}

TEST_F(VehicleInputTest, ThrottleBoundFollowsTheGearAndTheRevLimiter) {
    struct Row {
        int gear;
        bool cut, cutEnded;
        float input, throttle;
    };
    base->reverseThrottleLimit = 0.5f;
    base->smoothingEnabled = false;
    for (const Row& row : {Row{2, false, false, 1.0f, 1.0f}, Row{0, false, false, 1.0f, 0.5f},
                           Row{1, false, false, 0.8f, 0.5f}, Row{2, true, false, 1.0f, 0.0f},
                           Row{0, false, true, 0.9f, 0.9f}, Row{2, false, false, 0.0f, 0.1f}}) {
        Standing(row.gear, 0.1f);
        drivetrain->limiterCut = row.cut;
        drivetrain->limiterReleased = row.cutEnded;
        Pedals(row.input, 0.0f);
        StepAt(*base, 5.0f);
        EXPECT_FLOAT_EQ(drivetrain->throttle, row.throttle) << row.gear << row.cut << row.cutEnded << row.input;
    }
}

TEST_F(VehicleInputTest, ClutchPedalOpensTheClutchWhenPressedOrWithAManualClutch) {
    struct Row {
        bool automaticClutch;
        float pedal, engagement;
    };
    drivetrain->clutch = std::make_unique<Clutch>();
    for (const Row& row : {Row{true, 0.0f, 0.25f}, Row{true, 0.3f, 0.7f}, Row{false, 0.0f, 1.0f},
                           Row{false, 1.0f, 0.0f}}) {
        Standing(2);
        drivetrain->automaticClutch = row.automaticClutch;
        drivetrain->clutch->engagement = 0.25f;
        base->clutchInput = row.pedal;
        StepAt(*base, 5.0f);
        EXPECT_FLOAT_EQ(drivetrain->clutch->engagement, row.engagement) << row.automaticClutch << row.pedal;
    }
}

TEST_F(VehicleInputTest, PedalsAtAStandstillPickTheDirection) {
    const int neutral = drivetrain->neutralGear;
    const int first = drivetrain->firstGear;
    const int reverse = drivetrain->firstReverseGear;
    drivetrain->automaticGearbox = drivetrain->automaticClutch = drivetrain->autoReverse = true;

    // Both pedals: reverse is requested first, the first-gear request finds that shift running.
    Standing(neutral);
    base->speed = 0.0f;
    keyboard->ReadInput();  // nothing held: the gear stays
    ASSERT_FALSE(drivetrain->shifting);
    Input::SetKey(KeyCode::W, true);
    Input::SetKey(KeyCode::S, true);
    keyboard->ReadInput();
    EXPECT_TRUE(drivetrain->shifting);
    EXPECT_EQ(drivetrain->targetGear, reverse);
    EXPECT_FALSE(base->reversing);
    EXPECT_FLOAT_EQ(base->throttleInput, 1.0f);  // no swap
    EXPECT_FLOAT_EQ(base->brakeInput, 1.0f);

    // The brake alone in reverse at a standstill drives backwards: the pedals swap.
    Input::SetKey(KeyCode::W, false);
    Standing(reverse);
    keyboard->ReadInput();
    EXPECT_TRUE(base->reversing);
    EXPECT_FLOAT_EQ(base->throttleInput, 1.0f);
    EXPECT_FLOAT_EQ(base->brakeInput, 0.0f);
    EXPECT_TRUE(base->throttlePressed);
    EXPECT_FALSE(base->brakePressed);

    // The throttle alone asks for first gear and ends reversing.
    Input::SetKey(KeyCode::S, false);
    Input::SetKey(KeyCode::W, true);
    Standing(reverse);
    keyboard->ReadInput();
    EXPECT_FALSE(base->reversing);
    EXPECT_EQ(drivetrain->targetGear, first);
    EXPECT_FLOAT_EQ(base->throttleInput, 1.0f);

    // Moving, the pedals choose nothing.
    Input::SetKey(KeyCode::W, false);
    Input::SetKey(KeyCode::S, true);
    Standing(first);
    base->speed = 0.6f;
    keyboard->ReadInput();
    EXPECT_FALSE(base->reversing);
    EXPECT_FALSE(drivetrain->shifting);
}

// A source that reports no gear (here the bare base) leaves the gear where it is.
TEST_F(VehicleInputTest, ASourceWithoutGearsAsksForNoShift) {
    auto plain = truck.object->AddComponent<VehicleInput>();
    plain->CacheComponents();
    for (int gear : {0, 1, 3}) {
        Standing(gear);
        plain->ReadInput();
        EXPECT_FALSE(drivetrain->shifting) << gear;
    }
}

TEST_F(VehicleInputTest, DisplaySpeedIsInMilesOnlyForDistanceUnitOne) {
    struct Row {
        int unit;
        float factor;
    };
    for (const Row& row : {Row{0, 3.6f}, Row{1, 2.237f}, Row{2, 3.6f}}) {
        SettingsStore::SetDistanceUnit(row.unit);
        Standing(2);
        StepAt(*base, 10.0f);
        EXPECT_FLOAT_EQ(base->displaySpeedFactor, row.factor) << row.unit;
        EXPECT_NEAR(base->displaySpeed, 10.0f * row.factor, 1e-4f) << row.unit;
    }
}

TEST_F(VehicleInputTest, SpeedLimitCapsTheWholeVelocity) {
    base->speedLimit = 80.0f;
    Standing(2);
    truck.body->SetVelocity(Vector3(6.0f, 12.0f, 20.0f));  // 24.1 m/s, a third of it vertical
    StepAt(*base, 20.0f);
    const Vector3 v = truck.body->velocity();
    EXPECT_NEAR(v.magnitude(), 22.22f, 0.005f);
    EXPECT_NEAR(v.y / v.z, 0.6f, 1e-4f);  // scaled, not turned

    truck.body->SetVelocity(Vector3(0.0f, 0.0f, 20.0f));
    StepAt(*base, 20.0f);
    EXPECT_FLOAT_EQ(truck.body->velocity().z, 20.0f);  // below the limit nothing changes
}

// The speed limit stays an upper bound under cruise control: a set point of 0 adds no clamp,
// a higher set point does not lift the limit, a lower one clamps below it.
TEST_F(VehicleInputTest, SpeedLimitHoldsUnderCruiseControl) {
    struct Row {
        float cruiseSpeed, cap;
    };
    base->speedLimit = 90.0f;
    drivetrain->SetCruiseControl(true);
    for (const Row& row : {Row{0.0f, 25.0f}, Row{120.0f, 25.0f}, Row{72.0f, 20.0f}}) {
        base->cruiseSpeed = row.cruiseSpeed;
        Standing(6);
        for (int i = 0; i < 3; ++i) {
            truck.body->SetVelocity(Vector3(0.0f, 0.0f, 30.0f));
            StepAt(*base, 30.0f);
            EXPECT_LE(truck.body->velocity().magnitude(), row.cap + 1e-4f) << row.cruiseSpeed;
            EXPECT_NEAR(truck.body->velocity().magnitude(), row.cap, 1e-3f) << row.cruiseSpeed;
        }
    }
}

TEST_F(VehicleInputTest, StabilityControlActsOutsideATenthOfARadianOfSideSlip) {
    struct Row {
        float slipAngle;  // rad
        float speed;
        bool active;
        float limit;
    };
    const float idle = 0.15f;
    for (const Row& row : {Row{0.0f, 10.0f, false, 1.0f}, Row{0.099f, 10.0f, false, 1.0f},
                           Row{-0.099f, 10.0f, false, 1.0f}, Row{0.3f, 0.9f, false, 1.0f},
                           Row{0.3f, 10.0f, true, 1.0f - 2.0f * 0.3f}, Row{-0.2f, 10.0f, true, 1.0f - 2.0f * 0.2f},
                           Row{0.5f, 10.0f, true, idle}}) {
        Standing(2, idle);
        base->throttleLimit = 1.0f;
        base->stabilityControlActive = false;
        base->speed = row.speed;
        truck.body->SetVelocity(Vector3(std::sin(row.slipAngle), 0.3f, std::cos(row.slipAngle)) * row.speed);
        base->StabilityControl();
        EXPECT_EQ(base->stabilityControlActive, row.active) << row.slipAngle << " at " << row.speed;
        EXPECT_NEAR(base->throttleLimit, row.limit, 1e-4f) << row.slipAngle << " at " << row.speed;
    }
}

TEST_F(VehicleInputTest, TractionControlCutsTheThrottleLimitOnlyWellPastThePeak) {
    struct Row {
        float excess;
        float limit;
        bool active;
    };
    for (const Row& row : {Row{0.9f, 1.0f, false}, Row{1.05f, 1.0f, false}, Row{1.3f, 0.7f, true},
                           Row{2.5f, 0.0f, true}}) {
        base->throttleLimit = 1.0f;
        base->tractionControlActive = false;
        SetSlips(0.0f, row.excess);
        base->TractionControl();
        EXPECT_NEAR(base->throttleLimit, row.limit, 1e-5f) << row.excess;
        EXPECT_EQ(base->tractionControlActive, row.active) << row.excess;
    }
    // The slip angle counts as well, by its size.
    base->throttleLimit = 1.0f;
    SetSlips(-1.3f, 0.0f);
    base->TractionControl();
    EXPECT_NEAR(base->throttleLimit, 0.7f, 1e-5f);
}

TEST_F(VehicleInputTest, AntiLockReleasesExactlyTheWheelsPastThePeakBrakingSlip) {
    base->absSlipOffset = 0.2f;
    base->brake = 0.8f;
    const std::vector<float> ratios{-1.2f, -1.19f, -2.0f, 0.5f, -1.5f, -0.3f};
    ASSERT_EQ(truck.wheels.size(), ratios.size());
    for (size_t i = 0; i < ratios.size(); ++i) truck.wheels[i]->normSlipX = ratios[i];
    base->AntiLockBrakes();
    const std::vector<float> brakes{0.0f, 0.8f, 0.0f, 0.8f, 0.0f, 0.8f};
    for (size_t i = 0; i < ratios.size(); ++i) EXPECT_FLOAT_EQ(truck.wheels[i]->brakeInput, brakes[i]) << i;
    EXPECT_FALSE(base->absActive);  // the last wheel's state
    truck.wheels.back()->normSlipX = -1.3f;
    base->AntiLockBrakes();
    EXPECT_TRUE(base->absActive);
}

TEST_F(VehicleInputTest, SteeringLimiterFadesInAtTheSensitivityRateAndTakesAFifthOfTheExcessPerStep) {
    SettingsStore::SetSteeringSensitivity(0.5f);
    const float dt = Time::fixedDeltaTime();
    SetSlips(0.5f);  // limit 0.5 once faded in
    base->limiterBlend = 0.0f;
    for (int i = 0; i < 50; ++i) {
        base->steering = 0.0f;
        base->LimitSteering(dt);
    }
    EXPECT_NEAR(base->limiterBlend, 0.5f, 1e-4f);
    EXPECT_NEAR(base->steeringLimit, 0.75f, 1e-4f);
    for (int i = 0; i < 50; ++i) base->LimitSteering(dt);
    EXPECT_NEAR(base->limiterBlend, 1.0f, 1e-4f);  // 2 s at 0.5
    for (int i = 0; i < 5; ++i) base->LimitSteering(dt);
    EXPECT_LE(base->limiterBlend, 1.0f + dt * 0.5f + 1e-5f);  // stops growing past 1
    EXPECT_NEAR(base->steeringLimit, 0.5f, 1e-3f);

    base->limiterBlend = 2.0f;
    base->steering = 1.0f;
    base->LimitSteering(dt);
    EXPECT_NEAR(base->limiterCorrection, -0.5f, 1e-5f);
    EXPECT_NEAR(base->steering, 0.5f + 0.8f * 0.5f, 1e-5f);

    // Off its conditions (here too slow) the limiter lets go and fades in again from 0.
    Standing(2);
    StepAt(*base, 1.0f);
    EXPECT_EQ(base->limiterBlend, 0.0f);
    EXPECT_EQ(base->steeringLimit, 1.0f);
}

TEST_F(VehicleInputTest, PastThePeakTheSteeringIsPushedIntoTheSlide) {
    struct Row {
        float slip, target;
    };
    // Mean slip 1.6: limit -0.6, target half of it, pointing with the slip's sign.
    for (const Row& row : {Row{1.6f, -0.3f}, Row{-1.6f, 0.3f}}) {
        SetSlips(row.slip);
        base->limiterBlend = 2.0f;
        base->steering = 0.5f;
        const float first = 0.5f - row.target;
        for (int n = 1; n <= 6; ++n) {
            base->LimitSteering(Time::fixedDeltaTime());
            EXPECT_NEAR(base->steeringLimit, -0.6f, 1e-5f);
            EXPECT_NEAR(base->steering - row.target, first * std::pow(0.8f, float(n)), 1e-5f) << row.slip << " " << n;
        }
    }
}

TEST_F(VehicleInputTest, OutputsReachTheWheelsAndTheDrivetrain) {
    Standing(2);
    base->smoothingEnabled = false;
    base->handbrakeInput = 0.7f;
    base->starterInput = true;
    Pedals(0.6f, 0.4f, -2.0f);
    StepAt(*base, 2.0f);
    for (const auto& w : truck.wheels) {
        EXPECT_FLOAT_EQ(w->brakeInput, 0.4f);
        EXPECT_FLOAT_EQ(w->handbrakeInput, 0.7f);
        EXPECT_FLOAT_EQ(w->steerInput, -1.0f);  // the processed steering is clamped
    }
    EXPECT_FLOAT_EQ(drivetrain->throttle, 0.6f);
    EXPECT_TRUE(drivetrain->starterHeld);
    EXPECT_FLOAT_EQ(base->steeringDelta, -1.0f);

    // Without a drivetrain the step does nothing.
    Object::DestroyImmediate(drivetrain);
    Pedals(0.0f, 1.0f, 0.0f);
    StepAt(*base, 2.0f);
    EXPECT_FLOAT_EQ(truck.wheels[0]->brakeInput, 0.4f);
}

}  // namespace
}  // namespace longhaul::test
