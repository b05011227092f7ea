/*
 * Keeps a label's dirty marks and its preferred size. SetText raises the counters and asks for a
 * layout rebuild, while the size is worked out only when preferredWidth or preferredHeight is
 * read. Both go through Measure, which keeps its last result.
 */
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
    // The rebuild is requested through the Transform, so a text without an object only raises its
    // counter.
    if (gameObject()) LayoutRebuilder::MarkLayoutForRebuild(*gameObject()->transform());
}

void Text::Measure() const {
    std::string shown = textToShow();
    // The shown text is fetched on each call because a subclass may change it without SetText.
    // pixelsPerUnit is no part of the comparison, as the getters divide by it afterwards.
    if (measuredSize_ == fontSize && shown == measuredText_ && font == measuredFont_) return;
    // If the font does not load, these zeros are kept as the result and loading is not tried again
    // until the text, font or size changes.
    measuredWidth_ = measuredHeight_ = 0.0f;
    if (const auto face = Font::Load(font)) {
        size_t start = 0;
        // The <= lets an empty string or an empty last line through once. For "ab\ncd" the lines
        // are 0 to 2 and 3 to 5, then start is 6 and the loop ends.
        while (start <= shown.size()) {
            const size_t end = std::min(shown.find('\n', start), shown.size());
            measuredWidth_ = std::max(measuredWidth_, face->LineWidth(std::string_view(shown).substr(start, end - start), fontSize));
            start = end + 1;
        }
        // A trailing newline counts as one more line, so "a\n" is two lines high.
        const float lines = static_cast<float>(std::count(shown.begin(), shown.end(), '\n') + 1);
        measuredHeight_ = face->LineHeight(fontSize) * lines;
    }
    measuredText_ = std::move(shown);
    measuredFont_ = font;
    measuredSize_ = fontSize;
}

float Text::preferredWidth() const {
    Measure();
    return pixelsPerUnit > 0.0f ? measuredWidth_ / pixelsPerUnit : measuredWidth_;
}

float Text::preferredHeight() const {
    Measure();
    return pixelsPerUnit > 0.0f ? measuredHeight_ / pixelsPerUnit : measuredHeight_;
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
