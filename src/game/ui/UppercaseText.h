#pragma once
// A text that can show its stored text in capitals. The stored text is kept as given; the capitals
// follow Unicode's simple one-to-one uppercase mapping, the same on every machine ("é" -> "É";
// "ß", which has no one-letter capital, stays).
#include <string>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Text.h"

namespace longhaul {

class UppercaseText : public Text {
public:
    bool uppercase = false;

    bool GetUppercase() const { return uppercase; }
    void SetUppercase(bool value);
    std::string GetText() const { return textToShow(); }
    std::string textToShow() const override;
};

// The simple uppercase mapping of one code point (itself when it has none).
char32_t SimpleUppercase(char32_t c);
std::string ToSimpleUppercase(std::string_view text);

ENGINE_REFLECT_DECLARE(UppercaseText);

}  // namespace longhaul
