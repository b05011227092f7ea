#include "platform/ui/Text.h"

#include <algorithm>

#include "platform/ui/Font.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/LayoutRebuilder.h"

namespace engine {

void Text::SetText(std::string_view value) {
    if (value.empty()) {
        if (!text.empty()) {
            text.clear();
            SetVerticesDirty();
        }
        return;
    }
    if (value == text) return;
    text = std::string(value);
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetLayoutDirty() {
    ++layoutDirty_;
    if (gameObject()) LayoutRebuilder::MarkLayoutForRebuild(*gameObject()->transform());
}

float Text::preferredWidth() const {
    const auto face = Font::Load(font);
    if (!face) return 0.0f;
    const std::string shown = textToShow();
    float widest = 0.0f;
    size_t start = 0;
    while (start <= shown.size()) {
        const size_t end = std::min(shown.find('\n', start), shown.size());
        widest = std::max(widest, face->LineWidth(std::string_view(shown).substr(start, end - start), fontSize));
        start = end + 1;
    }
    return pixelsPerUnit > 0.0f ? widest / pixelsPerUnit : widest;
}

float Text::preferredHeight() const {
    const auto face = Font::Load(font);
    if (!face) return 0.0f;
    const std::string shown = textToShow();
    const float lines = static_cast<float>(std::count(shown.begin(), shown.end(), '\n') + 1);
    const float height = face->LineHeight(fontSize) * lines;
    return pixelsPerUnit > 0.0f ? height / pixelsPerUnit : height;
}

ENGINE_REFLECT_DEFINE(TextAnchor, "TextAnchor", Enumerator("UpperLeft", TextAnchor::UpperLeft),
                      Enumerator("UpperCenter", TextAnchor::UpperCenter), Enumerator("UpperRight", TextAnchor::UpperRight),
                      Enumerator("MiddleLeft", TextAnchor::MiddleLeft), Enumerator("MiddleCenter", TextAnchor::MiddleCenter),
                      Enumerator("MiddleRight", TextAnchor::MiddleRight), Enumerator("LowerLeft", TextAnchor::LowerLeft),
                      Enumerator("LowerCenter", TextAnchor::LowerCenter), Enumerator("LowerRight", TextAnchor::LowerRight));
ENGINE_REFLECT_DEFINE(Text, "Text", Base<Graphic>(), Field("text", &Text::text),
                      Field("font", &Text::font), Field("fontSize", &Text::fontSize), Field("alignment", &Text::alignment),
                      Field("pixelsPerUnit", &Text::pixelsPerUnit));

}  // namespace engine
