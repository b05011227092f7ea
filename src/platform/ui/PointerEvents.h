#pragma once
// The pointer events a UI element receives, one interface per event. The event system hands each
// event to the first component up the hierarchy from the object under the pointer that implements
// the event's interface. Handlers are plain calls taking the event's data.
#include "platform/core/Object.h"
#include "platform/math/Vector2.h"

namespace engine {

class GameObject;

struct PointerEventData {
    int pointerId = 0;       // -1 for the mouse, the finger id for a touch
    Vector2 position;        // pixels
    Vector2 delta;           // pixels moved since the last event of this pointer
    Vector2 pressPosition;   // where the press began
    Vector2 scrollDelta;
    Ref<GameObject> pointerPress;  // the object that took the press
};

class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& event) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& event) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& event) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& event) = 0;
};
// Down and up on the same object.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& event) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& event) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& event) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& event) = 0;
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(const PointerEventData& event) = 0;
};

// An element that takes pointer presses, releases and drags (each optional).
class PointerHandler : public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
public:
    void OnPointerDown(const PointerEventData& /*event*/) override {}
    void OnPointerUp(const PointerEventData& /*event*/) override {}
    void OnDrag(const PointerEventData& /*event*/) override {}
};

}  // namespace engine
