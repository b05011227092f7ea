#pragma once
// The pointer events a UI element receives: a press, a release and a drag with its pixel movement.
// Handlers are plain calls taking the event's data.
#include "platform/math/Vector2.h"

namespace engine {

struct PointerEventData {
    int pointerId = 0;
    Vector2 position;  // pixels
    Vector2 delta;     // pixels moved since the last event of this pointer
};

// An element that takes pointer presses, releases and drags.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEventData& /*event*/) {}
    virtual void OnPointerUp(const PointerEventData& /*event*/) {}
    virtual void OnDrag(const PointerEventData& /*event*/) {}
};

}  // namespace engine
