// Layout helpers: resizing around the pivot and placing corners at points.
#include <gtest/gtest.h>

#include "game/ui/LayoutHelpers.h"
#include "game/ui/RectTransformExtensions.h"
#include "game/ui/UppercaseText.h"
#include "platform/io/Screen.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutRebuilder.h"
#include "support/CanvasFixture.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

// Checks the helpers that size and place rectangles, the two layout components built on them, and
// a text that displays capitals while storing what it was given. The rectangle tests start from
// Make, whose result has no parent and an untouched position, so expected offsets follow from
// pivot and size alone. Layout results are read after a frame or a forced rebuild. The text tests
// compare the stored string with what is displayed, measured and put in the draw list.
class LayoutHelpersTest : public engine::test::PlatformTest {
protected:
    // With the position left at its default, the lower corner lies at minus pivot times size: a
    // centred pivot on 200 x 100 gives offsets of (-100, -50) and (100, 50).
    Ref<RectTransform> Make(Vector2 size, Vector2 pivot) {
        Ref<RectTransform> t = GameObject::Create("Rect")->AddComponent<RectTransform>();
        t->SetPivot(pivot);
        t->SetSizeDelta(size);
        return t;
    }
};

TEST_F(LayoutHelpersTest, SetSizeGrowsARectAroundItsPivot) {
    struct Case {
        Vector2 pivot;
        Vector2 offsetMin, offsetMax;  // after growing 200 x 100 to 300 x 200
    };
    // A pivot at the lower left corner sends the whole growth up and to the right. A centred one
    // splits it: 0.5 x 300 = 150 to either side and 0.5 x 200 = 100 above and below.
    const Case cases[] = {
        {{0, 0}, {0, 0}, {300, 200}},
        {{0.5f, 0.5f}, {-150, -100}, {150, 100}},
    };
    for (const Case& c : cases) {
        Ref<RectTransform> t = Make(Vector2(200, 100), c.pivot);
        const Vector2 beforeMin = t->offsetMin();
        const Vector2 beforePosition = t->localPosition2D();
        RectTransformExtensions::SetSize(*t, Vector2(300, 200));
        EXPECT_FLOAT_EQ(RectTransformExtensions::GetWidth(*t), 300.0f);
        EXPECT_FLOAT_EQ(RectTransformExtensions::GetHeight(*t), 200.0f);
        EXPECT_FLOAT_EQ(t->offsetMin().x, c.offsetMin.x) << "moved by " << t->offsetMin().x - beforeMin.x;
        EXPECT_FLOAT_EQ(t->offsetMin().y, c.offsetMin.y);
        EXPECT_FLOAT_EQ(t->offsetMax().x, c.offsetMax.x);
        EXPECT_FLOAT_EQ(t->offsetMax().y, c.offsetMax.y);
        EXPECT_FLOAT_EQ(t->localPosition2D().x, beforePosition.x) << "the pivot stays";
        EXPECT_FLOAT_EQ(t->localPosition2D().y, beforePosition.y);
    }
}

TEST_F(LayoutHelpersTest, CornerPositionsPlaceThePivotFromTheCorner) {
    struct Case {
        void (*set)(RectTransform&, Vector2);
        Vector2 expected;
    };
    // The rectangle is 200 x 100 with its pivot at (0.25, 0.75), so the pivot lies 50 from the
    // left, 150 from the right, 75 from the bottom and 25 from the top. Putting the left bottom
    // corner at (10, 20) gives 10 + 50 = 60 and 20 + 75 = 95; the right top corner gives 10 - 150
    // = -140 and 20 - 25 = -5. The off-centre pivot makes a mixed-up side show.
    const Case cases[] = {
        {&RectTransformExtensions::SetLeftBottomPosition, {60, 95}},
        {&RectTransformExtensions::SetRightTopPosition, {-140, -5}},
        {&RectTransformExtensions::SetLeftTopPosition, {60, -5}},
        {&RectTransformExtensions::SetRightBottomPosition, {-140, 95}},
        {&RectTransformExtensions::SetPositionOfPivot, {10, 20}},
    };
    for (const Case& c : cases) {
        Ref<RectTransform> t = Make(Vector2(200, 100), Vector2(0.25f, 0.75f));
        // The setters take only x and y, so a non-zero depth is set first to show that they do not
        // flatten it.
        t->gameObject()->transform()->SetLocalPosition(Vector3(0, 0, 7));
        c.set(*t, Vector2(10, 20));
        const Vector3 local = t->gameObject()->transform()->localPosition();
        EXPECT_FLOAT_EQ(local.x, c.expected.x);
        EXPECT_FLOAT_EQ(local.y, c.expected.y);
        EXPECT_FLOAT_EQ(local.z, 7.0f) << "z is kept";
    }
}

TEST_F(LayoutHelpersTest, TheGridFitterSizesThreeColumnsToTheWidthMinusOne) {
    Ref<GameObject> object = GameObject::Create("Grid");
    object->AddComponent<RectTransform>()->SetSizeDelta(Vector2(1000, 300));
    Ref<GridLayoutGroup> grid = object->AddComponent<GridLayoutGroup>();
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    // Three columns leave two gaps of 10, the 20 in the sum below; the 40 is the left and right
    // padding of 20 each.
    grid->constraintCount = 3;
    grid->spacing = Vector2(10, 10);
    grid->padding.left = grid->padding.right = 20;
    grid->cellSize = Vector2(50, 80);
    Ref<GridCellFitter> fitter = object->AddComponent<GridCellFitter>();
    Frames(1);
    EXPECT_TRUE(fitter->fitted);
    EXPECT_FLOAT_EQ(grid->cellSize.x, 312.0f) << "(1000 - 20 - 40) / 3 = 313.33, truncated, minus one";
    EXPECT_FLOAT_EQ(grid->cellSize.y, 80.0f);
    // A width the fitter would never choose: if Fit worked a second time, it would go back to 312.
    grid->cellSize.x = 5.0f;
    fitter->Fit();
    EXPECT_FLOAT_EQ(grid->cellSize.x, 5.0f) << "once only";
}

TEST_F(LayoutHelpersTest, TheFillGroupGivesFixedChildrenTheirWidthAndSharesTheRest) {
    // Three ways of having no fixed width: -2 adds no LayoutElement to the third child, while 0
    // and -1 add one with that preferred width. The layout must be the same for them.
    for (float unset : {-2.0f, 0.0f, -1.0f}) {
        SCOPED_TRACE(unset);
        Ref<GameObject> object = GameObject::Create("Row");
        object->AddComponent<RectTransform>()->SetSizeDelta(Vector2(400, 50));
        Ref<FillHorizontalLayoutGroup> group = object->AddComponent<FillHorizontalLayoutGroup>();
        group->spacing = 10;
        Ref<RectTransform> children[3];
        for (int i = 0; i < 3; ++i) {
            Ref<GameObject> child = GameObject::Create("Child");
            child->transform()->SetParent(object->transform(), false);
            children[i] = child->AddComponent<RectTransform>();
            if (i == 1) child->AddComponent<LayoutElement>()->preferredWidth = 100;
            if (i == 2 && unset > -2.0f) child->AddComponent<LayoutElement>()->preferredWidth = unset;
        }
        LayoutRebuilder::ForceRebuildLayoutImmediate(*object->GetComponent<RectTransform>());
        // Two gaps of 10 and the fixed 100 leave 280 of the 400, so the two flexible children get
        // 140 each. The starts follow: 140 + 10 = 150, then 150 + 100 + 10 = 260.
        const float starts[] = {0, 150, 260}, widths[] = {140, 100, 140};
        for (int i = 0; i < 3; ++i) {
            const RectTransform& r = *children[i];
            // The anchored position refers to the pivot, so the pivot's share of the width is
            // taken off to get the left edge.
            EXPECT_FLOAT_EQ(r.anchoredPosition().x - r.sizeDelta().x * r.pivot().x, starts[i]) << i;
            EXPECT_FLOAT_EQ(r.rect().width, widths[i]) << i;
        }
        Object::DestroyImmediate(object);
    }
}

// The window draws what the layout measured: the capitals, not the stored text.
TEST_F(LayoutHelpersTest, TheDrawListHandsOnTheTextAsShown) {
    Screen::SetSize(800, 600);
    Ref<Canvas> canvas = engine::test::FittedCanvas(Vector2(800, 600));
    Ref<GameObject> label = GameObject::Create("Label");
    label->transform()->SetParent(canvas->transform(), false);
    label->AddComponent<RectTransform>()->SetSizeDelta(Vector2(200, 40));
    Ref<UppercaseText> text = label->AddComponent<UppercaseText>();
    text->SetText("Northport");
    text->SetUppercase(true);
    UIDrawList::Build();
    ASSERT_EQ(UIDrawList::records().size(), 1u);
    ASSERT_TRUE(UIDrawList::records()[0].text);
    EXPECT_EQ(*UIDrawList::records()[0].text, "NORTHPORT");
    text->SetUppercase(false);
    // The list is a snapshot, so it is built again before the changed text is looked up.
    UIDrawList::Build();
    EXPECT_EQ(*UIDrawList::records()[0].text, "Northport");
}

TEST_F(LayoutHelpersTest, UppercaseTextShowsCapitalsAndKeepsTheStoredText) {
    Ref<UppercaseText> text = GameObject::Create("Label")->AddComponent<UppercaseText>();
    text->SetText("Abc");
    text->SetUppercase(true);
    // The text field keeps the original and GetText gives the displayed form; switching capitals
    // off can therefore bring back the lower case letters.
    EXPECT_EQ(text->text, "Abc");
    EXPECT_EQ(text->GetText(), "ABC");
    text->SetUppercase(false);
    EXPECT_EQ(text->GetText(), "Abc");

    struct Case {
        const char* in;
        const char* out;
    };
    // Bytes C3 9F stay as they are while the letters round them become capitals. The literals are
    // split because a hex escape swallows any hex digits after it, and e, E, d and D would count
    // as such.
    for (const Case& c : {Case{"caf\xC3\xA9", "CAF\xC3\x89"}, Case{"stra\xC3\x9F" "e", "STRA\xC3\x9F" "E"},
                          Case{"\xC5\x82\xC3\xB3" "d\xC5\xBA", "\xC5\x81\xC3\x93" "D\xC5\xB9"}}) {
        EXPECT_EQ(ToSimpleUppercase(c.in), c.out) << c.in;
    }

    text->SetText("Full");
    // Counted after the first text is set, so only the two calls that empty it matter: the first
    // marks the vertices dirty, and the second, which changes nothing, must not.
    const auto marks = text->verticesDirtyCount();
    text->SetText("");
    text->SetText("");
    EXPECT_EQ(text->verticesDirtyCount(), marks + 1) << "emptied once";
}

TEST_F(LayoutHelpersTest, UppercaseTextMeasuresLikeAPlainTextOfTheCapitals) {
    Ref<UppercaseText> upper = GameObject::Create("Upper")->AddComponent<UppercaseText>();
    Ref<Text> plain = GameObject::Create("Plain")->AddComponent<Text>();
    // Here the fields are written directly, without the setters, so the measurement has to take
    // the capitals from the current flag.
    upper->text = "Deliver to the harbour";
    upper->uppercase = true;
    plain->text = "DELIVER TO THE HARBOUR";
    EXPECT_FLOAT_EQ(upper->preferredWidth(), plain->preferredWidth());
    EXPECT_FLOAT_EQ(upper->preferredHeight(), plain->preferredHeight());
}

}  // namespace
}  // namespace longhaul
