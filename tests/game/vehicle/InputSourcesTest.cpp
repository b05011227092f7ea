/*
 * Runs the keyboard, mouse, mobile and touch sources of one truck against simulated keys, pointer,
 * gyro and HUD events, and checks the values they report and what reaches the drivetrain. Most
 * tests set the drivetrain's state by hand and ask a source for its values directly; those about
 * the shared base call ReadInput first, which takes the sample, and then StepAt, which applies it.
 * The fixture starts on the "Tilt" source, so the mobile source hears the HUD events until a test
 * selects another. Input, screen, steering settings and career context are static state, so a test
 * has to put them into the state it relies on.
 */
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <string>
#include <vector>

#include "InputTruckFixture.h"
#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PartDefinition.h"
#include "game/career/TruckPartRecord.h"

namespace longhaul::test {
namespace {

class InputSourcesTest : public InputTruckTest {
protected:
    // Starts with everything released and gear -99, which no row here uses as a gear, so a source
    // that leaves the gear unwritten cannot pass for one reporting reverse (0) or neutral (1).
    struct Reading {
        float throttle = 0, brake = 0, steer = 0, handbrake = 0, clutch = 0;
        bool starter = false;
        int gear = -99;
    };
    // Asks the source directly, without ReadInput or ApplyInput, so the result is what it reports
    // before the base smooths or clamps it. The first five arguments are all floats filled by the
    // call, so swapping two of them would still compile.
    static Reading Read(VehicleInput& source) {
        Reading r;
        source.GetInput(r.throttle, r.brake, r.steer, r.handbrake, r.clutch, r.starter, r.gear);
        return r;
    }
    static Quaternion Lean(float degrees, Vector3 axis) { return Quaternion::AngleAxis(degrees, axis); }
};

// A name missing from the settings makes a source log an error and read as released, which is easy
// to overlook in play. Looking up each configured name directly, then reading both sources,
// catches a renamed axis or button here.
TEST_F(InputSourcesTest, EveryNameTheSourcesReadIsInTheInputSettings) {
    std::vector<std::string> names{keyboard->throttleAxis,  keyboard->brakeAxis,      keyboard->steerAxis,
                                   keyboard->handbrakeAxis, keyboard->clutchAxis,     keyboard->gearUpButton,
                                   keyboard->gearDownButton, keyboard->starterButton, mouse->clutchAxis,
                                   mouse->gearUpButton,     mouse->gearDownButton,    mouse->starterButton};
    for (const std::string& button : KeyboardVehicleInput::GearButtons()) names.push_back(button);
    // Pins the length of the list, so that a shortened one cannot pass the loop below simply by
    // checking fewer names.
    ASSERT_EQ(KeyboardVehicleInput::GearButtons().size(), 8u);
    for (const std::string& name : names) EXPECT_NO_THROW(Input::GetAxisRaw(name)) << name;
    Read(*keyboard);
    Read(*mouse);
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

TEST_F(InputSourcesTest, AnInputNameMissingFromTheSettingsReadsReleasedWithOneLine) {
    keyboard->brakeAxis = "NoSuchAxis";
    Input::SetKey(KeyCode::S, true);
    // Three reads but one error line: the missing name is reported once, not on each frame, and
    // the rest of the reading goes on.
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Read(*keyboard).brake, 0.0f);
    EXPECT_EQ(CountLog(LogType::Error, "NoSuchAxis"), 1);
}

TEST_F(InputSourcesTest, TiltIsTheSameInBothLandscapesAndInvertedUpsideDown) {
    // The leans mix several axes, so an orientation that picks the wrong axis or sign shows up in
    // at least one of them.
    for (const Quaternion& attitude : {Lean(10.0f, Vector3::right), Lean(-7.0f, Vector3(0.2f, 0.1f, 1.0f).normalized()),
                                       Lean(12.0f, Vector3(1.0f, 1.0f, 0.3f).normalized()),
                                       Lean(5.0f, Vector3::up) * Lean(8.0f, Vector3::right)}) {
        const float left = MobileVehicleInput::TiltOf(attitude, ScreenOrientation::LandscapeLeft, 0.5f);
        const float right = MobileVehicleInput::TiltOf(attitude, ScreenOrientation::LandscapeRight, 0.5f);
        const float portrait = MobileVehicleInput::TiltOf(attitude, ScreenOrientation::Portrait, 0.5f);
        const float upsideDown = MobileVehicleInput::TiltOf(attitude, ScreenOrientation::PortraitUpsideDown, 0.5f);
        EXPECT_NEAR(left, right, 1e-5f);
        EXPECT_NEAR(upsideDown, -portrait, 1e-5f);
        // Guards the two comparisons above: a tilt of zero in all orientations would satisfy both
        // of them without proving anything.
        EXPECT_GT(std::fabs(left) + std::fabs(portrait), 0.01f);
    }
}

TEST_F(InputSourcesTest, TiltSteeringHasADeadZone) {
    SettingsStore::SetSteeringMode(0);
    SettingsStore::SetSteeringSensitivity(0.5f);
    Screen::orientation = ScreenOrientation::Portrait;
    struct Row {
        float scaled, reported;
    };
    // sensitivity x 4 x lean: a lean whose sine is scaled / 2.
    for (const Row& row : {Row{0.05f, 0.0f}, Row{0.5f, 0.44f}, Row{1.0f, 0.94f}}) {
        // With sensitivity 0.5 the factor is 0.5 x 4 = 2, so a scaled value of 1.0 needs a sine of
        // 0.5, which is a lean of 30 degrees.
        const float degrees = std::asin(row.scaled / 2.0f) * Mathf::Rad2Deg;
        Input::SetGyroAttitude(Lean(degrees, Vector3::right));
        // Confirms the lean itself first, so a failure in the next check points to the dead zone
        // and not to the tilt formula. Only magnitudes are compared.
        EXPECT_NEAR(std::fabs(MobileVehicleInput::TiltOf(Input::gyro().attitude, Screen::orientation, 0.5f)),
                    row.scaled, 1e-4f);
        EXPECT_NEAR(std::fabs(Read(*mobile).steer), row.reported, 1e-4f) << row.scaled;
    }
    EXPECT_FLOAT_EQ(mobile->ApplyDeadZone(-0.5f), -0.44f);
    EXPECT_FLOAT_EQ(mobile->ApplyDeadZone(0.059f), 0.0f);

    // The on-screen modes steer by the HUD value.
    SettingsStore::SetSteeringMode(1);
    // The gyro still holds the last lean, so getting exactly -0.7 shows that this mode ignores the
    // tilt and applies no dead zone.
    mobile->SetSteer(-0.7f);
    EXPECT_FLOAT_EQ(Read(*mobile).steer, -0.7f);
}

TEST_F(InputSourcesTest, MobileReportsItsHudValuesAndTheCurrentGear) {
    Standing(4);
    mobile->SetThrottle(0.3f);
    mobile->PressBrake();
    mobile->SetHandbrake(0.6f);
    mobile->SetClutch(0.2f);
    Reading r = Read(*mobile);
    EXPECT_FLOAT_EQ(r.throttle, 0.3f);
    EXPECT_FLOAT_EQ(r.brake, 1.0f);
    EXPECT_FLOAT_EQ(r.handbrake, 0.6f);
    EXPECT_FLOAT_EQ(r.clutch, 0.2f);
    EXPECT_EQ(r.gear, 4);
    // Cruise control holds full throttle whatever the HUD throttle.
    drivetrain->SetCruiseControl(true);
    // The HUD throttle is still 0.3 from above; cruise control overrides it in the reading.
    EXPECT_FLOAT_EQ(Read(*mobile).throttle, 1.0f);
    mobile->ResetControls();
    EXPECT_FLOAT_EQ(mobile->throttleValue + mobile->brakeValue + mobile->steerValue, 0.0f);
}

// A partly pressed clutch counts as pressed: 0.3 goes to 0, not on to 1. Only a value of exactly 0
// toggles to 1.
TEST_F(InputSourcesTest, ToggleClutchOpensOnlyFromExactlyZero) {
    struct Row {
        float from, to;
    };
    for (const Row& row : {Row{0.3f, 0.0f}, Row{0.0f, 1.0f}, Row{1.0f, 0.0f}}) {
        mobile->clutchValue = row.from;
        mobile->ToggleClutch();
        EXPECT_FLOAT_EQ(mobile->clutchValue, row.to) << row.from;
    }
}

// Gear 0 selects reverse and gears from 2 up select forward, while neutral (1) keeps whichever
// direction was set before, as its two rows show.
TEST_F(InputSourcesTest, SetGearIndexWritesTheGearAndPicksTheDirection) {
    struct Row {
        bool forwardBefore;
        int gear;
        bool forwardAfter;
    };
    for (const Row& row : {Row{true, 0, false}, Row{false, 2, true}, Row{false, 5, true}, Row{true, 1, true},
                           Row{false, 1, false}, Row{false, -1, false}}) {
        mobile->forward = row.forwardBefore;
        mobile->SetGearIndex(row.gear);
        EXPECT_EQ(mobile->forward, row.forwardAfter) << row.gear;
        // The index goes straight into the drivetrain, even -1, and no shift is started.
        EXPECT_EQ(drivetrain->gear, row.gear);
        EXPECT_FALSE(drivetrain->shifting);
    }
}

TEST_F(InputSourcesTest, MobileStarterNeedsAnOpenClutchOnlyWithAManualGearboxAndClutch) {
    struct Row {
        bool automaticGearbox, automaticClutch;
        float engagement;
        bool starter;
    };
    // Held for all rows, so only the gearbox, the clutch mode and the engagement decide whether
    // the starter is reported.
    mobile->starterHeld = true;
    drivetrain->clutch = std::make_unique<Clutch>();
    // The starter is refused only in the third row, with both gearbox and clutch manual and the
    // clutch fully engaged at 1.0. An engagement of 0.99 is already enough to allow it.
    for (const Row& row : {Row{true, true, 1.0f, true}, Row{false, true, 1.0f, true}, Row{false, false, 1.0f, false},
                           Row{false, false, 0.99f, true}}) {
        drivetrain->automaticGearbox = row.automaticGearbox;
        drivetrain->automaticClutch = row.automaticClutch;
        drivetrain->clutch->engagement = row.engagement;
        EXPECT_EQ(Read(*mobile).starter, row.starter) << row.automaticGearbox << row.automaticClutch << row.engagement;
    }
    mobile->ReleaseStarter();
    // The automatic gearbox lifts the clutch condition, so the released button alone explains the
    // missing starter.
    drivetrain->automaticGearbox = true;
    EXPECT_FALSE(Read(*mobile).starter);
}

TEST_F(InputSourcesTest, KeyboardGearFollowsTheButtonsOrTheDirectGearButtons) {
    Standing(4);
    // A press counts as new until the next BeginFrame, so the reads that follow belong to one
    // frame and see the same presses.
    Input::BeginFrame(0.02f);
    EXPECT_EQ(Read(*keyboard).gear, 4);
    Input::SetKey(KeyCode::E, true);
    // The reported gear is the drivetrain's gear plus one for the up button: 4 + 1 = 5. The
    // drivetrain itself stays in 4, since Read applies nothing.
    EXPECT_EQ(Read(*keyboard).gear, 5);
    Input::SetKey(KeyCode::Q, true);
    EXPECT_EQ(Read(*keyboard).gear, 4);  // up and down in one frame cancel
    Input::BeginFrame(0.02f);
    EXPECT_EQ(Read(*keyboard).gear, 4);  // held is no new press

    // Manual selection: the first direct gear button held, else neutral, every frame.
    drivetrain->manualMode = true;
    // E and Q are still held and the drivetrain is still in 4, yet neutral (1) is reported: manual
    // selection looks at the direct gear buttons alone.
    for (int frame = 0; frame < 3; ++frame) {
        Input::BeginFrame(0.02f);
        EXPECT_EQ(Read(*keyboard).gear, 1) << frame;
    }
    Input::SetKey(KeyCode::Alpha2, true);  // Gear3
    EXPECT_EQ(Read(*keyboard).gear, 3);
    Input::SetKey(KeyCode::R, true);  // Gear0, earlier in the list
    // Both gear keys are down now, and the order of the list decides, not the order of pressing.
    EXPECT_EQ(Read(*keyboard).gear, 0);
}

// A held key gives the full value in the very first read, as any ramp is left to the base. The
// left arrow steers to -1, so negative is left.
TEST_F(InputSourcesTest, KeyboardReadsTheConfiguredAxes) {
    Standing(2);
    Input::SetKey(KeyCode::W, true);
    Input::SetKey(KeyCode::LeftArrow, true);
    Input::SetKey(KeyCode::Space, true);
    Input::SetKey(KeyCode::I, true);
    const Reading r = Read(*keyboard);
    EXPECT_FLOAT_EQ(r.throttle, 1.0f);
    EXPECT_FLOAT_EQ(r.brake, 0.0f);
    EXPECT_FLOAT_EQ(r.steer, -1.0f);
    EXPECT_FLOAT_EQ(r.handbrake, 1.0f);
    EXPECT_TRUE(r.starter);
}

TEST_F(InputSourcesTest, MouseSteersByThePointerUnclampedAndTheBaseClampsTheSteering) {
    Screen::SetSize(800, 600);
    Standing(2);
    struct Row {
        float x, steer;
    };
    // Steering is the distance from the screen centre divided by half the width: at 800 pixels, x
    // = 600 gives (600 - 400) / 400 = 0.5, and x = -100, outside the window, gives -1.25.
    for (const Row& row : {Row{400.0f, 0.0f}, Row{600.0f, 0.5f}, Row{-100.0f, -1.25f}, Row{1000.0f, 1.5f}}) {
        Input::SetMousePosition(Vector3(row.x, 300.0f, 0.0f));
        EXPECT_FLOAT_EQ(Read(*mouse).steer, row.steer) << row.x;
    }
    // Without smoothing a single step reaches the target. The pointer is still at x = 1000, so the
    // base stores the raw 1.5 in steerInput and limits only steering to 1.
    mouse->smoothingEnabled = false;
    mouse->ReadInput();
    StepAt(*mouse, 5.0f);
    EXPECT_FLOAT_EQ(mouse->steerInput, 1.5f);
    EXPECT_FLOAT_EQ(mouse->steering, 1.0f);

    Input::SetMouseButton(0, true);
    Input::SetMouseButton(2, true);
    Reading r = Read(*mouse);
    EXPECT_FLOAT_EQ(r.throttle, 1.0f);
    EXPECT_FLOAT_EQ(r.brake, 0.0f);
    EXPECT_FLOAT_EQ(r.handbrake, 1.0f);
    Input::SetMouseButton(1, true);
    EXPECT_FLOAT_EQ(Read(*mouse).brake, 1.0f);
    // The starter is a press, not a hold.
    Input::SetKey(KeyCode::I, true);
    EXPECT_TRUE(Read(*mouse).starter);
    // The key stays down, but in the new frame it is no longer a fresh press.
    Input::BeginFrame(0.02f);
    EXPECT_FALSE(Read(*mouse).starter);
}

// A value change on the brake control presses the brake fully and an option selection on it
// releases it; the same events from other controls leave it alone.
TEST_F(InputSourcesTest, TouchBrakesOnControlOneOfTheHudEventsWhileEnabled) {
    truck.chassis->SetInputSource("Touch");
    EXPECT_EQ(drivetrain->input, Ref<VehicleInput>(touch));
    auto hub = UIEvents::GetInstance();
    struct Row {
        HudControlId id;
        float brake;
    };
    for (const Row& row : {Row{HudControlId::Throttle, 0.0f}, Row{HudControlId::SteerLeft, 0.0f},
                           Row{HudControlId::Brake, 1.0f}}) {
        hub->RaiseOnControlValueChanged(row.id, 1.0f);
        EXPECT_FLOAT_EQ(touch->brakeValue, row.brake) << int(row.id);
    }
    hub->RaiseOnControlOptionSelected(HudControlId::SteerRight);
    EXPECT_FLOAT_EQ(touch->brakeValue, 1.0f);
    hub->RaiseOnControlOptionSelected(HudControlId::Brake);
    EXPECT_FLOAT_EQ(touch->brakeValue, 0.0f);

    const Reading r = Read(*touch);
    EXPECT_FLOAT_EQ(r.throttle + r.steer + r.handbrake + r.clutch, 0.0f);

    truck.chassis->SetInputSource("Tilt");
    // Selecting another source has switched touch off, so the press that gave 1 above no longer
    // arrives.
    hub->RaiseOnControlValueChanged(HudControlId::Brake, 1.0f);
    EXPECT_FLOAT_EQ(touch->brakeValue, 0.0f);
}

// Switching the keyboard off while its throttle is held lets go of the drivetrain's pedal too:
// the disabled source writes nothing more, so a throttle left there would keep the truck driving.
TEST_F(InputSourcesTest, SwitchingTheSourceOffReleasesTheDrivetrainsThrottle) {
    // "None" leaves no source to take over and "Touch" does; the pedal must be released in both
    // cases.
    for (const char* next : {"None", "Touch"}) {
        truck.chassis->SetInputSource("Keyboard");
        Standing(2);
        Input::SetKey(KeyCode::W, true);
        keyboard->ReadInput();
        StepAt(*keyboard, 5.0f);
        // Proves that the pedal was really down, so the zeros after the switch cannot just be the
        // starting values.
        ASSERT_GT(drivetrain->throttle, 0.0f) << next;
        ASSERT_GT(keyboard->throttle, 0.0f) << next;

        truck.chassis->SetInputSource(next);
        EXPECT_FLOAT_EQ(keyboard->throttle, 0.0f) << next;
        EXPECT_FLOAT_EQ(drivetrain->throttle, 0.0f) << next;
        // Key state outlives the switch, so W is let go before the next pass.
        Input::SetKey(KeyCode::W, false);
    }
}

// The touch source reports the drivetrain's own gear, so the base asks for no shift: a truck
// shifted out of reverse stays out of it.
TEST_F(InputSourcesTest, TouchSourceLeavesTheGearWhereTheDrivetrainPutIt) {
    truck.chassis->SetInputSource("Touch");
    Standing(0);
    // Standing sets the gear but not the target, so the target is matched by hand before the shift
    // out of reverse is requested.
    drivetrain->targetGear = 0;
    drivetrain->RequestGear(2);
    ASSERT_TRUE(drivetrain->shifting);
    Standing(2);  // the shift is done
    // Reporting a fixed gear instead of the current one would make the base request a shift here,
    // and the truck would drop back out of gear 2.
    for (int frame = 0; frame < 5; ++frame) {
        touch->ReadInput();
        EXPECT_FALSE(drivetrain->shifting) << frame;
        EXPECT_EQ(drivetrain->targetGear, 2) << frame;
        EXPECT_EQ(Read(*touch).gear, 2);
    }
    // A gear chosen explicitly is still written, directly and without a shift.
    touch->SetGearIndex(3);
    EXPECT_EQ(drivetrain->gear, 3);
    EXPECT_FALSE(drivetrain->shifting);
}

TEST_F(InputSourcesTest, EngineButtonsReachTheMobileSourceOnTheSteeringModeSlots) {
    auto hub = UIEvents::GetInstance();
    int cruiseToggles = 0;
    UIEvents::AddOnCruiseToggleRequested([&] { ++cruiseToggles; });

    // Start leaves the starter held, so it is cleared first to let the press show a change.
    mobile->starterHeld = false;
    hub->RaiseOnEngineStartPressed();
    EXPECT_TRUE(mobile->starterHeld);
    hub->RaiseOnSteeringModeB();  // the same event as OnEngineStartReleased
    EXPECT_FALSE(mobile->starterHeld);
    hub->RaiseOnSteeringModeA();
    EXPECT_TRUE(mobile->starterHeld);
    hub->RaiseOnEngineStartReleased();
    EXPECT_FALSE(mobile->starterHeld);

    drivetrain->canStall = false;
    drivetrain->engineSpeed = 100.0f;
    // Stopping also allows stalling and zeroes the engine speed, so the engine has nothing left to
    // keep it turning. Cruise control is off here, so no toggle is requested.
    hub->RaiseOnEngineStopPressed();
    EXPECT_TRUE(drivetrain->canStall);
    EXPECT_FLOAT_EQ(drivetrain->engineSpeed, 0.0f);
    EXPECT_FALSE(drivetrain->engineOn);
    EXPECT_EQ(cruiseToggles, 0);
    // With cruise control on, stopping the engine asks for cruise control to be switched off.
    drivetrain->SetCruiseControl(true);
    hub->RaiseOnSteeringModeC();
    EXPECT_EQ(cruiseToggles, 1);
    // The steering stays as it was: these slots carry the engine button.
    EXPECT_FLOAT_EQ(mobile->steerValue, 0.0f);

    // A disabled source hears nothing.
    truck.chassis->SetInputSource("Keyboard");
    // The flag is already false from the release above, so a press that got through would turn it
    // true.
    hub->RaiseOnEngineStartPressed();
    EXPECT_FALSE(mobile->starterHeld);
}

// The engine button starts the check again: 1.5 s later a running engine takes the source's
// stall-allowed flag.
TEST_F(InputSourcesTest, EngineStartCheckRunsAgainOnEveryStartPress) {
    // Start overwrites stallAllowed, so it has to run before the test sets that flag below.
    Steps(1);  // Start: the first check
    drivetrain->SetEnabled(false);  // holds the engine speed as set
    drivetrain->rpm = drivetrain->idleRpm + 500.0f;
    drivetrain->canStall = false;
    mobile->stallAllowed = true;
    auto hub = UIEvents::GetInstance();
    Steps(40);
    // At 0.02 s a step, 41 steps have passed, which moves the check from 1.5 s to 0.82 + 1.5 =
    // 2.32 s. The two expectations below lie on either side of that time.
    hub->RaiseOnEngineStartPressed();  // at 0.82 s
    Steps(45);                         // 1.72 s: the first check would have run
    EXPECT_FALSE(drivetrain->canStall);
    Steps(35);  // 2.42 s
    EXPECT_TRUE(drivetrain->canStall);

    // An engine that did not start is left as it is.
    drivetrain->canStall = false;
    drivetrain->rpm = 0.0f;
    hub->RaiseOnEngineStartPressed();
    // 80 steps are 1.6 s, past the delay, so the check has run and found the engine at 0 rpm.
    Steps(80);
    EXPECT_FALSE(drivetrain->canStall);
}

TEST_F(InputSourcesTest, MobileStartWithoutACareerTakesNoStallingAndHoldsTheStarter) {
    // The first step runs Start, which finds no truck to take a gearbox mode from and falls back
    // to no stalling.
    Steps(1);
    EXPECT_FALSE(mobile->stallAllowed);
    EXPECT_TRUE(mobile->starterHeld);
    EXPECT_EQ(CountLog(LogType::Log, "MobileVehicleInput.Start: no current truck record"), 1);
}

// The engine may stall only with the fully manual gearbox of the current truck (mode 2).
TEST_F(InputSourcesTest, MobileStartTakesStallingFromTheCurrentTrucksGearboxMode) {
    auto slot = ScriptableObject::CreateInstance<PartSlot>();
    slot->kind = PartKind::GearboxMode;
    for (const char* name : {"Automatic", "Manual", "ManualClutch"}) {
        auto part = ScriptableObject::CreateInstance<PartDefinition>();
        part->SetName(name);
        slot->parts.push_back(part);
    }
    slot->OnEnable();
    auto definition = ScriptableObject::CreateInstance<TruckDefinition>();
    definition->slots = {slot};
    CareerState career;
    CareerContext::Set(&career);
    // The mode is the index of the installed part in the slot, so installing exactly one part per
    // pass gives modes 0, 1 and 2 in turn.
    for (int mode = 0; mode < 3; ++mode) {
        career.currentTruck = std::make_shared<TruckRecord>(definition);
        for (int i = 0; i < 3; ++i) {
            career.currentTruck->parts.push_back(std::make_shared<TruckPartRecord>(slot->parts[size_t(i)]));
            career.currentTruck->parts.back()->installed = i == mode;
        }
        // Checks the constructed truck first, so a wrong mode is not blamed on the source.
        ASSERT_EQ(career.currentTruck->GetGearboxMode(), mode);
        // Start runs once per component, so each mode needs a new source.
        auto source = GameObject::Create("Source")->AddComponent<MobileVehicleInput>();
        // Preset to the opposite of the expected value, so the test passes only if Start writes
        // the flag.
        source->stallAllowed = mode != 2;
        Steps(1);
        EXPECT_EQ(source->stallAllowed, mode == 2) << mode;
        EXPECT_TRUE(source->starterHeld);
    }
    // The career is a local of this test, so the context must let go of it before it is destroyed.
    CareerContext::Set(nullptr);
}

TEST_F(InputSourcesTest, DirectionChangeWaitsWithTheSpeedAndSkipsAGoneDrivetrain) {
    Steps(1);
    drivetrain->automaticGearbox = false;
    drivetrain->gear = drivetrain->neutralGear;
    drivetrain->shifting = false;
    drivetrain->shiftReady = false;
    mobile->displaySpeed = 100.0f;  // km/h: 0.5 s
    mobile->ChangeDirectionAfterDelay(false);
    // At 100 km/h the change is due after 0.5 s: 24 steps (0.48 s) fall just short of it, and
    // three more (0.54 s) pass it.
    Steps(24);  // 0.48 s
    EXPECT_FALSE(drivetrain->shiftReady);
    EXPECT_EQ(drivetrain->gear, drivetrain->neutralGear);
    Steps(3);
    EXPECT_TRUE(drivetrain->shiftReady);
    EXPECT_EQ(drivetrain->targetGear, drivetrain->firstReverseGear);

    mobile->displaySpeed = 100.0f;
    mobile->ChangeDirectionAfterDelay(true);
    // The drivetrain goes away while the second change is still waiting. The 30 steps (0.6 s)
    // outlast the delay, so the change comes due without a drivetrain and has to end quietly.
    Object::Destroy(drivetrain);
    Steps(30);
    EXPECT_EQ(CountLog(LogType::Exception), 0);
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

// The messages go to the truck object, not to the component, and are matched by method name, so
// renaming one of these methods breaks its callers without a compile error.
TEST_F(InputSourcesTest, HudOperationsAreReachedByName) {
    truck.object->SendMessage("SetSteer", std::any(0.4f));
    EXPECT_FLOAT_EQ(mobile->steerValue, 0.4f);
    truck.object->SendMessage("PressThrottle");
    EXPECT_FLOAT_EQ(mobile->throttleValue, 1.0f);
    // The argument travels in a std::any, which keeps its exact type: an int here, a float for the
    // steering above.
    truck.object->SendMessage("SetGearIndex", std::any(0));
    EXPECT_FALSE(mobile->forward);
}

}  // namespace
}  // namespace longhaul::test
