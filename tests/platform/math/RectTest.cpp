/*
 * Checks a rectangle built from a position and a size, whose max edges come from adding the two.
 * The cases cover the derived values, the setters, the point test and the overlap test. Rectangles
 * with a negative size appear in the last two, where an extra true argument makes the call accept
 * them.
 */
#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "platform/math/Rect.h"

namespace engine {
namespace {

TEST(RectTest, EdgesAndDerivedValues) {
    Rect r(1, 2, 4, 6);
    EXPECT_EQ(r.xMin(), 1.0f);
    EXPECT_EQ(r.xMax(), 5.0f);
    EXPECT_EQ(r.yMin(), 2.0f);
    EXPECT_EQ(r.yMax(), 8.0f);
    EXPECT_EQ(r.center(), Vector2(3, 5));
    EXPECT_EQ(r.size(), Vector2(4, 6));
    EXPECT_EQ(r.position(), Vector2(1, 2));
    EXPECT_EQ(r.min(), Vector2(1, 2));
    EXPECT_EQ(r.max(), Vector2(5, 8));
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 5, 8), r);
    EXPECT_EQ(Rect(Vector2(1, 2), Vector2(4, 6)), r);
    EXPECT_NE(Rect(1, 2, 4, 6.5f), r);
}

TEST(RectTest, SettingAnEdgeKeepsTheOppositeEdge) {
    Rect r(1, 2, 4, 6);
    // Moving one edge changes the size: with xMax held at 5, xMin 0 makes the width 5. Each later
    // call starts from the result of the one before.
    r.SetXMin(0);
    EXPECT_EQ(r, Rect(0, 2, 5, 6));
    r.SetYMax(10);
    EXPECT_EQ(r, Rect(0, 2, 5, 8));
    r.SetMin(Vector2(1, 1));
    EXPECT_EQ(r.max(), Vector2(5, 10));
    r.SetMax(Vector2(3, 3));
    EXPECT_EQ(r, Rect(1, 1, 2, 2));
    r.SetCenter(Vector2(0, 0));  // keeps the size
    EXPECT_EQ(r, Rect(-1, -1, 2, 2));
    r.SetSize(Vector2(4, 4));
    r.SetPosition(Vector2(7, 7));
    EXPECT_EQ(r, Rect(7, 7, 4, 4));
}

TEST(RectTest, ContainsIncludesTheMinEdgesButNotTheMaxEdges) {
    Rect r(0, 0, 10, 5);
    struct Case { Vector2 point; bool inside; };
    const Case cases[] = {
        {{0, 0}, true}, {{5, 2}, true}, {{9.99f, 4.99f}, true}, {{10, 2}, false},
        {{5, 5}, false}, {{-0.01f, 2}, false}, {{5, -1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.point));
        EXPECT_EQ(r.Contains(c.point), c.inside);
        EXPECT_EQ(r.Contains(Vector3(c.point.x, c.point.y, 99)), c.inside);
    }
    // The negative size runs from 10 back to 0 and from 5 back to 0, so the point lies between the
    // edges.
    Rect inverted(10, 5, -10, -5);
    EXPECT_FALSE(inverted.Contains(Vector2(5, 2)));
    EXPECT_TRUE(inverted.Contains(Vector2(5, 2), true));
}

TEST(RectTest, OverlapsNeedsSharedAreaNotJustAnEdge) {
    Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.Overlaps(Rect(5, 5, 10, 10)));
    EXPECT_TRUE(r.Overlaps(Rect(2, 2, 1, 1)));
    EXPECT_FALSE(r.Overlaps(Rect(10, 0, 5, 5)));
    EXPECT_FALSE(r.Overlaps(Rect(-5, 20, 5, 5)));
    Rect inverted(15, 15, -10, -10);
    // Seen in order this rectangle covers 5 to 15 on both axes, which shares 5 to 10 with r.
    EXPECT_FALSE(r.Overlaps(inverted));
    EXPECT_TRUE(r.Overlaps(inverted, true));
}

}  // namespace
}  // namespace engine
