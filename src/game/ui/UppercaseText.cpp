/*
 * Maps text to capitals one code point at a time, so the number of characters never changes.
 * ToSimpleUppercase decodes the UTF-8, maps each point and encodes it again. The component applies
 * this when the text is asked for, so switching the flag back shows the stored text.
 */
#include "game/ui/UppercaseText.h"

#include "platform/ui/Font.h"

namespace longhaul {

char32_t SimpleUppercase(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c < 0x80) return c;
    if (c == 0xB5) return 0x39C;                                      // micro sign -> capital mu
    // 0xF7 is the division sign; shifted like a letter it would turn into the multiplication sign
    // 0xD7.
    if ((c >= 0xE0 && c <= 0xFE) && c != 0xF7) return c - 0x20;       // Latin-1 letters
    if (c == 0xFF) return 0x178;
    if (c == 0x131) return U'I';                                      // dotless i
    if (c == 0x17F) return U'S';                                      // long s
    // Here capitals are even and their small letters follow: 0x101 gives 0x100. Dotless i, 0x131,
    // must be caught earlier or it would become 0x130, the dotted capital.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c - 1 : c;
    // In these ranges the capitals are odd instead: 0x13A gives 0x139.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    // Subtracting 0x20 would give 0x3A2, which is no letter, so both small sigmas share one
    // capital.
    if (c == 0x3C2) return 0x3A3;                                     // final sigma
    if (c >= 0x3B1 && c <= 0x3C9) return c - 0x20;                    // Greek
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;                    // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

std::string ToSimpleUppercase(std::string_view text) {
    std::u32string points = DecodeUtf8(text);
    for (char32_t& c : points) c = SimpleUppercase(c);
    return EncodeUtf8(points);
}

void UppercaseText::SetUppercase(bool value) {
    if (uppercase == value) return;
    uppercase = value;
    // Capitals differ in width as well as shape, so the layout is redone along with the mesh.
    SetVerticesDirty();
    SetLayoutDirty();
}

std::string UppercaseText::textToShow() const { return uppercase ? ToSimpleUppercase(text) : text; }

ENGINE_REFLECT_DEFINE(UppercaseText, "UppercaseText", Base<Text>(), Field("uppercase", &UppercaseText::uppercase));

}  // namespace longhaul
