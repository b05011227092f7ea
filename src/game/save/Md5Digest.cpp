/*
 * Computes MD5 digests of byte ranges and texts, and can format them as hexadecimal. A text is
 * first encoded to bytes, and both hex functions end in the byte version of ComputeHash. That
 * function feeds 64-byte blocks to ProcessBlock, which updates four running state words. The
 * blocks must go in order, since each starts from the state the last one left.
 */
#include "game/save/Md5Digest.h"

#include <vector>

#include "game/save/SaveEncoding.h"

namespace longhaul {
namespace {

// Rotation amounts, one row for each round of 16 steps; within a round the same four repeat.
constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32)
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Valid for n from 1 to 31, because n = 0 would shift by 32, which is undefined. The table's
// amounts run from 4 to 23.
uint32_t RotateLeft(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

void ProcessBlock(const uint8_t* block, uint32_t state[4]) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        // Assembles words low byte first on any host: bytes 01 02 03 04 give 0x04030201. Each byte
        // is widened before shifting, so that the top one cannot overflow a signed int.
        m[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) | (uint32_t(block[i * 4 + 2]) << 16) |
               (uint32_t(block[i * 4 + 3]) << 24);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        // Each round has its own mixing function and its own order of message words. Step 16 takes
        // word (5 * 16 + 1) % 16 = 1, and step 17 takes word 6.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The old d is kept because it becomes a only after the sum for b has used the old a.
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// UTF-8 text is taken as it is; the other encodings go through UTF-16 code units. In ASCII the
// replacement works per unit, so a character stored as a surrogate pair becomes two question
// marks.
std::vector<uint8_t> EncodeText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) return {text.begin(), text.end()};
    if (encoding == TextEncoding::Utf16LE) return SaveEncoding::Utf16LEBytes(text);
    const std::u16string units = SaveEncoding::Utf8ToUtf16(text);
    std::vector<uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        switch (encoding) {
            case TextEncoding::Utf16BE:
                bytes.push_back(static_cast<uint8_t>(unit >> 8));
                bytes.push_back(static_cast<uint8_t>(unit));
                break;
            default:
                bytes.push_back(unit < 0x80 ? static_cast<uint8_t>(unit) : uint8_t('?'));
                break;
        }
    }
    return bytes;
}

}  // namespace

Md5Digest::Digest Md5Digest::ComputeHash(std::span<const uint8_t> bytes) {
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::size_t offset = 0;
    for (; offset + 64 <= bytes.size(); offset += 64) ProcessBlock(bytes.data() + offset, state);

    // Padding: 0x80, zeros up to 56 mod 64, then the bit length as 64-bit little-endian.
    uint8_t tail[128] = {};
    const std::size_t rest = bytes.size() - offset;
    for (std::size_t i = 0; i < rest; ++i) tail[i] = bytes[offset + i];
    tail[rest] = 0x80;
    // The 0x80 byte and the 8 length bytes must fit after the rest. With 55 bytes left, 55 + 1 + 8
    // = 64 fills one block; with 56 a second is needed.
    const std::size_t tailLength = rest < 56 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    for (int i = 0; i < 8; ++i) tail[tailLength - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
    ProcessBlock(tail, state);
    if (tailLength == 128) ProcessBlock(tail + 64, state);

    Digest digest{};
    for (int i = 0; i < 4; ++i) {
        // State words are laid out low byte first, whatever the host's byte order.
        for (int k = 0; k < 4; ++k) digest[i * 4 + k] = static_cast<uint8_t>(state[i] >> (8 * k));
    }
    return digest;
}

Md5Digest::Digest Md5Digest::ComputeHash(std::string_view text, TextEncoding encoding) {
    // The encoded bytes are a temporary that lives until the call returns, so the span over them
    // stays valid.
    return ComputeHash(EncodeText(text, encoding));
}

std::string Md5Digest::ComputeHex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const Digest digest = ComputeHash(bytes);
    std::string hex;
    hex.reserve(32);
    for (uint8_t b : digest) {
        // High half first, so a byte 0x4F becomes "4F".
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

std::string Md5Digest::ComputeHex(std::string_view text, TextEncoding encoding) {
    return ComputeHex(EncodeText(text, encoding));
}

}  // namespace longhaul
