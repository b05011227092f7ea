/*
 * Checks float colours and their byte counterpart Color32: arithmetic, blending, brightness, hue
 * conversion and the change from one form to the other. Float channels may leave 0 to 1, and
 * operators and unclamped blends keep such values. Byte channels are limited to 0 to 255 and lose
 * their fraction, so a float colour does not always survive the way there and back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtil.h"
#include "platform/math/Color.h"

namespace engine {
namespace {

using test::Near;

TEST(ColorTest, ConstructorsAndConstants) {
    EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);
    Color none;
    // A default colour has alpha 0, while the three-value constructor above sets alpha to 1.
    EXPECT_EQ(none.r + none.g + none.b + none.a, 0.0f);
    EXPECT_EQ(Color::clear, Color(0, 0, 0, 0));
    EXPECT_EQ(Color::black, Color(0, 0, 0, 1));
    EXPECT_EQ(Color::gray, Color::grey);
    EXPECT_EQ(Color::yellow, Color(1, 0.92156863f, 0.015686275f, 1));
    // Red plus blue has alpha 2; taking away black lowers only the alpha, back to 1.
    EXPECT_EQ(Color::magenta, Color::red + Color::blue - Color::black);
}

TEST(ColorTest, OperatorsWorkPerChannel) {
    Color c(0.2f, 0.4f, 0.6f, 0.8f);
    EXPECT_EQ(c + c, Color(0.4f, 0.8f, 1.2f, 1.6f));
    EXPECT_EQ(c - Color(0.1f, 0.1f, 0.1f, 0.1f), Color(0.1f, 0.3f, 0.5f, 0.7f));
    EXPECT_EQ(c * Color(0.5f, 0, 1, 2), Color(0.1f, 0, 0.6f, 1.6f));
    EXPECT_EQ(c * 0.5f, Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(2.0f * c, c + c);
    EXPECT_EQ(c / 2.0f, c * 0.5f);
    EXPECT_EQ(c, Color(0.2f, 0.4f, 0.6f, 0.800005f));  // compared like Vector4
    EXPECT_NE(c, Color(0.2f, 0.4f, 0.6f, 0.8001f));
    EXPECT_EQ(Vector4(c), Vector4(0.2f, 0.4f, 0.6f, 0.8f));
    EXPECT_THROW(c[4], std::out_of_range);
}

TEST(ColorTest, LerpClampsAndLerpUnclampedExtrapolates) {
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.25f), Color(0.25f, 0.25f, 0.25f, 1));
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 3.0f), Color::white);
    // Alpha is extrapolated with the other channels, so it reaches 2 as well.
    EXPECT_EQ(Color::LerpUnclamped(Color::clear, Color::red, 2.0f), Color(2, 0, 0, 2));
}

TEST(ColorTest, GrayscaleAndMaxComponent) {
    EXPECT_FLOAT_EQ(Color(1, 0, 0).grayscale(), 0.299f);
    // The three weights add up to 1, so a grey keeps its own value.
    EXPECT_FLOAT_EQ(Color(0.5f, 0.5f, 0.5f).grayscale(), 0.5f);
    EXPECT_FLOAT_EQ(Color(0.2f, 0.7f, 0.1f).grayscale(), 0.299f * 0.2f + 0.587f * 0.7f + 0.114f * 0.1f);
    EXPECT_EQ(Color(0.2f, 0.7f, 0.1f, 5.0f).maxColorComponent(), 0.7f);  // alpha does not count
}

TEST(ColorTest, HSVConversionsRoundTrip) {
    struct Case { Color rgb; float h, s, v; };
    // Hue is a part of a full turn, and greys and black, which have none, read 0. For (1, 0, 0.5)
    // the hue is (0 - 0.5) / 6 = -1/12, wrapped to 11/12; for (0.2, 0.4, 0.3) it is (2 + 0.1 /
    // 0.2) / 6 = 5/12.
    const Case cases[] = {
        {Color::red, 0, 1, 1},
        {Color::green, 1.0f / 3, 1, 1},
        {Color::blue, 2.0f / 3, 1, 1},
        {Color(0.5f, 0.5f, 0.5f), 0, 0, 0.5f},
        {Color::black, 0, 0, 0},
        {Color(1, 0, 0.5f), 11.0f / 12, 1, 1},
        {Color(0.2f, 0.4f, 0.3f), 5.0f / 12, 0.5f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.rgb));
        float h, s, v;
        Color::RGBToHSV(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
        // Converts back from the computed values, not from the table's.
        EXPECT_TRUE(Near(Color::HSVToRGB(h, s, v), c.rgb, 1e-5f));
    }
}

TEST(ColorTest, HSVToRGBWrapsHueAndClampsWithoutHdr) {
    EXPECT_TRUE(Near(Color::HSVToRGB(1, 1, 1), Color::red, 1e-6f));
    // A hue of -2/3 wraps to 1/3, which is green.
    EXPECT_TRUE(Near(Color::HSVToRGB(-2.0f / 3, 1, 1), Color::green, 1e-5f));
    EXPECT_TRUE(Near(Color::HSVToRGB(0, 0, 2), Color(2, 2, 2), 1e-6f));
    // With false as the last argument a value above 1 is cut to 1; the call above keeps 2.
    EXPECT_TRUE(Near(Color::HSVToRGB(0, 0, 2, false), Color::white, 1e-6f));
}

TEST(ColorTest, ToColor32ClampsThenTruncates) {
    struct Case { float in; uint8_t out; };
    // 0.999 * 255 = 254.7 gives 254 and 0.5 * 255 = 127.5 gives 127, both cut and not rounded. The
    // limit must come before the cast, since C++ leaves converting a float outside the byte's
    // range undefined. NaN ends at 0.
    const Case cases[] = {{0.999f, 254}, {1.5f, 255}, {-0.2f, 0}, {0.0f, 0},     {1.0f, 255},
                          {0.5f, 127},   {0.2f, 51},  {std::nanf(""), 0},        {Mathf::Infinity, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        Color32 converted = Color(c.in, c.in, c.in, c.in);
        EXPECT_EQ(converted, Color32(c.out, c.out, c.out, c.out));
    }
    EXPECT_EQ(Color32(Color(1, 0.5f, 0, 0.25f)), Color32(255, 127, 0, 63));
}

TEST(ColorTest, Color32ToColorDividesBy255) {
    Color c = Color32(255, 51, 0, 128);
    EXPECT_TRUE(Near(c, Color(1, 0.2f, 0, 128.0f / 255), 1e-7f));
}

TEST(ColorTest, Color32LerpTruncatesAndClamps) {
    Color32 a(0, 100, 255, 10), b(255, 200, 0, 10);
    // Halfway between 0 and 255 is 127.5, cut to 127 in both directions.
    EXPECT_EQ(Color32::Lerp(a, b, 0.5f), Color32(127, 150, 127, 10));
    EXPECT_EQ(Color32::Lerp(a, b, 4.0f), b);
    EXPECT_EQ(Color32::Lerp(a, b, -1.0f), a);
    // Only t is left unclamped. Red would reach 510, green 300 and blue -255, and each channel is
    // still held to a byte.
    EXPECT_EQ(Color32::LerpUnclamped(a, b, 2.0f), Color32(255, 255, 0, 10));
    EXPECT_EQ(Color32::LerpUnclamped(a, b, -1.0f), Color32(0, 0, 255, 10));
}

}  // namespace
}  // namespace engine
