/*
 * Checks the lookups of a spline point list on lists filled by hand, so no spline is needed. Most
 * tests share one straight path of 20 m, on which each expected value can be worked out in the
 * head. They cover the way from a distance or fraction to a place on the path, the way back from a
 * place to the nearest distance, and the answers outside the path's range or without points.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/traffic/cars/SplinePointList.h"

namespace longhaul::cars {
namespace {

using engine::Vector3;

// Points at 0, 10 and 20 m along x.
SplinePointList Straight() {
    SplinePointList list;
    // The arguments are x, y, z, distance and fraction. Queries rely on the stored distances and
    // fractions, so these must rise along the list and agree with the positions.
    list.points = {SplinePoint(0, 0, 0, 0, 0), SplinePoint(10, 0, 0, 10, 0.5f), SplinePoint(20, 0, 0, 20, 1)};
    return list;
}

void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(SplinePointListTest, AnEmptyListAnswersZeroEverywhere) {
    const SplinePointList empty;
    EXPECT_EQ(empty.GetLength(), 0.0f);
    ExpectNear(empty.GetPositionAtDistance(5), Vector3::zero);
    ExpectNear(empty.GetPositionAtFraction(0.5f), Vector3::zero);
    ExpectNear(empty.GetDirectionAtDistance(5), Vector3::zero);
    EXPECT_EQ(empty.FindNearestDistance(Vector3(3, 0, 0), 0.01f), 0.0f);
    // The nearest point is the exception to the zeros: without points the answer is the largest
    // float in each component, so a caller can't take it for a place on the path.
    const float big = std::numeric_limits<float>::max();
    ExpectNear(empty.GetNearestPointPosition(Vector3::zero), Vector3(big, big, big));
}

struct PositionCase {
    float distance;
    Vector3 position;
    Vector3 direction;
};

TEST(SplinePointListTest, PositionsAndDirectionsAtDistances) {
    const SplinePointList list = Straight();
    const PositionCase cases[] = {
        {0.0f, Vector3(0, 0, 0), Vector3(1, 0, 0)},    // the first point: direction from 0 to 1
        {10.0f, Vector3(10, 0, 0), Vector3(1, 0, 0)},  // a point's own distance gives the point
        {15.0f, Vector3(15, 0, 0), Vector3(1, 0, 0)},
        {25.0f, Vector3(20, 0, 0), Vector3::zero},      // beyond the end: last point, no direction
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.distance);
        ExpectNear(list.GetPositionAtDistance(c.distance), c.position);
        ExpectNear(list.GetDirectionAtDistance(c.distance), c.direction);
    }
    EXPECT_EQ(list.GetLength(), 20.0f);
    ExpectNear(list.GetPositionAtFraction(1.0f), Vector3(20, 0, 0));
    // 0.75 lies halfway between the stored fractions 0.5 and 1, so the position is halfway between
    // 10 and 20 m.
    ExpectNear(list.GetPositionAtFraction(0.75f), Vector3(15, 0, 0));
}

TEST(SplinePointListTest, DistanceAndFractionConvert) {
    const SplinePointList list = Straight();
    // Input past the end is clamped: 30 m gives fraction 1, and below, fraction 2 gives 20 m.
    const std::pair<float, float> distanceToFraction[] = {{0, 0}, {5, 0.25f}, {10, 0.5f}, {20, 1}, {30, 1}};
    for (auto [d, f] : distanceToFraction) EXPECT_FLOAT_EQ(list.GetFractionAtDistance(d), f) << d;
    const std::pair<float, float> fractionToDistance[] = {{0, 0}, {0.25f, 5}, {0.75f, 15}, {2, 20}};
    for (auto [f, d] : fractionToDistance) EXPECT_FLOAT_EQ(list.GetDistanceAtFraction(f), d) << f;
}

TEST(SplinePointListTest, NearestDistanceBisectsToTheTolerance) {
    const SplinePointList list = Straight();
    int iterations = 0;
    const float found = list.FindNearestDistance(Vector3(12, 0, 0), 0.01f, &iterations);
    EXPECT_NEAR(found, 12.0f, 0.05f);
    // Plain halving brings 20 m under 0.01 m in 11 steps, so 40 is a generous bound against a
    // search that fails to close in.
    EXPECT_LE(iterations, 40);
    EXPECT_GT(iterations, 1);
    // A huge tolerance answers the lower bracket at once.
    EXPECT_EQ(list.FindNearestDistance(Vector3(12, 0, 0), 1000.0f, &iterations), 0.0f);
    // The bracket of 20 m is already narrower than the tolerance, so no step is taken.
    EXPECT_EQ(iterations, 0);
    // Off the path, the nearest distance is that of the foot of the perpendicular.
    EXPECT_NEAR(list.FindNearestDistance(Vector3(17, 0, 4), 0.01f), 17.0f, 0.05f);
    // This lookup returns a stored point and does not interpolate: (14, 0, 3) is 5 m from the
    // point at 10 and about 6.7 m from the one at 20.
    ExpectNear(list.GetNearestPointPosition(Vector3(14, 0, 3)), Vector3(10, 0, 0));
}

}  // namespace
}  // namespace longhaul::cars
