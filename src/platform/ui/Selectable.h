#pragma once
// The base of the interactive widgets: interactable on its own and under every canvas group
// above it that allows interaction.
#include "platform/core/Component.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UIEvent.h"

namespace engine {

class Selectable : public Behaviour {
public:
    bool interactable = true;

    // Interactable, enabled and active, with no canvas group above forbidding it.
    bool IsInteractable() const;
};

// Raises onClick when the pointer goes down and up on it while it is interactable.
class Button : public Selectable, public IPointerClickHandler {
public:
    UIEvent<> onClick;

    void OnPointerClick(const PointerEventData& event) override;
};

ENGINE_REFLECT_DECLARE(Selectable);
ENGINE_REFLECT_DECLARE(Button);

}  // namespace engine
