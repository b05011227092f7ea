/*
 * Checks curves built from keys: how a value is found between keys, before the first and after the
 * last, and how the key list behaves when it is edited. The evaluation tests compare against
 * values worked out by hand for straight, eased, Hermite and stepped segments. The editing tests
 * rest on one rule, that keys stay sorted by time with no two at the same time, so an index may
 * change after an edit.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/math/AnimationCurve.h"
#include "platform/math/Mathf.h"

namespace engine {
namespace {

TEST(AnimationCurveTest, EmptyAndSingleKeyCurves) {
    // Without keys a curve reads 0; with one key it reads that key's value at any time.
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(0.5f), 0.0f);
    EXPECT_EQ(empty.length(), 0);
    AnimationCurve single({Keyframe(2, 7)});
    EXPECT_EQ(single.Evaluate(-10), 7.0f);
    EXPECT_EQ(single.Evaluate(2), 7.0f);
    EXPECT_EQ(single.Evaluate(10), 7.0f);
}

TEST(AnimationCurveTest, LinearIsAStraightLineAndHoldsItsEnds) {
    AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
    ASSERT_EQ(line.length(), 2);
    // The slope (4 - 0) / (2 - 0) = 2 stands in the two tangents that face each other.
    EXPECT_EQ(line[0].outTangent, 2.0f);
    EXPECT_EQ(line[1].inTangent, 2.0f);
    struct Case { float t; float value; };
    const Case cases[] = {{0, 0}, {0.5f, 1}, {1, 2}, {1.9f, 3.8f}, {2, 4}, {-1, 0}, {3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(line.Evaluate(c.t), c.value, 1e-5f);
    }
    // Equal times leave no span to divide by for a slope, so only one key is made.
    EXPECT_EQ(AnimationCurve::Linear(1, 5, 1, 9).length(), 1);
}

TEST(AnimationCurveTest, EaseInOutAndConstant) {
    AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-6f);
    // Flat tangents at both ends give 3t^2 - 2t^3: 0.1875 - 0.03125 = 0.15625 at a quarter.
    EXPECT_NEAR(ease.Evaluate(0.25f), 0.15625f, 1e-6f);
    EXPECT_NEAR(ease.Evaluate(0.75f), 0.84375f, 1e-6f);
    AnimationCurve flat = AnimationCurve::Constant(0, 3, 2.5f);
    EXPECT_EQ(flat.Evaluate(1.7f), 2.5f);
}

TEST(AnimationCurveTest, HermiteUsesTheKeysTangents) {
    // Segment 0..2 from 0 (leaving at slope 2) to 1 (arriving at slope -1). At the midpoint:
    // h00 0.5 * 0 + h10 0.125 * (2 * 2) + h01 0.5 * 1 + h11 -0.125 * (-1 * 2) = 1.25.
    AnimationCurve curve({Keyframe(0, 0, 0, 2), Keyframe(2, 1, -1, 0), Keyframe(3, 1, 0, 0)});
    EXPECT_NEAR(curve.Evaluate(1), 1.25f, 1e-6f);
    EXPECT_NEAR(curve.Evaluate(0), 0.0f, 1e-6f);
    EXPECT_NEAR(curve.Evaluate(2), 1.0f, 1e-6f);
    // The middle key arrives at slope -1 but leaves at 0, and the last segment uses only the
    // leaving one, so it stays flat at 1.
    EXPECT_NEAR(curve.Evaluate(2.5f), 1.0f, 1e-6f);
    // Leaving slope: a small step from the first key rises at about 2.
    EXPECT_NEAR(curve.Evaluate(0.001f) / 0.001f, 2.0f, 0.01f);
}

TEST(AnimationCurveTest, InfiniteTangentMakesAStep) {
    // An infinite tangent on either side of a segment holds the earlier key's value until the next
    // key's time; put into the Hermite sum it would give no finite value.
    AnimationCurve step({Keyframe(0, 1, 0, Mathf::Infinity), Keyframe(1, 5), Keyframe(2, 5, Mathf::Infinity, 0)});
    EXPECT_EQ(step.Evaluate(0.0f), 1.0f);
    EXPECT_EQ(step.Evaluate(0.99f), 1.0f);
    EXPECT_EQ(step.Evaluate(1.0f), 5.0f);
    EXPECT_EQ(step.Evaluate(1.5f), 5.0f);  // arriving infinite tangent on the next key
}

TEST(AnimationCurveTest, WrapModes) {
    // The line gives its time back as its value over 0 to 1, so the results show the wrapped time
    // itself. PingPong at 1.25 runs back to 2 - 1.25 = 0.75, while Loop starts again at 0.25.
    AnimationCurve curve = AnimationCurve::Linear(0, 0, 1, 1);
    struct Case { WrapMode mode; float t; float value; };
    const Case cases[] = {
        {WrapMode::Clamp, 1.25f, 1},      {WrapMode::Clamp, -0.5f, 0},     {WrapMode::ClampForever, 9.0f, 1},
        {WrapMode::Loop, 1.25f, 0.25f},   {WrapMode::Loop, -0.25f, 0.75f}, {WrapMode::Loop, 3.5f, 0.5f},
        {WrapMode::PingPong, 1.25f, 0.75f}, {WrapMode::PingPong, 2.25f, 0.25f}, {WrapMode::PingPong, -0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // Both modes are set because times before the first key use one and times after the last
        // key use the other.
        curve.preWrapMode = c.mode;
        curve.postWrapMode = c.mode;
        EXPECT_NEAR(curve.Evaluate(c.t), c.value, 1e-5f);
    }
}

TEST(AnimationCurveTest, AddKeyKeepsKeysSortedAndRefusesADuplicateTime) {
    AnimationCurve curve;
    EXPECT_EQ(curve.AddKey(1, 10), 0);
    EXPECT_EQ(curve.AddKey(3, 30), 1);
    // The result is the index the key lands on: time 2 goes between 1 and 3, at index 1.
    EXPECT_EQ(curve.AddKey(2, 20), 1);
    EXPECT_EQ(curve.AddKey(0, 0), 0);
    // A taken time gives -1 and leaves the old key as it was, so time 2 still reads 20 below.
    EXPECT_EQ(curve.AddKey(2, 99), -1);
    ASSERT_EQ(curve.length(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(curve[i].value, i * 10.0f);
    EXPECT_EQ(curve.Evaluate(2), 20.0f);
}

TEST(AnimationCurveTest, MoveAndRemoveKeys) {
    AnimationCurve curve({Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 2)});
    // Moving to time 5 puts the key behind the others, so its index changes from 0 to 2; go on
    // with the returned index.
    EXPECT_EQ(curve.MoveKey(0, Keyframe(5, 50)), 2);
    EXPECT_EQ(curve[2].time, 5.0f);
    EXPECT_EQ(curve[0].time, 1.0f);
    // Onto another key's time: the moved key keeps its own time and takes the new value.
    EXPECT_EQ(curve.MoveKey(0, Keyframe(2, 11)), 0);
    EXPECT_EQ(curve[0].time, 1.0f);
    EXPECT_EQ(curve[0].value, 11.0f);
    EXPECT_EQ(curve.length(), 3);
    // Takes out the key at time 2, leaving times 1 and 5.
    curve.RemoveKey(1);
    EXPECT_EQ(curve.length(), 2);
    EXPECT_EQ(curve[1].time, 5.0f);
}

TEST(AnimationCurveTest, BadIndicesThrowAndChangeNothing) {
    AnimationCurve curve({Keyframe(0, 0), Keyframe(1, 1)});
    EXPECT_THROW(curve.RemoveKey(2), std::out_of_range);
    EXPECT_THROW(curve.RemoveKey(-1), std::out_of_range);
    EXPECT_THROW(curve.MoveKey(5, Keyframe(3, 3)), std::out_of_range);
    // Reading by index is range-checked too, unlike operator[] on a std::vector.
    EXPECT_THROW(curve[2], std::out_of_range);
    EXPECT_EQ(curve.length(), 2);
}

TEST(AnimationCurveTest, SetKeysSortsByTime) {
    AnimationCurve curve;
    curve.SetKeys({Keyframe(2, 20), Keyframe(0, 0), Keyframe(1, 10)});
    EXPECT_EQ(curve.keys()[0].time, 0.0f);
    EXPECT_EQ(curve.keys()[2].time, 2.0f);
}

}  // namespace
}  // namespace engine
