#pragma once
// The interface rectangle of an object: anchors in the parent's rectangle, a pivot, a position of
// the pivot relative to the anchors and a size difference to the anchored area. It sits beside
// the object's Transform (which keeps the hierarchy and the sibling order, the draw order) and
// writes the pivot's place into the Transform's local position, also for its rectangle children
// whenever its own rectangle changes. A rectangle without a rectangle parent is measured in an
// empty parent area (a canvas gives its root the screen's size).
#include "platform/core/Component.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/reflect/Reflect.h"

namespace engine {

class RectTransform : public Component {
public:
    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(Vector2 value);
    void SetAnchorMax(Vector2 value);
    void SetPivot(Vector2 value);
    void SetAnchoredPosition(Vector2 value);
    void SetSizeDelta(Vector2 value);

    // Corners relative to the anchors: offsetMin = anchoredPosition - sizeDelta * pivot,
    // offsetMax = anchoredPosition + sizeDelta * (1 - pivot). Setting one keeps the other.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 value);
    void SetOffsetMax(Vector2 value);

    // The rectangle in its own space (the pivot at the origin), from the parent's rectangle.
    Rect rect() const;
    // The parent's rectangle (empty at the root).
    Rect parentRect() const;
    // The local position of the pivot in the parent's space; setting it moves anchoredPosition.
    Vector2 localPosition2D() const;
    void SetLocalPosition2D(Vector2 value);
    // Corners in world space: bottom left, top left, top right, bottom right.
    void GetWorldCorners(Vector3 (&corners)[4]) const;

    // The rectangle parent, or none.
    RectTransform* parentRectTransform() const;

    // Changes since the platform started: layout and drawing compare it.
    static uint64_t changeCount() { return s_changes; }

protected:
    void OnComponentAwake() override;

private:
    Vector2 AnchorReference() const;
    void Apply();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{};
    Vector2 sizeDelta_{100.0f, 100.0f};
    Rect applied_;  // the rectangle the children were last placed in
    static inline uint64_t s_changes = 0;
};

// The canvas scaler's setting: a reference resolution matched half by width and half by height.
struct CanvasScaleSetting {
    Vector2 referenceResolution{1366.0f, 768.0f};
    float matchWidthOrHeight = 0.5f;
};

// The scale factor for a screen: width^(1-m) * height^m ratios, combined geometrically.
float CanvasScaleFactor(const CanvasScaleSetting& setting, float screenWidth, float screenHeight);

ENGINE_REFLECT_DECLARE(RectTransform);

}  // namespace engine
