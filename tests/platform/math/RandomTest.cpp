/*
 * Checks the ranges, the exact sequence and the state handling of the Random generator. Its calls
 * share one global state that each draw advances, so the order of draws decides every value. The
 * fixture puts that state back to the default seed around each test, which makes even the
 * statistical checks repeatable. Some tests set the state by hand to force a chosen output, others
 * save and restore it to replay a sequence.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "MathTestUtil.h"
#include "platform/core/Reset.h"
#include "platform/math/Random.h"

namespace engine {
namespace {

// Resets before a test give it a known start; resets afterwards keep its seed from reaching
// whatever runs next in the process.
class RandomTest : public ::testing::Test {
protected:
    void SetUp() override { RunResets(); }
    void TearDown() override { RunResets(); }

    // Moves the shared generator on by count draws and returns them as a fingerprint of the
    // sequence. With a million possible values, two different sequences will hardly match.
    static std::vector<int> Draw(int count) {
        std::vector<int> values;
        for (int i = 0; i < count; ++i) values.push_back(Random::Range(0, 1000000));
        return values;
    }
};

TEST_F(RandomTest, IntRangeIncludesTheBottomAndExcludesTheTop) {
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
        int v = Random::Range(0, 10);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 10u);  // 0 and 9 included

    std::set<int> two;
    // [-3, -1) holds just -3 and -2.
    for (int i = 0; i < 200; ++i) two.insert(Random::Range(-3, -1));
    EXPECT_EQ(two, (std::set<int>{-3, -2}));
}

TEST_F(RandomTest, MixedArgumentsPickTheFloatForm) {
    static_assert(std::is_same_v<decltype(Random::Range(0, 10)), int>);
    static_assert(std::is_same_v<decltype(Random::Range(0.0f, 10)), float>);
    static_assert(std::is_same_v<decltype(Random::Range(0, 10.0)), float>);
    float v = Random::Range(0.0f, 10);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 10.0f);
}

TEST_F(RandomTest, IntRangeWithEqualOrReversedEnds) {
    // The half-open range is empty here, so the shared end is returned instead of taking a
    // remainder by zero.
    EXPECT_EQ(Random::Range(5, 5), 5);
    // Reversed: (max, min], so the first argument can come back and the second cannot.
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(10, 5);
        ASSERT_GT(v, 5);
        ASSERT_LE(v, 10);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{6, 7, 8, 9, 10}));
}

// The span INT_MAX - INT_MIN is 4294967295, which does not fit an int. It has to be computed
// unsigned, in both directions.
TEST_F(RandomTest, IntRangeCoversTheWholeIntRangeWithoutOverflow) {
    for (int i = 0; i < 1000; ++i) {
        EXPECT_LT(Random::Range(INT_MIN, INT_MAX), INT_MAX);
        EXPECT_GT(Random::Range(INT_MAX, INT_MIN), INT_MIN);
    }
}

// Unlike the int form, the float form may return either end, and reversed ends are allowed.
TEST_F(RandomTest, FloatRangeAndValueStayWithinBothEnds) {
    struct Case { float min; float max; };
    const Case cases[] = {{0.0f, 1.0f}, {-2.5f, 7.5f}, {0.1f, 0.7f}, {100.0f, 100.5f}, {3.0f, -3.0f}, {2.0f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min);
        float lo = Mathf::Min(c.min, c.max), hi = Mathf::Max(c.min, c.max);
        // Starting at the opposite ends lets the draws pull each bound outwards.
        float seenLo = hi, seenHi = lo;
        for (int i = 0; i < 5000; ++i) {
            float v = Random::Range(c.min, c.max);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            seenLo = Mathf::Min(seenLo, v);
            seenHi = Mathf::Max(seenHi, v);
        }
        // With 5000 even draws, none in the lowest hundredth has a chance of about 1e-22. The
        // extra 1e-6f lets the strict comparison hold when both ends are 2.
        EXPECT_LT(seenLo, lo + (hi - lo) * 0.01f + 1e-6f);  // spread over the whole range
        EXPECT_GT(seenHi, hi - (hi - lo) * 0.01f - 1e-6f);
    }
    for (int i = 0; i < 5000; ++i) {
        float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST_F(RandomTest, ValueReachesBothEndsExactly) {
    // value() maps the low 23 bits of the next output onto 0..1. With a first word of zero the
    // next output is w ^ (w >> 19) of the last word w: 0 for w = 0, 0x7FFFFF for w = 0x7FFFF0.
    Random::SetState({0, 1, 1, 0});
    EXPECT_EQ(Random::value(), 0.0f);
    // Set again before each draw, since the previous one changed the state. 0x7FFFF0 >> 19 is 0xF,
    // which fills the four low bits.
    Random::SetState({0, 1, 1, 0x7FFFF0});
    EXPECT_EQ(Random::value(), 1.0f);
    Random::SetState({0, 1, 1, 0x7FFFF0});
    EXPECT_EQ(Random::Range(-2.0f, 3.0f), 3.0f);
    Random::SetState({0, 1, 1, 0});
    EXPECT_EQ(Random::Range(-2.0f, 3.0f), -2.0f);
}

TEST_F(RandomTest, GeneratorIsTheReferenceXorshift128) {
    // Marsaglia's published start state and its first output, 3701687786.
    Random::SetState({123456789u, 362436069u, 521288629u, 88675123u});
    // The span is 2^32 - 1, so this range passes an output below that through unreduced, offset by
    // INT_MIN.
    EXPECT_EQ(Random::Range(INT_MIN, INT_MAX), 1554204138);  // INT_MIN + 3701687786
    // Seeding fills the state from the seed; these are the first draws after InitState(12345).
    Random::InitState(12345);
    // Pins the way a seed is spread over the state. Changing it would alter the sequence behind
    // every stored seed.
    EXPECT_EQ(Random::Range(INT_MIN, INT_MAX), -1454694932);
    EXPECT_EQ(Random::Range(INT_MIN, INT_MAX), 1525884108);
    EXPECT_EQ(Random::Range(INT_MIN, INT_MAX), -1589368449);
}

TEST_F(RandomTest, InitStateReproducesASequence) {
    Random::InitState(42);
    std::vector<int> first = Draw(50);
    Random::InitState(42);
    EXPECT_EQ(Draw(50), first);
    Random::InitState(43);
    EXPECT_NE(Draw(50), first);
    Random::InitState(0);  // a zero seed still gives a working generator
    std::set<int> distinct;
    for (int v : Draw(50)) distinct.insert(v);
    // A stuck generator would repeat itself; the bound leaves room for a few chance duplicates.
    EXPECT_GT(distinct.size(), 45u);
}

TEST_F(RandomTest, SavedStateRestoresTheSequence) {
    Random::InitState(99);
    // Moves away from the freshly seeded state, so the test covers a save in mid-sequence.
    Draw(7);
    Random::State saved = Random::state();
    std::vector<int> after = Draw(20);
    Random::SetState(saved);
    EXPECT_EQ(Random::state(), saved);
    EXPECT_EQ(Draw(20), after);
}

// Xorshift uses only shifts and XORs, so a state of all zeros would yield zeros forever. The check
// must come before the state is stored, or the failed call would still destroy the sequence.
TEST_F(RandomTest, AllZeroStateIsRejectedAndLeavesTheGeneratorAlone) {
    Random::InitState(5);
    Random::State before = Random::state();
    EXPECT_THROW(Random::SetState(Random::State{}), std::invalid_argument);
    EXPECT_EQ(Random::state(), before);
}

TEST_F(RandomTest, ResetReseedsWithTheDefaultSeed) {
    Random::InitState(Random::kDefaultSeed);
    std::vector<int> fresh = Draw(10);
    // Another seed and a few draws take the generator away from the default, so only the reset can
    // bring the sequence back.
    Random::InitState(1234);
    Draw(3);
    RunResets();
    EXPECT_EQ(Draw(10), fresh);
}

TEST_F(RandomTest, PointsAndRotationsHaveTheirShapes) {
    for (int i = 0; i < 500; ++i) {
        ASSERT_LE(Random::insideUnitSphere().sqrMagnitude(), 1.0f);
        ASSERT_LE(Random::insideUnitCircle().sqrMagnitude(), 1.0f);
        ASSERT_NEAR(Random::onUnitSphere().magnitude(), 1.0f, 1e-5f);
        Quaternion q = Random::rotationUniform();
        ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
        q = Random::rotation();
        ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
        Color c = Random::ColorHSV(0, 1, 0.5f, 1, 0.5f, 1);
        // The largest channel of an HSV colour equals its value, drawn here from 0.5 to 1. Alpha
        // is not given and must be 1.
        ASSERT_GE(c.maxColorComponent(), 0.5f - 1e-6f);
        ASSERT_EQ(c.a, 1.0f);
    }
    // Spread over the whole sphere, not one side.
    Vector3 sum;
    for (int i = 0; i < 2000; ++i) sum += Random::onUnitSphere();
    // The mean of 2000 evenly spread unit vectors is about 1 / sqrt(2000) = 0.022 long. Points
    // from one hemisphere only would average about 0.5.
    EXPECT_LT((sum / 2000.0f).magnitude(), 0.1f);
}

}  // namespace
}  // namespace engine
