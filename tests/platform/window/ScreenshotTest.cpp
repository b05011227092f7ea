#include "platform/window/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/assets/PngCodec.h"

namespace engine::test {
namespace {

TEST(ScreenshotTest, TheFramesTopRowIsThePicturesTopRow) {
    // Two rows of two pixels, from the top: red, green; then blue, white.
    const std::vector<uint8_t> frame{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const std::vector<uint8_t> png = EncodeFramePng(frame, 2, 2);
    PngCodec::Image image;
    std::string error;
    ASSERT_TRUE(PngCodec::Decode(png, image, error)) << error;
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    // The decoded image keeps the bottom row first.
    const std::vector<uint8_t> bottomFirst{0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    EXPECT_EQ(image.rgba, bottomFirst);
}

}  // namespace
}  // namespace engine::test
