// The MD5 digest against RFC 1321 results, across the padding boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/save/Md5Digest.h"

namespace longhaul {
namespace {

TEST(Md5Digest, TextsGiveTheRfcDigests) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& [text, hex] : cases) EXPECT_EQ(Md5Digest::ComputeHex(text), hex) << text;
}

// MD5 appends a 0x80 byte and an 8-byte length, so at least 9 bytes follow the data: 55 + 9 = 64
// still fits one block, while 56 + 9 = 65 spills into a second.
TEST(Md5Digest, InputsAroundTheBlockSizeNeedOneOrTwoPaddingBlocks) {
    const std::pair<std::size_t, const char*> cases[] = {
        {55, "8D24280288A696559FD8D5AA1B6D8C6E"}, {56, "EF2C72B7254C92459E498EDDD4ACE573"},
        {63, "C4C8C6D513F4E1604EB18508A1769364"}, {64, "A2FCB39A253B9B785B1F97518FA37683"},
        {65, "E49FE82D0BB12967A196C85DE313E446"},
    };
    for (const auto& [size, hex] : cases) {
        std::vector<uint8_t> bytes(size);
        // The product wraps at 256 (i = 37 gives 259, stored as 3), so neighbouring bytes differ
        // and a misplaced byte changes the digest.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
        EXPECT_EQ(Md5Digest::ComputeHex(bytes), hex) << size;
    }
}

TEST(Md5Digest, TextsAreDigestedInTheGivenEncoding) {
    // In UTF-16LE the same text is hashed as 61 00 62 00 63 00, hence a digest unlike the one for
    // "abc" above.
    EXPECT_EQ(Md5Digest::ComputeHex("abc", TextEncoding::Utf16LE), "CE1473CF80C6B3FDA8E3DFC006ADC315");
    EXPECT_EQ(Md5Digest::ComputeHex("\xC3\xA9"), "66DDCD97CFDEABB2F6FB8A999B4BC76F");
    const Md5Digest::Digest digest = Md5Digest::ComputeHash("abc");
    // These are the first and last pairs of the hex digest of "abc" above, which ties the raw byte
    // order to the printed order.
    EXPECT_EQ(digest[0], 0x90);
    EXPECT_EQ(digest[15], 0x72);
}

}  // namespace
}  // namespace longhaul
