#pragma once
// A scroll view: dragging moves the content inside the viewport, stopping where the content's
// edge meets the viewport's (no elastic overshoot). normalizedPosition is (0, 0) at the bottom
// left end and (1, 1) at the top right.
#include "platform/reflect/Reflect.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace engine {

class ScrollRect : public Behaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler, public IScrollHandler {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // none: this object's rectangle
    bool horizontal = true;
    bool vertical = true;
    float scrollSensitivity = 1.0f;

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 value);

    // Moves the content by a pixel delta (divided by the canvas scale by the caller), clamped.
    void ScrollBy(Vector2 delta);

    void OnBeginDrag(const PointerEventData& /*event*/) override {}
    void OnDrag(const PointerEventData& event) override;
    void OnEndDrag(const PointerEventData& /*event*/) override {}
    void OnScroll(const PointerEventData& event) override;

private:
    RectTransform* View() const;
    // The content's room to move on each axis (content size minus viewport size, at least 0).
    Vector2 Room() const;
};

ENGINE_REFLECT_DECLARE(ScrollRect);

}  // namespace engine
