// The retained interface on a canvas: draw and hit order, canvas groups, and the widgets driven
// by pointer events through the event system.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/io/Screen.h"
#include "platform/time/PlayerLoop.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "support/PlatformFixture.h"
#include "support/CanvasFixture.h"

namespace engine {
namespace {

// Sets up an 800 by 600 screen with a canvas of the same size, so canvas units and screen pixels
// agree and the tests can use one set of coordinates. Pointer events are fed straight to the event
// system, without frames.
class WidgetsTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Screen::SetSize(800, 600);
        canvas = test::FittedCanvas(Vector2(800, 600));
        events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    }
    // A rectangle centred at `centre` (screen pixels) of `size` under `parent` (the canvas).
    template <class T>
    Ref<T> Make(const char* name, Vector2 centre, Vector2 size, const Ref<GameObject>& parent = nullptr) {
        // Positions are taken relative to (400, 300), the canvas centre. For a nested rectangle
        // this is right only if its parent is centred there too, as the parents in these tests
        // are. Screen y grows upwards here, so it is not flipped.
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent((parent ? parent : canvas->gameObject())->transform(), false);
        Ref<RectTransform> rect = object->AddComponent<RectTransform>();
        rect->SetSizeDelta(size);
        const Rect parentRect = rect->parentRect();
        (void)parentRect;
        rect->SetAnchoredPosition(centre - Vector2(400, 300));
        // The rectangle has already been added, so it is returned as it is; any other component
        // goes on the same object beside it.
        if constexpr (std::is_same_v<T, RectTransform>) return rect;
        else return object->AddComponent<T>();
    }
    // Presses at one point and releases at another. The draw list is built first because the
    // pointer is matched against its records. The two flags are pressed and released, and a move
    // is sent in between only when the points differ.
    void Click(Vector2 down, Vector2 up) {
        UIDrawList::Build();
        events->ProcessPointer(-1, down, true, false);
        if (up.x != down.x || up.y != down.y) events->ProcessPointer(-1, up, false, false);
        events->ProcessPointer(-1, up, false, true);
    }
    // The graphics from the first drawn to the last, so the final entry is the one on top.
    std::vector<const Graphic*> Order() {
        UIDrawList::Build();
        std::vector<const Graphic*> out;
        for (const UIDrawRecord& r : UIDrawList::records()) out.push_back(r.graphic);
        return out;
    }

    Ref<Canvas> canvas;
    Ref<EventSystem> events;
};

TEST_F(WidgetsTest, TheLaterSiblingDrawsOnTopAndIsHitFirst) {
    Ref<Image> a = Make<Image>("A", {400, 300}, {200, 200});
    Ref<Image> b = Make<Image>("B", {450, 300}, {200, 200});
    EXPECT_EQ(Order(), (std::vector<const Graphic*>{a.get(), b.get()}));
    // A covers x from 300 to 500 and B from 350 to 550, so 420 lies in both and 320 in A alone.
    EXPECT_EQ(UIDrawList::Raycast({420, 300}), b.get());
    EXPECT_EQ(UIDrawList::Raycast({320, 300}), a.get()) << "only A covers the left";
    // Changes nothing but the order among siblings; the next build must pick it up for drawing and
    // hit testing alike.
    a->gameObject()->transform()->SetAsLastSibling();
    EXPECT_EQ(Order(), (std::vector<const Graphic*>{b.get(), a.get()}));
    EXPECT_EQ(UIDrawList::Raycast({420, 300}), a.get());
    // The first record is now B, whose left edge is 450 - 100.
    const Rect r = UIDrawList::records()[0].rect;
    EXPECT_FLOAT_EQ(r.x, 350.0f);
    EXPECT_FLOAT_EQ(r.width, 200.0f);
}

// A scene load frees the old scene's graphics before the next frame builds the draw list; the
// pointer's raycast in between must not reach them.
TEST_F(WidgetsTest, ADestroyedGraphicLeavesTheDrawListAtOnce) {
    Ref<Image> below = Make<Image>("Below", {400, 300}, {200, 200});
    Ref<Image> above = Make<Image>("Above", {400, 300}, {200, 200});
    UIDrawList::Build();
    ASSERT_EQ(UIDrawList::Raycast({400, 300}), above.get());
    // The list is deliberately not built again after this, so the checks below see whether
    // destruction alone removes the record.
    Object::DestroyImmediate(above->gameObject());
    EXPECT_EQ(UIDrawList::records().size(), 1u);
    EXPECT_EQ(UIDrawList::Raycast({400, 300}), below.get());
    events->ProcessPointer(-1, {400, 300}, true, true);  // reads the list before any rebuild
    Object::DestroyImmediate(below->gameObject());
    EXPECT_EQ(UIDrawList::Raycast({400, 300}), nullptr);
}

TEST_F(WidgetsTest, GraphicsWithoutRaycastTargetAndGroupsThatDoNotBlockArePassedThrough) {
    Ref<Image> below = Make<Image>("Below", {400, 300}, {200, 200});
    Ref<Image> above = Make<Image>("Above", {400, 300}, {200, 200});
    above->raycastTarget = false;
    UIDrawList::Build();
    EXPECT_EQ(UIDrawList::Raycast({400, 300}), below.get());
    // Turned back on so that the group added next is the only reason for the pointer to pass
    // through.
    above->raycastTarget = true;
    above->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    UIDrawList::Build();
    EXPECT_EQ(UIDrawList::Raycast({400, 300}), below.get());
    // Outside both rectangles, which end at (500, 400), so there is nothing to hit.
    EXPECT_EQ(UIDrawList::Raycast({700, 500}), nullptr);
}

TEST_F(WidgetsTest, TheDrawListCarriesTheProductOfNestedGroupAlphas) {
    Ref<RectTransform> outer = Make<RectTransform>("Outer", {400, 300}, {400, 400});
    outer->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Ref<RectTransform> inner = Make<RectTransform>("Inner", {400, 300}, {400, 400}, outer->gameObject());
    inner->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.4f;
    Ref<Image> image = Make<Image>("Image", {400, 300}, {100, 100}, inner->gameObject());
    image->color = Color(1, 1, 1, 0.5f);
    UIDrawList::Build();
    // The two groups have no graphic of their own and so add no records.
    ASSERT_EQ(UIDrawList::records().size(), 1u);
    // Both groups and the image's own alpha are multiplied: 0.5 * 0.4 * 0.5.
    EXPECT_FLOAT_EQ(UIDrawList::records()[0].color.a, 0.1f);
}

TEST_F(WidgetsTest, AButtonClicksOnDownAndUpOnItselfOnlyAndNeverWhenNotInteractable) {
    Ref<Button> a = Make<Button>("A", {200, 300}, {100, 100});
    Ref<Button> b = Make<Button>("B", {600, 300}, {100, 100});
    // A button has nothing to hit by itself; the image on the same object gives the pointer a
    // graphic to find.
    a->gameObject()->AddComponent<Image>();
    b->gameObject()->AddComponent<Image>();
    int clicksA = 0, clicksB = 0;
    a->onClick.AddListener([&] { ++clicksA; });
    b->onClick.AddListener([&] { ++clicksB; });
    Click({200, 300}, {200, 300});
    EXPECT_EQ(clicksA, 1);
    // The release is on B, but B never saw the press, so neither button counts it as a click.
    Click({200, 300}, {600, 300});
    EXPECT_EQ(clicksA, 1) << "down on A, up on B";
    EXPECT_EQ(clicksB, 0);
    a->interactable = false;
    Click({200, 300}, {200, 300});
    EXPECT_EQ(clicksA, 1);
    // Restored so that the group on the next line is the only thing forbidding the click.
    a->interactable = true;
    a->gameObject()->AddComponent<CanvasGroup>()->interactable = false;
    Click({200, 300}, {200, 300});
    EXPECT_EQ(clicksA, 1) << "a group that forbids interaction";
}

TEST_F(WidgetsTest, ToggleGroupsKeepOneOnUnlessSwitchingOffIsAllowed) {
    // The group is a plain object outside the canvas; toggles belong to it through their group
    // field and not by being its children.
    Ref<ToggleGroup> group = GameObject::Create("Group")->AddComponent<ToggleGroup>();
    Ref<Toggle> a = Make<Toggle>("A", {200, 300}, {50, 50});
    Ref<Toggle> b = Make<Toggle>("B", {300, 300}, {50, 50});
    a->group = group;
    b->group = group;
    // Switched on before the listener is added, so the list below holds only what B causes.
    a->SetIsOn(true);
    std::vector<bool> aChanges;
    a->onValueChanged.AddListener([&](bool on) { aChanges.push_back(on); });
    // Turning B on makes the group turn A off, and A reports that change itself, exactly once.
    b->SetIsOn(true);
    EXPECT_FALSE(a->isOn());
    EXPECT_EQ(aChanges, std::vector<bool>{false});
    // Refused while switching off is not allowed, because it would leave the group with none on.
    b->SetIsOn(false);
    EXPECT_TRUE(b->isOn()) << "the last one on stays on";
    group->allowSwitchOff = true;
    b->SetIsOn(false);
    EXPECT_FALSE(b->isOn());
    EXPECT_FALSE(group->AnyTogglesOn());
    b->gameObject()->AddComponent<Image>();
    // B was off before the click, so the press and release turn it on. Its image was added just
    // above to make it hittable.
    Click({300, 300}, {300, 300});
    EXPECT_TRUE(b->isOn()) << "a click flips it";
}

TEST_F(WidgetsTest, ASliderClampsRoundsAndNotifiesOnlyOnAChange) {
    Ref<Slider> slider = Make<Slider>("Slider", {400, 300}, {200, 20});
    slider->minValue = 0;
    slider->maxValue = 10;
    std::vector<float> changes;
    slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });
    struct Case {
        bool wholeNumbers;
        float set, expected;
    };
    // Values outside 0 to 10 are clamped, and fractions are kept unless whole numbers are asked
    // for, when 2.6 becomes 3 and 7.4 becomes 7.
    for (const Case& c : {Case{false, 12.0f, 10.0f}, Case{false, -3.0f, 0.0f}, Case{false, 2.25f, 2.25f},
                          Case{true, 2.6f, 3.0f}, Case{true, 7.4f, 7.0f}}) {
        slider->wholeNumbers = c.wholeNumbers;
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.expected) << c.set;
    }
    // Drops the notifications from the table. The slider now stands at 7, so moving to the middle
    // is a real change.
    changes.clear();
    // Needed for the press below as well, since 2.5 would not survive rounding.
    slider->wholeNumbers = false;
    slider->SetNormalizedValue(0.5f);
    EXPECT_EQ(changes, std::vector<float>{5.0f}) << "once";
    slider->SetNormalizedValue(0.5f);
    EXPECT_EQ(changes.size(), 1u) << "no change, no event";
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.5f);

    slider->gameObject()->AddComponent<Image>();
    // The track runs from 300 to 500, so 350 is a quarter of the way and gives a quarter of 10.
    Click({350, 300}, {350, 300});
    EXPECT_FLOAT_EQ(slider->value(), 2.5f) << "a press sets the value from its place";
}

TEST_F(WidgetsTest, ASliderFillCoversItsTrackFromTheStartToTheValueAlongItsDirection) {
    Ref<Slider> slider = Make<Slider>("Slider", {400, 300}, {200, 40});
    slider->gameObject()->AddComponent<Image>();
    Ref<RectTransform> fill = Make<RectTransform>("Fill", {400, 300}, {0, 0}, slider->gameObject());
    // Opposite corners as anchors make the fill stretch with the slider's rectangle, so its area
    // follows from the track and not from a size of its own.
    fill->SetAnchorMin(Vector2(0, 0));
    fill->SetAnchorMax(Vector2(1, 1));
    fill->SetAnchoredPosition(Vector2(0, 0));
    Ref<Image> fillImage = fill->gameObject()->AddComponent<Image>();
    slider->fillRect = fill;
    slider->minValue = 10;
    slider->maxValue = 20;
    using D = Slider::Direction;
    struct Case {
        D direction;
        float value;
        Rect drawn;  // the fill's screen rectangle; the track spans (300, 280)-(500, 320)
    };
    // At 12.5 the share is 2.5 / 10, so the fill is 50 of 200 wide, starting at 300 or, from the
    // right, at 450. At 15 it is half of the height of 40, and from the top it begins at 300
    // because y grows upwards. A value of 30 is held at 20 and fills the track, and 10 leaves a
    // width of zero.
    for (const Case& c : {Case{D::LeftToRight, 12.5f, Rect(300, 280, 50, 40)}, Case{D::RightToLeft, 12.5f, Rect(450, 280, 50, 40)},
                          Case{D::BottomToTop, 15.0f, Rect(300, 280, 200, 20)}, Case{D::TopToBottom, 15.0f, Rect(300, 300, 200, 20)},
                          Case{D::LeftToRight, 30.0f, Rect(300, 280, 200, 40)}, Case{D::LeftToRight, 10.0f, Rect(300, 280, 0, 40)}}) {
        SCOPED_TRACE(testing::Message() << int(c.direction) << " at " << c.value);
        slider->direction = c.direction;
        // Setting the value silently leaves out the event but must still move the fill.
        slider->SetValueWithoutNotify(c.value);
        UIDrawList::Build();
        const UIDrawRecord* record = nullptr;
        // The slider has an image of its own in the list, so the fill's record is searched for by
        // its graphic and not by position.
        for (const UIDrawRecord& r : UIDrawList::records())
            if (r.graphic == fillImage.get()) record = &r;
        // Also required at the lowest value, so a fill of no width must still have its record.
        ASSERT_TRUE(record);
        EXPECT_NEAR(record->rect.x, c.drawn.x, 0.01f);
        EXPECT_NEAR(record->rect.y, c.drawn.y, 0.01f);
        EXPECT_NEAR(record->rect.width, c.drawn.width, 0.01f);
        EXPECT_NEAR(record->rect.height, c.drawn.height, 0.01f);
    }
    slider->direction = D::LeftToRight;
    Click({450, 300}, {450, 300});
    // 450 is three quarters along the track: 10 + 0.75 * 10. The fill then covers 0.75 * 200 =
    // 150.
    EXPECT_FLOAT_EQ(slider->value(), 17.5f);
    UIDrawList::Build();
    EXPECT_NEAR(fill->rect().width, 150.0f, 0.01f) << "a press moves the fill with the value";
}

TEST_F(WidgetsTest, AScrollViewDraggedPastItsEndStopsAtTheEnd) {
    Ref<ScrollRect> scroll = Make<ScrollRect>("Scroll", {400, 300}, {200, 200});
    scroll->gameObject()->AddComponent<Image>();
    Ref<RectTransform> content = Make<RectTransform>("Content", {400, 300}, {200, 600}, scroll->gameObject());
    // With anchors and pivot all at the top left, an anchored position of zero lines up the top
    // edges, and y grows as the content is scrolled up.
    content->SetAnchorMin(Vector2(0, 1));
    content->SetAnchorMax(Vector2(0, 1));
    content->SetPivot(Vector2(0, 1));
    content->SetAnchoredPosition(Vector2());
    scroll->content = content;
    // Leaves only the vertical axis to be dragged.
    scroll->horizontal = false;
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 1.0f) << "at the top";
    UIDrawList::Build();
    events->ProcessPointer(-1, {400, 300}, true, false);
    // The pointer moves up by 200 and the content follows by the same distance.
    events->ProcessPointer(-1, {400, 500}, false, false);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 200.0f);
    // A further 400 would bring the content to 600, but it is 600 high in a view of 200, so it can
    // travel only 400.
    events->ProcessPointer(-1, {400, 900}, false, false);
    events->ProcessPointer(-1, {400, 900}, false, true);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 400.0f) << "stops where the bottom edges meet";
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 0.0f);
    scroll->SetNormalizedPosition(Vector2(0, 0.5f));
    // The normalized position is 1 at the top and 0 at the end, so 0.5 is half of the 400 of
    // travel.
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 200.0f);
}

TEST_F(WidgetsTest, AnInputFieldKeepsItsLimitAndEndsTheEditOnSubmit) {
    Ref<InputField> field = Make<InputField>("Name", {400, 300}, {200, 40});
    field->gameObject()->AddComponent<Image>();
    field->characterLimit = 5;
    std::vector<std::string> ended;
    int changes = 0;
    field->onValueChanged.AddListener([&](std::string) { ++changes; });
    field->onEndEdit.AddListener([&](std::string text) { ended.push_back(text); });
    // The click gives the field the focus, which the typing below depends on.
    Click({400, 300}, {400, 300});
    ASSERT_TRUE(field->isFocused());
    field->Type("Truckers");
    // The text is cut at five characters and the rest is dropped, without ending the edit.
    EXPECT_EQ(field->text(), "Truck");
    field->Type("\b");
    EXPECT_EQ(field->text(), "Truc");
    EXPECT_TRUE(ended.empty());
    // The k fills the place freed by the backspace, and the line break submits: the edit ends with
    // the full text and the focus goes.
    field->Type("k\n");
    EXPECT_EQ(ended, std::vector<std::string>{"Truck"});
    EXPECT_FALSE(field->isFocused());
    // One for each Type call: "Truck", "Truc" and "Truck" again. The cut characters and the line
    // break add none.
    EXPECT_EQ(changes, 3);
}

// Adds up the movement it is sent and remembers which pointer sent it, so a test can tell whether
// two drags were mixed up.
class DragRecorder : public Behaviour, public IDragHandler {
public:
    Vector2 moved;
    // A start value that matches none of the pointer numbers used here, so a recorder that was
    // never dragged stands out.
    int pointer = -99;
    void OnDrag(const PointerEventData& event) override {
        // The events carry steps and not totals, so they have to be summed.
        moved = moved + event.delta;
        pointer = event.pointerId;
    }
};

TEST_F(WidgetsTest, EachTouchIsItsOwnPointerSoTwoDragsRunAtOnce) {
    Ref<DragRecorder> left = Make<DragRecorder>("Left", {200, 300}, {200, 200});
    Ref<DragRecorder> right = Make<DragRecorder>("Right", {600, 300}, {200, 200});
    left->gameObject()->AddComponent<Image>();
    right->gameObject()->AddComponent<Image>();
    UIDrawList::Build();
    events->ProcessPointer(0, {200, 300}, true, false);
    events->ProcessPointer(1, {600, 300}, true, false);
    // Both pointers are already down, and their moves are interleaved. Each recorder must receive
    // only the step of the pointer that was pressed on it: 180 - 200 for the left, 630 - 600 and
    // 310 - 300 for the right.
    events->ProcessPointer(0, {180, 300}, false, false);
    events->ProcessPointer(1, {630, 310}, false, false);
    EXPECT_FLOAT_EQ(left->moved.x, -20.0f);
    EXPECT_EQ(left->pointer, 0);
    EXPECT_FLOAT_EQ(right->moved.x, 30.0f);
    EXPECT_FLOAT_EQ(right->moved.y, 10.0f);
    EXPECT_EQ(right->pointer, 1);
}

TEST_F(WidgetsTest, AScreenSizeChangeLaysTheCanvasOutAgain) {
    Ref<RectTransform> panel = Make<RectTransform>("Panel", {400, 300}, {0, 0});
    panel->SetAnchorMin(Vector2(0, 0));
    panel->SetAnchorMax(Vector2(1, 1));
    panel->SetSizeDelta(Vector2(-20, -20));
    panel->SetAnchoredPosition(Vector2());
    panel->gameObject()->AddComponent<Image>();
    // The frame lays out the canvas and builds the draw list; there is no direct Build call in
    // this test.
    Frames(1);
    EXPECT_FLOAT_EQ(UIDrawList::records()[0].rect.width, 780.0f);
    // Twice the size in both directions, so the shape is the same and only the scale changes. The
    // margin of 10 on each side is in canvas units and grows as well: 780 * 2 = 1560.
    Screen::SetSize(1600, 1200);
    Frames(1);
    EXPECT_FLOAT_EQ(UIDrawList::records()[0].rect.width, 1560.0f) << "the canvas is scaled by 2, its area stays 800 wide";
}

TEST_F(WidgetsTest, TheEventSystemTakesTheMouseAndTheTypedTextFromTheInputState) {
    Ref<Button> button = Make<Button>("Button", {200, 300}, {100, 100});
    button->gameObject()->AddComponent<Image>();
    Ref<InputField> field = Make<InputField>("Field", {600, 300}, {200, 40});
    field->gameObject()->AddComponent<Image>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // Input arrives at the start of a frame, as the window back end delivers it.
    std::function<void()> next;
    PlayerLoop::AddHook(LoopPhase::FrameStart, [&] {
        // The function is taken out of next before it is called, so it runs in one frame only;
        // frames without one get no new input.
        if (next) std::exchange(next, nullptr)();
    });
    // Press and release are delivered in separate frames, so the event system sees the button down
    // before it sees it up.
    auto press = [&](Vector2 at) {
        next = [at] {
            Input::SetMousePosition(Vector3(at.x, at.y, 0));
            Input::SetMouseButton(0, true);
        };
        Frames(1);
        next = [] { Input::SetMouseButton(0, false); };
        Frames(1);
    };
    Frames(1);  // the first draw list
    press({200, 300});
    EXPECT_EQ(clicks, 1);
    press({600, 300});
    // Typed text goes to the selected object, so the rest of the test makes sense only if the
    // click has selected the field.
    ASSERT_EQ(events->currentSelectedGameObject(), field->gameObject());
    next = [] { Input::AddInputString("Haul"); };
    // The text is delivered in the first of these frames only. A single "Haul" shows that it
    // arrives and that the second frame does not type it again.
    Frames(2);
    EXPECT_EQ(field->text(), "Haul");
}

}  // namespace
}  // namespace engine
