/*
 * Decides whether a widget may react by checking its own state and then the canvas groups up the
 * hierarchy. A button asks this at the moment of the click, so a change made between press and
 * release counts.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Graphic.h"

namespace engine {

bool Selectable::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    // The walk starts at the widget's own object, so a group beside it counts too. A disabled
    // group forbids nothing.
    for (const Transform* t = gameObject()->transform().get(); t; t = t->parentRaw()) {
        Ref<CanvasGroup> group = t->gameObject()->GetComponent<CanvasGroup>();
        if (group && group->enabled() && !group->interactable) return false;
    }
    return true;
}

void Button::OnPointerClick(const PointerEventData& /*event*/) {
    if (IsInteractable()) onClick.Invoke();
}

ENGINE_REFLECT_DEFINE(Selectable, "Selectable", Base<Behaviour>(), Field("interactable", &Selectable::interactable));
ENGINE_REFLECT_DEFINE(Button, "Button", Base<Selectable>(),
                      Property(
                          "onClick", [](const Button& b) { return b.onClick.authoredCalls(); },
                          [](Button& b, std::vector<UIEventCall> calls) { b.onClick.SetAuthoredCalls(std::move(calls)); }));

}  // namespace engine
