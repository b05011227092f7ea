/*
 * Checks Quaternion against rotations computed separately with sines and cosines, and fixes its
 * conventions: left-handed axes, Euler order, and which of many equal angle sets is read back. A
 * quaternion and its negation are the same turn, so most results are compared as rotations or by
 * where they send a vector, not by component. Equality by operator is stricter and has its own
 * test. Degenerate input, such as zero vectors, parallel directions and opposite ends, is covered
 * beside the ordinary cases.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtil.h"
#include "platform/math/Quaternion.h"

namespace engine {
namespace {

using test::Near;
using test::SameAngles;
using test::SameRotation;

// Reference rotations about one axis, written out as matrices (left-handed: +Y turns
// forward into right, +X turns forward into down, +Z turns right into up).
Vector3 RotateX(Vector3 v, double degrees) {
    // Worked in double and narrowed only on return, so the reference adds next to no error of its
    // own to the 1e-5 comparison.
    double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    return {v.x, static_cast<float>(c * v.y - s * v.z), static_cast<float>(s * v.y + c * v.z)};
}
// The signs on s are the reverse of the other two helpers, because the cycle x, y, z, x makes this
// turn carry z into x.
Vector3 RotateY(Vector3 v, double degrees) {
    double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    return {static_cast<float>(c * v.x + s * v.z), v.y, static_cast<float>(-s * v.x + c * v.z)};
}
Vector3 RotateZ(Vector3 v, double degrees) {
    double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    return {static_cast<float>(c * v.x - s * v.y), static_cast<float>(s * v.x + c * v.y), v.z};
}

// The three axes pin down a rotation completely; the fourth vector mixes all components and has a
// length other than 1.
const Vector3 kProbes[] = {Vector3::right, Vector3::up, Vector3::forward, Vector3(0.3f, -2.0f, 1.5f)};

TEST(QuaternionTest, SingleAxisRotationsAreLeftHanded) {
    EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 0) * Vector3::forward, Vector3::right, 1e-6f));
    EXPECT_TRUE(Near(Quaternion::Euler(90, 0, 0) * Vector3::forward, Vector3::down, 1e-6f));
    EXPECT_TRUE(Near(Quaternion::Euler(0, 0, 90) * Vector3::right, Vector3::up, 1e-6f));
    EXPECT_TRUE(Near(Quaternion::AngleAxis(90, Vector3::up) * Vector3::forward, Vector3::right, 1e-6f));
    // A tolerance of 0 asks for the exact vector back.
    EXPECT_TRUE(Near(Quaternion::identity * Vector3(1, 2, 3), Vector3(1, 2, 3), 0.0f));
}

TEST(QuaternionTest, EulerAppliesZThenXThenY) {
    // The third set sits in gimbal lock and the fourth has X beyond 90, so the order must hold
    // there as well.
    const Vector3 angles[] = {{30, 45, 60}, {-75, 10, 200}, {90, 30, -45}, {170, -100, 15}};
    for (Vector3 a : angles) {
        SCOPED_TRACE(testing::PrintToString(a));
        Quaternion q = Quaternion::Euler(a);
        // Products act from right to left, so Z stands last to be applied first.
        Quaternion composed = Quaternion::AngleAxis(a.y, Vector3::up) * Quaternion::AngleAxis(a.x, Vector3::right) *
                              Quaternion::AngleAxis(a.z, Vector3::forward);
        EXPECT_TRUE(SameRotation(q, composed));
        for (Vector3 v : kProbes) {
            // This check does not use the quaternion product, so an error shared by Euler and
            // operator* would still show.
            EXPECT_TRUE(Near(q * v, RotateY(RotateX(RotateZ(v, a.z), a.x), a.y), 1e-5f));
        }
    }
    EXPECT_TRUE(SameRotation(Quaternion::Euler(30, 45, 60), Quaternion::Euler(Vector3(30, 45, 60))));
}

TEST(QuaternionTest, EulerAnglesReadBackInZeroTo360) {
    // The angles passed to Euler and the set expected back, which may be another name for the same
    // turn.
    struct Case { Vector3 in; Vector3 out; };
    // For X beyond 90, the equivalent set is 180 - X with half a turn added to Y and Z: (120, 30,
    // 0) reads as (60, 210, 180). At X = 90 only Y - Z matters, so 30 - 45 = -15 reads as 345. At
    // X = -90 it is Y + Z, so 20 + 30 = 50.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{30, 45, 60}, {30, 45, 60}},
        {{-30, 200, 10}, {330, 200, 10}},
        {{10, -20, -30}, {10, 340, 330}},
        {{89, 10, 20}, {89, 10, 20}},
        {{-89, 0, 359}, {271, 0, 359}},
        {{0, 360, 0}, {0, 0, 0}},
        {{0, -0.001f, 0}, {0, 359.999f, 0}},
        {{180, 0, 0}, {0, 180, 180}},        // X outside -90..90 reads as the equivalent turn
        {{120, 30, 0}, {60, 210, 180}},
        {{90, 30, 0}, {90, 30, 0}},          // gimbal lock: Z reads as 0
        {{90, 30, 45}, {90, 345, 0}},
        {{-90, 0, 0}, {270, 0, 0}},
        {{-90, 20, 30}, {270, 50, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        Vector3 read = Quaternion::Euler(c.in).eulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(read[i], 0.0f);
            // The upper end is exclusive. A tiny negative angle plus 360 can round to exactly 360
            // in float, which would have to read as 0.
            EXPECT_LT(read[i], 360.0f);
        }
        EXPECT_TRUE(SameAngles(read, c.out));
        EXPECT_TRUE(SameRotation(Quaternion::Euler(read), Quaternion::Euler(c.in)));
    }
}

TEST(QuaternionTest, EulerAnglesRoundTripOverAGridOfRotations) {
    // The steps are exact in float, so the loops reach 180 itself. That makes 17 * 13 * 9 = 1989
    // rotations, including gimbal lock at X = -90 and 90.
    for (float x = -180; x <= 180; x += 22.5f) {
        for (float y = -180; y <= 180; y += 30) {
            for (float z = -180; z <= 180; z += 45) {
                Quaternion q = Quaternion::Euler(x, y, z);
                Vector3 read = q.eulerAngles();
                // Compared as rotations, since many grid points read back as a different but equal
                // set of angles.
                ASSERT_TRUE(SameRotation(Quaternion::Euler(read), q, 1e-4f)) << x << " " << y << " " << z;
                ASSERT_TRUE(read.x < 90.001f || read.x > 269.999f) << "X outside -90..90";
            }
        }
    }
}

TEST(QuaternionTest, SetEulerAnglesSetsTheRotation) {
    Quaternion q;
    q.SetEulerAngles(Vector3(10, 20, 30));
    EXPECT_TRUE(SameRotation(q, Quaternion::Euler(10, 20, 30)));
}

TEST(QuaternionTest, LookRotationPointsForwardAtTheTargetAndKeepsUpUp) {
    struct Case { Vector3 forward; Vector3 up; Vector3 euler; };
    const Case cases[] = {
        {Vector3::forward, Vector3::up, {0, 0, 0}},
        {Vector3::right, Vector3::up, {0, 90, 0}},
        {Vector3::back, Vector3::up, {0, 180, 0}},
        {Vector3(1, 0, 1), Vector3::up, {0, 45, 0}},
        {Vector3(0, -1, 1), Vector3::up, {45, 0, 0}},
        {Vector3(0, 1, 1), Vector3::up, {315, 0, 0}},
        {Vector3::forward, Vector3::right, {0, 0, 270}},
        {Vector3(3, 0, 0), Vector3(0, 5, 0), {0, 90, 0}},  // lengths do not matter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.forward));
        Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_TRUE(Near(q * Vector3::forward, c.forward.normalized(), 1e-5f));
        // up is only a hint. When forward is tilted, the resulting up leans with it, so the test
        // asks just that it stays on the same side and that right is perpendicular to the hint.
        EXPECT_GT(Vector3::Dot(q * Vector3::up, c.up), 0.0f);
        EXPECT_NEAR(Vector3::Dot(q * Vector3::right, c.up), 0.0f, 1e-5f);
        EXPECT_TRUE(SameAngles(q.eulerAngles(), c.euler));
    }
    // Without a second argument, the world up is used.
    EXPECT_TRUE(SameAngles(Quaternion::LookRotation(Vector3(1, 0, 1)).eulerAngles(), {0, 45, 0}));
}

// A zero forward gives identity. When forward is parallel to up, their cross product is zero and
// cannot supply the right axis, so the roll is open: the test accepts any unit rotation that
// reaches forward.
TEST(QuaternionTest, LookRotationDegenerateInputs) {
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);
    const Vector3 parallel[] = {Vector3::up, Vector3::down, Vector3(0, 7, 0)};
    for (Vector3 forward : parallel) {
        Quaternion q = Quaternion::LookRotation(forward, Vector3::up);
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
        EXPECT_TRUE(Near(q * Vector3::forward, forward.normalized(), 1e-5f));
    }
    Quaternion zeroUp = Quaternion::LookRotation(Vector3::right, Vector3::zero);
    EXPECT_TRUE(Near(zeroUp * Vector3::forward, Vector3::right, 1e-5f));
}

TEST(QuaternionTest, AngleAxisAndToAngleAxisRoundTrip) {
    struct Case { float angle; Vector3 axis; };
    // 300 must come back as 300 and not as 60 about the opposite axis. The axes need not have unit
    // length, because AngleAxis normalizes them.
    const Case cases[] = {{90, Vector3::up}, {45, Vector3(1, 1, 0)}, {170, Vector3(-1, 2, 3)}, {300, Vector3::forward}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        float angle = 0;
        Vector3 axis;
        Quaternion::AngleAxis(c.angle, c.axis).ToAngleAxis(angle, axis);
        EXPECT_NEAR(angle, c.angle, 1e-3f);
        EXPECT_TRUE(Near(axis, c.axis.normalized(), 1e-5f));
    }
    EXPECT_EQ(Quaternion::AngleAxis(90, Vector3::zero), Quaternion::identity);
    // Starts at -1 so that an output left unwritten would be noticed. Identity has no axis of its
    // own, and right is the agreed answer.
    float angle = -1;
    Vector3 axis;
    Quaternion::identity.ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Vector3::right);
}

TEST(QuaternionTest, FromToRotationTurnsFromIntoTo) {
    struct Case { Vector3 from; Vector3 to; };
    // Opposite directions are the hard rows: their cross product is zero, and any perpendicular
    // axis will do for the half turn. The check looks only at where from ends up, not at the axis
    // chosen.
    const Case cases[] = {
        {Vector3::forward, Vector3::right}, {Vector3(1, 2, 3), Vector3(-2, 0.5f, 1)},
        {Vector3::up, Vector3::up},         {Vector3::forward, Vector3::back},
        {Vector3::right, Vector3::left},    {Vector3(0, 0, 2), Vector3(0, 5, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.from) + " to " + testing::PrintToString(c.to));
        Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
        EXPECT_TRUE(Near(q * c.from.normalized(), c.to.normalized(), 1e-5f));
    }
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero, Vector3::up), Quaternion::identity);
}

TEST(QuaternionTest, InverseUndoesTheRotationAndProductsCompose) {
    Quaternion a = Quaternion::Euler(30, 45, 60);
    Quaternion b = Quaternion::Euler(-10, 100, 5);
    EXPECT_TRUE(SameRotation(a * Quaternion::Inverse(a), Quaternion::identity));
    for (Vector3 v : kProbes) {
        EXPECT_TRUE(Near(Quaternion::Inverse(a) * (a * v), v, 1e-5f));
        EXPECT_TRUE(Near((a * b) * v, a * (b * v), 1e-5f));
    }
    Quaternion c = a;
    // Multiplies on the right, so b is applied before the rotation already held. The product is
    // not commutative, and b * a would be another turn.
    c *= b;
    EXPECT_TRUE(SameRotation(c, a * b));
}

// The dot product of two unit quaternions is the cosine of half the angle between them. A
// hundredth of a degree differs from 1 by about 4e-9 and counts as equal; one degree differs by
// about 3.8e-5 and does not.
TEST(QuaternionTest, EqualityIsADotProductAboveOneMinusAMillionth) {
    Quaternion q = Quaternion::Euler(10, 20, 30);
    EXPECT_EQ(q, q);
    EXPECT_EQ(q, Quaternion::Euler(10, 20, 30.01f));
    EXPECT_NE(q, Quaternion::Euler(10, 20, 31));
    EXPECT_NE(q, Quaternion(-q.x, -q.y, -q.z, -q.w));  // the same turn, but compared by plain dot
}

TEST(QuaternionTest, AngleBetweenRotations) {
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);
    // The raw difference is 240 degrees, and the short way round is 120.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 0, 10), Quaternion::Euler(0, 0, 250)), 120.0f, 1e-3f);
    Quaternion q = Quaternion::Euler(10, 20, 30);
    // Unlike ==, Angle ignores the overall sign and sees the same turn.
    EXPECT_EQ(Quaternion::Angle(q, Quaternion(-q.x, -q.y, -q.z, -q.w)), 0.0f);
}

TEST(QuaternionTest, SlerpAndLerpBlendTheShortWayAndClampT) {
    Quaternion a = Quaternion::identity;
    Quaternion b = Quaternion::Euler(0, 90, 0);
    Quaternion negB(-b.x, -b.y, -b.z, -b.w);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 22.5f, 0)));
    // negB is the same turn as b but has a negative dot product with a. One end must be negated
    // before blending; otherwise the path would run 270 degrees the other way and be at -135
    // halfway.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2.0f), b));
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0)));
    // Nearly equal rotations blend linearly.
    Quaternion tiny = Quaternion::Euler(0, 0.01f, 0);
    // Slerp weights divide by the sine of the angle between the ends, which nears zero here, hence
    // the separate path.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, tiny, 0.5f), Quaternion::Euler(0, 0.005f, 0)));

    Quaternion lerped = Quaternion::Lerp(a, negB, 0.5f);
    // Lerp blends components and must normalize afterwards: halfway between these ends the raw
    // length is cos(22.5), about 0.924.
    EXPECT_NEAR(Quaternion::Dot(lerped, lerped), 1.0f, 1e-5f);
    EXPECT_TRUE(SameRotation(lerped, Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, -3.0f), a));
}

// The step becomes a fraction of the whole angle, 30 / 90 here, and stops at the target. A
// negative step turns away from it. Equal ends have an angle of 0, which must not be divided by.
TEST(QuaternionTest, RotateTowardsStepsByAtMostTheGivenAngle) {
    Quaternion from = Quaternion::identity;
    Quaternion to = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 30), Quaternion::Euler(0, 30, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 200), to));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, -30), Quaternion::Euler(0, -30, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(to, to, 5), to));
}

TEST(QuaternionTest, NormalizeGivesUnitLengthAndIdentityForZero) {
    // The length is sqrt(8), so each 2 becomes 0.7071.
    Quaternion q(0, 2, 0, 2);
    q.Normalize();
    EXPECT_TRUE(Near(q, Quaternion(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)), 1e-6f));
    // A zero quaternion has no direction to keep, so it becomes the identity turn instead of NaN
    // from 0 / 0.
    EXPECT_EQ(Quaternion(0, 0, 0, 0).normalized(), Quaternion::identity);
    EXPECT_THROW(q[4], std::out_of_range);
}

}  // namespace
}  // namespace engine
