// The HUD gearbox controls: the panel's two layouts, its automatic-mode presses and the restore of
// the up button, the gear label and the reverse beeper, the lever and the shift buttons with their
// shared keyboard step.
#include <gtest/gtest.h>

#include "game/ui/GearShiftControls.h"
#include "game/ui/UIWindowManager.h"
#include "platform/assets/AudioClip.h"
#include "platform/input/Input.h"
#include "platform/time/PlayerLoop.h"
#include "platform/ui/Image.h"
#include "HudInstrumentsFixture.h"

namespace longhaul {
namespace {

// Parents without keeping the world position, so the child's local position stays as created.
Ref<GameObject> Child(const Ref<GameObject>& parent, std::string name) {
    Ref<GameObject> object = GameObject::Create(std::move(name));
    object->transform()->SetParent(parent->transform(), false);
    return object;
}

// Builds a complete panel for a given transmission value and drives it with button clicks, gearbox
// reports and window events. The tests read the raised commands from the fixture's list and the
// rest from the panel's objects.
class GearShiftPanelTest : public test::HudInstrumentsTest {
protected:
    // A panel on an inactive object; Enable() activates it and runs its first frame.
    void Build(int transmission) {
        // Set before the panel becomes active, because the panel picks its layout from this value.
        UseTransmission(transmission);
        root = GameObject::Create("GearPanel");
        root->SetActive(false);
        panel = root->AddComponent<GearShiftPanel>();
        panel->upButton = Child(root, "Up")->AddComponent<Button>();
        panel->upButtonAlt = Child(root, "UpAlt")->AddComponent<Button>();
        panel->downButton = Child(root, "Down")->AddComponent<Button>();
        panel->downButtonAlt = Child(root, "DownAlt")->AddComponent<Button>();
        panel->selectorAnimator = Child(root, "Selector")->AddComponent<Animator>();
        panel->automaticLayoutA = Child(root, "AutoA");
        panel->manualLayoutA = Child(root, "ManualA");
        panel->automaticLayoutB = Child(root, "AutoB");
        panel->automaticLayoutC = Child(root, "AutoC");
        panel->manualLayoutB = Child(root, "ManualB");
        panel->manualLayoutC = Child(root, "ManualC");
        panel->driveHighlight = Child(root, "DriveMark")->AddComponent<Image>();
        panel->reverseHighlight = Child(root, "ReverseMark")->AddComponent<Image>();
        panel->gearLabel = Child(root, "Label")->AddComponent<Text>();
        panel->gearLabelShadow = Child(root, "Shadow")->AddComponent<Text>();
        panel->extraObjects = {Child(root, "ExtraA"), Child(root, "ExtraB")};
        panel->reverseBeeper = Child(root, "Beeper")->AddComponent<AudioSource>();
        // 2000 samples at 1000 per second make two seconds of sound. Looping keeps the beeper
        // playing until something stops it, however long a test runs.
        panel->reverseBeeper->clip = AudioClip::Create("beep", 2000, 1, 1000, false);
        panel->reverseBeeper->loop = true;
        root->SetActive(true);
        Frames(1);
    }
    // Reads the button's own switch, so a hidden layout above it would make no difference.
    bool Shown(const Ref<Button>& button) const { return button->gameObject()->activeSelf(); }
    void ExpectLabels(std::string_view text) const {
        EXPECT_EQ(panel->gearLabel->text, text);
        EXPECT_EQ(panel->gearLabelShadow->text, text);
    }

    Ref<GameObject> root;
    Ref<GearShiftPanel> panel;
};

// Value 2 is manual with the extra objects, 1 is manual without them and 0 is automatic. The three
// layouts of a kind switch together, and the two kinds are never on at once.
TEST_F(GearShiftPanelTest, TheTransmissionValueChoosesTheLayoutAndTheExtraObjects) {
    const Color32 active{19, 19, 20, 255}, idle{93, 94, 96, 255};
    struct Case {
        int value;
        bool manual;
        bool extras;
    };
    for (const Case& c : {Case{2, true, true}, Case{1, true, false}, Case{0, false, false}}) {
        SCOPED_TRACE(c.value);
        Build(c.value);
        EXPECT_EQ(panel->automatic, !c.manual);
        for (const auto& o : {panel->manualLayoutA, panel->manualLayoutB, panel->manualLayoutC}) EXPECT_EQ(o->activeSelf(), c.manual);
        for (const auto& o : {panel->automaticLayoutA, panel->automaticLayoutB, panel->automaticLayoutC}) {
            EXPECT_EQ(o->activeSelf(), !c.manual);
        }
        for (const auto& o : panel->extraObjects) EXPECT_EQ(o->activeSelf(), c.extras);
        if (!c.manual) {
            // Compared as 8-bit colours, so float rounding in the stored colour cannot fail the
            // test.
            EXPECT_EQ(Color32(panel->driveHighlight->color), active) << "the first preset is marked";
            EXPECT_EQ(Color32(panel->reverseHighlight->color), idle);
        }
        // Destruction waits for the end of the frame, so a frame must run before the next panel is
        // built or two would be alive together.
        Object::Destroy(root);
        Frames(1);
    }
}

TEST_F(GearShiftPanelTest, AnAutomaticPressHidesBothButtonsAndOnlyTheUpButtonComesBackAfterTwoSeconds) {
    Build(0);
    panel->upButton->onClick.Invoke();
    EXPECT_EQ(commands, std::vector<int>{static_cast<int>(GearCommand::Drive)});
    EXPECT_FALSE(Shown(panel->upButton));
    EXPECT_FALSE(Shown(panel->downButton));
    // The restore comes at two seconds: still hidden after 1.9, shown after 1.9 + 0.2 = 2.1. The
    // down button is not part of the restore and waits for a gearbox report.
    Seconds(1.9);
    EXPECT_FALSE(Shown(panel->upButton));
    Seconds(0.2);
    EXPECT_TRUE(Shown(panel->upButton));
    EXPECT_FALSE(Shown(panel->downButton));

    // The second down button is wired to the same press as the first.
    panel->downButtonAlt->onClick.Invoke();
    EXPECT_EQ(commands.back(), static_cast<int>(GearCommand::Reverse));
}

TEST_F(GearShiftPanelTest, ReverseShowsItsLabelAndBeepsAndAForwardGearStopsTheBeeper) {
    Build(0);
    panel->upButton->onClick.Invoke();  // a restore is pending; the gear report ends it
    // Reported states are positions in the gear list: 0 is reverse, 1 neutral, and a forward gear
    // is its number plus 1, so 2 shows as 1. The report brings back the up button at once, without
    // waiting for the two seconds.
    TruckEvents::GetInstance()->RaiseOnGearboxStateChanged(0);
    ExpectLabels(GearShiftPanel::kReverseLabel);
    EXPECT_FALSE(panel->selectorAnimator->GetBool(GearShiftPanel::kForwardParameter));
    EXPECT_TRUE(Shown(panel->upButton));
    EXPECT_TRUE(panel->reverseBeeper->isPlaying());

    TruckEvents::GetInstance()->RaiseOnGearboxStateChanged(2);
    ExpectLabels("1");
    EXPECT_TRUE(panel->selectorAnimator->GetBool(GearShiftPanel::kForwardParameter));
    // Hidden since the press above, the down button returns with the forward report.
    EXPECT_TRUE(Shown(panel->downButton));
    EXPECT_FALSE(panel->reverseBeeper->isPlaying());

    TruckEvents::GetInstance()->RaiseOnGearboxStateChanged(1);
    ExpectLabels(GearShiftPanel::kAutomaticNeutralLabel);
}

TEST_F(GearShiftPanelTest, ManualPressesRaiseUpAndDownAndAReportMarksBothPresets) {
    Build(2);
    ExpectLabels(GearShiftPanel::kManualNeutralLabel);
    // Given a colour that is neither active nor idle, so the match below proves that the report
    // painted it.
    panel->driveHighlight->color = Color::white;
    panel->upButton->onClick.Invoke();
    panel->downButton->onClick.Invoke();
    // In manual mode the same buttons step through the gears, 0 for up and 1 for down, instead of
    // asking for the Drive or Reverse preset.
    EXPECT_EQ(commands, (std::vector<int>{0, 1}));
    EXPECT_TRUE(Shown(panel->upButton)) << "manual presses hide nothing";
    TruckEvents::GetInstance()->RaiseOnGearboxStateChanged(4);
    ExpectLabels("3");
    EXPECT_EQ(Color32(panel->driveHighlight->color), panel->activeColor);
    EXPECT_EQ(Color32(panel->reverseHighlight->color), panel->activeColor);
}

// Opening a window pauses a beeper that is playing and remembers that it did. Closing resumes only
// a beeper paused that way. Without that memory, closing a window in a forward gear would start
// the reverse sound.
TEST_F(GearShiftPanelTest, AWindowPausesAPlayingBeeperAndLeavesASilentOneSilent) {
    Build(0);
    TruckEvents::GetInstance()->RaiseOnGearboxStateChanged(0);
    UIWindowManager::OnWindowOpened.Raise();
    EXPECT_TRUE(panel->reverseBeeper->isPaused());
    UIWindowManager::OnWindowClosed.Raise();
    EXPECT_TRUE(panel->reverseBeeper->isPlaying());

    TruckEvents::GetInstance()->RaiseOnGearboxStateChanged(2);
    UIWindowManager::OnWindowOpened.Raise();
    UIWindowManager::OnWindowClosed.Raise();
    EXPECT_FALSE(panel->reverseBeeper->isPlaying());
    EXPECT_FALSE(panel->beeperPaused);
}

// A lever with its handle as a child, next to a placed truck, so that a flip can be followed from
// the press through the command to the drivetrain.
class GearLeverTest : public test::HudInstrumentsTest {
protected:
    void SetUp() override {
        HudInstrumentsTest::SetUp();
        UseTransmission(0);
        drivetrain = PlaceTruckWithDrivetrain();
        Ref<GameObject> object = GameObject::Create("Lever");
        object->AddComponent<Button>();
        toggle = object->AddComponent<GearLeverToggle>();
        toggle->lever = Child(object, "Handle")->transform();
        Frames(1);
    }
    Ref<Drivetrain> drivetrain;
    Ref<GearLeverToggle> toggle;
};

// A press during a flip is ignored. The second one comes 0.3 seconds in, and 0.7 seconds after the
// first the lever rests in state 1 with a single command raised. Had both counted, the lever would
// be back at 0 or a second command would be in the list.
TEST_F(GearLeverTest, TwoPressesWithinTheFlipFlipOnceAndMoveTheLever) {
    toggle->GetComponent<Button>()->onClick.Invoke();
    Seconds(0.3);
    toggle->Press();
    Seconds(0.4);
    EXPECT_EQ(toggle->leverState, 1);
    EXPECT_FALSE(toggle->busy);
    // State 1 puts the handle 50 units below its rest position and asks for Reverse. State 0
    // returns it to 0 and asks for Drive.
    EXPECT_FLOAT_EQ(toggle->lever->localPosition().y, -50.0f);
    EXPECT_EQ(commands, std::vector<int>{static_cast<int>(GearCommand::Reverse)}) << "the second preset, once";
    toggle->Press();
    Seconds(0.7);
    EXPECT_EQ(toggle->leverState, 0);
    EXPECT_FLOAT_EQ(toggle->lever->localPosition().y, 0.0f);
    EXPECT_EQ(commands.back(), static_cast<int>(GearCommand::Drive));
}

// The lever asks through the HUD command, so the drivetrain's clutch refusal holds: with the
// manual clutch engaged no gear changes; with it open the preset is requested.
TEST_F(GearLeverTest, AFlipWithTheManualClutchEngagedChangesNoGear) {
    drivetrain->automaticClutch = false;
    drivetrain->clutch->engagement = 0.6f;
    toggle->Press();
    Seconds(0.7);
    // The lever itself still flips when the drivetrain refuses, so its state says what was asked
    // for and not which gear is in.
    EXPECT_EQ(toggle->leverState, 1);
    EXPECT_FALSE(drivetrain->shifting);
    EXPECT_EQ(drivetrain->gear, 1);

    // Set back by hand, so that the next press goes to state 1 again and asks for reverse a second
    // time, now with the clutch open.
    toggle->leverState = 0;
    drivetrain->clutch->engagement = 0.0f;
    toggle->Press();
    Seconds(0.7);
    EXPECT_TRUE(drivetrain->shifting);
    EXPECT_EQ(drivetrain->targetGear, drivetrain->firstReverseGear);
    EXPECT_EQ(drivetrain->gear, 1) << "the gear itself is left to the drivetrain's shift";
}

class ShiftButtonTest : public test::HudInstrumentsTest {
protected:
    // Direction 0 is up and 1 is down. The object stays inactive until direction and hint are set,
    // because enabling the button may already show the hint.
    Ref<ShiftButton> MakeButton(int direction) {
        Ref<GameObject> object = GameObject::Create(direction == 0 ? "ShiftUp" : "ShiftDown");
        object->SetActive(false);
        object->AddComponent<Button>();
        Ref<ShiftButton> button = object->AddComponent<ShiftButton>();
        button->direction = direction;
        button->hint = Child(object, "Hint");
        object->SetActive(true);
        return button;
    }
    // A press in one frame and the release in the next, fed at the start of the frame as the
    // window back end feeds its key events.
    static void ReleaseKey(KeyCode key) {
        // Press and release need a frame each, since a release is the change from one frame to the
        // next. The hook is removed after its frame, so it cannot feed the same state again.
        for (bool down : {true, false}) {
            const int hook = PlayerLoop::AddHook(LoopPhase::FrameStart, [key, down] { Input::SetKey(key, down); });
            Frames(1);
            PlayerLoop::RemoveHook(hook);
        }
    }
};

// The keyboard step is shared by the shift buttons and not run by each one, so two buttons still
// give one command. It needs at least one existing button, active or not, and ends when the last
// is destroyed. This test places no truck, so the keys, unlike a press on a button, do not ask for
// a running engine here.
TEST_F(ShiftButtonTest, EachKeyReleaseRaisesItsCommandOnceWhateverTheButtonsShow) {
    UseTransmission(0);
    Ref<ShiftButton> up = MakeButton(0);
    Ref<ShiftButton> down = MakeButton(1);
    Frames(1);
    ReleaseKey(KeyCode::F);
    EXPECT_EQ(commands, std::vector<int>{0}) << "two buttons, one command";
    ReleaseKey(KeyCode::V);
    EXPECT_EQ(commands, (std::vector<int>{0, 1}));

    commands.clear();
    // Hiding is not destroying: the buttons still count as live, and F goes on raising its
    // command.
    up->gameObject()->SetActive(false);  // the automatic mode hides both
    down->gameObject()->SetActive(false);
    ReleaseKey(KeyCode::F);
    EXPECT_EQ(commands, std::vector<int>{0});

    commands.clear();
    Object::Destroy(up->gameObject());
    Object::Destroy(down->gameObject());
    // The live count drops only once the frame has ended and the destruction is carried out.
    Frames(1);
    EXPECT_EQ(ShiftButton::liveButtonCount(), 0);
    ReleaseKey(KeyCode::F);
    EXPECT_TRUE(commands.empty()) << "no shift button, no keyboard step";
}

// With the engine off a press raises nothing, whether it comes through the click event or a direct
// call to Press. Starting the engine is enough to make the same buttons work.
TEST_F(ShiftButtonTest, PressesNeedARunningEngineAndEnablingWithItRunningShowsEveryHint) {
    Ref<Drivetrain> drivetrain = PlaceTruckWithDrivetrain();
    Ref<ShiftButton> up = MakeButton(0);
    Ref<ShiftButton> down = MakeButton(1);
    Frames(1);
    EXPECT_FALSE(up->hint->activeSelf());
    up->GetComponent<Button>()->onClick.Invoke();
    EXPECT_TRUE(commands.empty()) << "engine off";

    drivetrain->engineRunning = true;
    up->Press();
    down->Press();
    EXPECT_EQ(commands, (std::vector<int>{0, 1}));

    // Only the down button is switched off and on, yet both hints appear, so enabling one button
    // updates them all.
    down->gameObject()->SetActive(false);
    down->gameObject()->SetActive(true);
    EXPECT_TRUE(up->hint->activeSelf());
    EXPECT_TRUE(down->hint->activeSelf());
}

// Asks the drivetrain for the gear it is already in, so gear 3 gives a shift whose target is 3.
// With the engine off the call does nothing, which is checked first because a shift already begun
// would hide it.
TEST_F(ShiftButtonTest, ReapplyGearRequestsTheCurrentGearWhileTheEngineRuns) {
    Ref<Drivetrain> drivetrain = PlaceTruckWithDrivetrain();
    Ref<ShiftButton> up = MakeButton(0);
    drivetrain->gear = 3;
    up->ReapplyGear({});
    EXPECT_FALSE(drivetrain->shifting) << "engine off";
    drivetrain->engineRunning = true;
    up->ReapplyGear({});
    EXPECT_TRUE(drivetrain->shifting);
    EXPECT_EQ(drivetrain->targetGear, 3);
}

}  // namespace
}  // namespace longhaul
