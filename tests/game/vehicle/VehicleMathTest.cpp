/*
 * Checks the vehicle code's scalar helpers against values worked out by hand: bias curves, angle
 * wrapping, interpolation, logarithmic compression and colour parsing. The functions are static,
 * and the one state passed between calls is the BiasCache that the caller owns, so the bias tests
 * also look at what a call leaves in it. The cached and uncached forms are held to the same
 * expectations. Most tests run a table of cases and print the inputs when one fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/vehicle/VehicleMath.h"

namespace longhaul::test {
namespace {

TEST(VehicleMathTest, BiasAndItsCache) {
    BiasCache cache;
    EXPECT_FLOAT_EQ(VehicleMath::Bias(0.25f, 0.5f, cache), 0.25f);
    EXPECT_FLOAT_EQ(cache.lastBias, -1.0f);  // b = 0.5 needs no exponent
    // The exponent is log(b) / log(0.5), here log(0.25) / log(0.5) = 2, so x = 0.5 gives 0.5² =
    // 0.25. The cache keeps b beside the exponent as its key.
    EXPECT_NEAR(VehicleMath::Bias(0.5f, 0.25f, cache), 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(cache.lastBias, 0.25f);
    EXPECT_NEAR(cache.lastExponent, 2.0f, 1e-4f);
    // The second call reads the stored exponent.
    cache.lastExponent = 3.0f;
    // The planted 3 shows that a call with the same b skips the logarithm: 0.5³ = 0.125, where a
    // fresh computation would give 0.25 again.
    EXPECT_FLOAT_EQ(VehicleMath::Bias(0.5f, 0.25f, cache), 0.125f);
    EXPECT_NEAR(VehicleMath::BiasUncached(0.5f, 0.25f), 0.25f, 1e-5f);

    struct Case {
        float x, b, expected;
    };
    // An x outside 0 to 1 is clamped, b = 0 and b = 1 give flat 0 and 1, and b = 0.5 returns x
    // unchanged.
    for (const Case& c : {Case{-0.5f, 0.3f, 0.0f}, Case{1.5f, 0.3f, 1.0f}, Case{0.5f, 0.0f, 0.0f},
                          Case{0.5f, 1.0f, 1.0f}, Case{0.7f, 0.5f, 0.7f}}) {
        // A new cache for each case keeps an exponent from an earlier case out of the result.
        BiasCache fresh;
        EXPECT_FLOAT_EQ(VehicleMath::Bias(c.x, c.b, fresh), c.expected) << c.x << " " << c.b;
        EXPECT_FLOAT_EQ(VehicleMath::BiasUncached(c.x, c.b), c.expected) << c.x << " " << c.b;
    }
}

TEST(VehicleMathTest, BiasCurveIsOddAndBendsBothWays) {
    BiasCache cache;
    for (float b : {0.2f, 0.5f, 0.8f}) {
        const float plus = VehicleMath::BiasCurve(0.3f, b, cache);
        EXPECT_FLOAT_EQ(VehicleMath::BiasCurve(-0.3f, b, cache), -plus) << b;
        EXPECT_FLOAT_EQ(VehicleMath::BiasCurveUncached(-0.3f, b), -plus) << b;
    }
    // The same cache last served b = 0.8 in the loop, so this also needs the exponent to be
    // replaced when b changes.
    EXPECT_LT(VehicleMath::BiasCurve(0.3f, 0.2f, cache), 0.3f);
    EXPECT_GT(VehicleMath::BiasCurve(0.3f, 0.8f, cache), 0.3f);
    EXPECT_FLOAT_EQ(VehicleMath::BiasCurve(0.3f, 0.5f, cache), 0.3f);
}

TEST(VehicleMathTest, AngleWrapping) {
    struct Case {
        float in, wrap180, wrap360;
    };
    // WrapAngle180 corrects only the upper side: 270 becomes -90, but -270 stays as it is.
    // WrapAngle360 brings -270 up to 90.
    for (const Case& c : {Case{270.0f, -90.0f, 270.0f}, Case{-270.0f, -270.0f, 90.0f}, Case{-30.0f, -30.0f, 330.0f},
                          Case{540.0f, 180.0f, 180.0f}, Case{190.0f, -170.0f, 190.0f}}) {
        EXPECT_FLOAT_EQ(VehicleMath::WrapAngle180(c.in), c.wrap180) << c.in;
        EXPECT_FLOAT_EQ(VehicleMath::WrapAngle360(c.in), c.wrap360) << c.in;
    }
}

TEST(VehicleMathTest, InterpolationsAndLogs) {
    // The logarithm is ln(1 + |x|) with the sign put back: |x| = e - 1 gives ln(e) = 1, hence -1.
    EXPECT_FLOAT_EQ(VehicleMath::SignedLog(-(std::exp(1.0f) - 1.0f)), -1.0f);
    EXPECT_NEAR(VehicleMath::LogCompress(Vector3(0, 0, std::exp(2.0f) - 1.0f)).z, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(VehicleMath::LerpUnclamped(1.0f, 3.0f, 1.5f), 4.0f);
    // The two points are (0, 10) and (2, 20), a slope of 5, so x = 3 gives 10 + 15 = 25: the line
    // runs on past its ends.
    EXPECT_FLOAT_EQ(VehicleMath::Remap(0.0f, 10.0f, 2.0f, 20.0f, 3.0f), 25.0f);
    EXPECT_FLOAT_EQ(VehicleMath::SmoothStepBetween(0.0f, 10.0f, 2.0f, 20.0f, 1.0f), 15.0f);
    EXPECT_DOUBLE_EQ(VehicleMath::SmoothStepBetween(0.0, 10.0, 2.0, 20.0, 2.0), 20.0);
    // Tangent terms vanish at the ends; at the middle m0 adds t³ - 2t² + t = 1/8.
    EXPECT_FLOAT_EQ(VehicleMath::Hermite(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.5f), 0.5f + 0.125f);
    // The end value 2 gives 1 at the middle, and the tangent term counts six times: 1 + 0.75 =
    // 1.75.
    EXPECT_FLOAT_EQ(VehicleMath::HermiteScaled(0.0f, 0.0f, 1.0f, 2.0f, 1.0f, 0.0f, 0.5f), 1.0f + 0.125f * 6.0f);
    EXPECT_DOUBLE_EQ(VehicleMath::HermiteScaled(0.0, 0.0, 1.0, 2.0, 1.0, 0.0, 0.5), 1.0 + 0.125 * 6.0);
}

TEST(VehicleMathTest, ColourTexts) {
    struct Case {
        std::string text;
        Color expected;
    };
    // A string rather than a char, so that p + "F80" joins text instead of moving a pointer.
    const std::string p(1, VehicleMath::kColourPrefix);
    // Short forms double each digit: 8 becomes 0x88, and 136 / 255 = 0.5333. Without an alpha
    // digit the colour is opaque, and text that fits no form or name gives opaque black.
    const Case cases[] = {
        {p + "F80", Color(1, 0.5333333f, 0, 1)},
        {p + "F80 ", Color(1, 0.5333333f, 0, 0)},  // an invalid digit counts as 0
        {p + "F808", Color(1, 0.5333333f, 0, 0.5333333f)},
        {p + "FF8000", Color(1, 128.0f / 255.0f, 0, 1)},
        {p + "ff800040", Color(1, 128.0f / 255.0f, 0, 64.0f / 255.0f)},
        {p + "zz8000", Color(0, 128.0f / 255.0f, 0, 1)},
        {p + "FF800", Color(0, 0, 0, 1)},  // six characters
        {"FF8000", Color(0, 0, 0, 1)},
        {"", Color(0, 0, 0, 1)},
        {"red", Color(1, 0, 0, 1)},
        {"green", Color(0, 1, 0, 1)},
        {"blue", Color(0, 0, 1, 1)},
        {"white", Color(1, 1, 1, 1)},
        {"black", Color(0, 0, 0, 1)},
        {"yellow", Color(1, 0.92156863f, 0.015686275f, 1)},
        {"cyan", Color(0, 1, 1, 1)},
        {"magenta", Color(1, 0, 1, 1)},
        {"grey", Color(0.5f, 0.5f, 0.5f, 1)},
        {"gray", Color(0.5f, 0.5f, 0.5f, 1)},
        {"clear", Color(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        const Color got = VehicleMath::ParseColour(c.text);
        EXPECT_NEAR(got.r, c.expected.r, 1e-6f) << c.text;
        EXPECT_NEAR(got.g, c.expected.g, 1e-6f) << c.text;
        EXPECT_NEAR(got.b, c.expected.b, 1e-6f) << c.text;
        EXPECT_NEAR(got.a, c.expected.a, 1e-6f) << c.text;
    }
    EXPECT_EQ(VehicleMath::HexDigit('g'), 0);
    EXPECT_EQ(VehicleMath::HexDigit('c'), 12);
}

}  // namespace
}  // namespace longhaul::test
