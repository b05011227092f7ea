/*
 * Checks how a view's size, insets and scale become a pixel rectangle, first as plain arithmetic
 * and then through the query, which falls back on the screen size while no view is configured.
 */
#include <gtest/gtest.h>

#include "platform/io/Screen.h"
#include "platform/services/SafeArea.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class SafeAreaTest : public test::PlatformTest {};

TEST_F(SafeAreaTest, TheViewArithmeticTakesTheInsetsOffAndScales) {
    using Insets = SafeAreaView::Insets;
    struct Case {
        const char* name;
        SafeAreaView view;
        SafeAreaRect expected;
    };
    // Insets are listed as top, left, bottom, right, and y counts from the bottom edge. For the
    // notch case y is 34 * 3 = 102 and the height is (812 - 44 - 34) * 3 = 2202. A view without
    // insets is just scaled.
    const Case cases[] = {
        {"portrait with notch", {375, 812, Insets{44, 0, 34, 0}, 3}, {0, 102, 1125, 2202}},
        {"no safe-area support", {320, 480, std::nullopt, 2}, {0, 0, 640, 960}},
        {"landscape", {812, 375, Insets{0, 44, 21, 44}, 3}, {132, 63, 2172, 1062}},
        {"tall view", {400, 800, Insets{40, 0, 30, 0}, 3}, {0, 90, 1200, 2190}},
        {"tall view without insets", {400, 800, Insets{0, 0, 0, 0}, 3}, {0, 0, 1200, 2400}},
        // The scale is reduced to single precision before it is used.
        {"fractional scale", {100, 100, Insets{0, 0, 0, 0}, 2.1}, {0, 0, static_cast<float>(100 * double(2.1f)), static_cast<float>(100 * double(2.1f))}},
    };
    for (const Case& c : cases) {
        const SafeAreaRect r = ComputeSafeAreaRect(c.view);
        EXPECT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_EQ(r.height, c.expected.height) << c.name;
    }
}

TEST_F(SafeAreaTest, TheQueryGivesTheWholeScreenUnlessAViewIsConfigured) {
    Screen::SetSize(1920, 1080);
    // Starting from -1 proves that each value is written, as an untouched zero would pass for x
    // and y.
    float x = -1, y = -1, width = -1, height = -1;
    GetSafeAreaRect(&x, &y, &width, &height);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(width, 1920.0f);
    EXPECT_EQ(height, 1080.0f);

    ServiceConfig config;
    config.safeAreaView = SafeAreaView{375, 812, SafeAreaView::Insets{44, 0, 34, 0}, 3};
    ServiceConfig::Set(config);
    // A caller may pass null for a value it does not need.
    GetSafeAreaRect(&x, &y, nullptr, &height);
    EXPECT_EQ(y, 102.0f);
    EXPECT_EQ(height, 2202.0f);
}

}  // namespace
}  // namespace engine
