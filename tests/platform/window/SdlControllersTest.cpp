/*
 * Drives SdlControllers with joysticks that SDL simulates and checks what comes out in the named
 * inputs and in the rumble motors. The fixture attaches a pad, changes its state and polls after
 * each change, so a reading taken right after a helper call already includes it. Force feedback
 * runs the other way: forces set on the device reach the pad when Update is given a time in
 * milliseconds, and the pad's callback records them in the fixture. A pad that can rumble has to
 * be plugged in before force feedback is installed.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/input/Input.h"
#include "platform/services/ForceFeedback.h"
#include "platform/window/SdlControllers.h"
#include "support/PlatformFixture.h"

namespace engine::test {
namespace {

// What lies beyond the dead zone is stretched over the rest of the range: 0.6 gives (0.6 - 0.2) /
// 0.8 = 0.5. The sign is kept, and -1.5 is held at -1.
TEST(ControllerBindingsTest, TheDeadZoneSilencesSmallReadingsAndRescalesTheRest) {
    ControllerBindings bindings;
    bindings.deadZone = 0.2f;
    const std::vector<std::pair<float, float>> cases{
        {0.0f, 0.0f}, {0.1f, 0.0f}, {-0.19f, 0.0f}, {0.6f, 0.5f}, {-0.6f, -0.5f}, {1.0f, 1.0f}, {-1.5f, -1.0f}};
    for (const auto& [raw, shaped] : cases) EXPECT_NEAR(bindings.Shape(raw), shaped, 1e-6f) << raw;
    // Only the size of a force counts, with 10000 as full strength: 5000 is half of 65535, cut
    // down to 32767, and 25000 is held at 65535.
    EXPECT_EQ(SdlForceFeedback::RumbleLevel(0), 0);
    EXPECT_EQ(SdlForceFeedback::RumbleLevel(5000), 32767);
    EXPECT_EQ(SdlForceFeedback::RumbleLevel(-10000), 65535);
    EXPECT_EQ(SdlForceFeedback::RumbleLevel(25000), 65535);
}

// Controllers made by SDL itself (virtual joysticks), so that no hardware is needed.
class SdlControllersTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        controllers_ = std::make_unique<SdlControllers>();
        for (const char* name : {"CarSteer", "CarThrottle", "CarBrake"}) {
            InputAxis axis;
            axis.name = name;
            axis.type = AxisType::Analog;
            Input::ConfigureAxis(axis);
        }
        InputAxis steer;  // a keyboard axis, read from the stick while its keys are up
        steer.name = "Steer";
        steer.negativeButton = KeyCode::A;
        steer.positiveButton = KeyCode::D;
        Input::ConfigureAxis(steer);
        InputAxis gearUp;
        gearUp.name = "GearUp";
        gearUp.positiveButton = KeyCode::E;
        gearUp.controllerButton = KeyCode::JoystickButton10;  // right shoulder
        Input::ConfigureAxis(gearUp);
    }
    void TearDown() override {
        for (auto& [index, joystick] : attached_) {
            SDL_JoystickClose(joystick);
            SDL_JoystickDetachVirtual(index);
        }
        controllers_.reset();
        PlatformTest::TearDown();
    }

    // Plugs in a pad, with rumble motors when asked; returns its joystick.
    SDL_Joystick* Plug(bool rumble) {
        SDL_VirtualJoystickDesc desc{};
        // SDL refuses a description whose version does not match its own.
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test pad";
        // SDL hands this pointer back to the callback, which must be a plain function without
        // captures and so cannot reach the fixture by itself.
        desc.userdata = &rumbles_;
        if (rumble) {
            // A pad without this callback cannot rumble. Returning 0 tells SDL that the motors
            // took the levels.
            desc.Rumble = [](void* userdata, Uint16 low, Uint16 high) {
                static_cast<std::vector<std::pair<int, int>>*>(userdata)->emplace_back(low, high);
                return 0;
            };
        }
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        EXPECT_TRUE(joystick) << SDL_GetError();
        attached_.emplace_back(index, joystick);
        // SDL announces the new pad through its event queue, so count() includes it after this
        // poll.
        controllers_->PollEvents();
        return joystick;
    }
    void Unplug() {
        auto [index, joystick] = attached_.back();
        // Taken off the list so that TearDown does not close the same joystick a second time.
        attached_.pop_back();
        SDL_JoystickClose(joystick);
        SDL_JoystickDetachVirtual(index);
        controllers_->PollEvents();
    }
    void Move(SDL_Joystick* joystick, SDL_GameControllerAxis axis, Sint16 value) {
        // SDL holds the new value back until the joysticks are next updated, which the poll brings
        // about before the test reads the input.
        SDL_JoystickSetVirtualAxis(joystick, axis, value);
        controllers_->PollEvents();
    }
    void Press(SDL_Joystick* joystick, SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
        controllers_->PollEvents();
    }

    std::unique_ptr<SdlControllers> controllers_;
    std::vector<std::pair<int, SDL_Joystick*>> attached_;
    // Low and high motor levels in the order the pad received them, the latest at the back.
    std::vector<std::pair<int, int>> rumbles_;
};

TEST_F(SdlControllersTest, SticksTriggersAndButtonsDriveTheNamedInputsUntilUnplugged) {
    SDL_Joystick* pad = Plug(false);
    ASSERT_EQ(controllers_->count(), 1);
    // Half of the way left. With a dead zone of 0.15 that reads as -(0.35 / 0.85), about -0.41.
    Move(pad, SDL_CONTROLLER_AXIS_LEFTX, -16384);
    EXPECT_NEAR(Input::GetAxisRaw("CarSteer"), -(0.5f - 0.15f) / 0.85f, 0.01f);
    EXPECT_NEAR(Input::GetAxisRaw("Steer"), -(0.5f - 0.15f) / 0.85f, 0.01f);
    // 3000 of 32767 is about 0.09, below the 0.15 where the dead zone ends.
    Move(pad, SDL_CONTROLLER_AXIS_LEFTX, 3000);
    EXPECT_EQ(Input::GetAxisRaw("CarSteer"), 0.0f) << "inside the dead zone";
    Move(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    Move(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Move(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);  // a trigger reads the full joystick range as 0..1
    EXPECT_NEAR(Input::GetAxisRaw("CarSteer"), 1.0f, 1e-4f);
    EXPECT_NEAR(Input::GetAxisRaw("CarThrottle"), 1.0f, 1e-4f);
    EXPECT_NEAR(Input::GetAxisRaw("CarBrake"), (0.5f - 0.15f) / 0.85f, 0.01f);
    Press(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    EXPECT_TRUE(Input::GetButton("GearUp"));
    EXPECT_TRUE(Input::GetButtonDown("GearUp"));

    // Unplugged mid-drive: everything it held lets go, with one line.
    Unplug();
    EXPECT_EQ(controllers_->count(), 0);
    EXPECT_EQ(Input::GetAxisRaw("CarSteer"), 0.0f);
    EXPECT_EQ(Input::GetAxisRaw("CarThrottle"), 0.0f);
    EXPECT_EQ(Input::GetAxisRaw("Steer"), 0.0f);
    EXPECT_EQ(Input::GetAxisRaw("CarBrake"), 0.0f);
    EXPECT_FALSE(Input::GetButton("GearUp"));
    EXPECT_EQ(CountLog(LogType::Log, "unplugged"), 1);

    // Plugged in again mid-session, it works at once.
    SDL_Joystick* again = Plug(false);
    ASSERT_EQ(controllers_->count(), 1);
    Move(again, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    EXPECT_NEAR(Input::GetAxisRaw("CarSteer"), -1.0f, 1e-4f);
}

TEST_F(SdlControllersTest, TwoPadsHoldAButtonUntilBothLetGo) {
    SDL_Joystick* first = Plug(false);
    SDL_Joystick* second = Plug(false);
    ASSERT_EQ(controllers_->count(), 2);
    Press(first, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    Press(second, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    Press(first, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    // Both pads feed the same key code, so the first pad's release must not clear what the second
    // still holds.
    EXPECT_TRUE(Input::GetKey(KeyCode::JoystickButton10));
    Press(second, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    EXPECT_FALSE(Input::GetKey(KeyCode::JoystickButton10));
}

TEST_F(SdlControllersTest, ARumblePadTurnsTheRequestedForceIntoItsMotors) {
    Plug(true);
    ASSERT_TRUE(controllers_->InstallForceFeedback());
    std::shared_ptr<ForceFeedbackDevice> device = ForceFeedback::Device();
    ASSERT_TRUE(device);
    // The cast gives access to the SDL device's count of rumble requests.
    auto* sdl = dynamic_cast<SdlForceFeedback*>(device.get());
    ASSERT_TRUE(sdl);
    device->Initialise(device->ForegroundWindow());
    device->Acquire();
    EXPECT_TRUE(device->StartEffect());

    device->SetForces(5000, 0);
    controllers_->Update(1000);
    ASSERT_FALSE(rumbles_.empty());
    EXPECT_EQ(rumbles_.back(), std::make_pair(32767, 32767));
    // The same force is renewed every 100 ms, not every frame.
    const int sent = sdl->rumbleRequests();
    controllers_->Update(1050);
    // The requests are counted on the device because SDL need not pass an unchanged level on to
    // the pad's callback.
    EXPECT_EQ(sdl->rumbleRequests(), sent);
    controllers_->Update(1100);
    EXPECT_EQ(sdl->rumbleRequests(), sent + 1);
    device->SetForces(-10000, 0);
    // Only 10 ms after the last request: a changed force goes out without waiting for the renewal.
    controllers_->Update(1110);
    EXPECT_EQ(rumbles_.back(), std::make_pair(65535, 65535));
    // Stopping sends the zero levels itself, with no Update in between.
    EXPECT_TRUE(device->StopEffect());
    EXPECT_EQ(rumbles_.back(), std::make_pair(0, 0));
    device->Free();
}

TEST_F(SdlControllersTest, WithoutRumbleOrWheelTheDeviceStaysAbsent) {
    Plug(false);
    EXPECT_FALSE(controllers_->InstallForceFeedback());
    EXPECT_FALSE(ForceFeedback::Device());
    EXPECT_EQ(CountLog(LogType::Log, "force feedback is off"), 1);
}

}  // namespace
}  // namespace engine::test
