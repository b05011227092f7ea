#pragma once
// Text and byte encodings the save serializer needs: UTF-8 <-> UTF-16 and Base64.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace longhaul::SaveEncoding {

// UTF-8 to UTF-16 code units; an invalid sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The UTF-16 code units of UTF-8 text as bytes, low byte first.
std::vector<uint8_t> Utf16LEBytes(std::string_view text);

// The UTF-8 bytes of one UTF-16 code unit (one to three bytes); a surrogate code unit, which
// UTF-8 cannot hold alone, gives the bytes of U+FFFD.
int EncodeUtf8(char16_t unit, uint8_t out[3]);

// Standard alphabet with "=" padding and no line breaks (RFC 4648).
std::string ToBase64(std::span<const uint8_t> bytes);
// Nothing for text that is not such Base64 (wrong alphabet, length or padding).
std::optional<std::vector<uint8_t>> FromBase64(std::string_view text);

}  // namespace longhaul::SaveEncoding
