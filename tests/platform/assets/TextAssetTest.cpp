/*
 * Checks that a text asset built from raw bytes hides a leading byte order mark in its text yet
 * keeps it in its bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/assets/TextAsset.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class TextAssetTest : public test::PlatformTest {};

TEST_F(TextAssetTest, TextDropsAByteOrderMarkButBytesKeepIt) {
    const std::vector<uint8_t> raw = {0xEF, 0xBB, 0xBF, '{', '}', 0x00, 0xFF};
    TextAsset asset(raw);
    EXPECT_EQ(asset.text(), std::string("{}\0\xFF", 4));  // NUL and non-UTF-8 bytes pass through
    EXPECT_EQ(std::vector<uint8_t>(asset.bytes().begin(), asset.bytes().end()), raw);

    TextAsset fromText(std::string_view("caf\xC3\xA9"));
    EXPECT_EQ(fromText.text(), "caf\xC3\xA9");
    // The size counts bytes, not characters: the accented letter takes two in UTF-8.
    EXPECT_EQ(fromText.bytes().size(), 5u);
    EXPECT_EQ(TextAsset().text(), "");
}

}  // namespace
}  // namespace engine
