/*
 * Runs tables of hand-computed cases through the Geometry2D helpers, which work on the x-z plane
 * or on plain 2D vectors. The closest-point test feeds each row to two variants that differ just
 * in the height they return. The crossing test checks both the verdict and the output argument.
 */
#include <gtest/gtest.h>

#include "game/traffic/Geometry2D.h"

namespace longhaul {
namespace {

struct ClosestCase {
    Vector3 a, b, p;
    // Both share x and z. `interpolated` takes its height along a to b, so t = 0.5 between heights
    // 0 and 2 gives 1; `keepHeight` takes p's 7.
    Vector3 interpolated, keepHeight;
};

TEST(Geometry2DTest, ClosestPointOnSegmentInterpolatesOrKeepsTheHeight) {
    const ClosestCase cases[] = {
        {{0, 0, 0}, {10, 2, 0}, {5, 7, 5}, {5, 1, 0}, {5, 7, 0}},      // middle, t = 0.5
        {{0, 0, 0}, {10, 2, 0}, {15, 7, 1}, {10, 2, 0}, {10, 7, 0}},   // beyond b
        {{0, 0, 0}, {10, 2, 0}, {-3, 7, -1}, {0, 0, 0}, {0, 7, 0}},    // before a
        {{1, 0, 1}, {1, 5, 1}, {4, 3, 4}, {1, 0, 1}, {1, 3, 1}},       // no horizontal length
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Geometry2D::ClosestPointOnSegmentXZ(c.a, c.b, c.p), c.interpolated) << c.p.x;
        EXPECT_EQ(Geometry2D::ClosestPointOnSegmentXZKeepY(c.a, c.b, c.p), c.keepHeight) << c.p.x;
    }
}

struct CrossCase {
    Vector2 p1, p2, p3, p4;
    bool crosses;
    Vector2 hit;
};

TEST(Geometry2DTest, SegmentsCrossIncludingEndPointsButNeverWhenParallel) {
    const CrossCase cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}},
        {{0, 0}, {2, 0}, {2, 0}, {2, 3}, true, {2, 0}},     // touch at an end point
        {{0, 0}, {2, 0}, {0, 1}, {2, 1}, false, {}},        // parallel
        {{0, 0}, {4, 0}, {2, 0}, {6, 0}, false, {}},        // collinear overlap
        {{0, 0}, {1, 1}, {5, 5}, {6, 4}, false, {}},        // boxes apart
        {{0, 0}, {2, 2}, {3, 0}, {2.6f, 1}, false, {}},     // lines cross outside the segments
    };
    for (const auto& c : cases) {
        // A value no row expects, so that a stray write shows up.
        Vector2 hit(-99, -99);
        EXPECT_EQ(Geometry2D::SegmentIntersection(c.p1, c.p2, c.p3, c.p4, hit), c.crosses) << c.p3.x << "," << c.p3.y;
        EXPECT_EQ(hit, c.crosses ? c.hit : Vector2(-99, -99)) << "hit is written only on a crossing";
    }
    Vector2 hit;
    // Where they cross, the segments are at heights 5 and 4, so height plays no part in the
    // verdict.
    ASSERT_TRUE(Geometry2D::IntersectSegmentsXZ({0, 5, 0}, {2, 5, 2}, {0, -1, 2}, {2, 9, 0}, hit));
    EXPECT_EQ(hit, Vector2(1, 1)) << "the crossing as (x, z)";
}

}  // namespace
}  // namespace longhaul
