/*
 * Shows and hides in-scene popups, and drives the help popup from events. While enabled, the
 * listener is subscribed to the help trigger, which stores its payload and opens the panel, and to
 * two other events that close it. Accepting sends the stored payload on as a teleport request, so
 * OnHelpTrigger has to run before OnAccept for the target to be current.
 */
#include "game/ui/PopupPanel.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlayerProfile.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/ui/TutorialManager.h"
#include "game/vehicle/PlayerTruckController.h"

namespace longhaul {

Ref<GameObject> PopupPanel::PanelObject() const { return panel ? panel : gameObject(); }

Ref<RectTransform> PopupPanel::GetRectTransform() {
    if (!rectTransform) rectTransform = GetComponent<RectTransform>();
    return rectTransform;
}

void PopupPanel::Show() {
    Ref<GameObject> shown = PanelObject();
    shown->SetActive(true);
    if (Ref<RectTransform> rect = GetRectTransform()) {
        rect->transform()->SetAsLastSibling();
    } else {
        transform()->SetAsLastSibling();
    }
}

// With no panel set this deactivates the popup's own object, which also runs OnDisable; a listener
// would then lose its subscriptions and no trigger could open it again.
void PopupPanel::Hide() { PanelObject()->SetActive(false); }

void PopupPanel::CacheGameData() {
    CareerState* game = CareerContext::Get();
    playerTruck = game ? game->playerTruck : Ref<PlayerTruckController>();
}

bool PopupPanel::IsShown() const { return PanelObject()->activeSelf(); }

void TutorialPopupListener::OnEnable() {
    TruckEvents::AddOnTutorialTrigger(this, &TutorialPopupListener::OnHelpTrigger);
    TruckEvents::AddOnTutorialTriggerPlain(this, &PopupPanel::Hide);
    GameEvents::AddOnActiveTruckChanged(this, &TutorialPopupListener::OnActiveTruckChanged);
}

// Each removal names the same object and method pointer as its registration in OnEnable, so the
// two lists must be changed together.
void TutorialPopupListener::OnDisable() {
    TruckEvents::RemoveOnTutorialTrigger(this, &TutorialPopupListener::OnHelpTrigger);
    TruckEvents::RemoveOnTutorialTriggerPlain(this, &PopupPanel::Hide);
    GameEvents::RemoveOnActiveTruckChanged(this, &TutorialPopupListener::OnActiveTruckChanged);
}

void TutorialPopupListener::OnActiveTruckChanged(bool) { Hide(); }

void TutorialPopupListener::OnHelpTrigger(Ref<GameObject> target) {
    CareerState* game = CareerContext::Get();
    if (!game || !game->profile) return;
    const std::shared_ptr<DeliveryJob>& job = game->profile->currentJob;
    // The empty check comes first, so the trailer flag is read only from a real job.
    if (DeliveryJob::IsEmpty(job) || job->trailerAttached) return;
    TutorialManager::ShowTutorial(kHelpPage);
    triggerTarget = std::move(target);
    // The qualified call runs the base version directly, bypassing any override of Show in a
    // subclass.
    PopupPanel::Show();
}

void TutorialPopupListener::OnAccept() {
    if (Ref<TruckEvents> hub = TruckEvents::GetInstance()) hub->RaiseOnTeleportRequested(triggerTarget);
    Hide();
    TutorialManager::ShowTutorial(kAfterMovePage);
}

ENGINE_REFLECT_DEFINE(PopupPanel, "PopupPanel", Base<MonoBehaviour>(), Field("panel", &PopupPanel::panel));
ENGINE_REFLECT_DEFINE(TutorialPopupListener, "TutorialPopupListener", Base<PopupPanel>(),
                      Field("triggerTarget", &TutorialPopupListener::triggerTarget));

}  // namespace longhaul
