#pragma once
// The scene's pointer input for the retained interface. Each frame it reads the mouse and the
// touches of the input state, hits the topmost raycast target of the latest draw list (canvas
// sort order, then reverse sibling order; graphics under a canvas group that does not block
// raycasts are passed through), and delivers enter, exit, down, up, click (down and up on the
// same object), begin drag, drag, end drag and scroll to the first component up the hierarchy
// that implements the event's handler interface. Each touch id is its own pointer, so two drags
// can run at once. It also keeps the selected object that typing goes to.
#include <map>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/PointerEvents.h"

namespace engine {

class EventSystem : public MonoBehaviour {
public:
    // The active event system of the loaded scenes; none when there is none.
    static Ref<EventSystem> current();

    Ref<GameObject> currentSelectedGameObject() const { return selected_; }
    void SetSelectedGameObject(const Ref<GameObject>& object);

    // One pointer's state this frame (what Update feeds from the input state).
    void ProcessPointer(int pointerId, Vector2 position, bool pressed, bool released, Vector2 scroll = Vector2());

    // The first component of type H on the object or one of its parents; null when none.
    template <class H>
    static H* FindHandler(GameObject* object) {
        for (GameObject* o = object; o;) {
            for (const Ref<Component>& c : o->GetComponents<Component>()) {
                auto* behaviour = dynamic_cast<Behaviour*>(c.get());
                if (behaviour && !behaviour->isActiveAndEnabled()) continue;
                if (auto* h = dynamic_cast<H*>(c.get())) return h;
            }
            Transform* parent = o->transform()->parentRaw();
            o = parent ? parent->gameObject().get() : nullptr;
        }
        return nullptr;
    }

protected:
    void Update() override;

private:
    struct Pointer {
        PointerEventData data;
        Ref<GameObject> hovered;
        Ref<GameObject> pressed;
        Ref<GameObject> downTarget;   // took OnPointerDown
        Ref<GameObject> clickTarget;  // will take OnPointerClick
        Ref<GameObject> dragTarget;
        bool down = false;
        bool dragging = false;
    };
    std::map<int, Pointer> pointers_;
    Ref<GameObject> selected_;
};

// Takes the typing of the event system while its object is selected.
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
};

ENGINE_REFLECT_DECLARE(EventSystem);

}  // namespace engine
