/*
 * Checks how the wheel turns the chassis's aligning torque into device forces, and how the pitch
 * indicator reads the truck's tilt. A recording device stands in for the hardware and keeps each
 * call as text, so the tests can compare both the values and the order of calls. It has to be
 * registered before the wheel is created, since the wheel sets the device up when it starts.
 */
#include <gtest/gtest.h>

#include "game/vehicle/ForceFeedbackWheel.h"
#include "game/vehicle/TruckPitchIndicator.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/services/ForceFeedback.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// A chassis publishing a mean aligning torque, and the wheel on the same object.
class ForceFeedbackWheelTest : public engine::test::PlatformTest {
protected:
    Ref<ForceFeedbackWheel> Wheel() {
        Ref<GameObject> truck = GameObject::Create("Truck");
        // The object stays inactive until both components are on it, so the wheel can't start
        // before the chassis exists. The chassis is disabled so that its own updates don't replace
        // the torque a test writes.
        truck->SetActive(false);
        chassis = truck->AddComponent<VehicleChassis>();
        chassis->SetEnabled(false);
        Ref<ForceFeedbackWheel> wheel = truck->AddComponent<ForceFeedbackWheel>();
        truck->SetActive(true);
        return wheel;
    }
    Ref<VehicleChassis> chassis;
};

TEST_F(ForceFeedbackWheelTest, TheForceIsTheTruncatedTorqueStepScaledAndLimited) {
    auto device = std::make_shared<RecordingForceFeedbackDevice>();
    ForceFeedback::SetDevice(device);
    Ref<ForceFeedbackWheel> wheel = Wheel();
    Frames(1);
    struct Case {
        float torque;
        bool invert;
        int force;
    };
    // Truncation goes toward zero, so 7.9 and -7.9 give mirrored forces and 0.5 gives none. Large
    // torques stop at 10000 either way, and inverting only flips the sign.
    for (const Case& c : {Case{7.9f, false, 3000}, Case{-7.9f, false, -3000}, Case{50.0f, false, 10000},
                          Case{50.0f, true, -10000}, Case{0.5f, false, 0}}) {
        chassis->meanAligningTorque = c.torque;
        wheel->invertForce = c.invert;
        Frames(1);
        EXPECT_EQ(wheel->lastForce, c.force) << c.torque;
        EXPECT_EQ(device->calls.back(), "SetForces " + std::to_string(c.force) + " 0") << c.torque;
    }
}

TEST_F(ForceFeedbackWheelTest, TheDeviceIsSetUpOnceDrivenEveryUpdateAndFreedAtShutdown) {
    auto device = std::make_shared<RecordingForceFeedbackDevice>();
    ForceFeedback::SetDevice(device);
    Ref<ForceFeedbackWheel> wheel = Wheel();
    Frames(2);
    wheel->InitDevice();  // a second set-up only warns
    EXPECT_EQ(CountLog(LogType::Warning, "already set up"), 1);
    Object::DestroyImmediate(wheel->gameObject());
    // Five set-up calls, one SetForces for each of the two frames, then the shutdown pair.
    // Comparing the whole list also proves that the second InitDevice() never reached the device.
    const std::vector<std::string> expected = {"ForegroundWindow", "Initialise 1", "Acquire", "StartEffect", "SetAutoCenter 0",
                                               "SetForces 0 0",   "SetForces 0 0", "StopEffect", "Free"};
    EXPECT_EQ(device->calls, expected);
}

TEST_F(ForceFeedbackWheelTest, WithoutADeviceItLogsOnceAndSwitchesOff) {
    // A device left registered by another test would make the rest meaningless, so stop here.
    ASSERT_FALSE(ForceFeedback::Device());
    Ref<ForceFeedbackWheel> wheel = Wheel();
    Frames(3);
    EXPECT_FALSE(wheel->enabled());
    EXPECT_EQ(CountLog(LogType::Log, "no force-feedback device"), 1);
    EXPECT_EQ(CountLog(LogType::Warning) + CountLog(LogType::Error), 0);
    // Shutdown has to cope with a device that was never set up, without logging a warning or
    // error.
    Object::DestroyImmediate(wheel->gameObject());
    EXPECT_EQ(CountLog(LogType::Warning) + CountLog(LogType::Error), 0);
}

class TruckPitchIndicatorTest : public engine::test::PlatformTest {};

TEST_F(TruckPitchIndicatorTest, ThePitchIsTheForwardAxisAboveTheHorizontal) {
    Ref<TruckPitchIndicator> pitch = GameObject::Create("Truck")->AddComponent<TruckPitchIndicator>();
    struct Case {
        float climb;  // degrees nose up
        bool down, up;
    };
    for (const Case& c : {Case{0.0f, false, false}, Case{5.0f, false, true}, Case{-5.0f, true, false}, Case{2.0f, false, false},
                          Case{-2.0f, false, false}}) {
        // A positive x rotation tips the nose down, hence the minus sign. The 30 degree heading
        // must not affect the pitch. Slopes of 2 degrees raise neither flag and 5 degrees raise
        // one, so the threshold lies between them.
        pitch->transform()->SetRotation(Quaternion::Euler(-c.climb, 30.0f, 0.0f));
        Frames(1);
        EXPECT_NEAR(pitch->pitchAngle, c.climb, 1e-3f) << c.climb;
        EXPECT_EQ(pitch->noseDown, c.down) << c.climb;
        EXPECT_EQ(pitch->noseUp, c.up) << c.climb;
    }
}

}  // namespace
}  // namespace longhaul::test
