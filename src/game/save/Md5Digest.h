#pragma once
// The MD5 message digest (RFC 1321), written out here so the web transfer's password digest
// does not depend on a crypto library.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace longhaul {

// Byte encodings of a text to digest.
enum class TextEncoding {
    Utf8,     // no byte-order mark
    Utf16LE,  // two bytes per code unit, low byte first
    Utf16BE,
    Ascii,    // code points above 127 become '?'
};

namespace Md5Digest {
using Digest = std::array<uint8_t, 16>;

Digest ComputeHash(std::span<const uint8_t> bytes);
Digest ComputeHash(std::string_view text, TextEncoding encoding);
inline Digest ComputeHash(std::string_view text) { return ComputeHash(text, TextEncoding::Utf8); }

// 32 uppercase hexadecimal digits, in byte order.
std::string ComputeHex(std::span<const uint8_t> bytes);
std::string ComputeHex(std::string_view text, TextEncoding encoding);
inline std::string ComputeHex(std::string_view text) { return ComputeHex(text, TextEncoding::Utf8); }
}  // namespace Md5Digest

}  // namespace longhaul
