/*
 * Lets the player pick a job state from a row of toggles and broadcasts it on confirmation. Truck
 * and game events, hooked up in OnEnable, open, close, re-price and reset the popup. SelectChoice
 * updates the toggles and `choice` together, while the two setters write `choice` alone, and
 * Confirm reads only `choice`. Toggle indices and choice numbers run in different orders, so two
 * small mappings translate between them.
 */
#include "game/ui/DeliveryChoicePopup.h"

#include <string>

#include "game/career/CareerContext.h"
#include "game/career/DeliveryJob.h"
#include "game/career/GameConfig.h"
#include "game/career/PlayerProfile.h"
#include "game/events/TruckEvents.h"
#include "game/ui/TutorialManager.h"

namespace longhaul {
namespace {

// States other than the two spot kinds fall to toggle 2, which ChoiceOfToggle turns into choice 0.
int ToggleOfState(ParkingKind state) {
    switch (state) {
        case ParkingKind::SpotKind1: return 1;
        case ParkingKind::SpotKind2: return 0;
        default: return 2;
    }
}

int ChoiceOfToggle(int toggle) {
    switch (toggle) {
        case 0: return 2;
        case 1: return 1;
        default: return 0;
    }
}

}  // namespace

void DeliveryChoicePopup::Show() {
    PopupPanel::Show();
    auto profile = RequireCurrentProfile("DeliveryChoicePopup.Show");
    // Index 0 is a valid drop point; a negative one keeps the selection already in place.
    if (profile && !DeliveryJob::IsEmpty(profile->currentJob) && profile->currentJob->dropPointIndex >= 0) {
        SelectChoice(ToggleOfState(profile->currentJob->deliveryState));
    }
    TutorialManager::ShowTutorial(kTutorialPage);
}

void DeliveryChoicePopup::SelectChoice(int toggle) {
    for (const auto& t : choiceToggles) {
        if (t) t->SetIsOn(false);
    }
    // An index out of range leaves the toggles off, yet a choice is still set below: toggle 5
    // gives choice 0.
    if (toggle >= 0 && toggle < static_cast<int>(choiceToggles.size()) && choiceToggles[static_cast<size_t>(toggle)])
        choiceToggles[static_cast<size_t>(toggle)]->SetIsOn(true);
    LayoutRebuilder::MarkLayoutForRebuild();
    // Set after the toggles, so this value wins even if switching one calls back into a choice
    // setter.
    choice = ChoiceOfToggle(toggle);
}

// An unknown name keeps the current choice.
void DeliveryChoicePopup::SetChoiceByName(std::string_view name) {
    if (name == kChoiceOneName) choice = 1;
    else if (name == kChoiceTwoName) choice = 2;
    else if (name == kChoiceZeroName) choice = 0;
}

void DeliveryChoicePopup::Confirm() {
    Ref<GameEvents> events = GameEvents::GetInstance();
    if (events) {
        // The cast passes the number through unchanged, so choices have to match the numeric
        // values of ParkingKind.
        events->RaiseOnJobStateChanged(static_cast<ParkingKind>(choice));
        if (choice != 1 && choice != 2) events->RaiseOnRelocateRequested(ParkingKind::NoSpot);
    }
    Hide();
}

void DeliveryChoicePopup::FillPrices() {
    const auto& prices = CurrentConfig("DeliveryChoicePopup.FillPrices").servicePrices;
    auto price = [&](size_t i) { return i < prices.size() ? prices[i] : 0; };
    // With prices {50, 100, 200} the labels read 0, 200 and 100, since entry 3 is absent, and the
    // formatted one reads $50.
    const size_t order[] = {3, 2, 1};
    for (size_t i = 0; i < priceTexts.size() && i < 3; ++i) {
        if (priceTexts[i]) priceTexts[i]->text = std::to_string(price(order[i]));
    }
    if (formattedPriceText) formattedPriceText->text = std::string(kPricePrefix) + std::to_string(price(0));
}

void DeliveryChoicePopup::OnEnable() {
    TruckEvents::AddOnDropoffZoneEntered(this, &DeliveryChoicePopup::ShowOnDropoff);
    TruckEvents::AddOnDropoffZoneExited(this, &DeliveryChoicePopup::OnDropoffExited);
    GameEvents::AddOnActiveTruckChanged(this, &DeliveryChoicePopup::PricesOnEnd);
    GameEvents::AddOnActiveTruckChanged(this, &DeliveryChoicePopup::ResetOnEnd);
    GameEvents::AddOnJobCleared(this, &DeliveryChoicePopup::ResetOnCleared);
    GameEvents::AddOnRelocateRequested(this, &DeliveryChoicePopup::ResetOnRelocate);
    SelectChoice(0);
}

// Mirrors OnEnable pair by pair; a handler added there needs its removal here.
void DeliveryChoicePopup::OnDisable() {
    TruckEvents::RemoveOnDropoffZoneEntered(this, &DeliveryChoicePopup::ShowOnDropoff);
    TruckEvents::RemoveOnDropoffZoneExited(this, &DeliveryChoicePopup::OnDropoffExited);
    GameEvents::RemoveOnActiveTruckChanged(this, &DeliveryChoicePopup::PricesOnEnd);
    GameEvents::RemoveOnActiveTruckChanged(this, &DeliveryChoicePopup::ResetOnEnd);
    GameEvents::RemoveOnJobCleared(this, &DeliveryChoicePopup::ResetOnCleared);
    GameEvents::RemoveOnRelocateRequested(this, &DeliveryChoicePopup::ResetOnRelocate);
}

ENGINE_REFLECT_DEFINE(DeliveryChoicePopup, "DeliveryChoicePopup", Base<PopupPanel>(), Field("choice", &DeliveryChoicePopup::choice),
                      Field("choiceToggles", &DeliveryChoicePopup::choiceToggles), Field("priceTexts", &DeliveryChoicePopup::priceTexts),
                      Field("formattedPriceText", &DeliveryChoicePopup::formattedPriceText));

}  // namespace longhaul
