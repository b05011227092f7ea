#pragma once
// Text placed in the world, drawn from a font at a size, anchored and aligned as authored.
#include <string>

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Text.h"

namespace engine {

// How the lines of a multi-line text line up with each other.
enum class TextAlignment { Left, Center, Right };

ENGINE_REFLECT_DECLARE(TextAlignment);

class TextMesh final : public Component {
public:
    std::string text;
    // The point of the text that sits at the object's position.
    TextAnchor anchor = TextAnchor::UpperLeft;
    TextAlignment alignment = TextAlignment::Left;
    // 0 uses the font's own size.
    int fontSize = 0;
    float characterSize = 1.0f;
    Color color = Color(1.0f, 1.0f, 1.0f, 1.0f);
};

ENGINE_REFLECT_DECLARE(TextMesh);

}  // namespace engine
