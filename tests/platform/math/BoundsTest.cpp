/*
 * Checks axis-aligned boxes made from a centre and a full size: the values derived from them,
 * growing, and the point and box queries. Size is the whole edge and extents are half of it, which
 * is easy to mix up when reading the numbers. Edges count as inside for both Contains and
 * Intersects.
 */
#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "platform/math/Bounds.h"

namespace engine {
namespace {

TEST(BoundsTest, CentreSizeExtentsMinAndMax) {
    Bounds b(Vector3(1, 2, 3), Vector3(2, 4, 6));
    EXPECT_EQ(b.center(), Vector3(1, 2, 3));
    EXPECT_EQ(b.extents(), Vector3(1, 2, 3));
    EXPECT_EQ(b.size(), Vector3(2, 4, 6));
    EXPECT_EQ(b.min(), Vector3(0, 0, 0));
    EXPECT_EQ(b.max(), Vector3(2, 4, 6));
    // The centre is the middle of the two corners, (1, 0, 0), and the size their difference, (4,
    // 2, 2).
    b.SetMinMax(Vector3(-1, -1, -1), Vector3(3, 1, 1));
    EXPECT_EQ(b, Bounds(Vector3(1, 0, 0), Vector3(4, 2, 2)));
    // Moving the minimum leaves the maximum in place, so centre and size both change.
    b.SetMin(Vector3(0, 0, 0));
    EXPECT_EQ(b.max(), Vector3(3, 1, 1));
    b.SetSize(Vector3(2, 2, 2));
    EXPECT_EQ(b.extents(), Vector3(1, 1, 1));
}

TEST(BoundsTest, ExpandAddsToTheSize) {
    Bounds b(Vector3::zero, Vector3(2, 2, 2));
    // The amount is added to the size, not to each side: 2 + 2 = 4, so each face moves by 1.
    b.Expand(2.0f);
    EXPECT_EQ(b.size(), Vector3(4, 4, 4));
    EXPECT_EQ(b.extents(), Vector3(2, 2, 2));
    EXPECT_EQ(b.center(), Vector3::zero);
    // Works per axis, and a negative amount shrinks: 4 - 1 = 3 in z.
    b.Expand(Vector3(2, 0, -1));
    EXPECT_EQ(b.size(), Vector3(6, 4, 3));
}

TEST(BoundsTest, EncapsulateGrowsOnlyAsFarAsNeeded) {
    Bounds b(Vector3::zero, Vector3(2, 2, 2));
    b.Encapsulate(Vector3(0.5f, 0, 0));  // already inside
    EXPECT_EQ(b, Bounds(Vector3::zero, Vector3(2, 2, 2)));
    // Only the +x face moves, so the centre shifts to x = 2.
    b.Encapsulate(Vector3(5, 0, 0));
    EXPECT_EQ(b.min(), Vector3(-1, -1, -1));
    EXPECT_EQ(b.max(), Vector3(5, 1, 1));
    // This box reaches from 9.5 to 10.5 in y and is already covered in x and z, so only the top
    // moves.
    b.Encapsulate(Bounds(Vector3(0, 10, 0), Vector3(1, 1, 1)));
    EXPECT_EQ(b.min(), Vector3(-1, -1, -1));
    EXPECT_EQ(b.max(), Vector3(5, 10.5f, 1));
    EXPECT_TRUE(b.Contains(Vector3(5, 10.5f, 1)));
}

TEST(BoundsTest, ContainsIsInclusive) {
    Bounds b(Vector3::zero, Vector3(2, 2, 2));
    struct Case { Vector3 point; bool inside; };
    const Case cases[] = {
        {{0, 0, 0}, true},  {{1, 1, 1}, true},     {{-1, 0.5f, -1}, true},
        {{1.01f, 0, 0}, false}, {{0, -1.01f, 0}, false}, {{0, 0, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.point));
        EXPECT_EQ(b.Contains(c.point), c.inside);
    }
}

TEST(BoundsTest, IntersectsCountsTouchingBoxes) {
    Bounds b(Vector3::zero, Vector3(2, 2, 2));
    EXPECT_TRUE(b.Intersects(Bounds(Vector3(1.5f, 0, 0), Vector3(1, 1, 1))));
    EXPECT_TRUE(b.Intersects(Bounds(Vector3(2, 0, 0), Vector3(2, 2, 2))));  // faces touch
    // The first box ends at x = 1 and this one begins at 1.1, which leaves a gap.
    EXPECT_FALSE(b.Intersects(Bounds(Vector3(2.1f, 0, 0), Vector3(2, 2, 2))));
    EXPECT_FALSE(b.Intersects(Bounds(Vector3(0, 0, -5), Vector3(1, 1, 1))));
}

TEST(BoundsTest, ClosestPointAndSqrDistance) {
    Bounds b(Vector3::zero, Vector3(2, 2, 2));
    EXPECT_EQ(b.ClosestPoint(Vector3(0.5f, 0, 0)), Vector3(0.5f, 0, 0));
    // Each axis is clamped by itself: 4 becomes 1, 0 stays and -3 becomes -1.
    EXPECT_EQ(b.ClosestPoint(Vector3(4, 0, -3)), Vector3(1, 0, -1));
    // 3 * 3 + 2 * 2 = 13, measured to the closest point found above.
    EXPECT_FLOAT_EQ(b.SqrDistance(Vector3(4, 0, -3)), 13.0f);
    EXPECT_EQ(b.SqrDistance(Vector3(0.5f, 0.5f, 0.5f)), 0.0f);
}

}  // namespace
}  // namespace engine
