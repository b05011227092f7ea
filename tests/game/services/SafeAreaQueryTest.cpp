/*
 * Checks both sources of the rectangle: the whole screen, or a configured view less its insets,
 * scaled to pixels.
 */
#include <gtest/gtest.h>

#include "game/services/SafeAreaQuery.h"
#include "platform/io/Screen.h"
#include "platform/services/ServiceConfig.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class SafeAreaQueryTest : public engine::test::PlatformTest {};

TEST_F(SafeAreaQueryTest, TheRectangleComesFromTheConfiguredViewElseTheWholeScreen) {
    engine::Screen::SetSize(800, 600);
    const engine::Rect whole = SafeAreaQuery::GetSafeAreaRect();
    EXPECT_EQ(whole.x, 0.0f);
    EXPECT_EQ(whole.y, 0.0f);
    EXPECT_EQ(whole.width, 800.0f);
    EXPECT_EQ(whole.height, 600.0f);

    engine::ServiceConfig config;
    config.safeAreaView = engine::SafeAreaView{375, 812, engine::SafeAreaView::Insets{44, 0, 34, 0}, 3};
    engine::ServiceConfig::Set(config);
    const engine::Rect safe = SafeAreaQuery::GetSafeAreaRect();
    EXPECT_EQ(safe.x, 0.0f);
    // The third inset gives y, 34 * 3 = 102, so y counts from the bottom. The height is (812 - 44
    // - 34) * 3 = 2202 and the width 375 * 3 = 1125.
    EXPECT_EQ(safe.y, 102.0f);
    EXPECT_EQ(safe.width, 1125.0f);
    EXPECT_EQ(safe.height, 2202.0f);
}

}  // namespace
}  // namespace longhaul
