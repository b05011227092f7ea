// Interface rectangles: anchored areas, offsets and sizes both ways, the canvas scale factor.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/RectTransform.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class RectTransformTest : public test::PlatformTest {
protected:
    // Makes a rectangle, as a root when no parent is given. The parent is set before the component
    // is added.
    Ref<RectTransform> Make(const char* name, const Ref<RectTransform>& parent = nullptr) {
        Ref<GameObject> object = GameObject::Create(name);
        if (parent) object->transform()->SetParent(parent->gameObject()->transform(), false);
        return object->AddComponent<RectTransform>();
    }
};

TEST_F(RectTransformTest, StretchedAnchorsWithOffsetsShrinkTheParentsArea) {
    Ref<RectTransform> root = Make("Root");
    root->SetSizeDelta(Vector2(800, 600));
    Ref<RectTransform> child = Make("Child", root);
    child->SetAnchorMin(Vector2(0, 0));
    child->SetAnchorMax(Vector2(1, 1));
    // Offsets are measured from the anchors, the minimum from the lower left one and the maximum
    // from the upper right one, so an inset is positive in the first and negative in the second.
    child->SetOffsetMin(Vector2(10, 10));
    child->SetOffsetMax(Vector2(-10, -10));
    const Rect r = child->rect();
    EXPECT_FLOAT_EQ(r.width, 780.0f);
    EXPECT_FLOAT_EQ(r.height, 580.0f);
    // The size delta is the size beyond the anchored area: 780 - 800. It is negative when a
    // stretched child is smaller than its parent.
    EXPECT_FLOAT_EQ(child->sizeDelta().x, -20.0f);
    // The insets are equal on both sides, so the centre does not move.
    EXPECT_FLOAT_EQ(child->anchoredPosition().x, 0.0f);
    Vector3 corners[4];
    child->GetWorldCorners(corners);
    // The root is centred on the origin, so its left edge is at -400 and the child's 10 further
    // in. Corner 0 is the bottom left and corner 2 the top right, where y is 300 - 10.
    EXPECT_FLOAT_EQ(corners[0].x, -390.0f);
    EXPECT_FLOAT_EQ(corners[2].y, 290.0f);
}

TEST_F(RectTransformTest, ChildrenFollowTheirParentsRectangleWhenItIsResized) {
    // A screen-sized root, a stretched panel in it, and parts anchored to the panel's corners.
    Ref<RectTransform> root = Make("Root");
    root->SetSizeDelta(Vector2(800, 600));
    Ref<RectTransform> panel = Make("Panel", root);
    panel->SetAnchorMin(Vector2(0, 0));
    panel->SetAnchorMax(Vector2(1, 1));
    // Stretched anchors make this a margin of 10 on each side: the panel is 780 by 580 in the 800
    // by 600 root.
    panel->SetSizeDelta(Vector2(-20, -20));
    struct Case {
        Vector2 anchor, pivot, position;
        Vector3 corner0At800, corner0At1200;  // the bottom left corner in world space
    };
    // For the first part at 800 the panel's top left is (-390, 290). The position moves the pivot
    // to (-378, 278), and the bottom left corner is 30 lower, at 248. At 1200 the panel's top left
    // is (-590, 440), which gives (-578, 398).
    const Case cases[] = {
        {{0, 1}, {0, 1}, {12, -12}, {-378, 248, 0}, {-578, 398, 0}},    // top left
        {{1, 1}, {1, 1}, {-12, -12}, {328, 248, 0}, {528, 398, 0}},     // top right
        {{0.5f, 0}, {0.5f, 0}, {0, 12}, {-25, -278, 0}, {-25, -428, 0}},  // bottom middle
    };
    std::vector<Ref<RectTransform>> parts;
    for (const Case& c : cases) {
        Ref<RectTransform> part = Make("Part", panel);
        part->SetAnchorMin(c.anchor);
        // Equal anchors fix the part to one point of the panel, so its size stays 50 by 30
        // whatever the panel's size.
        part->SetAnchorMax(c.anchor);
        part->SetPivot(c.pivot);
        part->SetAnchoredPosition(c.position);
        part->SetSizeDelta(Vector2(50, 30));
        parts.push_back(part);
    }
    // A grandchild stretched over the last part moves with it.
    Ref<RectTransform> label = Make("Label", parts.back());
    label->SetAnchorMin(Vector2(0, 0));
    label->SetAnchorMax(Vector2(1, 1));
    label->SetSizeDelta(Vector2(0, 0));
    for (const float size : {800.0f, 1200.0f}) {
        // Only the root is changed, to 800 by 600 and then 1200 by 900. No frame runs before the
        // corners are read, so they have to follow through every level at once.
        root->SetSizeDelta(Vector2(size, size * 0.75f));
        for (size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "part " << i << " at " << size);
            Vector3 corners[4];
            parts[i]->GetWorldCorners(corners);
            const Vector3 expected = size == 800.0f ? cases[i].corner0At800 : cases[i].corner0At1200;
            EXPECT_FLOAT_EQ(corners[0].x, expected.x);
            EXPECT_FLOAT_EQ(corners[0].y, expected.y);
        }
        Vector3 own[4], part[4];
        label->GetWorldCorners(own);
        parts.back()->GetWorldCorners(part);
        EXPECT_FLOAT_EQ(own[0].x, part[0].x);
        EXPECT_FLOAT_EQ(own[0].y, part[0].y);
    }
}

TEST_F(RectTransformTest, OffsetsAndAnchoredPositionWithSizeConvertBothWays) {
    struct Case {
        Vector2 pivot, anchoredPosition, sizeDelta, offsetMin, offsetMax;
    };
    // The lower offset is the position minus the pivot's share of the size, and the upper one is
    // the lower plus the size. In the last row -5 - 40 * 1 = -45 and 8 - 80 * 0.25 = -12, then -45
    // + 40 = -5 and -12 + 80 = 68.
    const Case cases[] = {
        {{0.5f, 0.5f}, {0, 0}, {100, 50}, {-50, -25}, {50, 25}},
        {{0, 0}, {10, 20}, {100, 50}, {10, 20}, {110, 70}},
        {{1, 0.25f}, {-5, 8}, {40, 80}, {-45, -12}, {-5, 68}},
    };
    for (const Case& c : cases) {
        Ref<RectTransform> forward = Make("Forward");
        forward->SetPivot(c.pivot);
        forward->SetAnchoredPosition(c.anchoredPosition);
        forward->SetSizeDelta(c.sizeDelta);
        EXPECT_FLOAT_EQ(forward->offsetMin().x, c.offsetMin.x);
        EXPECT_FLOAT_EQ(forward->offsetMin().y, c.offsetMin.y);
        EXPECT_FLOAT_EQ(forward->offsetMax().x, c.offsetMax.x);
        EXPECT_FLOAT_EQ(forward->offsetMax().y, c.offsetMax.y);

        Ref<RectTransform> back = Make("Back");
        // The same pivot is needed here, because the position worked out from the offsets is the
        // pivot's place between them.
        back->SetPivot(c.pivot);
        // Each call sets one corner. Only after both are the size, maximum minus minimum, and the
        // position the ones in the table.
        back->SetOffsetMin(c.offsetMin);
        back->SetOffsetMax(c.offsetMax);
        EXPECT_FLOAT_EQ(back->anchoredPosition().x, c.anchoredPosition.x);
        EXPECT_FLOAT_EQ(back->anchoredPosition().y, c.anchoredPosition.y);
        EXPECT_FLOAT_EQ(back->sizeDelta().x, c.sizeDelta.x);
        EXPECT_FLOAT_EQ(back->sizeDelta().y, c.sizeDelta.y);
    }
}

TEST_F(RectTransformTest, TheAnchoredPositionPlacesThePivotInTheTransform) {
    Ref<RectTransform> root = Make("Root");
    root->SetSizeDelta(Vector2(800, 600));
    Ref<RectTransform> child = Make("Child", root);
    // Both anchors sit on the parent's bottom left corner, which is (-400, -300) from its centre.
    child->SetAnchorMin(Vector2(0, 0));
    child->SetAnchorMax(Vector2(0, 0));
    child->SetAnchoredPosition(Vector2(10, 20));
    // The transform's local position counts from the parent's centre and not from the anchor: -400
    // + 10 across and -300 + 20 up.
    EXPECT_FLOAT_EQ(child->gameObject()->transform()->localPosition().x, -390.0f) << "from the parent's bottom left";
    EXPECT_FLOAT_EQ(child->gameObject()->transform()->localPosition().y, -280.0f);
}

TEST(CanvasScaleTest, TheScaleFactorMatchesHalfByWidthAndHalfByHeight) {
    struct Case {
        float width, height, expected;
    };
    // The first case shows that the default setting is made for 1366 by 768. For 1920 by 1080 the
    // ratios are about 1.4056 and 1.4063, and the factor lies between them; at half of both
    // lengths it is 0.5.
    for (const Case& c : {Case{1366, 768, 1.0f}, Case{1920, 1080, 1.4059f}, Case{683, 384, 0.5f}}) {
        EXPECT_NEAR(CanvasScaleFactor(CanvasScaleSetting{}, c.width, c.height), c.expected, 1e-4f) << c.width;
    }
}

}  // namespace
}  // namespace engine
