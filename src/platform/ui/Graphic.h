#pragma once
// Graphics of the retained interface and the canvases they are drawn on. A canvas is a screen
// overlay: its object's rectangle covers the screen divided by its scale factor, and its graphics
// are drawn in hierarchy order (a later sibling on top), canvases by sort order. Canvas groups
// multiply their alpha into every graphic below them and may let the pointer pass through.
// Each frame, after layout, the draw list is rebuilt: one record per visible graphic in draw
// order, the input of the window back end's interface pass.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/assets/Sprite.h"
#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/RectTransform.h"

namespace engine {

class Graphic : public Behaviour {
public:
    // Leaves the frame's draw list, so that pointer raycasts before the next build never reach it.
    ~Graphic() override;

    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    // Whether the pointer can hit it.
    bool raycastTarget = true;

    // Fades the colour's alpha to `alpha` over `seconds` (scaled time unless ignoreTimeScale).
    void CrossFadeAlpha(float alpha, float seconds, bool ignoreTimeScale);
    RectTransform* rectTransform() const;

protected:
    void OnComponentDisable() override;
    void OnComponentDestroy() override;

private:
    void LeaveDrawList();
};

class CanvasGroup : public Behaviour {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class Canvas : public Behaviour {
public:
    int sortOrder = 0;
    CanvasScaleSetting scaler;

    // The factor for the current screen size.
    float scaleFactor() const;
    // Sizes the canvas rectangle to the screen (the draw list does it every frame).
    void FitToScreen();

protected:
    void OnComponentEnable() override;
};

// Clips the graphics below it to its rectangle (a scroll view's viewport).
class RectMask : public Behaviour {};

// What a draw record draws: its rectangle (an image, a raw image or a plain graphic), a text, a
// screen line or a canvas renderer's mesh.
enum class UIDrawKind : uint8_t { Rect, Text, Line, Mesh };

// One visible graphic of the frame, in screen pixels from the bottom left.
struct UIDrawRecord {
    Graphic* graphic = nullptr;
    UIDrawKind kind = UIDrawKind::Rect;
    Rect rect;
    Color color;  // with the product of the canvas groups' alphas
    const Sprite* sprite = nullptr;
    const Object* texture = nullptr;
    Rect uvRect{0, 0, 1, 1};
    const std::string* text = nullptr;
    float fillAmount = 1.0f;
    bool clipped = false;
    Rect clip;
    bool raycast = false;  // a raycast target under groups that block raycasts
    int canvasSortOrder = 0;
    // A screen line's (platform/kits/ScreenLine.h): its points in screen pixels, its width in
    // screen pixels, whether its joins are welded, and its texture (in `texture`) scale.
    const std::vector<Vector2>* linePoints = nullptr;
    float lineWidth = 0.0f;
    bool lineWelded = false;
    float lineTextureScale = 1.0f;
    // A canvas renderer's (platform/ui/CanvasRenderer.h): its mesh's vertices in screen pixels,
    // their UVs (empty without), its triangles as index triples, and its texture (in `texture`);
    // `color` holds the renderer's colour times the material's.
    const std::vector<Vector2>* meshPoints = nullptr;
    const std::vector<Vector2>* meshUVs = nullptr;
    const std::vector<int>* meshTriangles = nullptr;
};

class UIDrawList {
public:
    // Lays out what is dirty and rebuilds the list (the frame's Render hook calls it).
    static void Build();
    static const std::vector<UIDrawRecord>& records();
    // The topmost raycast target under a screen point; none when nothing is hit.
    static Graphic* Raycast(Vector2 screenPoint);
};

ENGINE_REFLECT_DECLARE(Graphic);
ENGINE_REFLECT_DECLARE(CanvasGroup);
ENGINE_REFLECT_DECLARE(Canvas);
ENGINE_REFLECT_DECLARE(RectMask);

}  // namespace engine
