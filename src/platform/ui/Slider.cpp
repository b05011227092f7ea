/*
 * Turns a press or drag into a share of the slider's length, maps that onto the value range and
 * passes it to SetValue, which clamps, stores, updates the fill and notifies, in that order. The
 * pointer is compared with the rectangle in the latest draw list, so input has no effect until a
 * graphic on the slider's own object has been recorded there.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Graphic.h"

namespace engine {

float Slider::Clamped(float v) const {
    // The limits may be given in reverse, but std::clamp needs the lower one first.
    const float low = std::min(minValue, maxValue);
    const float high = std::max(minValue, maxValue);
    // NaN would pass through std::clamp, and as it never equals itself, SetValue would then see a
    // change on every call.
    if (std::isnan(v)) v = low;
    v = std::clamp(v, low, high);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
    const float next = Clamped(v);
    // Compared after clamping, so dragging on past an end notifies no further.
    if (next == value_) return;
    value_ = next;
    UpdateVisuals();
    onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamped(v);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    if (!fillRect) return;
    const float t = normalizedValue();
    // The fill covers its whole parent, and one edge is then pulled in. At t = 0.3, LeftToRight
    // spans 0 to 0.3 and RightToLeft spans 0.7 to 1.
    Vector2 low(0.0f, 0.0f), high(1.0f, 1.0f);
    switch (direction) {
        case Direction::LeftToRight: high.x = t; break;
        case Direction::RightToLeft: low.x = 1.0f - t; break;
        case Direction::BottomToTop: high.y = t; break;
        case Direction::TopToBottom: low.y = 1.0f - t; break;
    }
    // Every anchor write raises the RectTransform change count, so equal anchors are left alone.
    if (fillRect->anchorMin().x != low.x || fillRect->anchorMin().y != low.y) fillRect->SetAnchorMin(low);
    if (fillRect->anchorMax().x != high.x || fillRect->anchorMax().y != high.y) fillRect->SetAnchorMax(high);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0.0f;
    // Reversed limits work as well: from 10 to 0, the value 7 gives -3 / -10 = 0.3.
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float v) { SetValue(minValue + (maxValue - minValue) * std::clamp(v, 0.0f, 1.0f)); }

void Slider::SetFromPointer(const PointerEventData& event) {
    if (!IsInteractable()) return;
    // The slider's own rectangle on screen, from the latest draw list.
    for (const UIDrawRecord& record : UIDrawList::records()) {
        // Only a graphic on the slider's own object gives the track; the fill or another child
        // object would give the wrong length. The first match is used.
        if (!record.graphic || record.graphic->gameObject() != gameObject()) continue;
        const Rect r = record.rect;
        float t = 0.0f;
        switch (direction) {
            case Direction::LeftToRight: t = (event.position.x - r.x) / r.width; break;
            case Direction::RightToLeft: t = 1.0f - (event.position.x - r.x) / r.width; break;
            case Direction::BottomToTop: t = (event.position.y - r.y) / r.height; break;
            case Direction::TopToBottom: t = 1.0f - (event.position.y - r.y) / r.height; break;
        }
        SetNormalizedValue(t);
        return;
    }
}

void Slider::OnPointerDown(const PointerEventData& event) { SetFromPointer(event); }
void Slider::OnDrag(const PointerEventData& event) { SetFromPointer(event); }

ENGINE_REFLECT_DEFINE(Slider::Direction, "Slider+Direction", Enumerator("LeftToRight", Slider::Direction::LeftToRight),
                      Enumerator("RightToLeft", Slider::Direction::RightToLeft),
                      Enumerator("BottomToTop", Slider::Direction::BottomToTop),
                      Enumerator("TopToBottom", Slider::Direction::TopToBottom));
ENGINE_REFLECT_DEFINE(Slider, "Slider", Base<Selectable>(), Field("minValue", &Slider::minValue),
                      Field("maxValue", &Slider::maxValue), Field("wholeNumbers", &Slider::wholeNumbers),
                      Field("direction", &Slider::direction), Field("fillRect", &Slider::fillRect));

}  // namespace engine
