/*
 * Checks a name by decoding it one code point at a time and stopping at the first problem.
 * NextCodePoint moves the index only on success, and Problem turns its empty result into a
 * refusal.
 */
#include "game/flow/PlayerNameRule.h"

#include <cstdint>

namespace longhaul {
namespace {

// The code point starting at `text[i]`, advancing `i`; none for a malformed, overlong or
// surrogate sequence.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    std::size_t length = 0;
    // least is the smallest value that needs this length; C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t cp = 0, least = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    // The caller keeps i below text.size(), so the subtraction cannot wrap.
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += length;
    return cp;
}

bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

}  // namespace

std::optional<std::string> PlayerNameRule::Problem(std::string_view name) {
    if (name.empty()) return "an empty name";
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size();) {
        const std::optional<char32_t> cp = NextCodePoint(name, i);
        if (!cp) return "not valid UTF-8";
        if (IsControl(*cp)) return "a control character or line break in it";
        // Counts code points, not bytes: 64 two-byte letters pass, a 65th is refused.
        if (++characters > kMaxCharacters) return "longer than 64 characters";
    }
    return std::nullopt;
}

}  // namespace longhaul
