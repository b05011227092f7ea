#include "platform/ui/ScrollRect.h"

#include <algorithm>

#include "platform/core/GameObject.h"

namespace engine {

// The content is taken as anchored at the viewport's top left with a pivot at its top left:
// anchoredPosition (0, 0) shows its top left corner; x runs from -room.x to 0 and y from 0 to
// room.y as the view moves right and down.
RectTransform* ScrollRect::View() const {
    return viewport ? viewport.get() : gameObject()->GetComponent<RectTransform>().get();
}

Vector2 ScrollRect::Room() const {
    const RectTransform* view = View();
    if (!content || !view) return Vector2();
    const Rect c = content->rect(), v = view->rect();
    return Vector2(std::max(0.0f, c.width - v.width), std::max(0.0f, c.height - v.height));
}

void ScrollRect::ScrollBy(Vector2 delta) {
    if (!content) return;
    const Vector2 room = Room();
    Vector2 p = content->anchoredPosition();
    if (horizontal) p.x = std::clamp(p.x + delta.x, -room.x, 0.0f);
    if (vertical) p.y = std::clamp(p.y + delta.y, 0.0f, room.y);
    content->SetAnchoredPosition(p);
}

Vector2 ScrollRect::normalizedPosition() const {
    if (!content) return Vector2();
    const Vector2 room = Room();
    const Vector2 p = content->anchoredPosition();
    return Vector2(room.x > 0.0f ? -p.x / room.x : 0.0f, room.y > 0.0f ? 1.0f - p.y / room.y : 1.0f);
}

void ScrollRect::SetNormalizedPosition(Vector2 value) {
    if (!content) return;
    const Vector2 room = Room();
    const Vector2 n(std::clamp(value.x, 0.0f, 1.0f), std::clamp(value.y, 0.0f, 1.0f));
    content->SetAnchoredPosition(Vector2(-n.x * room.x, (1.0f - n.y) * room.y));
}

void ScrollRect::OnDrag(const PointerEventData& event) { ScrollBy(event.delta); }

void ScrollRect::OnScroll(const PointerEventData& event) {
    ScrollBy(Vector2(-event.scrollDelta.x, -event.scrollDelta.y) * scrollSensitivity);
}

ENGINE_REFLECT_DEFINE(ScrollRect, "ScrollRect", Base<Behaviour>(), Field("content", &ScrollRect::content),
                      Field("viewport", &ScrollRect::viewport), Field("horizontal", &ScrollRect::horizontal),
                      Field("vertical", &ScrollRect::vertical), Field("scrollSensitivity", &ScrollRect::scrollSensitivity));

}  // namespace engine
