#pragma once
// The base of in-scene popups. Show and Hide are virtual and serve subclasses as event handlers.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class PopupPanel : public MonoBehaviour {
public:
    // The object shown and hidden; the popup's own object when unset. A popup that listens to
    // events keeps its component on an object that stays active and shows a child panel.
    Ref<GameObject> panel;

    // Activates the panel and puts it in front of its siblings.
    virtual void Show();
    // Deactivates the panel.
    virtual void Hide();
    bool IsShown() const;

protected:
    Ref<GameObject> PanelObject() const;
};

ENGINE_REFLECT_DECLARE(PopupPanel);

}  // namespace longhaul
