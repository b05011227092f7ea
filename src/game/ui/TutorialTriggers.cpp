/*
 * Turns scene events into tutorial requests. The zone raises hub events, passing the parent it
 * looked up in Awake when something enters; the trigger and the page button ask TutorialManager
 * for a page directly, and the close button passes its click on to the loaded page view.
 */
#include "game/ui/TutorialTriggers.h"

#include "game/events/TruckEvents.h"
#include "game/ui/TutorialPageView.h"
#include "game/ui/TutorialManager.h"

namespace longhaul {

void TutorialTriggerZone::Awake() {
    Ref<Transform> parent = transform()->parent();
    // A zone without a parent clears hintObject; entering it still raises the event, with a null
    // object.
    hintObject = parent ? parent->gameObject() : Ref<GameObject>();
}

void TutorialTriggerZone::OnTriggerEnter(const Ref<Collider>& other) {
    // Names must be equal: a collider named "Wheel" raises nothing in a zone named "Truck".
    if (!other || other->name() != gameObject()->name()) return;
    if (Ref<TruckEvents> hub = TruckEvents::GetInstance()) hub->RaiseOnTutorialTrigger(hintObject);
}

void TutorialTriggerZone::OnTriggerExit(const Ref<Collider>& other) {
    if (!other || other->name() != gameObject()->name()) return;
    if (Ref<TruckEvents> hub = TruckEvents::GetInstance()) hub->RaiseOnTutorialTriggerPlain();
}

void TutorialTrigger::Start() {
    if (mode == 0) TutorialManager::ShowTutorial(pageId);
}

void TutorialTrigger::OnEnable() {
    // Mode 1 asks again on every enable; the manager decides whether the page appears again.
    if (mode == 1) TutorialManager::ShowTutorial(pageId);
}

void TutorialPageButton::ShowPage() { TutorialManager::ShowTutorial(kPageId); }

void TutorialCloseButton::Start() {
    button = GetComponent<Button>();
    if (button) button->onClick.AddListener([this] { OnClick(); });
}

void TutorialCloseButton::OnClick() {
    if (Ref<TutorialPageView> window = TutorialPageView::GetInstance()) window->OnContinue();
}

ENGINE_REFLECT_DEFINE(TutorialTriggerZone, "TutorialTriggerZone", Base<MonoBehaviour>(),
                      Field("hintObject", &TutorialTriggerZone::hintObject));
ENGINE_REFLECT_DEFINE(TutorialTrigger, "TutorialTrigger", Base<MonoBehaviour>(), Field("mode", &TutorialTrigger::mode),
                      Field("pageId", &TutorialTrigger::pageId));
ENGINE_REFLECT_DEFINE(TutorialPageButton, "TutorialPageButton", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(TutorialCloseButton, "TutorialCloseButton", Base<MonoBehaviour>(),
                      Field("button", &TutorialCloseButton::button));

}  // namespace longhaul
