#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TruckBodyFixture.h"
#include "game/core/SettingsStore.h"
#include "game/events/UIEvents.h"

namespace longhaul::test {
namespace {

// The driven truck of the fixture, driven through the HUD source instead of the test driver.
class DriveByInputTest : public TruckBodyTest {
protected:
    void SetUp() override {
        TruckBodyTest::SetUp();
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        SettingsStore::GetInstance();
        SettingsStore::SetSteeringMode(1);  // on-screen steering
        Road();
        truck = Driven();
        truck.source->SetEnabled(false);
        mobile = truck.object->AddComponent<MobileVehicleInput>();
        truck.chassis->SetInputSource("Tilt");
    }
    float ForwardVelocity() const { return truck.body->velocity().z; }

    DrivenTruck truck;
    Ref<MobileVehicleInput> mobile;
};

TEST_F(DriveByInputTest, HudPedalsStartPullAwayStopAndBackUp) {
    ASSERT_EQ(truck.drivetrain->input, Ref<VehicleInput>(mobile));
    Run(3.0f);  // the source holds the starter from its start
    mobile->ReleaseStarter();
    Run(1.0f);
    EXPECT_TRUE(truck.drivetrain->engineRunning);

    mobile->PressThrottle();
    Run(8.0f);
    EXPECT_GT(ForwardVelocity(), 3.0f);
    EXPECT_GT(mobile->displaySpeed, 10.0f);

    // The brake stops the truck within a few seconds...
    mobile->ReleaseThrottle();
    mobile->PressBrake();
    float stopped = -1.0f;
    for (int i = 0; i < 200 && stopped < 0.0f; ++i) {
        Steps(1);
        if (std::fabs(ForwardVelocity()) < 0.3f) stopped = float(i + 1) * step;
    }
    EXPECT_GT(stopped, 0.0f);
    EXPECT_LT(stopped, 4.0f);

    // ...and held at the standstill it selects reverse and drives backwards.
    const float z = truck.body->position().z;
    Run(5.0f);
    EXPECT_EQ(truck.drivetrain->gear, truck.drivetrain->firstReverseGear);
    EXPECT_TRUE(mobile->reversing);
    EXPECT_LT(truck.body->position().z, z - 2.0f);
    EXPECT_LT(ForwardVelocity(), -0.5f);
    EXPECT_EQ(CountLog(LogType::Exception), 0);
}

// Under cruise control with a set point of 0 (switched on at a standstill) the speed limit still
// holds while the source keeps full throttle.
TEST_F(DriveByInputTest, SpeedLimitHoldsOnTheRoadUnderCruiseControl) {
    mobile->speedLimit = 36.0f;
    Run(3.0f);
    mobile->ReleaseStarter();
    truck.drivetrain->SetCruiseControl(true);
    mobile->cruiseSpeed = 0.0f;
    float fastest = 0.0f;
    for (int i = 0; i < 750; ++i) {
        Steps(1);
        fastest = std::max(fastest, truck.body->velocity().magnitude());
    }
    // The clamp runs in the input's step, before the world step, which may add that step's
    // acceleration (here about 0.03 m/s) before the next clamp takes it back.
    EXPECT_LE(fastest, 10.0f + 0.05f);
    EXPECT_GT(fastest, 9.5f);  // it did reach the limit
}

}  // namespace
}  // namespace longhaul::test
