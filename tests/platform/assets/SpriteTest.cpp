/*
 * Checks how a sprite turns a pixel rect, a pivot and a pixels-per-unit figure into bounds, and
 * which arguments it refuses. The pivot goes in as a fraction of the rect and reads back in
 * pixels. Bad arguments make Create log an error and return null, while the constructor throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/assets/Sprite.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class SpriteTest : public test::PlatformTest {};

TEST_F(SpriteTest, BoundsAreTheRectInUnitsAroundThePivot) {
    Texture2D texture(256, 128);
    // The size is the rect over pixelsPerUnit and the centre is (0.5 - pivot) * size. In the last
    // case 256 / 64 = 4 and 0.25 * 4 = 1 for x.
    const struct Case {
        Rect rect;
        Vector2 pivot;
        float pixelsPerUnit;
        Vector3 center, size;
    } cases[] = {
        {{0, 0, 200, 100}, {0.5f, 0.5f}, 100, {0, 0, 0}, {2, 1, 0}},
        {{0, 0, 200, 100}, {0, 0}, 100, {1, 0.5f, 0}, {2, 1, 0}},
        {{10, 20, 64, 32}, {1, 1}, 32, {-1, -0.5f, 0}, {2, 1, 0}},
        {{0, 0, 256, 128}, {0.25f, 0.75f}, 64, {1, -0.5f, 0}, {4, 2, 0}},
    };
    for (const Case& c : cases) {
        Sprite sprite(MakeRef(&texture), c.rect, c.pivot, c.pixelsPerUnit);
        EXPECT_EQ(sprite.bounds().center(), c.center) << "pivot " << c.pivot.x << "," << c.pivot.y;
        EXPECT_EQ(sprite.bounds().size(), c.size) << "pivot " << c.pivot.x << "," << c.pivot.y;
    }
}

TEST_F(SpriteTest, CreateKeepsItsPartsWithThePivotInPixels) {
    Texture2D texture(64, 64);
    Ref<Sprite> sprite = Sprite::Create(MakeRef(&texture), Rect(8, 16, 32, 16), Vector2(0.25f, 0.5f));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture(), MakeRef(&texture));
    EXPECT_EQ(sprite->rect(), Rect(8, 16, 32, 16));
    // Measured from the rect's corner, not the texture's: 0.25 * 32 and 0.5 * 16.
    EXPECT_EQ(sprite->pivot(), Vector2(8, 8));
    EXPECT_EQ(sprite->pixelsPerUnit(), 100.0f);
}

TEST_F(SpriteTest, BadArgumentsGiveNullAndAnError) {
    Texture2D texture(64, 32);
    const struct Case {
        const char* name;
        Ref<Texture2D> texture;
        Rect rect;
        float pixelsPerUnit;
    } cases[] = {
        {"no texture", {}, {0, 0, 8, 8}, 100},
        {"past the right edge", MakeRef(&texture), {60, 0, 8, 8}, 100},
        {"below the bottom", MakeRef(&texture), {0, -1, 8, 8}, 100},
        {"empty", MakeRef(&texture), {0, 0, 0, 8}, 100},
        {"NaN", MakeRef(&texture), {0, 0, std::nanf(""), 8}, 100},
        {"zero pixels per unit", MakeRef(&texture), {0, 0, 8, 8}, 0},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        EXPECT_FALSE(Sprite::Create(c.texture, c.rect, Vector2(0.5f, 0.5f), c.pixelsPerUnit)) << c.name;
        // Read before the constructor runs, so only Create's error is counted.
        EXPECT_EQ(capture.Count(LogType::Error), 1) << c.name;
        EXPECT_THROW(Sprite(c.texture, c.rect, Vector2(0.5f, 0.5f), c.pixelsPerUnit), std::invalid_argument) << c.name;
    }
}

}  // namespace
}  // namespace engine
