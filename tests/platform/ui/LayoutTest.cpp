// Layout groups: horizontal and vertical placement with padding, spacing and expansion, grids
// that wrap, and rebuilding once per frame or at once on request.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutRebuilder.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

// Builds groups and children, and measures them along a numbered axis, 0 for x and 1 for y, so
// that one test body can check both directions with the same numbers.
class LayoutTest : public test::PlatformTest {
protected:
    template <class Group>
    Ref<Group> MakeGroup(Vector2 size) {
        // The rectangle is added and sized before the group component, so the group has its area
        // from the start.
        Ref<GameObject> object = GameObject::Create("Group");
        object->AddComponent<RectTransform>()->SetSizeDelta(size);
        return object->AddComponent<Group>();
    }
    // A negative preferred length means the child gets no LayoutElement at all, while 0 would add
    // one asking for a length of zero. The axis picks which of the two preferred lengths is set.
    Ref<RectTransform> Child(const Ref<Behaviour>& group, float preferred = -1.0f, int axis = 0) {
        Ref<GameObject> object = GameObject::Create("Child");
        object->transform()->SetParent(group->gameObject()->transform(), false);
        Ref<RectTransform> rect = object->AddComponent<RectTransform>();
        if (preferred >= 0.0f) {
            Ref<LayoutElement> e = object->AddComponent<LayoutElement>();
            (axis == 0 ? e->preferredWidth : e->preferredHeight) = preferred;
        }
        return rect;
    }
    // The child's start edge from the group's left or top, and its size, along an axis.
    static float Start(const RectTransform& r, int axis) {
        // The anchored position is the pivot's, so the pivot's share of the size is taken off to
        // reach the edge. Vertically y grows upwards, so the top edge is found and negated: with a
        // height of 90, a pivot of 0.5 and y at -55, the top is at -10 and the start is 10. This
        // holds for children anchored to the group's top left corner.
        return axis == 0 ? r.anchoredPosition().x - r.sizeDelta().x * r.pivot().x
                         : -(r.anchoredPosition().y + r.sizeDelta().y * (1.0f - r.pivot().y));
    }
    static float Size(const RectTransform& r, int axis) { return axis == 0 ? r.rect().width : r.rect().height; }
    // Lays the group out without running a frame. The group's object must have a RectTransform, as
    // MakeGroup ensures, because it is dereferenced here.
    static void Rebuild(const Ref<Behaviour>& group) {
        LayoutRebuilder::ForceRebuildLayoutImmediate(*group->gameObject()->GetComponent<RectTransform>());
    }
};

TEST_F(LayoutTest, HorizontalAndVerticalGroupsShareTheirLengthAmongForceExpandedChildren) {
    for (int axis : {0, 1}) {
        SCOPED_TRACE(axis);
        Ref<HorizontalOrVerticalLayoutGroup> group;
        // Both kinds are held through their common base, so the padding, spacing and expectations
        // below are shared.
        if (axis == 0) group = MakeGroup<HorizontalLayoutGroup>(Vector2(300, 50));
        else group = MakeGroup<VerticalLayoutGroup>(Vector2(50, 300));
        group->padding = {10, 10, 10, 10};
        group->spacing = 5;
        Ref<RectTransform> children[] = {Child(group), Child(group), Child(group)};
        Rebuild(group);
        // Padding leaves 300 - 20 = 280, the two gaps take 10 and the remaining 270 is split into
        // three lengths of 90. Each start is the one before plus 90 + 5.
        const float starts[] = {10, 105, 200};
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(Size(*children[i], axis), 90.0f) << i;
            EXPECT_FLOAT_EQ(Start(*children[i], axis), starts[i]) << i;
        }
        // Across the group there is no sharing: the child gets 50 less the padding of 10 on both
        // sides.
        EXPECT_FLOAT_EQ(Size(*children[0], 1 - axis), 30.0f) << "across: the inner length";
    }
}

TEST_F(LayoutTest, WithoutExpansionAChildTakesItsPreferredLength) {
    for (int axis : {0, 1}) {
        SCOPED_TRACE(axis);
        Ref<HorizontalOrVerticalLayoutGroup> group;
        if (axis == 0) group = MakeGroup<HorizontalLayoutGroup>(Vector2(300, 50));
        else group = MakeGroup<VerticalLayoutGroup>(Vector2(50, 300));
        // With expansion left on, the only child would be stretched over the whole 300 and its
        // preferred length would not show.
        group->childForceExpandWidth = group->childForceExpandHeight = false;
        Ref<RectTransform> child = Child(group, 120.0f, axis);
        Rebuild(group);
        EXPECT_FLOAT_EQ(Size(*child, axis), 120.0f);
        EXPECT_FLOAT_EQ(Start(*child, axis), 0.0f);
    }
}

TEST_F(LayoutTest, AGridWithAColumnCountWrapsTheNextChild) {
    Ref<GridLayoutGroup> grid = MakeGroup<GridLayoutGroup>(Vector2(400, 400));
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 3;
    grid->cellSize = Vector2(50, 40);
    grid->spacing = Vector2(5, 6);
    Ref<RectTransform> children[] = {Child(grid), Child(grid), Child(grid), Child(grid)};
    Rebuild(grid);
    // Two columns of 50 + 5 lie before the third child, which is still in the first row.
    EXPECT_FLOAT_EQ(Start(*children[2], 0), 110.0f);
    EXPECT_FLOAT_EQ(Start(*children[2], 1), 0.0f);
    EXPECT_FLOAT_EQ(Start(*children[3], 0), 0.0f) << "the fourth child starts the second row";
    // One row of 40 plus the vertical spacing of 6.
    EXPECT_FLOAT_EQ(Start(*children[3], 1), 46.0f);
    EXPECT_FLOAT_EQ(Size(*children[3], 0), 50.0f);
}

TEST_F(LayoutTest, AContentSizeFitterGivesAScrollContentItsPreferredHeight) {
    // The starting height of 10 is far below what the children need, so the final height can only
    // come from the fitter.
    Ref<VerticalLayoutGroup> group = MakeGroup<VerticalLayoutGroup>(Vector2(200, 10));
    group->spacing = 4;
    // The two sixes are the vertical padding; both are counted in the expected height.
    group->padding = {0, 0, 6, 6};
    group->childForceExpandHeight = false;
    for (float h : {30.0f, 50.0f, 20.0f}) Child(group, h, 1);
    group->gameObject()->AddComponent<ContentSizeFitter>();
    Rebuild(group);
    // The sum is 120: three children, two gaps between them, and the padding at both ends.
    EXPECT_FLOAT_EQ(group->gameObject()->GetComponent<RectTransform>()->rect().height, 6 + 30 + 4 + 50 + 4 + 20 + 6);
}

TEST_F(LayoutTest, ATextChangeRebuildsOnceInTheFrameAndASteadyFrameRebuildsNothing) {
    Ref<HorizontalLayoutGroup> group = MakeGroup<HorizontalLayoutGroup>(Vector2(300, 50));
    Ref<RectTransform> child = Child(group);
    Ref<Text> text = child->gameObject()->AddComponent<Text>();
    // Lets the rebuilds caused by creating the objects finish, so that the count taken next is a
    // steady one.
    Frames(2);
    // The counter only matters by its growth, so the checks compare against this starting value.
    const auto before = LayoutRebuilder::rebuildCount();
    Frames(3);
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), before) << "steady frames";
    text->SetText("Fuel");
    text->SetText("Fuel low");
    // Both changes belong to the same layout, so they are merged into one pending entry and cost
    // one rebuild in the next frame.
    EXPECT_EQ(LayoutRebuilder::pendingCount(), 1);
    Frames(1);
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), before + 1);
    // The entry is gone once it has been served; further frames must not repeat it.
    Frames(2);
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), before + 1);
}

TEST_F(LayoutTest, TheRefreshRequestRebuildsAtOnce) {
    Ref<HorizontalLayoutGroup> group = MakeGroup<HorizontalLayoutGroup>(Vector2(300, 50));
    Ref<RectTransform> a = Child(group);
    // Lays out the first child alone, over the full width. The second is added after this frame,
    // so its place is not settled yet.
    Frames(1);
    Ref<RectTransform> b = Child(group);
    const int requests = LayoutRebuilder::requests();
    // No frame runs between this call and the checks, so the new sizes show that the work is done
    // inside the call and not queued.
    LayoutRebuilder::MarkLayoutForRebuild();
    EXPECT_EQ(LayoutRebuilder::requests(), requests + 1);
    // With no padding or spacing set, two children share 300 equally and the second starts where
    // the first ends.
    EXPECT_FLOAT_EQ(Size(*a, 0), 150.0f);
    EXPECT_FLOAT_EQ(Start(*b, 0), 150.0f);
}

}  // namespace
}  // namespace engine
