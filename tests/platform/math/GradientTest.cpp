/*
 * Checks colour gradients over t from 0 to 1. Colour and alpha have separate key lists, each
 * sorted by time and evaluated on its own, so their keys need not share times. Blend mode mixes
 * the neighbouring keys and Fixed mode takes the next one; past the end keys the nearest key
 * holds.
 */
#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "platform/math/Gradient.h"

namespace engine {
namespace {

using test::Near;

TEST(GradientTest, DefaultIsOpaqueWhite) {
    Gradient g;
    EXPECT_EQ(g.Evaluate(0), Color::white);
    EXPECT_EQ(g.Evaluate(0.7f), Color::white);
}

TEST(GradientTest, BlendInterpolatesBetweenNeighbourKeys) {
    Gradient g;
    // Given out of order; kept sorted.
    g.SetKeys({{Color::blue, 1.0f}, {Color::red, 0.0f}, {Color::green, 0.5f}}, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    ASSERT_EQ(g.colorKeys().size(), 3u);
    EXPECT_EQ(g.colorKeys()[0].time, 0.0f);
    EXPECT_EQ(g.alphaKeys()[0].time, 0.0f);
    struct Case { float t; Color expected; };
    // At 0.25 the colour is halfway from red to green, while alpha, with keys only at 0 and 1, is
    // 0.25.
    const Case cases[] = {
        {0.0f, Color(1, 0, 0, 0)},      {0.25f, Color(0.5f, 0.5f, 0, 0.25f)}, {0.5f, Color(0, 1, 0, 0.5f)},
        {0.75f, Color(0, 0.5f, 0.5f, 0.75f)}, {1.0f, Color(0, 0, 1, 1)},
        {-3.0f, Color(1, 0, 0, 0)},     {7.0f, Color(0, 0, 1, 1)},  // t clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_TRUE(Near(g.Evaluate(c.t), c.expected, 1e-6f));
    }
}

TEST(GradientTest, OutsideTheKeysTheEndKeyHolds) {
    Gradient g;
    g.SetColorKeys({{Color::red, 0.25f}, {Color::blue, 0.75f}});
    // A single alpha key, 0.5 at time 0.4, applies to the whole range.
    g.SetAlphaKeys({{0.5f, 0.4f}});
    EXPECT_TRUE(Near(g.Evaluate(0.1f), Color(1, 0, 0, 0.5f), 1e-6f));
    EXPECT_TRUE(Near(g.Evaluate(0.9f), Color(0, 0, 1, 0.5f), 1e-6f));
    EXPECT_TRUE(Near(g.Evaluate(0.5f), Color(0.5f, 0, 0.5f, 0.5f), 1e-6f));
}

TEST(GradientTest, FixedModeTakesTheNextKey) {
    Gradient g;
    g.mode = GradientMode::Fixed;
    g.SetKeys({{Color::red, 0.25f}, {Color::green, 0.5f}, {Color::blue, 1.0f}}, {{1.0f, 0.25f}, {0.2f, 0.6f}});
    struct Case { float t; Color expected; };
    // At 0.3 the next colour key is green at 0.5 and the next alpha key is 0.2 at 0.6. A t exactly
    // on a key takes that key, and 0.9, past the last alpha key, keeps 0.2.
    const Case cases[] = {
        {0.1f, Color(1, 0, 0, 1)}, {0.25f, Color(1, 0, 0, 1)}, {0.3f, Color(0, 1, 0, 0.2f)},
        {0.5f, Color(0, 1, 0, 0.2f)}, {0.6f, Color(0, 0, 1, 0.2f)}, {0.9f, Color(0, 0, 1, 0.2f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_TRUE(Near(g.Evaluate(c.t), c.expected, 1e-6f));
    }
}

TEST(GradientTest, NoKeysMeansOpaqueWhite) {
    Gradient g;
    // Empty lists are accepted and read like a new gradient.
    g.SetKeys({}, {});
    EXPECT_EQ(g.Evaluate(0.5f), Color::white);
}

}  // namespace
}  // namespace engine
