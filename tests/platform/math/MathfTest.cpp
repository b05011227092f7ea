/*
 * Checks the scalar helpers of Mathf against worked values: rounding and int conversion, clamping,
 * interpolation, wrapping, angles, smoothing, tolerant comparison and powers of two. Larger groups
 * run from a table of inputs and expected results, with a trace naming the failing input. Results
 * that are exact in float are compared exactly, the others within a few float steps or a stated
 * tolerance. The tests share no state. SmoothDamp alone carries something from call to call, a
 * velocity that the caller owns and must hand back on the next step.
 */
#include "platform/math/Mathf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <type_traits>

namespace engine {
namespace {

TEST(MathfTest, ConstantsHaveTheirDocumentedValues) {
    EXPECT_EQ(Mathf::PI, 3.1415927f);
    // This is the smallest positive denormal, not numeric_limits::epsilon(). Adding it to 1.0f
    // changes nothing, so it cannot serve as a tolerance between ordinary values.
    EXPECT_EQ(Mathf::Epsilon, std::numeric_limits<float>::denorm_min());
    EXPECT_FLOAT_EQ(Mathf::Deg2Rad * 180.0f, Mathf::PI);
    EXPECT_FLOAT_EQ(Mathf::Rad2Deg * Mathf::PI, 180.0f);
    EXPECT_TRUE(std::isinf(Mathf::Infinity) && Mathf::Infinity > 0);
    EXPECT_TRUE(std::isinf(Mathf::NegativeInfinity) && Mathf::NegativeInfinity < 0);
}

// Ties go to the even integer, so 2.5 gives 2 and 3.5 gives 4, where std::round would give 3 and
// 4. Floor and ceil stay correct below zero: -1.2 floors to -2, while a plain cast would give -1.
TEST(MathfTest, RoundingSendsHalvesToTheEvenNeighbour) {
    struct Case { float in; float round; int toInt; int floor; int ceil; };
    // 8388609 is 2^23 + 1, where neighbouring floats are a whole unit apart. Rounding by adding
    // 0.5f would land on 8388610 there, so the last row catches that shortcut. The -0.5 row
    // accepts either zero, since -0.0f == 0.0f.
    const Case cases[] = {
        {2.5f, 2.0f, 2, 2, 3},     {3.5f, 4.0f, 4, 3, 4},       {-2.5f, -2.0f, -2, -3, -2},
        {-3.5f, -4.0f, -4, -4, -3}, {0.5f, 0.0f, 0, 0, 1},      {1.5f, 2.0f, 2, 1, 2},
        {2.4f, 2.0f, 2, 2, 3},     {2.6f, 3.0f, 3, 2, 3},       {-0.5f, 0.0f, 0, -1, 0},
        {-1.2f, -1.0f, -1, -2, -1}, {7.0f, 7.0f, 7, 7, 7},      {8388609.0f, 8388609.0f, 8388609, 8388609, 8388609},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Mathf::Round(c.in), c.round);
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.toInt);
        EXPECT_EQ(Mathf::FloorToInt(c.in), c.floor);
        EXPECT_EQ(Mathf::CeilToInt(c.in), c.ceil);
    }
}

// Casting a float outside the int range is undefined behaviour in C++, so the conversions must
// settle the result before casting. Values too large or infinite stop at the nearer int limit, and
// NaN becomes 0.
TEST(MathfTest, IntConversionsSaturateInsteadOfOverflowing) {
    EXPECT_EQ(Mathf::RoundToInt(1e20f), INT_MAX);
    EXPECT_EQ(Mathf::FloorToInt(-1e20f), INT_MIN);
    EXPECT_EQ(Mathf::CeilToInt(Mathf::Infinity), INT_MAX);
    EXPECT_EQ(Mathf::RoundToInt(std::nanf("")), 0);
    // -2^31 is exact in float and equals INT_MIN, so this is an ordinary in-range value that must
    // pass through unchanged.
    EXPECT_EQ(Mathf::FloorToInt(-2147483648.0f), INT_MIN);
    EXPECT_EQ(Mathf::FloorToInt(2147483520.0f), 2147483520);  // the largest float below 2^31
}

// Sign has no zero result, so multiplying by it keeps a magnitude. -0.0f counts as non-negative,
// which an ordinary comparison with zero gives but a look at the sign bit would not.
TEST(MathfTest, SignOfZeroIsOne) {
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(3.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.001f), -1.0f);
}

// The static_asserts stop the build if overload choice changes. One float argument must pull int
// bounds to the float form; otherwise Clamp(0.5f, 0, 1) could truncate to 0. Doubles also come
// back as float.
TEST(MathfTest, ClampPicksTheIntFormOnlyForIntArguments) {
    static_assert(std::is_same_v<decltype(Mathf::Clamp(5, 0, 3)), int>);
    static_assert(std::is_same_v<decltype(Mathf::Clamp(0.5f, 0, 1)), float>);
    static_assert(std::is_same_v<decltype(Mathf::Clamp(0.5, 0.0, 1.0)), float>);
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp(-5, 0, 3), 0);
    EXPECT_EQ(Mathf::Clamp(1.5f, 0, 1), 1.0f);
    EXPECT_EQ(Mathf::Clamp(0.25f, 0, 1), 0.25f);
    EXPECT_EQ(Mathf::Clamp01(-2.0f), 0.0f);
    EXPECT_EQ(Mathf::Clamp01(2.0f), 1.0f);
}

TEST(MathfTest, LerpAndInverseLerpClampButTheUnclampedFormDoesNot) {
    EXPECT_EQ(Mathf::Lerp(10.0f, 20.0f, 0.25f), 12.5f);
    EXPECT_EQ(Mathf::Lerp(10.0f, 20.0f, 2.0f), 20.0f);
    EXPECT_EQ(Mathf::Lerp(10.0f, 20.0f, -1.0f), 10.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(10.0f, 20.0f, 2.0f), 30.0f);
    EXPECT_EQ(Mathf::InverseLerp(10.0f, 20.0f, 12.5f), 0.25f);
    EXPECT_EQ(Mathf::InverseLerp(10.0f, 20.0f, 30.0f), 1.0f);
    // Reversed ends work because both differences change sign: (12.5 - 20) / (10 - 20) = 0.75.
    EXPECT_EQ(Mathf::InverseLerp(20.0f, 10.0f, 12.5f), 0.75f);
    // Equal ends leave no span to divide by. The result is 0 for any value, even 7, where 4 / 0
    // clamped would have given 1.
    EXPECT_EQ(Mathf::InverseLerp(3.0f, 3.0f, 3.0f), 0.0f);
    EXPECT_EQ(Mathf::InverseLerp(3.0f, 3.0f, 7.0f), 0.0f);
}

// Repeat floors the quotient, so negative input still lands in range: -1 with length 3 is -1 + 3 =
// 2. PingPong folds a period of twice the length: 4 gives 3 - |4 - 3| = 2, and -1 wraps to 5,
// giving 3 - |5 - 3| = 1.
TEST(MathfTest, RepeatAndPingPongWrapIntoTheirRange) {
    struct Case { float t; float length; float repeat; float pingPong; };
    const Case cases[] = {
        {0.0f, 3.0f, 0.0f, 0.0f}, {2.0f, 3.0f, 2.0f, 2.0f}, {4.0f, 3.0f, 1.0f, 2.0f},
        {7.0f, 3.0f, 1.0f, 1.0f}, {-1.0f, 3.0f, 2.0f, 1.0f}, {6.0f, 3.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_FLOAT_EQ(Mathf::Repeat(c.t, c.length), c.repeat);
        EXPECT_FLOAT_EQ(Mathf::PingPong(c.t, c.length), c.pingPong);
    }
}

// The result is x - n * y with n the integer nearest x / y, so it can be negative for positive
// input, unlike fmod. 2.5 takes n = 2 and leaves 0.5; 1.5 also takes n = 2 and leaves -0.5; 7 / 2
// = 3.5 takes n = 4 and leaves -1.
TEST(MathfTest, TheIeeeRemainderRoundsTheQuotientToNearestTiesToEven) {
    struct Case { double x; double y; double remainder; };
    const Case cases[] = {
        {0.5, 1.0, 0.5},   {0.75, 1.0, -0.25}, {1.5, 1.0, -0.5}, {2.5, 1.0, 0.5},
        {-0.75, 1.0, 0.25}, {3.2, 1.0, 0.2},   {7.0, 2.0, -1.0}, {0.0, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(Mathf::RemainderIEEE(c.x, c.y), c.remainder, 1e-12);
    }
}

// The difference is wrapped to 0..360 and anything above 180 has 360 taken off: 10 to 350 is 340,
// so -20. An exact half turn stays +180, and whole turns in either angle drop out.
TEST(MathfTest, AnglesTakeTheShortWayRound) {
    struct Case { float current; float target; float delta; };
    const Case cases[] = {
        {10.0f, 350.0f, -20.0f}, {350.0f, 10.0f, 20.0f}, {0.0f, 180.0f, 180.0f},
        {0.0f, 540.0f, 180.0f},  {0.0f, -190.0f, 170.0f}, {720.0f, 45.0f, 45.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.current, c.target), c.delta);
    }
    // The blended angle is current plus part of the delta and is not wrapped: 350 + 20 * 0.5 =
    // 360. Callers must accept values of 360 and above.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 3.0f), 370.0f);  // t clamped
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
    // Once the step covers the remaining 20 degrees, the target comes back as it was passed, 10
    // and not 370.
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 50.0f), 10.0f);
}

TEST(MathfTest, MoveTowardsStopsAtTheTargetAndANegativeStepMovesAway) {
    EXPECT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 30.0f), 10.0f);
    EXPECT_EQ(Mathf::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
    EXPECT_EQ(Mathf::MoveTowards(0.0f, 10.0f, -3.0f), -3.0f);
}

TEST(MathfTest, SmoothDampFirstStepMatchesTheSpringFormula) {
    // By hand: omega = 2 / 1, x = 0.2, decay = 1 / (1 + x + 0.48 x^2 + 0.235 x^3);
    // change = -10, temp = (0 + 2 * -10) * 0.1 = -2.
    double decay = 1.0 / (1.0 + 0.2 + 0.48 * 0.04 + 0.235 * 0.008);
    // Passed by reference: SmoothDamp reads the old speed and writes the new one here.
    float velocity = 0.0f;
    float output = Mathf::SmoothDamp(0.0f, 10.0f, velocity, 1.0f, Mathf::Infinity, 0.1f);
    // With decay about 0.81895, the output is 10 - 12 * 0.81895 = 0.1726 and the velocity 4 *
    // 0.81895 = 3.2758.
    EXPECT_NEAR(output, 10.0 + (-10.0 - 2.0) * decay, 1e-5);
    EXPECT_NEAR(velocity, (0.0 - 2.0 * -2.0) * decay, 1e-5);
}

TEST(MathfTest, SmoothDampConvergesWithoutOvershoot) {
    struct Case { float from; float to; float maxSpeed; };
    const Case cases[] = {{0.0f, 10.0f, Mathf::Infinity}, {5.0f, -3.0f, Mathf::Infinity}, {0.0f, 10.0f, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        float current = c.from;
        // Lives outside the frame loop, because each step continues from the speed the last one
        // left. A reset per frame would start from rest every time.
        float velocity = 0.0f;
        // Multiplying by the direction lets the same two assertions serve rising and falling
        // cases.
        float direction = Mathf::Sign(c.to - c.from);
        // 600 frames are 10 seconds. The capped case needs at least 10 / 4 = 2.5 of them, so all
        // cases have time to settle.
        for (int frame = 0; frame < 600; ++frame) {
            float next = Mathf::SmoothDamp(current, c.to, velocity, 0.3f, c.maxSpeed, 1.0f / 60.0f);
            ASSERT_GE((next - current) * direction, 0.0f) << "moved backwards at frame " << frame;
            ASSERT_LE((next - c.to) * direction, 0.0f) << "overshot at frame " << frame;
            current = next;
        }
        EXPECT_NEAR(current, c.to, 1e-3f);
    }
}

// The target is far enough away for the cap to matter throughout: at 4 units a second, 60 frames
// cover about 4 of the 100 units. Each frame may move 4 / 60, about 0.0667.
TEST(MathfTest, SmoothDampLimitsTheSpeed) {
    float current = 0.0f;
    float velocity = 0.0f;
    for (int frame = 0; frame < 60; ++frame) {
        float next = Mathf::SmoothDamp(current, 100.0f, velocity, 0.5f, 4.0f, 1.0f / 60.0f);
        EXPECT_LE(next - current, 4.0f / 60.0f + 1e-4f);
        current = next;
    }
}

// A speed found by dividing distance by the time step would be 0 / 0 here. The NaN would be
// written to velocity and spoil every later step.
TEST(MathfTest, SmoothDampWithNoTimeStepKeepsAFiniteVelocity) {
    float velocity = 0.0f;
    EXPECT_EQ(Mathf::SmoothDamp(5.0f, 5.0f, velocity, 0.3f, Mathf::Infinity, 0.0f), 5.0f);
    EXPECT_EQ(velocity, 0.0f);
}

// The clamped t is eased by 3t^2 - 2t^3 before blending: 0.25 gives 0.1875 - 0.03125 = 0.15625.
TEST(MathfTest, SmoothStepEasesBetweenTheEnds) {
    EXPECT_EQ(Mathf::SmoothStep(2.0f, 4.0f, 0.0f), 2.0f);
    EXPECT_EQ(Mathf::SmoothStep(2.0f, 4.0f, 1.0f), 4.0f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(2.0f, 4.0f, 0.5f), 3.0f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 1.0f, 0.25f), 0.15625f);
    EXPECT_EQ(Mathf::SmoothStep(2.0f, 4.0f, 5.0f), 4.0f);
}

// The tolerance grows with the operands: a gap of 0.5 passes at a million, while 0.00001 fails at
// 1. Near zero there is no size to scale by, so a tiny absolute allowance remains, wide enough for
// Epsilon but not for 1e-30.
TEST(MathfTest, ApproximatelyUsesARelativeTolerance) {
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(Mathf::Approximately(1e6f, 1e6f + 2.0f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, Mathf::Epsilon));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
}

// A tie goes up: 6 is 2 away from both 4 and 8 and gives 8, while 5 is nearer to 4. Zero and
// negatives give 0. INT_MIN has a single bit set, yet is not a power. Above 2^30 the next power
// does not fit an int, so the result stays at 2^30, below the argument.
TEST(MathfTest, PowersOfTwo) {
    struct Case { int value; bool isPower; int next; int closest; };
    const Case cases[] = {
        {0, false, 0, 0},     {1, true, 1, 1},       {2, true, 2, 2},     {3, false, 4, 4},
        {5, false, 8, 4},     {6, false, 8, 8},      {12, false, 16, 16}, {64, true, 64, 64},
        {65, false, 128, 64}, {-8, false, 0, 0},     {INT_MIN, false, 0, 0},
        {(1 << 30) + 1, false, 1 << 30, 1 << 30},    {INT_MAX, false, 1 << 30, 1 << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Mathf::IsPowerOfTwo(c.value), c.isPower);
        EXPECT_EQ(Mathf::NextPowerOfTwo(c.value), c.next);
        EXPECT_EQ(Mathf::ClosestPowerOfTwo(c.value), c.closest);
    }
}

TEST(MathfTest, MinAndMaxOfLists) {
    EXPECT_EQ(Mathf::Min({3.0f, -1.0f, 2.0f}), -1.0f);
    EXPECT_EQ(Mathf::Max({3.0f, -1.0f, 2.0f}), 3.0f);
    // An empty list gives 0 instead of failing, so a caller cannot tell it from a list whose
    // result is 0.
    EXPECT_EQ(Mathf::Min({}), 0.0f);
    EXPECT_EQ(Mathf::Max({}), 0.0f);
    EXPECT_EQ(Mathf::Min(2.0f, -2.0f), -2.0f);
    EXPECT_EQ(Mathf::Max(2, 5), 5.0f);
}

TEST(MathfTest, LogWithABase) {
    EXPECT_FLOAT_EQ(Mathf::Log(8.0f, 2.0f), 3.0f);
    EXPECT_FLOAT_EQ(Mathf::Log10(1000.0f), 3.0f);
    // Atan2 takes y first. With x = 0 the ratio y / x does not exist, yet the angle is a plain
    // quarter turn.
    EXPECT_FLOAT_EQ(Mathf::Atan2(1.0f, 0.0f), Mathf::PI / 2.0f);
}

}  // namespace
}  // namespace engine
