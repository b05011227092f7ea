#pragma once
// The base of in-scene popups: shown by activating the panel and bringing the popup to the front
// of its siblings, hidden by deactivating the panel. Show and Hide are virtual and serve
// subclasses as event handlers.
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/RectTransform.h"

namespace longhaul {

class PlayerTruckController;

class PopupPanel : public MonoBehaviour {
public:
    // The object shown and hidden; the popup's own object when unset. A popup that listens to
    // events keeps its component on an object that stays active and shows a child panel.
    Ref<GameObject> panel;
    // The popup's own rect transform, fetched on first use.
    Ref<RectTransform> rectTransform;

    // Activates the panel and puts the popup in front of its siblings.
    virtual void Show();
    // Deactivates the panel.
    virtual void Hide();
    bool IsShown() const;

    // The cached rect transform of the popup's own object (fetched again once destroyed).
    Ref<RectTransform> GetRectTransform();

    // The player truck, as CacheGameData last found it.
    Ref<PlayerTruckController> playerTruck;
    // Copies the driving truck's controller from the career state (none outside the drive).
    void CacheGameData();

protected:
    Ref<GameObject> PanelObject() const;
};

// The help popup: a help trigger entered while a selected job's trailer is not yet attached shows
// the help page and offers to move the truck to the place the trigger names.
class TutorialPopupListener : public PopupPanel {
public:
    static constexpr std::string_view kHelpPage = "help_trigger";
    static constexpr std::string_view kAfterMovePage = "help_trigger_moved";

    // The payload of the last help trigger, handed on unchanged when the player accepts.
    Ref<GameObject> triggerTarget;

    void OnEnable() override;
    void OnDisable() override;
    void OnHelpTrigger(Ref<GameObject> target);
    void OnActiveTruckChanged(bool charge);
    // Raises the teleport request with the kept payload, hides, and shows the follow-up page.
    void OnAccept();
};

ENGINE_REFLECT_DECLARE(PopupPanel);
ENGINE_REFLECT_DECLARE(TutorialPopupListener);

}  // namespace longhaul
