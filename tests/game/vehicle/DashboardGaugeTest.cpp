/*
 * Checks how truck and UI events become needle positions in the cab. An event reaches the driver,
 * which sets a target value on a gauge; the gauge then moves its shown value toward that target
 * frame by frame and turns its transform. A check on a target can therefore follow the event
 * directly, while a check on a shown value needs simulated frames in between. Temperature has no
 * event here: a timed step derives it from the throttle and the engine state, and the test also
 * calls that step by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/vehicle/DashboardGauge.h"
#include "game/vehicle/VehicleInput.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// A cab with an input source and a driver feeding four needles with a full scale of 90 degrees.
class DashboardGaugeTest : public engine::test::PlatformTest {
protected:
    // The event objects come first and the truck stays inactive until the driver's fields are
    // filled, so the cab's components start with their needles in place.
    void SetUp() override {
        PlatformTest::SetUp();
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        Ref<GameObject> truck = GameObject::Create("Truck");
        truck->SetActive(false);
        input = truck->AddComponent<VehicleInput>();
        // The test writes the throttle itself, so the source must not run its own updates over it.
        input->SetEnabled(false);
        Ref<GameObject> cab = GameObject::Create("Cab");
        cab->transform()->SetParent(truck->transform(), false);
        gear = Needle(cab, "Gear");
        rpm = Needle(cab, "Rpm");
        steering = Needle(cab, "Steering");
        temperature = Needle(cab, "Temperature");
        pressure = Needle(cab, "Pressure");
        driver = cab->AddComponent<DashboardGaugeDriver>();
        driver->gearGauge = gear;
        driver->rpmGauge = rpm;
        driver->steeringGauges = {steering};
        driver->temperatureGauge = temperature;
        driver->pressureGauge = pressure;
        driver->gearCount = 7;
        truck->SetActive(true);
        Frames(1);
    }
    static Ref<DashboardGauge> Needle(const Ref<GameObject>& cab, const std::string& name) {
        Ref<GameObject> needle = GameObject::Create(name);
        needle->transform()->SetParent(cab->transform(), false);
        // This authored turn of 90 degrees about y is what the gauge takes as its full-scale
        // angle, so value 1 stands at 90 degrees.
        needle->transform()->SetLocalEulerAngles(Vector3(0.0f, 90.0f, 0.0f));
        return needle->AddComponent<DashboardGauge>();
    }
    static TruckEvents& Truck() { return *TruckEvents::GetInstance(); }

    Ref<VehicleInput> input;
    Ref<DashboardGauge> gear, rpm, steering, temperature, pressure;
    Ref<DashboardGaugeDriver> driver;
};

// The gear needle shows the engaged gear over the gear count; the speed read-out, which other
// listeners take from its own event, leaves it where it is.
TEST_F(DashboardGaugeTest, TheGearNeedleShowsTheEngagedGearAndNotTheSpeed) {
    Truck().RaiseOnGearEngaged(0);
    EXPECT_EQ(gear->targetValue, 0.0f);
    Truck().RaiseOnGearEngaged(7);
    EXPECT_EQ(gear->targetValue, 1.0f);
    Truck().RaiseOnGearEngaged(3);
    EXPECT_FLOAT_EQ(gear->targetValue, 3.0f / 7.0f);
    Truck().RaiseOnSpeedShown(60);
    EXPECT_FLOAT_EQ(gear->targetValue, 3.0f / 7.0f) << "a speed of 60 is no gear";
    // -0.5 of a range of 2 gives -0.25: a steering target may be negative, unlike a fraction of a
    // full scale.
    UIEvents::GetInstance()->RaiseOnSteeringInput(-0.5f, 2.0f);
    EXPECT_EQ(steering->targetValue, -0.25f);
}

TEST_F(DashboardGaugeTest, PressureShowsAClampedRpmFractionOnlyWhileTheEngineRuns) {
    Truck().RaiseOnEngineStateChanged(1);
    Truck().RaiseOnEngineRpmChanged(600.0f, 6000.0f);
    // An rpm fraction of 0.1 reads as 0.3 and a fraction of 1 as 0.6, so both ends of the clamp
    // are seen.
    EXPECT_FLOAT_EQ(pressure->targetValue, 0.3f);
    EXPECT_FLOAT_EQ(rpm->targetValue, 0.1f);
    Truck().RaiseOnEngineRpmChanged(6000.0f, 6000.0f);
    EXPECT_FLOAT_EQ(pressure->targetValue, 0.6f);
    // At 0.55 per second the needle needs about 1.1 s to reach 0.6, so 2 s is enough for it to
    // settle.
    Seconds(2.0);
    EXPECT_FLOAT_EQ(pressure->shownValue, 0.6f);
    Truck().RaiseOnEngineStateChanged(3);
    Truck().RaiseOnEngineRpmChanged(0.0f, 6000.0f);
    EXPECT_EQ(pressure->targetValue, 0.0f);
    Frames(1);
    EXPECT_NEAR(pressure->shownValue, 0.6f - 0.55f / 30.0f, 1e-5f);  // at the gauge's rate
    Seconds(2.0);
    EXPECT_EQ(pressure->shownValue, 0.0f);
}

TEST_F(DashboardGaugeTest, TemperatureRisesWithThrottleAndShowsAboveFifty) {
    driver->temperature = 40.0f;
    driver->engineRunning = true;
    input->throttle = 1.0f;
    driver->TemperatureStep();
    // Full throttle adds 0.15 in one step, and a closed throttle still adds 0.05 while the engine
    // runs.
    EXPECT_FLOAT_EQ(driver->temperature, 40.15f);
    EXPECT_EQ(temperature->targetValue, 0.0f);
    input->throttle = 0.0f;
    driver->TemperatureStep();
    EXPECT_FLOAT_EQ(driver->temperature, 40.2f);
    driver->temperature = 99.99f;
    driver->TemperatureStep();
    // 99.99 + 0.05 would pass 100, so the value is held there, and 100 degrees puts the needle at
    // half scale.
    EXPECT_EQ(driver->temperature, 100.0f);
    EXPECT_FLOAT_EQ(temperature->targetValue, 0.5f);
    driver->engineRunning = false;
    driver->TemperatureStep();
    EXPECT_FLOAT_EQ(driver->temperature, 99.9f);
    // The needle drops to zero although 99.9 is well above fifty: a stopped engine overrides the
    // reading.
    EXPECT_EQ(temperature->targetValue, 0.0f);
    // The loop runs every 0.25 s of scaled time.
    driver->temperature = 50.0f;
    Seconds(1.0);
    // Four steps of -0.1 take 50 to 49.6; the tolerance allows for one step more or less,
    // depending on where the loop's timer stood.
    EXPECT_NEAR(driver->temperature, 49.6f, 0.11f);
}

TEST_F(DashboardGaugeTest, NeedlesTurnAtALimitedRateAndRespectTheirLimits) {
    EXPECT_EQ(rpm->fullScaleAngle, 90.0f);
    rpm->SetValue(1.0f);
    Frames(1);
    EXPECT_NEAR(rpm->shownValue, 0.55f / 30.0f, 1e-5f);
    // One frame of 1/30 s moves the value by 0.0183, which is 1.65 degrees of the 90.
    EXPECT_NEAR(rpm->transform()->localEulerAngles().y, 90.0f * 0.55f / 30.0f, 1e-3f);
    // Not-a-number has to become 0 before it is stored, or it would spread into the shown value
    // and the rotation.
    rpm->SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(rpm->targetValue, 0.0f);
    rpm->SetValue(5.0f);
    EXPECT_EQ(rpm->targetValue, 1.0f);

    // Inverted with a lower clamp: value 1 would show 0 degrees, the clamp holds it at 20.
    DashboardGauge& g = *gear;
    g.inverted = true;
    g.minAngle = 20.0f;
    for (float v : {-1.0f, 0.0f, 0.5f, 1.0f}) EXPECT_GE(g.AngleOf(v), 20.0f) << v;
    EXPECT_EQ(g.AngleOf(0.0f), 90.0f);
    g.ShowMaximum();
    // The end positions are written at once, without a frame, and go past the lower clamp:
    // inverted, the maximum stands at 0 and not at 20.
    EXPECT_NEAR(g.transform()->localEulerAngles().y, 0.0f, 1e-3f);
    g.ShowMinimum();
    EXPECT_NEAR(g.transform()->localEulerAngles().y, 90.0f, 1e-3f);
}

}  // namespace
}  // namespace longhaul::test
