#pragma once
// The interface text component: the string a label shows, its font, size, alignment and colour,
// and its preferred size as a layout element, measured headless with FreeType on the font file
// (the default font unless a path is set) so that measured and drawn widths agree. Subclasses may
// show something other than the stored text through textToShow().
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Graphic.h"

namespace engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
public:
    Text() { color = Color(0.0f, 0.0f, 0.0f, 1.0f); }

    std::string text;
    // A font file; empty for the default font.
    std::string font;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float pixelsPerUnit = 1.0f;

    // Stores the text: an empty one marks the vertices dirty only when the stored text was not
    // empty; a different non-empty one marks the vertices and the layout dirty.
    virtual void SetText(std::string_view value);
    // The text shown and measured.
    virtual std::string textToShow() const { return text; }
    // textToShow(), kept with the component so that the draw list's record can point at it
    // until the next build.
    const std::string& shownTextForDraw() const {
        shownForDraw_ = textToShow();
        return shownForDraw_;
    }

    // The text generator's preferred size of the shown text (lines split at '\n'), in pixels
    // divided by pixelsPerUnit; 0 when the font cannot be read.
    float preferredWidth() const;
    float preferredHeight() const;

    void SetVerticesDirty() { ++verticesDirty_; }
    void SetLayoutDirty();
    // How often each was marked (the draw list and the layout read them).
    std::uint64_t verticesDirtyCount() const { return verticesDirty_; }
    std::uint64_t layoutDirtyCount() const { return layoutDirty_; }

private:
    // The latest measurement and what it was made for.
    void Measure() const;
    mutable std::string shownForDraw_;
    mutable std::string measuredText_;
    mutable std::string measuredFont_;
    mutable int measuredSize_ = -1;
    mutable float measuredWidth_ = 0.0f;
    mutable float measuredHeight_ = 0.0f;
    std::uint64_t verticesDirty_ = 0;
    std::uint64_t layoutDirty_ = 0;
};

ENGINE_REFLECT_DECLARE(TextAnchor);
ENGINE_REFLECT_DECLARE(Text);

}  // namespace engine
