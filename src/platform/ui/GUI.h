#pragma once
// The immediate-mode GUI: behaviours call these from OnGUI, every frame. Headless there is no
// drawing; a pass records its labels with their rectangles, which tests and tools read. The pass
// starts at the loop's GUI phase, so the record holds the labels of the latest pass.
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"

namespace engine {

struct GUILabelRecord {
    Rect rect;
    std::string text;
    bool automatic = false;  // placed by the automatic layout
    Color color = Color::white;
    int fontSize = 0;  // pixels; 0 for the default size
    int order = 0;     // place among the pass's labels and textures, from 0
};

class Texture2D;

struct GUITextureRecord {
    Rect rect;
    Ref<Texture2D> texture;
    Color color = Color::white;  // tint
    int order = 0;
};

class GUI {
public:
    // The colour and font size (pixels, 0 for the default) later labels are drawn with; set
    // back to white and the default at the start of every pass.
    static inline Color color = Color::white;
    static inline int fontSize = 0;
    static constexpr int kDefaultFontSize = 14;

    static void Label(const Rect& rect, std::string text);
    // Draws a texture stretched over `rect`, tinted by `color`; a null texture draws nothing.
    static void DrawTexture(const Rect& rect, const Ref<Texture2D>& texture);
    // The labels of the latest pass, in call order.
    static const std::vector<GUILabelRecord>& labels();
    // The textures of the latest pass, in call order.
    static const std::vector<GUITextureRecord>& textures();
    // The first label whose text starts with `prefix`, or none.
    static const GUILabelRecord* FindLabel(std::string_view prefix);
};

// Labels stacked top to bottom from the top-left corner, one line each.
class GUILayout {
public:
    static constexpr float kLineHeight = 20.0f;
    static constexpr float kWidth = 300.0f;

    static void Label(std::string text);
};

}  // namespace engine
