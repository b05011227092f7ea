#pragma once
// The immediate-mode GUI: behaviours call these from OnGUI, once per frame, after LateUpdate, in
// one repaint event. Headless there is no drawing; a pass records its draw commands (labels and
// textures with the GUI matrix and depth of their call), which tests read and the window back end
// replays. A pass starts at the loop's OnGUI phase, so the records hold those of the latest pass.
//
// Rectangles are screen pixels measured from the top-left corner, y growing downwards. Before
// each behaviour's OnGUI the colour, font size, matrix and depth start from their defaults, so
// each script sets what it uses. A script's depth orders the pass's output: lower depths are
// drawn later, on top; equal depths keep call order.
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/ScriptableObject.h"
#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Rect.h"
#include "platform/reflect/Reflect.h"

namespace engine {

class Texture2D;
enum class TextAnchor;  // platform/ui/Text.h

// The look of a label, authored as a data asset (`*.asset.json`, type "GUIStyle").
class GUIStyle : public ScriptableObject {
public:
    std::string font;  // a font file; empty for the default font
    int fontSize = 0;  // pixels; 0 for GUI::fontSize
    Color textColor = Color::white;  // multiplied by GUI::color
    TextAnchor alignment{};  // of the text inside its rectangle; UpperLeft unless set
};

struct GUILabelRecord {
    Rect rect;
    std::string text;
    bool automatic = false;  // placed by the automatic layout
    Color color = Color::white;
    int fontSize = 0;  // pixels; 0 for the default size
    int order = 0;     // place among the pass's labels and textures in call order, from 0
    Matrix4x4 matrix = Matrix4x4::identity;  // GUI::matrix at the call
    int depth = 0;                           // GUI::depth at the call
    std::string font;                        // the style's font file; empty for the default
    TextAnchor alignment{};                  // UpperLeft unless a style says otherwise
    Ref<GUIStyle> style;                     // the style it was drawn with, if any
};

struct GUITextureRecord {
    Rect rect;
    Ref<Texture2D> texture;
    Color color = Color::white;  // tint
    int order = 0;
    Matrix4x4 matrix = Matrix4x4::identity;
    int depth = 0;
};

// One entry of the pass's drawing order: a label or a texture of the records above. It refers to
// the latest pass's records, so it is read before the next pass begins.
struct GUIDrawCommand {
    enum class Kind { Label, Texture };
    Kind kind = Kind::Label;
    int index = 0;  // into GUI::labels() or GUI::textures()
    int depth = 0;
    int order = 0;  // call order in the pass

    const GUILabelRecord& label() const;
    const GUITextureRecord& texture() const;
    const Rect& rect() const;
    const Matrix4x4& matrix() const;
    // The rectangle's corners through its matrix, in screen pixels from the top left: top left,
    // top right, bottom right, bottom left.
    void ScreenCorners(Vector2 (&corners)[4]) const;
};

// The event an OnGUI call answers: Repaint during the pass, None outside it.
enum class GUIEventType { None, Repaint };

class GUI {
public:
    // The colour and font size (pixels, 0 for the default) later labels are drawn with.
    static inline Color color = Color::white;
    static inline int fontSize = 0;
    static constexpr int kDefaultFontSize = 14;
    // Orders the calling script's output against other scripts' (lower is drawn later).
    static inline int depth = 0;
    // Transforms the rectangles of later calls (points as matrix * (x, y, 0)); read it, change it
    // and assign the saved value back to restore it.
    static inline Matrix4x4 matrix = Matrix4x4::identity;

    static void Label(const Rect& rect, std::string text);
    // A label in a style; a null style draws as the plain label.
    static void Label(const Rect& rect, std::string text, const Ref<GUIStyle>& style);
    // Draws a texture stretched over `rect`, tinted by `color`; a null texture draws nothing.
    static void DrawTexture(const Rect& rect, const Ref<Texture2D>& texture);
    // Rotates GUI::matrix by `angle` degrees (clockwise on the screen) about `pivot`, a point in
    // the coordinates of later calls.
    static void RotateMatrixAboutPivot(float angle, Vector2 pivot);

    static GUIEventType eventType();
    // Passes run since start-up (or the reset), for tests.
    static int passCount();

    // The labels of the latest pass, in call order.
    static const std::vector<GUILabelRecord>& labels();
    // The textures of the latest pass, in call order.
    static const std::vector<GUITextureRecord>& textures();
    // The labels and textures of the latest pass in drawing order (depth, then call order).
    static const std::vector<GUIDrawCommand>& commands();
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

ENGINE_REFLECT_DECLARE(GUIStyle);

}  // namespace engine
