// The dialog box: filling, buttons by template and key, presets, the two-button question and the
// order of a press (hidden first, then the event).
#include <gtest/gtest.h>

#include "game/ui/ConfirmDialog.h"
#include "game/ui/DialogBox.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

// Builds a box under a canvas with one sibling, so that being first or last among the children can
// be told apart. The panel is a separate child that starts hidden, while the box's own object
// stays active. The button templates stand outside the canvas and serve only as sources for
// AddButton.
class DialogBoxTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Ref<GameObject> canvas = GameObject::Create("Canvas");
        GameObject::Create("Sibling")->transform()->SetParent(canvas->transform(), false);
        box = GameObject::Create("Dialog")->AddComponent<DialogBox>();
        box->transform()->SetParent(canvas->transform(), false);
        box->panel = GameObject::Create("Panel");
        box->panel->transform()->SetParent(box->transform(), false);
        box->panel->SetActive(false);
        Ref<GameObject> buttons = GameObject::Create("Buttons");
        buttons->transform()->SetParent(box->panel->transform(), false);
        box->buttonContainer = buttons->transform();
        box->titleText = Child("Title")->AddComponent<Text>();
        box->messageText = Child("Message")->AddComponent<Text>();
        box->iconImage = Child("Icon")->AddComponent<Image>();
        box->secondaryButtonTemplate = Template("Cancel");
        box->primaryButtonTemplate = Template("Confirm");
        box->defaultButtonTemplate = Template("Default");
        // Lets the new components have their first frame before a test touches them.
        Frames(1);
    }
    Ref<GameObject> Child(const char* name) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent(box->panel->transform(), false);
        return object;
    }
    static Ref<GameObject> Template(const char* name) {
        Ref<GameObject> object = GameObject::Create(name);
        // The button and its label share one object. The right side of an assignment is evaluated
        // first, so the Text is added before the DialogButton.
        object->AddComponent<DialogButton>()->label = object->AddComponent<Text>();
        return object;
    }

    Ref<DialogBox> box;
};

TEST_F(DialogBoxTest, TheMessageLineHidesForAnEmptyMessageAndShowsForTheNextOne) {
    box->SetMessage("First");
    EXPECT_TRUE(box->messageText->gameObject()->activeSelf());
    box->SetMessage("");
    // An empty message only switches the line off and leaves the text alone, so visibility, not
    // the text, tells whether there is a message.
    EXPECT_FALSE(box->messageText->gameObject()->activeSelf());
    EXPECT_EQ(box->messageText->text, "First") << "the old text stays";
    box->SetMessage("Second");
    EXPECT_TRUE(box->messageText->gameObject()->activeSelf());
    EXPECT_EQ(box->messageText->text, "Second");
}

TEST_F(DialogBoxTest, ButtonsAreMadeFromTemplatesAndFoundByTheirKeys) {
    int presses = 0;
    Ref<DialogButton> keyless = box->AddButton(box->defaultButtonTemplate, "Plain", [&] { ++presses; }, "");
    ASSERT_TRUE(keyless);
    EXPECT_EQ(keyless->label->text, "Plain");
    EXPECT_EQ(keyless->transform()->parent(), box->buttonContainer);
    // An empty key is not registered, so several buttons may go without a key and none of them can
    // be looked up.
    EXPECT_FALSE(box->TryGetButton(""));
    keyless->OnClick();
    EXPECT_EQ(presses, 1) << "a button without a key works";

    Ref<DialogButton> first = box->AddButton(box->primaryButtonTemplate, "One", nullptr, "ok");
    EXPECT_EQ(box->TryGetButton("ok"), first);
    EXPECT_EQ(first->gameObject()->name(), std::string(DialogBox::kButtonNamePrefix) + "ok");
    // The test compares with this count, so warnings logged earlier do not disturb it. Reusing a
    // key is allowed: the button is still made, and exactly one warning is added.
    const int warnings = CountLog(LogType::Warning, "DialogBox.AddButton");
    Ref<DialogButton> second = box->AddButton(box->primaryButtonTemplate, "Two", nullptr, "ok");
    EXPECT_EQ(box->TryGetButton("ok"), second) << "the second button under a key replaces the first";
    EXPECT_EQ(CountLog(LogType::Warning, "DialogBox.AddButton"), warnings + 1);
}

TEST_F(DialogBoxTest, WithoutAnActionTheTemplatesAuthoredEventIsKept) {
    // The template's event, as content authors it: set the box's title to a constant.
    Ref<GameObject> withEvent = Template("WithEvent");
    // An authored call names its target, operation and argument as data. The title it writes is
    // therefore visible proof of whether the template's event ran.
    UIEventCall call;
    call.target = box->gameObject();
    call.type = "DialogBox";
    call.operation = "SetTitle";
    call.hasArgument = true;
    call.argument = "From the template";
    ASSERT_TRUE(withEvent->GetComponent<DialogButton>()->onClick.AddAuthoredListener(call));

    // A null action means that the new button keeps the event it took over from the template.
    Ref<DialogButton> kept = box->AddButton(withEvent, "Go", nullptr, "");
    kept->OnClick();
    EXPECT_EQ(box->titleText->text, "From the template");

    // Emptied first, so that a template event still attached to the second button would show up in
    // the title.
    box->SetTitle("");
    int own = 0;
    Ref<DialogButton> replaced = box->AddButton(withEvent, "Go", [&] { ++own; }, "");
    replaced->OnClick();
    EXPECT_EQ(own, 1);
    EXPECT_EQ(box->titleText->text, "") << "a given action replaces the template's event";
}

// Clear takes effect in two steps. The texts, the icon and the keys are gone at once, but the
// button objects live until the frame ends. Code that refills the box in the same frame must
// therefore expect the old buttons to be still among the container's children.
TEST_F(DialogBoxTest, ClearEmptiesTheBoxAndDestroysTheButtonsAtTheEndOfTheFrame) {
    box->SetTitle("Title");
    box->SetIcon(Sprite::Create(nullptr, Rect(0, 0, 1, 1), Vector2(0.5f, 0.5f)));
    box->SetMessage("Text");
    Ref<DialogButton> old = box->AddButton(box->primaryButtonTemplate, "Old", nullptr, "old");
    box->Clear();
    box->Show();
    EXPECT_TRUE(old) << "destroyed at the end of the frame: shown with the old button until then";
    Ref<DialogButton> fresh = box->AddButton(box->primaryButtonTemplate, "New", nullptr, "");
    // The old button still holds index 0 in the container, so the new one gets index 1.
    EXPECT_EQ(fresh->transform()->GetSiblingIndex(), 1) << "added after the old one";
    EXPECT_EQ(box->titleText->text, "");
    EXPECT_FALSE(box->iconImage->sprite);
    EXPECT_FALSE(box->messageText->gameObject()->activeSelf());
    // The key is free at once, although the object behind it still exists.
    EXPECT_FALSE(box->TryGetButton("old"));
    // The end of the frame carries out the destruction: the reference to the old button turns
    // false, and the button added after Clear survives.
    Frames(1);
    EXPECT_FALSE(old);
    EXPECT_TRUE(fresh);
}

// Show moves the box behind its sibling in the child order, index 1 of 0 and 1, and Hide moves it
// back to index 0. Only the panel is switched off. The box's own object stays active, so
// GetInstance can still find it after a Hide.
TEST_F(DialogBoxTest, ShowAndHideSwitchThePanelAndTheBoxStaysFindable) {
    box->Show();
    EXPECT_TRUE(box->panel->activeSelf());
    EXPECT_EQ(box->transform()->GetSiblingIndex(), 1) << "last among its siblings";
    box->Hide();
    EXPECT_FALSE(box->panel->activeSelf());
    EXPECT_EQ(box->transform()->GetSiblingIndex(), 0) << "first among its siblings";
    EXPECT_TRUE(box->gameObject()->activeSelf());
    EXPECT_EQ(DialogBox::GetInstance(), box) << "found after a Hide";
    EXPECT_EQ(DialogBox::storedInstance(), box);
}

TEST_F(DialogBoxTest, TheTwoButtonQuestionPutsCancelFirstAndTheConfirmingButtonSecond) {
    // Both routes must build the same question on the same box. ConfirmDialog is given no box and
    // has to find this one itself.
    for (bool throughConfirmDialog : {false, true}) {
        SCOPED_TRACE(throughConfirmDialog);
        int confirmed = 0;
        if (throughConfirmDialog) ConfirmDialog().ShowConfirm("Sell?", [&] { ++confirmed; });
        else box->ShowTwoButtons("Sell?", "Cancel", "OK", [&] { ++confirmed; });
        // Two in the second pass as well, so asking again replaces the earlier buttons instead of
        // adding to them.
        ASSERT_EQ(box->buttons().size(), 2u);
        EXPECT_EQ(box->buttons()[0]->label->text, "Cancel");
        EXPECT_EQ(box->buttons()[1]->label->text, "OK");
        // The name is the bare prefix because the question's cancel button has no key.
        EXPECT_EQ(box->buttons()[0]->gameObject()->name(), std::string(DialogBox::kButtonNamePrefix));
        EXPECT_TRUE(box->shown);
        box->buttons()[0]->OnClick();
        EXPECT_EQ(confirmed, 0) << "cancel has no action";
        EXPECT_FALSE(box->shown);
        // Showing again brings back the same two buttons, so the confirming one can be pressed
        // after a cancel.
        box->Show();
        box->buttons()[1]->OnClick();
        EXPECT_EQ(confirmed, 1);
        EXPECT_FALSE(box->shown);
        // Ends the frame, so that buttons replaced in one pass are destroyed before the next
        // check.
        Frames(1);
    }
}

// A press hides the box before it runs the button's event. In the opposite order the hide would
// come last and close the dialog that the event had just opened.
TEST_F(DialogBoxTest, AConfirmingEventThatOpensTheNextDialogLeavesThatDialogShown) {
    box->ShowTwoButtons("Buy the truck?", "Cancel", "Buy", [this] {
        // This runs inside the press of a button that Clear removes. Destruction waits for the end
        // of the frame, so the button still exists while its event finishes.
        box->Clear();
        box->SetMessage("The profile could not be saved");
        box->AddButton(box->defaultButtonTemplate, "OK", nullptr, "");
        box->Show();
    });
    box->buttons()[1]->OnClick();
    EXPECT_TRUE(box->shown);
    EXPECT_TRUE(box->panel->activeSelf());
    EXPECT_EQ(box->messageText->text, "The profile could not be saved");
}

// Stands in for game code that may show something else in place of the dialog. HandleShow returns
// true to take over, and the box then stays hidden. False lets the preset show the box as usual.
class ShowFilter : public MonoBehaviour, public IDialogShowFilter {
public:
    bool takeOver = false;
    int calls = 0;
    bool HandleShow() override {
        ++calls;
        return takeOver;
    }
};

TEST_F(DialogBoxTest, APresetIsShownUnlessItsFilterTakesOver) {
    Ref<DialogPreset> preset = GameObject::Create("Preset")->AddComponent<DialogPreset>();
    preset->title = "Rest";
    preset->message = "Take a break?";
    preset->buttons.push_back({"yes", box->primaryButtonTemplate, "Yes", nullptr});
    preset->buttons.push_back({"", box->secondaryButtonTemplate, "No", nullptr});
    struct Case {
        const char* what;
        bool filterObject;
        bool takeOver;
        bool shown;
    };
    for (const Case& c : {Case{"no filter", false, false, true}, Case{"filter false", true, false, true},
                          Case{"filter true", true, true, false}}) {
        SCOPED_TRACE(c.what);
        // Each case starts hidden, so the shown flag can only come from this Open.
        box->Hide();
        preset->showFilterObject = nullptr;
        if (c.filterObject) {
            Ref<ShowFilter> filter = GameObject::Create("Filter")->AddComponent<ShowFilter>();
            filter->takeOver = c.takeOver;
            // The preset holds the object and not the filter itself, so the filter is found
            // through its interface on that object.
            preset->showFilterObject = filter->gameObject();
        }
        preset->Open();
        EXPECT_EQ(box->shown, c.shown);
        // The box is filled even when the filter takes over, so a filter finds the texts and
        // buttons in place but must not count on the earlier content being kept.
        EXPECT_EQ(box->titleText->text, "Rest") << "filled either way";
        EXPECT_EQ(box->messageText->text, "Take a break?");
        EXPECT_TRUE(box->TryGetButton("yes"));
        Frames(1);
    }
}

}  // namespace
}  // namespace longhaul
