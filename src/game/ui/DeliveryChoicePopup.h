#pragma once
// The popup at a delivery's destination: how to deliver (choice 1 or 2, a drop point of that
// kind; choice 0, straight to the summary), with the service prices. It opens when the truck
// with the coupled trailer enters the destination's zone and closes when it leaves. Toggles
// and choices: toggle 0 = choice 2, toggle 1 = choice 1, toggle 2 = choice 0.
//
// Handler choice: the end-job request (twice), the job-cleared signal and the summary request
// select toggle 0, except the first end-job handler, which refreshes the prices.
#include <array>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/events/GameEvents.h"
#include "game/ui/PopupPanel.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace longhaul {

class DeliveryChoicePopup : public PopupPanel {
public:
    static constexpr std::string_view kChoiceOneName = "DropPoint";
    static constexpr std::string_view kChoiceTwoName = "AltDropPoint";
    static constexpr std::string_view kChoiceZeroName = "Direct";
    static constexpr std::string_view kTutorialPage = "delivery_choice";
    static constexpr std::string_view kPricePrefix = "$";

    int choice = 2;
    std::vector<Ref<Toggle>> choiceToggles;  // indices 0 to 2
    std::vector<Ref<Text>> priceTexts;       // entries 3, 2 and 1 of the service prices
    Ref<Text> formattedPriceText;            // entry 0, with kPricePrefix

    // The base show; a job with a drop point chosen gets its state back as the choice; then the
    // popup's tutorial page is asked for.
    void Show() override;
    // Switches every toggle off and the given one on, asks for a layout refresh and sets the
    // choice of the toggle (0 -> 2, 1 -> 1, 2 -> 0).
    void SelectChoice(int toggle);
    void SetChoiceByName(std::string_view name);
    void SetChoice(int value) { choice = value; }
    // Broadcasts the choice as the job state; a choice other than 1 and 2 also requests the
    // summary (relocation 0). Then closes.
    void Confirm();
    void FillPrices();

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnDropoffExited() { Hide(); }
    void PricesOnEnd(bool) { FillPrices(); }
    void ResetOnEnd(bool) { SelectChoice(0); }
    void ResetOnCleared() { SelectChoice(0); }
    void ResetOnRelocate(ParkingKind) { SelectChoice(0); }
    void ShowOnDropoff() { Show(); }
};

ENGINE_REFLECT_DECLARE(DeliveryChoicePopup);

}  // namespace longhaul
