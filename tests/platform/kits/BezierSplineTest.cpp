// The authoring spline: length, segment parameters, clamped distances, tangents and up vectors.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/kits/BezierSpline.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class BezierSplineTest : public test::PlatformTest {
protected:
    // The control points are given relative to the origin, at 0, 10 and 30 along x. The uneven
    // gaps make parameter and distance differ, so mixing up the two shows.
    Ref<BezierSpline> Straight(const Vector3& origin) {
        Ref<BezierSpline> spline = BezierSpline::Create("Road", origin);
        for (float x : {0.0f, 10.0f, 30.0f}) spline->AddControlPoint({Vector3(x, 0, 0), {}, {}, true});
        return spline;
    }
};

TEST_F(BezierSplineTest, StraightSplineMeasuresAndClampsAlongItsPoints) {
    Ref<BezierSpline> spline = Straight(Vector3(100, 2, 50));
    EXPECT_NEAR(spline->GetLength(), 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(spline->GetSegmentStart(0), 0.0f);
    // Each segment gets an equal share of the parameter range whatever its length: the second
    // starts at 0.5, although that is only 10 of 30 units along.
    EXPECT_FLOAT_EQ(spline->GetSegmentStart(1), 0.5f);
    EXPECT_FLOAT_EQ(spline->GetSegmentStart(2), 1.0f);
    struct Case {
        float t;
        float distance;
    };
    for (const Case c : {Case{-1.0f, 0.0f}, Case{0.0f, 0.0f}, Case{0.5f, 10.0f}, Case{1.0f, 30.0f}, Case{3.0f, 30.0f}})
        EXPECT_NEAR(spline->ParameterToDistance(c.t), c.distance, 1e-3f) << "t " << c.t;
    // And back: the control points' parameters, distances clamped to the length, and between
    // them the parameter whose distance it is.
    for (const Case c : {Case{0.0f, -5.0f}, Case{0.0f, 0.0f}, Case{0.5f, 10.0f}, Case{1.0f, 30.0f}, Case{1.0f, 45.0f}})
        EXPECT_NEAR(spline->DistanceToParameter(c.distance), c.t, 1e-3f) << "distance " << c.distance;
    // Distances inside the segments have no exact parameter to compare with, so they are checked
    // by going there and back, and by position: 15 units along must lie at x = 115.
    for (const float d : {5.0f, 15.0f, 20.0f, 29.0f}) {
        const float t = spline->DistanceToParameter(d);
        EXPECT_NEAR(spline->ParameterToDistance(t), d, 1e-3f) << "distance " << d;
        EXPECT_NEAR(spline->GetPosition(t).x, 100.0f + d, 0.05f) << "distance " << d;
    }
    const Vector3 p = spline->GetControlPointPosition(1);
    EXPECT_FLOAT_EQ(p.x, 110.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        EXPECT_NEAR(spline->GetTangent(t).x, 1.0f, 1e-5f) << t;
        EXPECT_NEAR(spline->GetUp(t).y, 1.0f, 1e-5f) << t;
    }
}

TEST_F(BezierSplineTest, ManualHandlesBendTheCurve) {
    // A quarter circle of radius 100 from its usual four-point Bezier approximation.
    const float k = 0.5522847f * 100.0f;
    Ref<BezierSpline> spline = BezierSpline::Create("Bend", Vector3::zero);
    // The handles are offsets from their control point. The curve leaves along +z and arrives
    // along +x, as the tangent checks expect.
    spline->AddControlPoint({Vector3(0, 0, 0), Vector3(0, 0, -k), Vector3(0, 0, k), false});
    spline->AddControlPoint({Vector3(100, 0, 100), Vector3(-k, 0, 0), Vector3(k, 0, 0), false});
    // A quarter of a circle of radius 100 is 2 * pi * 100 / 4 = 50 * pi, about 157.08.
    EXPECT_NEAR(spline->GetLength(), 3.14159265f * 50.0f, 0.2f);
    EXPECT_NEAR(spline->GetTangent(0.0f).z, 1.0f, 1e-5f);
    EXPECT_NEAR(spline->GetTangent(1.0f).x, 1.0f, 1e-5f);
    const Vector3 up = spline->GetUp(0.5f);
    // The up vector must stay perpendicular to the tangent; since this curve lies flat in the xz
    // plane, that leaves it pointing along y.
    EXPECT_NEAR(Vector3::Dot(up, spline->GetTangent(0.5f)), 0.0f, 1e-5f);
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);

    // Dropping the handles at the end flattens the curve towards the straight line of about 141.4,
    // so a length kept from before the change would be too long.
    spline->SetControlPoint(1, {Vector3(100, 0, 100), {}, {}, false});
    EXPECT_LT(spline->GetLength(), 3.14159265f * 50.0f - 1.0f) << "the table follows a changed point";
}

TEST_F(BezierSplineTest, SplinesOfOnePointOrNoneHaveNoLength) {
    Ref<BezierSpline> spline = BezierSpline::Create("Empty", Vector3(5, 0, 5));
    EXPECT_EQ(spline->GetLength(), 0.0f);
    EXPECT_EQ(spline->ParameterToDistance(0.5f), 0.0f);
    spline->AddControlPoint({Vector3(1, 0, 0), {}, {}, true});
    EXPECT_EQ(spline->GetLength(), 0.0f);
    // With a single point there is no direction, so the tangent is the zero vector instead of a
    // division by zero, while the up vector still points along y.
    EXPECT_EQ(spline->GetTangent(0.5f).sqrMagnitude(), 0.0f);
    EXPECT_FLOAT_EQ(spline->GetUp(0.5f).y, 1.0f);
    EXPECT_EQ(spline->gameObject()->name(), "Empty");
    EXPECT_FLOAT_EQ(spline->GetControlPointPosition(0).x, 6.0f);
}

}  // namespace
}  // namespace engine
