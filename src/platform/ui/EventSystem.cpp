/*
 * Turns the frame's touches, or the mouse when there are none, into events for handler components.
 * Update passes each pointer to ProcessPointer, which keeps state per pointer id between frames: a
 * press records the down, click and drag targets, later movement goes to the drag target, and the
 * release uses and clears them. The selection is shared by all pointers, so the latest press
 * decides it.
 */
#include "platform/ui/EventSystem.h"

#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/ui/Graphic.h"

namespace engine {

namespace {

template <class H>
GameObject* OwnerOf(H* handler) {
    // A cross-cast from the handler interface to the component that implements it; a handler that
    // is no component yields null.
    auto* component = dynamic_cast<Component*>(handler);
    return component ? component->gameObject().get() : nullptr;
}

template <class H, class F>
Ref<GameObject> Send(GameObject* from, F call) {
    H* handler = EventSystem::FindHandler<H>(from);
    if (!handler) return nullptr;
    // The owner is fetched before the call, so the handler is not touched again after its own code
    // has run.
    Ref<GameObject> owner = MakeRef(OwnerOf(handler));
    call(*handler);
    return owner;
}

}  // namespace

Ref<EventSystem> EventSystem::current() { return Object::FindObjectOfType<EventSystem>(); }

// The old object hears OnDeselect while it is still the current selection; the new one hears
// OnSelect once it has become it. Null just deselects.
void EventSystem::SetSelectedGameObject(const Ref<GameObject>& object) {
    if (selected_ == object) return;
    if (selected_) {
        if (auto* h = FindHandler<ISelectHandler>(selected_.get())) h->OnDeselect();
    }
    selected_ = object;
    if (selected_) {
        if (auto* h = FindHandler<ISelectHandler>(selected_.get())) h->OnSelect();
    }
}

void EventSystem::Update() {
    if (Input::touchCount() > 0) {
        for (int i = 0; i < Input::touchCount(); ++i) {
            const Touch touch = Input::GetTouch(i);
            const bool began = touch.phase == TouchPhase::Began;
            const bool ended = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
            ProcessPointer(touch.fingerId, touch.position, began, ended);
        }
        return;
    }
    const Vector3 mouse = Input::mousePosition();
    ProcessPointer(-1, Vector2(mouse.x, mouse.y), Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0),
                   Input::mouseScrollDelta());
}

void EventSystem::ProcessPointer(int pointerId, Vector2 position, bool pressed, bool released, Vector2 scroll) {
    Pointer& p = pointers_[pointerId];
    PointerEventData& data = p.data;
    data.pointerId = pointerId;
    // Needs the previous position, so it comes before the overwrite: (10, 10) to (13, 14) gives
    // (3, 4). A fresh press gives zero.
    data.delta = p.down || !pressed ? position - data.position : Vector2();
    data.position = position;
    data.scrollDelta = scroll;
    Graphic* hit = UIDrawList::Raycast(position);
    GameObject* hitObject = hit ? hit->gameObject().get() : nullptr;

    // Compares the object hit, not the handler found, so moving between two children of one
    // handler sends that handler an exit and then an enter.
    if (p.hovered.get() != hitObject) {
        if (p.hovered) Send<IPointerExitHandler>(p.hovered.get(), [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
        p.hovered = MakeRef(hitObject);
        if (hitObject) Send<IPointerEnterHandler>(hitObject, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
    }
    if (pressed) {
        p.down = true;
        data.delta = Vector2();
        data.pressPosition = position;
        p.pressed = MakeRef(hitObject);
        data.pointerPress = p.pressed;
        // Remembers the object that took the press, which gets the matching up event wherever the
        // pointer is released.
        p.downTarget = hitObject ? Send<IPointerDownHandler>(hitObject, [&](IPointerDownHandler& h) { h.OnPointerDown(data); })
                                 : Ref<GameObject>();
        IPointerClickHandler* click = hitObject ? FindHandler<IPointerClickHandler>(hitObject) : nullptr;
        p.clickTarget = MakeRef(click ? OwnerOf(click) : nullptr);
        IDragHandler* drag = hitObject ? FindHandler<IDragHandler>(hitObject) : nullptr;
        p.dragTarget = MakeRef(drag ? OwnerOf(drag) : nullptr);
        SetSelectedGameObject(MakeRef(hitObject));
    } else if (p.down && (data.delta.x != 0.0f || data.delta.y != 0.0f) && p.dragTarget) {
        if (!p.dragging) {
            p.dragging = true;
            Send<IBeginDragHandler>(p.dragTarget.get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
        }
        if (p.dragTarget) Send<IDragHandler>(p.dragTarget.get(), [&](IDragHandler& h) { h.OnDrag(data); });
    }
    // Not an else branch, so a press and release within one frame still give down, up and click.
    if (released && p.down) {
        p.down = false;
        if (p.downTarget) Send<IPointerUpHandler>(p.downTarget.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        IPointerClickHandler* click = hitObject ? FindHandler<IPointerClickHandler>(hitObject) : nullptr;
        // Owners are compared, so pressing one child and releasing over another clicks their
        // shared handler. This also holds after a drag, with the click sent before the end drag.
        if (click && p.clickTarget && OwnerOf(click) == p.clickTarget.get()) click->OnPointerClick(data);
        if (p.dragging && p.dragTarget) Send<IEndDragHandler>(p.dragTarget.get(), [&](IEndDragHandler& h) { h.OnEndDrag(data); });
        p.dragging = false;
        p.pressed = p.downTarget = p.clickTarget = p.dragTarget = nullptr;
        data.pointerPress = nullptr;
    }
    if ((scroll.x != 0.0f || scroll.y != 0.0f) && hitObject) {
        Send<IScrollHandler>(hitObject, [&](IScrollHandler& h) { h.OnScroll(data); });
    }
    // Must stay last, since p and data refer into the erased entry. The mouse entry is kept for
    // its hover and last position.
    if (pointerId >= 0 && released) pointers_.erase(pointerId);
}

ENGINE_REFLECT_DEFINE(EventSystem, "EventSystem", Base<MonoBehaviour>());

}  // namespace engine
