#pragma once
// The interface slider: a value between minValue and maxValue (a progress bar shows 0 to 1),
// rounded when wholeNumbers is set. value and normalizedValue notify onValueChanged only when
// the value changes. Dragging along its direction sets the value from the pointer's place in its
// rectangle. A fill rectangle, when set, spans its parent from the start of the direction to the
// value's point (its anchors are written; its offsets stay as authored).
#include "platform/core/Component.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

namespace engine {

class Slider : public Selectable, public IPointerDownHandler, public IDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    Direction direction = Direction::LeftToRight;
    Ref<RectTransform> fillRect;
    UIEvent<float> onValueChanged;

    float value() const { return value_; }
    // Kept between minValue and maxValue (and rounded with wholeNumbers); notifies on a change.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float v);

    // Writes the fill rectangle's anchors for the current value (every value change does).
    void UpdateVisuals();

    void OnPointerDown(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;

private:
    float Clamped(float v) const;
    void SetFromPointer(const PointerEventData& event);
    float value_ = 0.0f;
};

ENGINE_REFLECT_DECLARE(Slider::Direction);
ENGINE_REFLECT_DECLARE(Slider);

}  // namespace engine
