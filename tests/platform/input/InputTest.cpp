/*
 * Exercises the static Input state by playing a device backend: each test feeds raw key, mouse,
 * touch or sensor values through setters and reads them back through the query calls. BeginFrame
 * separates frames. It clears the down and up edges and the mouse movement, drops ended touches,
 * and moves the smoothed key axes by the time step it is given. The order of feed, read and
 * BeginFrame therefore decides what a check sees. State carries over from one step to the next
 * within a test, and RunResets puts everything back to its defaults.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/core/Reset.h"
#include "platform/input/Input.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class InputTest : public test::PlatformTest {};

// The three flags are independent rather than stages of one state: a tap inside a single frame
// gives held false with both down and up true.
struct KeyFrame {
    bool held, down, up;
};

// The last argument only labels a failure. Most callers pass a frame count, while the HUD key test
// passes the key number, so a message there reads "frame 280" for Page Up.
void ExpectKey(KeyCode key, KeyFrame expected, int frame) {
    EXPECT_EQ(Input::GetKey(key), expected.held) << "frame " << frame;
    EXPECT_EQ(Input::GetKeyDown(key), expected.down) << "frame " << frame;
    EXPECT_EQ(Input::GetKeyUp(key), expected.up) << "frame " << frame;
}

TEST_F(InputTest, KeyIsDownThenHeldThenUpOverThreeFrames) {
    Input::BeginFrame(0.02f);
    Input::SetKey(KeyCode::Space, true);
    ExpectKey(KeyCode::Space, {true, true, false}, 1);
    EXPECT_TRUE(Input::anyKey());
    EXPECT_TRUE(Input::anyKeyDown());

    Input::BeginFrame(0.02f);
    Input::SetKey(KeyCode::Space, true);  // a repeat while held is no new press
    ExpectKey(KeyCode::Space, {true, false, false}, 2);
    EXPECT_FALSE(Input::anyKeyDown());

    Input::BeginFrame(0.02f);
    Input::SetKey(KeyCode::Space, false);
    ExpectKey(KeyCode::Space, {false, false, true}, 3);
    EXPECT_FALSE(Input::anyKey());

    // Nothing is fed in this frame, so it is BeginFrame alone that must clear the up edge left by
    // frame 3.
    Input::BeginFrame(0.02f);
    ExpectKey(KeyCode::Space, {false, false, false}, 4);
}

TEST_F(InputTest, TapWithinOneFrameIsBothDownAndUp) {
    Input::BeginFrame(0.02f);
    Input::SetKey(KeyCode::E, true);
    // Held follows the latest feed, but both edges stay set until the next BeginFrame. Without
    // that, a press and release arriving between two frames would be lost to code that polls once
    // per frame.
    Input::SetKey(KeyCode::E, false);
    ExpectKey(KeyCode::E, {false, true, true}, 1);
    Input::BeginFrame(0.02f);
    ExpectKey(KeyCode::E, {false, false, false}, 2);
}

// The keys the driving HUD reads by number: the vehicle preview's Page Up and Page Down, the
// boost key N, and the shift keys F and V.
TEST_F(InputTest, TheHudKeysHaveTheirNumbersAndReadDownHeldAndUp) {
    struct Case {
        KeyCode key;
        int number;
    };
    for (const Case c : {Case{KeyCode::PageUp, 280}, Case{KeyCode::PageDown, 281}, Case{KeyCode::N, 110},
                         Case{KeyCode::F, 102}, Case{KeyCode::V, 118}}) {
        EXPECT_EQ(static_cast<int>(c.key), c.number);
        // Feeding goes by name and reading by number, so a renumbered enum value fails here even
        // if the name still works.
        const KeyCode byNumber = static_cast<KeyCode>(c.number);
        Input::BeginFrame(0.02f);
        Input::SetKey(c.key, true);
        ExpectKey(byNumber, {true, true, false}, c.number);
        // No key is fed in this second frame. The key must stay held on its own, without the
        // backend repeating the press.
        Input::BeginFrame(0.02f);
        ExpectKey(byNumber, {true, false, false}, c.number);
        // Releasing in the third frame also leaves the key up before the next row starts with its
        // own press.
        Input::BeginFrame(0.02f);
        Input::SetKey(c.key, false);
        ExpectKey(byNumber, {false, false, true}, c.number);
    }
}

TEST_F(InputTest, KeyNumbersAndMouseButtonsShareState) {
    // These values are spot checks spread over the groups of the enum, since code that reads keys
    // by number depends on them. Letters carry their lowercase ASCII codes (A is 97) and the digit
    // row its character codes (Alpha9 is 57).
    EXPECT_EQ(static_cast<int>(KeyCode::A), 97);
    EXPECT_EQ(static_cast<int>(KeyCode::Z), 122);
    EXPECT_EQ(static_cast<int>(KeyCode::Alpha9), 57);
    EXPECT_EQ(static_cast<int>(KeyCode::Keypad9), 265);
    EXPECT_EQ(static_cast<int>(KeyCode::F15), 296);
    EXPECT_EQ(static_cast<int>(KeyCode::LeftAlt), 308);
    EXPECT_EQ(static_cast<int>(KeyCode::Mouse6), 329);

    Input::BeginFrame(0.02f);
    // Mouse button 1 and KeyCode::Mouse1 are two views of one state, so a feed through the button
    // call shows up in GetKey.
    Input::SetMouseButton(1, true);
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // Reading a button outside 0 to 6 gives false instead of throwing.
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_FALSE(Input::GetMouseButton(-1));

    // Feeds are stricter than reads: a bad button, None and an out-of-range key number are refused
    // with an error log. The count of 3 is one for each of these feeds, so the out-of-range reads
    // above must have logged nothing.
    Input::SetMouseButton(9, true);
    Input::SetKey(KeyCode::None, true);
    Input::SetKey(static_cast<KeyCode>(5000), true);
    EXPECT_EQ(CountLog(LogType::Error), 3);
    EXPECT_FALSE(Input::GetKey(KeyCode::None));
}

TEST_F(InputTest, HorizontalAxisSmoothsTowardTheKeysAndSnapsOnReversal) {
    const float dt = 0.1f;  // Horizontal: sensitivity and gravity 3 per second
    // The rows form one continuous run, so each starts from the smoothed value and the held keys
    // that the row before left; reordering them changes the results. One frame moves the axis by 3
    // * 0.1 = 0.3. Releasing D takes 1.0 to 0.7, then LeftArrow snaps 0.7 to 0 and moves on to
    // -0.3. With A also held it reaches -0.6, and once RightArrow cancels the left side, gravity
    // brings it to -0.3 and then 0.
    const struct {
        KeyCode press;    // fed at the start of the frame; None for nothing
        KeyCode release;  // fed at the start of the frame; None for nothing
        float raw;        // GetAxisRaw after the feed
        float smoothed;   // GetAxis after the next BeginFrame
    } steps[] = {
        {KeyCode::D, KeyCode::None, 1.0f, 0.3f},
        {KeyCode::None, KeyCode::None, 1.0f, 0.6f},
        {KeyCode::None, KeyCode::None, 1.0f, 0.9f},
        {KeyCode::None, KeyCode::None, 1.0f, 1.0f},  // clamped at 1
        {KeyCode::None, KeyCode::D, 0.0f, 0.7f},     // gravity back toward 0
        {KeyCode::LeftArrow, KeyCode::None, -1.0f, -0.3f},  // snap: 0 first, then toward -1
        {KeyCode::A, KeyCode::None, -1.0f, -0.6f},          // two keys for one side
        {KeyCode::RightArrow, KeyCode::None, 0.0f, -0.3f},  // both sides cancel
        {KeyCode::None, KeyCode::None, 0.0f, 0.0f},
    };
    // Opens the frame that the first row feeds into. No key is held yet, so the smoothed value is
    // still 0 when the loop starts.
    Input::BeginFrame(dt);
    int frame = 0;
    for (const auto& step : steps) {
        ++frame;
        if (step.press != KeyCode::None) Input::SetKey(step.press, true);
        if (step.release != KeyCode::None) Input::SetKey(step.release, false);
        // The raw value follows the keys at once, before BeginFrame, and is a whole -1, 0 or 1, so
        // an exact comparison works. The smoothed value moves in BeginFrame and gathers rounding
        // over the steps, hence the tolerance below.
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), step.raw) << "frame " << frame;
        Input::BeginFrame(dt);
        EXPECT_NEAR(Input::GetAxis("Horizontal"), step.smoothed, 1e-5f) << "frame " << frame;
    }
}

TEST_F(InputTest, AControllerReadingDrivesAKeyAxisWhileItsKeysAreUp) {
    EXPECT_TRUE(Input::SetControllerValue("Horizontal", -0.4f));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -0.4f);
    // The reading asks for -0.4, but one frame of 0.1 s at 3 per second allows a step of 0.3, so
    // the smoothed value stops at -0.3.
    Input::BeginFrame(0.1f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-5f) << "smoothed as the keys are";
    Input::SetKey(KeyCode::D, true);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f) << "a held key wins";
    Input::SetKey(KeyCode::D, false);
    EXPECT_TRUE(Input::SetControllerValue("Horizontal", 7.0f));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f) << "clamped";

    // An analog axis needs no keys; once configured under its name it accepts controller readings.
    InputAxis pedal;
    pedal.name = "Pedal";
    pedal.type = AxisType::Analog;
    Input::ConfigureAxis(pedal);
    EXPECT_TRUE(Input::SetControllerValue("Pedal", 0.25f));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Pedal"), 0.25f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Refused readings return false instead of throwing: not a number, an axis driven by the
    // mouse, and an unknown name. The 0.25 stored earlier must survive the refused NaN.
    EXPECT_FALSE(Input::SetControllerValue("Pedal", nan));
    EXPECT_FALSE(Input::SetControllerValue("Mouse X", 0.5f));
    EXPECT_FALSE(Input::SetControllerValue("NoSuchAxis", 0.5f));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Pedal"), 0.25f);
    // Horizontal still holds the clamped reading of 1.0 here, so a raw value of 0 shows that the
    // reset drops stored controller readings as well.
    Input::ResetInputAxes();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputTest, DefaultButtonsAndConfiguredAxes) {
    Input::BeginFrame(0.02f);
    Input::SetKey(KeyCode::Space, true);
    EXPECT_TRUE(Input::GetButton("Jump"));
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    // Buttons are looked up by axis name, and the key behind one may be a mouse button: Jump
    // answers to Space, Fire1 to mouse button 0.
    Input::SetMouseButton(0, true);
    EXPECT_TRUE(Input::GetButtonDown("Fire1"));
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);

    // Sensitivity and gravity differ so that the two rates can be told apart below, and invert
    // flips the sign of what is read: holding the positive key gives -1.
    InputAxis throttle;
    throttle.name = "Throttle";
    throttle.positiveButton = KeyCode::UpArrow;
    throttle.negativeButton = KeyCode::DownArrow;
    throttle.sensitivity = 1.0f;
    throttle.gravity = 2.0f;
    throttle.invert = true;
    Input::ConfigureAxis(throttle);
    Input::SetKey(KeyCode::UpArrow, true);
    EXPECT_EQ(Input::GetAxisRaw("Throttle"), -1.0f);
    // Sensitivity 1 over 0.5 s moves the axis by 0.5, which reads as -0.5 when inverted.
    Input::BeginFrame(0.5f);
    EXPECT_NEAR(Input::GetAxis("Throttle"), -0.5f, 1e-6f);
    Input::SetKey(KeyCode::UpArrow, false);
    // The release must be checked before the next BeginFrame clears the edge. That frame then
    // applies gravity, 2 * 0.1 = 0.2, so 0.5 falls to 0.3 and reads as -0.3.
    EXPECT_TRUE(Input::GetButtonUp("Throttle"));
    Input::BeginFrame(0.1f);
    EXPECT_NEAR(Input::GetAxis("Throttle"), -0.3f, 1e-6f);
    // The smoothed value drops to 0 at once, without a BeginFrame and without easing back by
    // gravity.
    Input::ResetInputAxes();
    EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f);

    // An empty name cannot be configured, and reading an unknown axis or button throws rather than
    // giving 0, so a misspelt name shows itself at once.
    throttle.name = "";
    EXPECT_THROW(Input::ConfigureAxis(throttle), std::invalid_argument);
    EXPECT_THROW(Input::GetAxis("Nitro"), std::invalid_argument);
    EXPECT_THROW(Input::GetAxisRaw("Nitro"), std::invalid_argument);
    EXPECT_THROW(Input::GetButtonDown("Nitro"), std::invalid_argument);

    // The reset removes axes added by ConfigureAxis, so Throttle is unknown again. It also lets go
    // of Space, which has been held since the start of the test.
    RunResets();
    EXPECT_THROW(Input::GetAxis("Throttle"), std::invalid_argument);
    EXPECT_FALSE(Input::GetButton("Jump"));
}

TEST_F(InputTest, MouseAxesFollowThisFramesMovement) {
    Input::BeginFrame(0.02f);
    Input::SetMousePosition({100, 100, 0});  // the first position is no movement
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    Input::BeginFrame(0.02f);
    // Movement adds up over the feeds of one frame: from (100, 100) to (130, 90) is +30 and -10.
    // The axes give a tenth of that, 3.0 and -1.0, and the wheel turns 2 into 0.2. Unlike the key
    // axes, GetAxis shows this in the same frame.
    Input::SetMousePosition({110, 95, 0});
    Input::SetMousePosition({130, 90, 0});
    Input::SetMouseScrollDelta({0, 2});
    EXPECT_EQ(Input::mousePosition(), Vector3(130, 90, 0));
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 3.0f, 1e-5f);
    EXPECT_NEAR(Input::GetAxisRaw("Mouse Y"), -1.0f, 1e-5f);
    EXPECT_NEAR(Input::GetAxis("Mouse ScrollWheel"), 0.2f, 1e-5f);
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 2));

    // Movement and scroll belong to one frame and fall to 0 without a new feed, while the position
    // stays.
    Input::BeginFrame(0.02f);
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
    EXPECT_EQ(Input::mousePosition(), Vector3(130, 90, 0));
}

TEST_F(InputTest, TouchesAreReportedAndEndedOnesLeaveNextFrame) {
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_THROW(Input::GetTouch(0), std::out_of_range);

    Input::BeginFrame(0.02f);
    Touch first{1, {10, 20}, {0, 0}, 0.0f, 1, TouchPhase::Began};
    Touch second{2, {300, 40}, {5, -5}, 0.02f, 1, TouchPhase::Moved};
    // The lifted finger is still reported in the frame it ends in, so game code gets to see the
    // Ended phase and its tap count of 2.
    Touch lifted{3, {50, 50}, {0, 0}, 0.02f, 2, TouchPhase::Ended};
    Input::SetTouches({first, second, lifted});
    ASSERT_EQ(Input::touchCount(), 3);
    // GetTouch takes the place in the fed list, not the finger id: index 1 holds finger 2.
    EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
    EXPECT_EQ(Input::GetTouch(1).deltaPosition, Vector2(5, -5));
    EXPECT_EQ(Input::GetTouch(2).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(2).tapCount, 2);
    EXPECT_THROW(Input::GetTouch(3), std::out_of_range);
    EXPECT_THROW(Input::GetTouch(-1), std::out_of_range);

    // Switching multi-touch off limits what is reported to one touch but keeps the stored list, as
    // the two touches found after the next BeginFrame show.
    Input::multiTouchEnabled = false;
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_THROW(Input::GetTouch(1), std::out_of_range);
    Input::multiTouchEnabled = true;

    // With no new feed, the ended touch is gone and the other two become Stationary with no
    // movement. Their order and positions stay, so index 1 is still the finger at (300, 40).
    Input::BeginFrame(0.02f);
    ASSERT_EQ(Input::touchCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Input::GetTouch(i).phase, TouchPhase::Stationary);
        EXPECT_EQ(Input::GetTouch(i).deltaPosition, Vector2(0, 0));
    }
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(300, 40));
}

TEST_F(InputTest, DeviceSensorsAndResetClearEverything) {
    EXPECT_EQ(Input::gyro().attitude, Quaternion::identity);
    EXPECT_FALSE(Input::gyro().enabled);
    EXPECT_EQ(Input::deviceOrientation(), DeviceOrientation::Unknown);

    // Each value is moved off its default first, otherwise the checks after RunResets would pass
    // without a reset. The attitude is a quarter turn about the y axis.
    Input::gyro().enabled = true;
    Input::SetGyroAttitude({0, 0.7071068f, 0, 0.7071068f});
    Input::SetAcceleration({0.1f, -0.9f, 0.2f});
    Input::SetDeviceOrientation(DeviceOrientation::LandscapeLeft);
    Input::SetKey(KeyCode::W, true);
    Input::SetMousePosition({5, 5, 0});
    Input::SetTouches({Touch{}});
    Input::AddInputString("ab");
    Input::touchSupported = true;
    EXPECT_EQ(Input::gyro().attitude, Quaternion(0, 0.7071068f, 0, 0.7071068f));
    EXPECT_EQ(Input::acceleration(), Vector3(0.1f, -0.9f, 0.2f));
    EXPECT_EQ(Input::deviceOrientation(), DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(Input::inputString(), "ab");

    RunResets();
    EXPECT_FALSE(Input::gyro().enabled);
    EXPECT_EQ(Input::gyro().attitude, Quaternion::identity);
    EXPECT_EQ(Input::acceleration(), Vector3(0, 0, 0));
    EXPECT_EQ(Input::deviceOrientation(), DeviceOrientation::Unknown);
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
    EXPECT_EQ(Input::mousePosition(), Vector3(0, 0, 0));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::inputString(), "");
    EXPECT_FALSE(Input::touchSupported);
}

}  // namespace
}  // namespace engine
