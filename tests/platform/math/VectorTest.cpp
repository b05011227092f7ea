/*
 * Checks the arithmetic, geometry and smoothing of the two, three and four component vectors. Most
 * results are compared with the vectors' own tolerant equality, so its threshold is pinned by a
 * test too, and single floats are compared where that tolerance could hide a difference. Vector3
 * carries the bulk of the cases, with spot checks that the other sizes agree. The damping tests
 * are the ones that carry state: a velocity passed by the caller is updated by one call and read
 * by the next.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "MathTestUtil.h"
#include "platform/math/Vector4.h"

namespace engine {
namespace {

using test::Near;

// The constants are usable at compile time.
static_assert(Vector3::forward.z == 1.0f && Vector2::left.x == -1.0f && Vector4::one.w == 1.0f);

TEST(VectorTest, CrossProductFollowsTheLeftHandedAxes) {
    EXPECT_EQ(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
    EXPECT_EQ(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right);
    EXPECT_EQ(Vector3::Cross(Vector3::forward, Vector3::right), Vector3::up);
    EXPECT_EQ(Vector3::Cross(Vector3::up, Vector3::right), Vector3::back);
    // Worked out: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3. With no axis-aligned input, a
    // swapped term shows up here.
    EXPECT_EQ(Vector3::Cross(Vector3(1, 2, 3), Vector3(4, 5, 6)), Vector3(-3, 6, -3));
}

TEST(VectorTest, EqualityAllowsASquaredDifferenceBelowOneTenBillionth) {
    // 5e-6 apart: squared 2.5e-11, equal. 2e-5 apart: squared 4e-10, different.
    EXPECT_EQ(Vector3(1, 2, 3), Vector3(1, 2, 3.000005f));
    EXPECT_NE(Vector3(1, 2, 3), Vector3(1, 2, 3.00002f));
    EXPECT_EQ(Vector2(1, 2), Vector2(1.000005f, 2));
    EXPECT_NE(Vector2(1, 2), Vector2(1.00002f, 2));
    EXPECT_EQ(Vector4(1, 2, 3, 4), Vector4(1, 2, 3, 4.000005f));
    EXPECT_NE(Vector4(1, 2, 3, 4), Vector4(1, 2, 3, 4.00002f));
}

TEST(VectorTest, ArithmeticAndCompoundOperators) {
    Vector3 v(1, 2, 3);
    EXPECT_EQ(v + Vector3(1, 1, 1), Vector3(2, 3, 4));
    EXPECT_EQ(v - Vector3(1, 1, 1), Vector3(0, 1, 2));
    EXPECT_EQ(v * 2.0f, Vector3(2, 4, 6));
    EXPECT_EQ(2.0f * v, Vector3(2, 4, 6));
    EXPECT_EQ(v / 2.0f, Vector3(0.5f, 1, 1.5f));
    EXPECT_EQ(-v, Vector3(-1, -2, -3));
    // The four compound operators run on one value: (2, 3, 4), then (4, 6, 8), then (4, 6, 0),
    // then (1, 1.5, 0).
    v += Vector3::one;
    v *= 2.0f;
    v -= Vector3(0, 0, 8);
    v /= 4.0f;
    EXPECT_EQ(v, Vector3(1, 1.5f, 0));
    Vector2 w(3, 4);
    w -= Vector2(1, 1);
    EXPECT_EQ(w * 0.5f, Vector2(1, 1.5f));
    EXPECT_EQ(Vector4(1, 2, 3, 4) * 2.0f - Vector4::one, Vector4(1, 3, 5, 7));
}

TEST(VectorTest, IndexingReadsAndWritesComponentsAndRejectsBadIndices) {
    Vector3 v(1, 2, 3);
    v[2] = 7.0f;
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v.z, 7.0f);
    // The first index past the end is refused, and so is a negative one, so the check has to cover
    // both sides. The limit follows the vector's own size: 2 is valid here but not for a Vector2.
    EXPECT_THROW(v[3], std::out_of_range);
    EXPECT_THROW(v[-1], std::out_of_range);
    EXPECT_THROW(Vector2()[2], std::out_of_range);
    EXPECT_THROW(Vector4()[4], std::out_of_range);
}

TEST(VectorTest, ConversionsAddOrDropTheLastComponent) {
    // Copy initialisation compiles only while the conversion is implicit, so making one of these
    // constructors or operators explicit breaks the build of this test. Components that the source
    // lacks become 0, including w.
    Vector3 fromV2 = Vector2(1, 2);
    EXPECT_EQ(fromV2, Vector3(1, 2, 0));
    Vector2 fromV3 = Vector3(1, 2, 3);
    EXPECT_EQ(fromV3, Vector2(1, 2));
    Vector4 fromV3w = Vector3(1, 2, 3);
    EXPECT_EQ(fromV3w, Vector4(1, 2, 3, 0));
    Vector3 fromV4 = Vector4(1, 2, 3, 4);
    EXPECT_EQ(fromV4, Vector3(1, 2, 3));
}

TEST(VectorTest, NormalisingATinyVectorGivesZero) {
    EXPECT_EQ(Vector3(3, 4, 0).normalized(), Vector3(0.6f, 0.8f, 0));
    EXPECT_FLOAT_EQ(Vector3(3, 4, 12).magnitude(), 13.0f);
    EXPECT_FLOAT_EQ(Vector3(3, 4, 12).sqrMagnitude(), 169.0f);
    EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero);
    // The cut-off lies between these two lengths: 1e-5 still gives zero and 2e-5 gives a unit
    // vector. Reading x as a plain float asks for an exact 0, whereas vector equality would also
    // accept a tiny leftover.
    EXPECT_EQ(Vector3(1e-5f, 0, 0).normalized().x, 0.0f);
    EXPECT_EQ(Vector3(2e-5f, 0, 0).normalized().x, 1.0f);
    EXPECT_EQ(Vector2(0, -5).normalized(), Vector2::down);
    EXPECT_EQ(Vector4(0, 0, 0, 2).normalized(), Vector4(0, 0, 0, 1));
    Vector3 v(0, 0, -9);
    v.Normalize();
    EXPECT_EQ(v, Vector3::back);
}

TEST(VectorTest, AnglesAreUnsignedDegreesAndZeroForAZeroVector) {
    struct Case { Vector3 from; Vector3 to; float angle; float signedAboutUp; };
    // The sign follows the cross product of from and to against the axis: forward x right is up,
    // hence +90, and the reverse order gives -90. For opposite vectors the cross product is zero
    // and the angle counts as positive, hence +180.
    const Case cases[] = {
        {Vector3::right, Vector3::forward, 90.0f, -90.0f},
        {Vector3::forward, Vector3::right, 90.0f, 90.0f},
        {Vector3::right, Vector3::left, 180.0f, 180.0f},
        {Vector3(1, 0, 1), Vector3::forward, 45.0f, -45.0f},
        {Vector3::zero, Vector3::up, 0.0f, 0.0f},
        {Vector3(2, 0, 0), Vector3(5, 0, 0), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.from) + " to " + testing::PrintToString(c.to));
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 1e-3f);
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, Vector3::up), c.signedAboutUp, 1e-3f);
    }
    EXPECT_NEAR(Vector2::Angle(Vector2::right, Vector2(-1, 1)), 135.0f, 1e-3f);
    // In two dimensions a counterclockwise turn is positive.
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right, Vector2::up), 90.0f, 1e-3f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right, Vector2::down), -90.0f, 1e-3f);
    EXPECT_EQ(Vector2::Angle(Vector2::zero, Vector2::up), 0.0f);
}

TEST(VectorTest, LerpClampsTButTheUnclampedFormExtrapolates) {
    Vector3 a(0, 0, 0), b(10, 20, 30);
    EXPECT_EQ(Vector3::Lerp(a, b, 0.5f), Vector3(5, 10, 15));
    // A t of 2 acts as 1 and a t of -1 as 0, so the result stays between the end points. The
    // unclamped form below takes t as given and lands at twice b.
    EXPECT_EQ(Vector3::Lerp(a, b, 2.0f), b);
    EXPECT_EQ(Vector3::Lerp(a, b, -1.0f), a);
    EXPECT_EQ(Vector3::LerpUnclamped(a, b, 2.0f), Vector3(20, 40, 60));
    EXPECT_EQ(Vector2::Lerp(Vector2::zero, Vector2::one, 4.0f), Vector2::one);
    EXPECT_EQ(Vector4::LerpUnclamped(Vector4::zero, Vector4::one, -1.0f), -Vector4::one);
}

TEST(VectorTest, MoveTowardsStepsAlongTheLineAndANegativeStepMovesAway) {
    Vector3 current(0, 0, 0), target(0, 3, 4);
    // The target is 5 away, so a step of 1 covers a fifth of the way: (0, 3/5, 4/5).
    EXPECT_EQ(Vector3::MoveTowards(current, target, 1.0f), Vector3(0, 0.6f, 0.8f));
    // A step equal to the distance, or longer, gives the target itself and does not run past it.
    EXPECT_EQ(Vector3::MoveTowards(current, target, 5.0f), target);
    EXPECT_EQ(Vector3::MoveTowards(current, target, 50.0f), target);
    EXPECT_EQ(Vector3::MoveTowards(current, target, -1.0f), Vector3(0, -0.6f, -0.8f));
    // At the target there is no direction to move away in, so even a negative step leaves the
    // point where it is.
    EXPECT_EQ(Vector3::MoveTowards(target, target, -1.0f), target);
    EXPECT_EQ(Vector2::MoveTowards(Vector2::zero, Vector2(10, 0), 2.0f), Vector2(2, 0));
    EXPECT_EQ(Vector4::MoveTowards(Vector4::zero, Vector4(0, 0, 0, 10), 2.0f), Vector4(0, 0, 0, 2));
}

TEST(VectorTest, ProjectionsAndReflection) {
    Vector3 v(3, 4, 5);
    // The axis need not have unit length: 8 / 4 * (0, 2, 0) = (0, 4, 0). A zero axis gives zero
    // where the division would otherwise be by 0.
    EXPECT_EQ(Vector3::Project(v, Vector3(0, 2, 0)), Vector3(0, 4, 0));
    EXPECT_EQ(Vector3::Project(v, Vector3::zero), Vector3::zero);
    EXPECT_EQ(Vector3::ProjectOnPlane(v, Vector3::up), Vector3(3, 0, 5));
    // v - 2 * dot(v, n) * n with a dot of -1 adds 2 along up, turning y from -1 to 1.
    EXPECT_EQ(Vector3::Reflect(Vector3(1, -1, 0), Vector3::up), Vector3(1, 1, 0));
    EXPECT_EQ(Vector2::Reflect(Vector2(1, -1), Vector2::up), Vector2(1, 1));
    EXPECT_EQ(Vector4::Project(Vector4(1, 2, 3, 4), Vector4(0, 0, 0, 3)), Vector4(0, 0, 0, 4));
    EXPECT_EQ(Vector2::Perpendicular(Vector2::right), Vector2::up);
}

TEST(VectorTest, ComponentwiseHelpers) {
    Vector3 a(1, 5, -3), b(4, 2, -1);
    EXPECT_EQ(Vector3::Min(a, b), Vector3(1, 2, -3));
    EXPECT_EQ(Vector3::Max(a, b), Vector3(4, 5, -1));
    EXPECT_EQ(Vector3::Scale(a, b), Vector3(4, 10, 3));
    // The member form changes the vector in place, unlike the static one above, which returns a
    // new value and leaves a as it was.
    a.Scale(Vector3(2, 0, 1));
    EXPECT_EQ(a, Vector3(2, 0, -3));
    EXPECT_EQ(Vector2::Max(Vector2(1, 5), Vector2(4, 2)), Vector2(4, 5));
    EXPECT_EQ(Vector4::Min(Vector4(1, 5, 0, 9), Vector4(4, 2, 0, -9)), Vector4(1, 2, 0, -9));
    EXPECT_FLOAT_EQ(Vector3::Distance(Vector3(1, 1, 1), Vector3(4, 5, 1)), 5.0f);
    EXPECT_FLOAT_EQ(Vector3::Dot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32.0f);
    Vector3 s;
    s.Set(7, 8, 9);
    EXPECT_EQ(s, Vector3(7, 8, 9));
}

TEST(VectorTest, ClampMagnitudeShortensOnlyLongVectors) {
    // The length 50 is scaled by 5/50, keeping the direction. The next vector has length 5, under
    // its limit of 10, and comes back unchanged.
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(0, 30, 40), 5.0f), Vector3(0, 3, 4));
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(0, 3, 4), 10.0f), Vector3(0, 3, 4));
    EXPECT_EQ(Vector2::ClampMagnitude(Vector2(30, 40), 5.0f), Vector2(3, 4));
}

TEST(VectorTest, SmoothDampReachesTheTargetWithoutOvershoot) {
    Vector3 target(10, -4, 2);
    Vector3 current = Vector3::zero;
    Vector3 velocity = Vector3::zero;
    float distance = Vector3::Distance(current, target);
    // 600 frames of 1/60 s make 10 s, forty times the smoothing time, so the remaining distance
    // must be negligible at the end. The same velocity variable goes into each call; resetting it
    // would restart the spring each frame.
    for (int frame = 0; frame < 600; ++frame) {
        current = Vector3::SmoothDamp(current, target, velocity, 0.25f, Mathf::Infinity, 1.0f / 60.0f);
        float next = Vector3::Distance(current, target);
        ASSERT_LE(next, distance + 1e-5f) << "moved away at frame " << frame;
        // Every step stays on the segment towards the target.
        ASSERT_LE(Vector3::Dot(target - current, target), Vector3::Dot(target, target) + 1e-3f);
        // The dot product starts at 120, the target's squared length, and falls to 0 on arrival. A
        // clearly negative value would mean that the point has passed the target.
        ASSERT_GE(Vector3::Dot(target - current, target), -1e-3f) << "overshot at frame " << frame;
        distance = next;
    }
    EXPECT_TRUE(Near(current, target, 1e-3f));

    // The first step of a vector damp is the scalar formula on each axis when nothing clamps.
    Vector2 velocity2;
    float velocityX = 0.0f;
    // The vector and scalar calls each get their own velocity, because both write back the one
    // they are given.
    Vector2 step = Vector2::SmoothDamp(Vector2::zero, Vector2(10, 0), velocity2, 1.0f, Mathf::Infinity, 0.1f);
    EXPECT_FLOAT_EQ(step.x, Mathf::SmoothDamp(0.0f, 10.0f, velocityX, 1.0f, Mathf::Infinity, 0.1f));
    EXPECT_FLOAT_EQ(velocity2.x, velocityX);
}

TEST(VectorTest, SmoothDampMaxSpeedCapsTheDistanceTheSpringSees) {
    Vector3 current, velocity;
    // Two seconds at no more than 3 units a second cover about 6 of the 100 units, so the cap is
    // at work through the whole loop.
    for (int frame = 0; frame < 120; ++frame) {
        Vector3 next = Vector3::SmoothDamp(current, Vector3(100, 0, 0), velocity, 0.5f, 3.0f, 1.0f / 60.0f);
        EXPECT_LE(Vector3::Distance(next, current), 3.0f / 60.0f + 1e-4f);
        current = next;
    }
}

}  // namespace
}  // namespace engine
