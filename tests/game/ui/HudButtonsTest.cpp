/*
 * Drives the HUD's buttons, lamps and icons against live event hubs and checks both directions of
 * traffic. Going out, a press on a component raises a hub event, which the fixture's listeners
 * turn into a short text line; a test takes the collected lines and compares them, order included,
 * with what it expects. Coming in, a test raises a hub event or sets a field on the truck, then
 * looks at colours, active flags and sounds. Because taking the lines also empties the log, a test
 * that raises a logged event itself must take once more before its next check. The closing test
 * repeats the main paths on the prefab from the content pack.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlayerProfile.h"
#include "game/environment/AudioManager.h"
#include "game/environment/CameraFollowTarget.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/ui/HudButtons.h"
#include "game/ui/HudKeys.h"
#include "game/ui/ProfileGatedWindow.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/FuelTank.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/assets/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "platform/assets/Resources.h"
#include "platform/time/PlayerLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// Built from bytes, which the conversion turns into fractions: 229 / 255 is 0.898 and 156 / 255 is
// 0.612.
const Color kOrange = Color32(229, 156, 0, 255);

// Compares after rounding both colours to bytes, so two floats that differ only by conversion
// error count as equal. Alpha takes part in the comparison.
bool SameColor(Color a, Color b) { return Color32(a) == Color32(b); }

// The three hubs, the career state, a main camera following a player truck (an inactive object
// holding a drivetrain with one fuel tank, an input source and the gameplay component), and a log
// of what the HUD raised.
class HudButtonsTest : public engine::test::PlatformTest {
protected:
    // Builds the world first and the log listeners last. The base set-up has to run before
    // anything here creates an object.
    void SetUp() override {
        PlatformTest::SetUp();
        GameObject::Create("GameEvents")->AddComponent<GameEvents>();
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        // The context receives the address of a fixture member, not a copy, so a test can change
        // career later and the components see the change.
        CareerContext::Set(&career);
        truck = GameObject::Create("PlayerTruck");
        truck->SetActive(false);
        drivetrain = truck->AddComponent<Drivetrain>();
        tank = truck->AddComponent<FuelTank>();
        drivetrain->fuelTanks = {tank};
        input = truck->AddComponent<VehicleInput>();
        controller = truck->AddComponent<PlayerTruckController>();
        career.truckObject = truck;
        // Truck object and controller are stored in two separate fields. Replacing one leaves the
        // other on the old truck, which the rebinding test makes use of.
        career.playerTruck = controller;
        Ref<GameObject> camera = GameObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<Camera>();
        follow = camera->AddComponent<CameraFollowTarget>();

        // The listeners write enum and number arguments as integers, so the expected lines contain
        // plain numbers such as "horn 1".
        UIEvents::AddOnHornButton([this](HornButtonState s) { Note("horn " + std::to_string(int(s))); });
        UIEvents::AddOnEngineStartPressed([this] { Note("start"); });
        UIEvents::AddOnEngineStopPressed([this] { Note("stop"); });
        UIEvents::AddOnSteeringModeB([this] { Note("second"); });
        UIEvents::AddOnCruiseControlToggled([this] { Note("cruise"); });
        UIEvents::AddOnWheelButtonPressed([this] { Note("wheel"); });
        UIEvents::AddOnHeadlightButtonPressed([this] { Note("headlight"); });
        UIEvents::AddOnLightButtonPressed([this] { Note("light"); });
        UIEvents::AddOnCameraButtonPressed([this] { Note("camera"); });
        UIEvents::AddOnWindowButtonPressed([this] { Note("window"); });
        UIEvents::AddOnButtonAction35([this] { Note("action35"); });
        UIEvents::AddOnButtonAction37([this] { Note("action37"); });
        UIEvents::AddOnModeButtonPressed([this](TurnSignalSide s) { Note("signal " + std::to_string(int(s))); });
        // The float is cut to an int, so a speed of 40.0 is logged as "hold 40" and a fraction
        // would not show up in the line.
        UIEvents::AddOnIndicatorValue([this](float v) { Note("hold " + std::to_string(int(v))); });
        UIEvents::AddOnIndicatorReset([this] { Note("hold off"); });
        // Compares the sender by identity with the fixture's controller. Any other sender, null
        // included, is logged as "other", so a wrong argument fails the text comparison.
        TruckEvents::AddOnGiveWayRequested(
            [this](Ref<Object> v) { Note(std::string("give way ") + (v.get() == controller.get() ? "truck" : "other")); });
        // This event is raised both by the ignition key and by the tests themselves. Tests that
        // raise it find their own "engine N" line in the log and have to discard it.
        TruckEvents::AddOnEngineStateChanged([this](int s) { Note("engine " + std::to_string(s)); });
    }
    void TearDown() override {
        // Must happen before the fixture is destroyed, because the context points at its career
        // member and would otherwise keep a dangling pointer into the next test.
        CareerContext::Set(nullptr);
        PlatformTest::TearDown();
    }

    void Note(std::string line) { raised.push_back(std::move(line)); }
    // What was raised since the last call.
    std::vector<std::string> Take() { return std::exchange(raised, {}); }

    // A component of type T on a new active object, with an image as its lamp target when asked.
    template <class T>
    Ref<T> Make(const char* name) {
        Ref<GameObject> go = GameObject::Create(name);
        return go->AddComponent<T>();
    }
    // Puts the image on the lamp's own object and assigns it after the lamp has been created on an
    // active object. A lamp therefore has to look up its target when it paints, not once at
    // creation.
    Ref<Image> TargetOf(const Ref<HudLamp>& lamp) {
        Ref<Image> image = lamp->gameObject()->AddComponent<Image>();
        lamp->target = image;
        return image;
    }

    CareerState career;
    Ref<GameObject> truck;
    Ref<Drivetrain> drivetrain;
    Ref<FuelTank> tank;
    Ref<VehicleInput> input;
    Ref<PlayerTruckController> controller;
    // Kept so that a test can clear its target, which leaves the ignition key without a truck.
    Ref<CameraFollowTarget> follow;
    // Lines in the order the events were raised, from both the UI and the truck hub.
    std::vector<std::string> raised;
};

using Lines = std::vector<std::string>;

// Takes four kinds of lamp through the same sequence: untouched, on, off, then disabled. A lamp
// must start white before any report has reached it.
TEST_F(HudButtonsTest, ALampStartsWhiteAndShowsOrangeWhileItsEventReportsOn) {
    struct Case {
        const char* name;
        Ref<HudLamp> lamp;
        std::function<void(bool)> report;
    };
    Ref<TruckEvents> hub = TruckEvents::GetInstance();
    // All four lamps exist and listen from here on. The engine event carries a number where the
    // others carry a bool, so its row sends 1 for on and 3 for off.
    const std::vector<Case> cases = {
        {"cruise", Make<CruiseControlButton>("Cruise"), [&](bool on) { hub->RaiseOnCruiseControlChanged(on); }},
        {"horn", Make<HornButton>("Horn"), [&](bool on) { hub->RaiseOnHornChanged(on); }},
        {"wheel", Make<WheelToggleButton>("Wheel"), [&](bool on) { hub->RaiseOnCabinAnimatorToggled(on); }},
        {"engine", Make<EngineButton>("Engine"), [&](bool on) { hub->RaiseOnEngineStateChanged(on ? 1 : 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Image> image = TargetOf(c.lamp);
        EXPECT_TRUE(SameColor(image->color, Color::white));
        c.report(true);
        EXPECT_TRUE(SameColor(image->color, kOrange));
        // The same orange written as fractions, checked on the lamp's own field. This pins the
        // default colour separately from what was painted on the image.
        EXPECT_TRUE(SameColor(c.lamp->onColor, {0.8980392f, 0.6117647f, 0.0f, 1.0f}));
        c.report(false);
        EXPECT_TRUE(SameColor(image->color, Color::white));
        // The lamp is white at this point, so if the disabled lamp still heard the next report it
        // would turn orange and fail the last check.
        c.lamp->SetEnabled(false);
        c.report(true);
        EXPECT_TRUE(SameColor(image->color, Color::white)) << "no longer listening";
    }
}

// The button decides between start and stop from the last engine state it heard. A press alone
// does not flip it: only a report of 1 turns the next press into a stop, and a report of 3 turns
// it back.
TEST_F(HudButtonsTest, TheEngineButtonAsksForAStartUntilTheEngineReportsAndThenForAStop) {
    Ref<EngineButton> button = Make<EngineButton>("Engine");
    Ref<TruckEvents> hub = TruckEvents::GetInstance();
    button->Press();
    EXPECT_EQ(Take(), Lines({"start"})) << "the state starts at 3";
    hub->RaiseOnEngineStateChanged(1);
    // Discards the "engine 1" line that the raise above put in the log, so that the next
    // comparison sees the press alone.
    Take();
    button->Press();
    EXPECT_EQ(Take(), Lines({"stop"}));
    hub->RaiseOnEngineStateChanged(3);
    Take();
    button->Press();
    // The second action shares the component but raises its own event, whatever the engine state
    // is.
    button->PressSecond();
    EXPECT_EQ(Take(), Lines({"start", "second"}));
}

// The engine lamp shows what the drivetrain reports even when it is shown after the report (a HUD
// shown late, or shown again), and the running announcement of a truck spawned running lights it.
TEST_F(HudButtonsTest, TheEngineLampShowsTheDrivetrainsStateWhenShownLateAndOnTheSpawnAnnouncement) {
    Ref<EngineButton> button = Make<EngineButton>("Engine");
    Ref<Image> image = TargetOf(button);
    Ref<TruckEvents> hub = TruckEvents::GetInstance();
    struct Case {
        int held;  // the drivetrain's last report before the lamp is shown
        bool lit;
    };
    // One lamp goes through all rows, so the order matters. The row with 4 expects the lamp as the
    // row before it left it, which is lit; placed after the row with 3, the expectation would have
    // to change.
    for (const Case c : {Case{1, true}, Case{3, false}, Case{1, true}, Case{4, true}}) {
        SCOPED_TRACE(c.held);
        button->SetEnabled(false);
        // Written while the lamp is disabled and without raising an event, so enabling the lamp is
        // its only chance to pick the value up.
        drivetrain->engineState = c.held;
        button->SetEnabled(true);
        EXPECT_EQ(SameColor(image->color, kOrange), c.lit) << "a drivetrain that has reported nothing changes nothing";
    }
    hub->RaiseOnEngineStateChanged(3);
    EXPECT_TRUE(SameColor(image->color, Color::white));
    // State 2 lights the lamp just as 1 does. The lamp was white after the 3 above, so the change
    // has to come from this report.
    hub->RaiseOnEngineStateChanged(2);
    EXPECT_TRUE(SameColor(image->color, kOrange));
    // Drops the "engine 3" and "engine 2" lines raised by the test itself.
    Take();
    button->Press();
    EXPECT_EQ(Take(), Lines({"stop"})) << "a running engine is stopped";
}

// Press and release are separate pointer calls rather than one click. The comparison covers the
// whole log, so a give-way line raised along the way would fail it too.
TEST_F(HudButtonsTest, TheHornRaisesOneOnPressAndZeroOnReleaseAndNoGiveWay) {
    Ref<HornButton> horn = Make<HornButton>("Horn");
    horn->OnPointerDown({});
    horn->OnPointerUp({});
    EXPECT_EQ(Take(), Lines({"horn 1", "horn 0"}));
}

// Modes 0, 1 and 2 each show exactly one icon and hide the other two. The three objects are
// created active, so even the first row has something to hide.
TEST_F(HudButtonsTest, TheHeadlightIconsShowTheModeAndNoneForAnotherMode) {
    Ref<HeadlightModeIcons> icons = Make<HeadlightModeIcons>("Headlights");
    icons->modeZero = GameObject::Create("Zero");
    icons->modeOne = GameObject::Create("One");
    icons->modeTwo = GameObject::Create("Two");
    struct Case {
        int mode;
        bool zero, one, two;
    };
    // Mode 3 comes directly after mode 2, whose icon is still showing. The row therefore proves
    // that an unlisted mode clears the icons instead of leaving the last one up.
    for (const Case c : {Case{0, true, false, false}, Case{1, false, true, false}, Case{2, false, false, true},
                         Case{3, false, false, false}}) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
        TruckEvents::GetInstance()->RaiseOnHeadlightModeChanged(c.mode);
        EXPECT_EQ(icons->modeZero->activeSelf(), c.zero);
        EXPECT_EQ(icons->modeOne->activeSelf(), c.one);
        EXPECT_EQ(icons->modeTwo->activeSelf(), c.two);
    }
    Ref<LightSwitchIcon> lightSwitch = Make<LightSwitchIcon>("Switch");
    lightSwitch->icon = GameObject::Create("Icon");
    // Off is tried first because the icon object starts active; trying on first would pass even
    // with no handler.
    TruckEvents::GetInstance()->RaiseOnLightSwitchChanged(false);
    EXPECT_FALSE(lightSwitch->icon->activeSelf());
    TruckEvents::GetInstance()->RaiseOnLightSwitchChanged(true);
    EXPECT_TRUE(lightSwitch->icon->activeSelf());
}

TEST_F(HudButtonsTest, EachPlainButtonRaisesItsOwnEvent) {
    struct Case {
        std::function<void()> press;
        const char* raised;
    };
    // Each button is created inside its own press function and stays alive afterwards. Later
    // presses thus run with the earlier buttons still present, and none of them may add a line.
    const std::vector<Case> cases = {
        {[&] { Make<CruiseControlButton>("a")->Press(); }, "cruise"},
        {[&] { Make<WheelToggleButton>("b")->Press(); }, "wheel"},
        {[&] { Make<HeadlightModeIcons>("c")->Press(); }, "headlight"},
        {[&] { Make<LightButton>("d")->Press(); }, "light"},
        {[&] { Make<CameraButton>("e")->Press(); }, "camera"},
        {[&] { Make<WindowButton>("f")->Press(); }, "window"},
        {[&] { Make<ExtraButton>("g")->Press(); }, "action35"},
        {[&] { Make<ExtraButtonB>("h")->Press(); }, "action37"},
    };
    for (const Case& c : cases) {
        c.press();
        // Compares the complete list, so the button must raise its event exactly once and nothing
        // besides.
        EXPECT_EQ(Take(), Lines({c.raised}));
    }
}

// Covers the whole life of the pair: blinks change the pictures and the sound, clicks raise the
// side's event, and deactivation cuts both links.
TEST_F(HudButtonsTest, TheTurnSignalPairShowsItsSidesAndTicksOnALitBlink) {
    Ref<GameObject> go = GameObject::Create("Signals");
    // Kept inactive while the fields are filled, so that the pair is enabled only once its
    // pictures, sound and buttons are in place.
    go->SetActive(false);
    Ref<TurnSignalButtons> pair = go->AddComponent<TurnSignalButtons>();
    pair->sideOneLit = GameObject::Create("OneLit");
    pair->sideOneDark = GameObject::Create("OneDark");
    pair->sideTwoLit = GameObject::Create("TwoLit");
    pair->sideTwoDark = GameObject::Create("TwoDark");
    pair->tickSound = go->AddComponent<AudioSource>();
    // The source sits on the object that is activated below. Without this it could start playing
    // on activation, and the check after the blink would prove nothing.
    pair->tickSound->playOnAwake = false;
    pair->tickSound->clip = AudioClip::Create("tick", 1000, 1, 1000, false);
    pair->sideOneButton = GameObject::Create("Left")->AddComponent<engine::Button>();
    pair->sideTwoButton = GameObject::Create("Right")->AddComponent<engine::Button>();
    go->SetActive(true);

    Ref<TruckEvents> hub = TruckEvents::GetInstance();
    // Blink (1, true) must show the lit picture of side one, hide its dark one and start the tick.
    // The dark half of the blink reverses the pictures and stops the sound.
    hub->RaiseOnTurnSignalBlink(1, true);
    EXPECT_TRUE(pair->sideOneLit->activeSelf());
    EXPECT_FALSE(pair->sideOneDark->activeSelf());
    EXPECT_TRUE(pair->tickSound->isPlaying());
    hub->RaiseOnTurnSignalBlink(1, false);
    EXPECT_FALSE(pair->sideOneLit->activeSelf());
    EXPECT_TRUE(pair->sideOneDark->activeSelf());
    EXPECT_FALSE(pair->tickSound->isPlaying());
    EXPECT_TRUE(pair->sideTwoLit->activeSelf()) << "the other side is untouched";
    // The tick is silent at this moment, so a handler that treated each number other than 1 as
    // side two would start it and be noticed.
    hub->RaiseOnTurnSignalBlink(3, true);
    EXPECT_FALSE(pair->tickSound->isPlaying()) << "another side does nothing";

    // Clicks go through the buttons' own click events, which shows that the pair attached itself
    // to them when it was enabled.
    pair->sideOneButton->onClick.Invoke();
    pair->sideTwoButton->onClick.Invoke();
    EXPECT_EQ(Take(), Lines({"signal 1", "signal 2"}));
    go->SetActive(false);
    pair->sideOneButton->onClick.Invoke();
    // Had the pair still been listening, this dark blink on side two would have hidden its lit
    // picture, which the last check finds still active.
    hub->RaiseOnTurnSignalBlink(2, false);
    EXPECT_TRUE(Take().empty()) << "the listeners leave with the subscription";
    EXPECT_TRUE(pair->sideTwoLit->activeSelf());
}

// One press has two effects: the event with the player's controller as its argument, and one click
// sound through the audio manager's one-shot source.
TEST_F(HudButtonsTest, TheAnnounceButtonAsksForWayWithThePlayerTruckAndClicksOnce) {
    Ref<AudioManager> audio = Make<AudioManager>("Audio");
    Ref<VehicleAnnounceButton> announce = Make<VehicleAnnounceButton>("Announce");
    announce->clickClip = AudioClip::Create("click", 100, 1, 1000, false);
    announce->Press();
    EXPECT_EQ(Take(), Lines({"give way truck"}));
    // Asserted rather than expected, because the next line reads element 0 and must not run on an
    // empty list.
    ASSERT_EQ(audio->oneShotSource->plays().size(), 1u);
    EXPECT_EQ(audio->oneShotSource->plays()[0].clip, announce->clickClip);
}

TEST_F(HudButtonsTest, TheJobIconsFollowTheJobEvents) {
    Ref<GameObject> go = GameObject::Create("JobIcons");
    // Inactive while wiring, so enabling happens with both icon objects assigned. The career has
    // no profile assigned at that time, and the icons must then stay as they are.
    go->SetActive(false);
    Ref<JobStateIcons> icons = go->AddComponent<JobStateIcons>();
    icons->idleObject = GameObject::Create("Idle");
    icons->startedObject = GameObject::Create("Started");
    go->SetActive(true);
    EXPECT_TRUE(icons->idleObject->activeSelf() && icons->startedObject->activeSelf()) << "left as authored";

    TruckEvents::GetInstance()->RaiseOnJobStarted();
    EXPECT_FALSE(icons->idleObject->activeSelf());
    EXPECT_TRUE(icons->startedObject->activeSelf());
    // Three different events lead back to the idle icon. The job is started again before each one,
    // otherwise the second and third would pass on the state left by the first.
    for (const auto& raise : std::vector<std::function<void()>>{
             [] { GameEvents::GetInstance()->RaiseOnJobCleared(); },
             [] { GameEvents::GetInstance()->RaiseOnActiveTruckChanged(false); },
             [] { GameEvents::GetInstance()->RaiseOnRelocateRequested(ParkingKind::SpotKind1); }}) {
        TruckEvents::GetInstance()->RaiseOnJobStarted();
        raise();
        EXPECT_TRUE(icons->idleObject->activeSelf());
        EXPECT_FALSE(icons->startedObject->activeSelf());
    }

    career.profile = std::make_shared<PlayerProfile>();
    career.profile->currentJob = std::make_shared<DeliveryJob>();
    career.profile->currentJob->begun = true;
    // Switching off and on repeats the enable step, this time with a begun job in the career. The
    // icons stood at idle after the loop, so both have to change without an event.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_TRUE(icons->startedObject->activeSelf()) << "a begun job shows at enable";
    EXPECT_FALSE(icons->idleObject->activeSelf());
}

// ---- IgnitionKey ----

TEST_F(HudButtonsTest, TheIgnitionKeyAnnouncesTheEngineStateOnlyWithFuelAndLocksFor1point5Seconds) {
    Ref<IgnitionKey> key = Make<IgnitionKey>("Key");
    PlayerLoop::RunFrame(0.02);
    tank->fuel = 0.0;
    key->Press();
    EXPECT_TRUE(Take().empty()) << "empty tanks";
    // A press refused for lack of fuel must not start the lock, or the press after refuelling
    // would be swallowed.
    EXPECT_FALSE(key->locked);

    tank->fuel = 10.0;
    drivetrain->engineRunning = false;
    key->Press();
    EXPECT_EQ(Take(), Lines({"engine 0"}));
    drivetrain->engineRunning = true;
    // 1.4 s is just inside the 1.5 s lock. Together with the 0.2 s below, 1.6 s have passed since
    // the accepted press.
    PlayerLoop::RunSeconds(1.4, 0.02);
    key->Press();
    // The refused press must not restart the lock either: counted from here, only 0.2 s would have
    // passed at the next press and it would be refused as well.
    EXPECT_TRUE(Take().empty()) << "locked";
    PlayerLoop::RunSeconds(0.2, 0.02);
    key->Press();
    EXPECT_EQ(Take(), Lines({"engine 2"}));
}

TEST_F(HudButtonsTest, TheIgnitionKeyShowsTheIconSetOfTheEngine) {
    Ref<IgnitionKey> key = Make<IgnitionKey>("Key");
    key->runningObject = GameObject::Create("Running");
    key->stoppedObject = GameObject::Create("Stopped");
    drivetrain->engineRunning = true;
    // Here the key takes the icons from the drivetrain's running flag, not from an engine event.
    GameEvents::GetInstance()->RaiseOnWorldScenesLoaded();
    EXPECT_TRUE(key->runningObject->activeSelf());
    EXPECT_FALSE(key->stoppedObject->activeSelf());
    struct Case {
        int state;
        bool running;
    };
    // State 0 appears twice with opposite results because it leaves the icons alone: after 2 they
    // show stopped, after 1 they show running. The drivetrain's flag stays true throughout, so the
    // icons must follow the reported state.
    for (const Case c : {Case{3, false}, Case{2, false}, Case{0, false}, Case{1, true}, Case{0, true}}) {
        TruckEvents::GetInstance()->RaiseOnEngineStateChanged(c.state);
        EXPECT_EQ(key->runningObject->activeSelf(), c.running) << c.state;
        EXPECT_EQ(key->stoppedObject->activeSelf(), !c.running) << c.state;
    }
}

TEST_F(HudButtonsTest, WithoutAFollowedTruckTheIgnitionKeyLogsOnceAndDoesNothing) {
    // Removes the truck from the camera, which is where the key looks for it; the career still
    // holds one.
    follow->target = {};
    Ref<IgnitionKey> key = Make<IgnitionKey>("Key");
    key->Press();
    key->Press();
    GameEvents::GetInstance()->RaiseOnWorldScenesLoaded();
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(key->locked);
    // Two presses and the scene event all run into the same condition, yet a single warning is
    // allowed, so the key has to remember that it already logged.
    EXPECT_EQ(CountLog(LogType::Warning, "follows no truck"), 1);
}

// ---- SpeedHoldButton ----

TEST_F(HudButtonsTest, ASpeedHoldPressSetsOrClearsEveryButtonOrAsksTheTruckWhenTooSlow) {
    // Both colours differ from white and from the lamps' orange, so an image that was never
    // painted cannot pass by accident.
    const Color32 on{10, 200, 10, 255};
    const Color32 off{90, 90, 90, 255};
    std::vector<Ref<SpeedHoldButton>> buttons;
    std::vector<Ref<Image>> images;
    for (const char* name : {"HoldA", "HoldB"}) {
        Ref<SpeedHoldButton> b = Make<SpeedHoldButton>(name);
        b->onColor = on;
        b->offColor = off;
        images.push_back(b->gameObject()->AddComponent<Image>());
        b->target = images.back();
        buttons.push_back(b);
    }
    PlayerLoop::RunFrame(0.02);
    EXPECT_TRUE(SameColor(images[0]->color, off)) << "off at start";

    // 30 lies below the minimum of 40, so no hold event goes out. The truck's request flag is set
    // instead and the button stays off.
    input->displaySpeed = 30.0f;
    input->speedHoldMinimum = 40.0f;
    buttons[0]->Press();
    EXPECT_TRUE(Take().empty()) << "too slow";
    EXPECT_TRUE(controller->speedHoldRequested);
    EXPECT_TRUE(SameColor(images[0]->color, off));
    // The speed is recorded on the button even though the hold was not set.
    EXPECT_FLOAT_EQ(buttons[0]->heldSpeed, 30.0f);

    // Exactly the minimum is enough; the comparison includes the limit.
    input->displaySpeed = 40.0f;
    buttons[0]->Press();
    EXPECT_EQ(Take(), Lines({"hold 40"}));
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_TRUE(buttons[i]->active);
        EXPECT_TRUE(SameColor(images[i]->color, on));
    }
    // HoldB was never pressed before, yet this press clears the hold. Its active flag was set by
    // the press on HoldA.
    buttons[1]->Press();
    EXPECT_EQ(Take(), Lines({"hold off"})) << "the other button mirrors the last press";
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_FALSE(buttons[i]->active);
        EXPECT_TRUE(SameColor(images[i]->color, off));
    }
}

TEST_F(HudButtonsTest, TheSpeedHoldButtonRebindsToTheNewTruckWhenOneSpawns) {
    Ref<SpeedHoldButton> button = Make<SpeedHoldButton>("Hold");
    PlayerLoop::RunFrame(0.02);
    // This truck gets a controller but no input source, so the button can bind to it and still has
    // to refuse the press with a warning.
    Ref<GameObject> other = GameObject::Create("OtherTruck");
    other->SetActive(false);
    Ref<PlayerTruckController> otherController = other->AddComponent<PlayerTruckController>();
    // Only the truck object is replaced; the career's controller field still points at the first
    // truck. Finding the new controller proves that the button goes through the object.
    career.truckObject = other;
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    button->Rebind();
    EXPECT_EQ(button->truckComponent, otherController);
    button->Press();
    EXPECT_EQ(CountLog(LogType::Warning, "no truck with an input source"), 1);
}

// ---- ProfileGatedWindow ----

TEST_F(HudButtonsTest, TheGatedWindowShowsItsAccountObjectOnlyForAProfileWithAnId) {
    Ref<GameObject> go = GameObject::Create("Gated");
    go->SetActive(false);
    Ref<ProfileGatedWindow> window = go->AddComponent<ProfileGatedWindow>();
    Ref<GameObject> account = GameObject::Create("Account");
    account->transform()->SetParent(go->transform(), false);
    window->accountObject = account->transform();

    struct Case {
        bool profile;
        const char* id;
        bool shown;
    };
    for (const Case c : {Case{false, "", false}, Case{true, "", false}, Case{true, "p-17", true}}) {
        SCOPED_TRACE(c.id);
        career.profile = c.profile ? std::make_shared<PlayerProfile>() : nullptr;
        if (career.profile) career.profile->id = c.id;
        window->Show(nullptr);
        EXPECT_TRUE(go->activeSelf());
        EXPECT_TRUE(window->visible);
        // Reads the child's own flag, which does not depend on whether the window above it is
        // active.
        EXPECT_EQ(account->activeSelf(), c.shown);
        window->OnCovered();
        EXPECT_FALSE(go->activeSelf());
        window->OnUncovered();
        EXPECT_TRUE(go->activeSelf());
        EXPECT_EQ(account->activeSelf(), c.shown);
        window->Hide();
        EXPECT_FALSE(go->activeSelf());
        // Hiding clears the visible flag as well as the object.
        EXPECT_FALSE(window->visible);
    }
}

// ---- content ----

// The HUD's button family as the content pack authors it: every button's click reaches its
// component, and the lamps, icons and keys are wired to their objects.
TEST_F(HudButtonsTest, TheButtonPrefabWiresEveryButtonToItsEvent) {
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/ui/HudButtons");
    ASSERT_TRUE(prefab);
    Ref<GameObject> hud = Object::Instantiate(prefab);
    PlayerLoop::RunFrame(0.02);
    EXPECT_EQ(CountLog(LogType::Error), 0);
    // An assertion that fails inside the lambda leaves only the lambda. The remaining clicks still
    // run, and the failure names the path.
    auto click = [&](const char* path) {
        Ref<Transform> child = hud->transform()->Find(path);
        ASSERT_TRUE(child) << path;
        Ref<engine::Button> button = child->GetComponent<engine::Button>();
        ASSERT_TRUE(button) << path;
        button->onClick.Invoke();
    };
    // The ignition key announces nothing on empty tanks, so without this the last expected line
    // would be absent.
    tank->fuel = 5.0;
    // Fourteen paths give fourteen lines in the same order. One comparison therefore catches a
    // button wired to the wrong event, wired twice or not wired.
    for (const char* path : {"CruiseControl", "Engine", "Engine/Second", "Wheel", "Headlights", "Light", "Camera",
                             "Window", "ExtraA", "ExtraB", "TurnSignals/Left", "TurnSignals/Right", "Announce",
                             "Ignition"}) {
        click(path);
    }
    EXPECT_EQ(Take(), Lines({"cruise", "start", "second", "wheel", "headlight", "light", "camera", "window", "action35",
                             "action37", "signal 1", "signal 2", "give way truck", "engine 0"}));
    // The horn works on pointer down and up instead of a click, so it is driven on the component
    // directly.
    Ref<HornButton> horn = hud->transform()->Find("Horn")->GetComponent<HornButton>();
    horn->OnPointerDown({});
    horn->OnPointerUp({});
    EXPECT_EQ(Take(), Lines({"horn 1", "horn 0"}));

    // The minimum stays at its default here, and 55 has to reach it for the hold to be set.
    input->displaySpeed = 55.0f;
    click("SpeedHold");
    EXPECT_EQ(Take(), Lines({"hold 55"}));
    Ref<SpeedHoldButton> hold = hud->transform()->Find("SpeedHold")->GetComponent<SpeedHoldButton>();
    EXPECT_TRUE(SameColor(hold->target->color, kOrange));

    Ref<TruckEvents> truckHub = TruckEvents::GetInstance();
    // From here the direction is reversed: hub events go in, and the prefab's own images and
    // objects must show them.
    truckHub->RaiseOnCruiseControlChanged(true);
    EXPECT_TRUE(SameColor(hud->transform()->Find("CruiseControl")->GetComponent<Image>()->color, kOrange));
    truckHub->RaiseOnHeadlightModeChanged(2);
    EXPECT_TRUE(hud->transform()->Find("Headlights/ModeTwo")->gameObject()->activeSelf());
    EXPECT_FALSE(hud->transform()->Find("Headlights/ModeZero")->gameObject()->activeSelf());
    truckHub->RaiseOnTurnSignalBlink(1, true);
    EXPECT_TRUE(hud->transform()->Find("TurnSignals/Left/Lit")->gameObject()->activeSelf());
    truckHub->RaiseOnEngineStateChanged(1);
    EXPECT_TRUE(hud->transform()->Find("Ignition/Running")->gameObject()->activeSelf());
    truckHub->RaiseOnJobStarted();
    EXPECT_TRUE(hud->transform()->Find("JobIcons/Started")->gameObject()->activeSelf());

    Ref<ProfileGatedWindow> window = hud->transform()->Find("AccountWindow")->GetComponent<ProfileGatedWindow>();
    ASSERT_TRUE(window && window->accountObject);
    // The lookup by path also finds inactive children, so the window can be fetched although it is
    // hidden.
    EXPECT_FALSE(window->gameObject()->activeSelf()) << "hidden until shown";
}

}  // namespace
}  // namespace longhaul::test
