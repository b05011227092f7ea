/*
 * Fills the truck screens' cards from records and definitions, and passes toggle presses on to
 * each card's window. A press goes from the Toggle through the listener hooked up in Awake to the
 * card's own OnToggleChanged, which hands its record or definition to the window and then updates
 * the animator flag. Refilling runs the other way: dealer cards and garage entries subscribe to
 * hub events while enabled and refresh when one is raised. Purchase and select cards subscribe to
 * nothing here, so their Setup has to be called once the record is assigned. Widget references are
 * tested before use, so a card with unset fields simply shows less.
 */
#include "game/ui/TruckCards.h"

#include <string>

#include "game/career/AssistantRecord.h"
#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/core/ResourceCache.h"
#include "game/events/GameEvents.h"
#include "platform/input/Input.h"

namespace longhaul {

namespace {

// A missing definition gives an empty name, so a reused card goes blank instead of keeping the
// previous truck's name.
std::string NameOf(const Ref<TruckDefinition>& definition) { return definition ? definition->displayName : std::string(); }

// The record's index in the current profile's truck list; -1 when it is not in it.
int ProfileIndexOf(const TruckRecord* record) {
    // Records are matched by address, so a copy with equal contents is not found. A null record is
    // a normal input here, because RaiseOnTruckChosen sends one.
    CareerState* state = CareerContext::Get();
    if (!record || !state || !state->profile) return -1;
    const auto& trucks = state->profile->GetTrucks();
    for (size_t i = 0; i < trucks.size(); ++i) {
        if (trucks[i].get() == record) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// The level is tested first, so the truck list is walked only for a player below the required
// level. At level 3 with a required level of 5 the definition is locked, until the profile holds a
// truck made from it.
bool TruckDealerWindow::IsLocked(const TruckDefinition& definition) {
    CareerState* state = CareerContext::Get();
    if (!state || !state->profile) return definition.requiredLevel > 0;
    const PlayerProfile& profile = *state->profile;
    if (profile.GetLevel() >= definition.requiredLevel) return false;
    for (const auto& truck : profile.GetTrucks()) {
        // Ownership goes by the identity of the definition object, not its name or values, so
        // callers must pass the shared definition itself and not a copy.
        if (truck && truck->GetDefinition().get() == &definition) return false;
    }
    return true;
}

void GarageWindow::SetEntryActive(int index) {
    // Both bounds are tested as int before the cast below; a negative index cast to size_t would
    // become a huge one.
    if (index < 0 || index >= static_cast<int>(entries.size())) return;
    const Ref<TruckInfoPanel>& entry = entries[static_cast<size_t>(index)];
    if (entry && entry->toggle) entry->toggle->SetIsOn(true);
}

void TruckCardBase::Awake() {
    // The bool is dropped because each override reads the toggle itself. The lambda holds a bare
    // this, so OnDestroy has to remove it by the stored id. A card class that overrides Awake must
    // call this one, or its presses reach nothing.
    if (toggle) toggleListener_ = toggle->onValueChanged.AddListener([this](bool) { OnToggleChanged(); });
}

void TruckCardBase::OnDestroy() {
    if (toggle && toggleListener_) toggle->onValueChanged.RemoveListener(toggleListener_);
    // 0 means no listener, so a second call removes nothing.
    toggleListener_ = 0;
}

void TruckCardBase::SetSelectedFlag(bool selected) {
    if (animator) animator->SetBool(kTruckCardSelectedFlag, selected);
}

// OnTruckSelected is an alias of the purchase event, so this refills the card after a purchase,
// when a newly owned truck may have lifted its lock. Enabling does not fill the card by itself.
void TruckDealerItem::OnEnable() { TruckDealerWindow::AddOnTruckSelected(this, &TruckDealerItem::Setup); }

void TruckDealerItem::OnDisable() { TruckDealerWindow::RemoveOnTruckSelected(this, &TruckDealerItem::Setup); }

void TruckDealerItem::Setup() {
    if (!definition) return;
    if (nameText) nameText->text = NameOf(definition);
    if (icon) icon->sprite = ResourceCache::GetInstance()->GetResource<Sprite>(definition->iconFolder, definition->iconName);
    if (levelText) levelText->text = std::to_string(definition->requiredLevel);
    if (secondPriceText) secondPriceText->text = std::to_string(definition->secondPrice);
    // The definition is passed by reference to the shared object, which the address comparison in
    // IsLocked depends on.
    if (lockOverlay) lockOverlay->SetActive(TruckDealerWindow::IsLocked(*definition));
}

void TruckDealerItem::OnToggleChanged() {
    const bool on = toggle && toggle->isOn();
    if (on && dealerWindow) dealerWindow->SelectTruck(definition);
    // selectedShown starts false, so a first "off" is not sent to the animator. The window call
    // above is not filtered this way: each callback with the toggle on selects the definition
    // again.
    if (on != selectedShown) {
        selectedShown = on;
        SetSelectedFlag(on);
    }
}

void TruckCardView::Setup() {
    if (!record) return;
    const Ref<TruckDefinition>& definition = record->GetDefinition();
    if (nameText) nameText->text = NameOf(definition);
    // Without a thumbnail the icon name is logged and the image keeps its old sprite, but the rest
    // of the card is still filled.
    if (!record->thumbnail) {
        Debug::LogError(std::string(kMissingThumbnailError) + (definition ? definition->iconName : std::string()), this);
    } else if (thumbnail) {
        thumbnail->sprite = record->GetThumbnailSprite();
    }
    // Everything below reads the definition, so a record without one leaves the level, price and
    // lock as they were.
    if (!definition) return;
    if (levelText) levelText->text = std::to_string(definition->requiredLevel);
    if (priceText) priceText->text = std::to_string(definition->price);
    // The lock asks the definition alone; the dealer's rule of level and ownership plays no part
    // on this card.
    if (lockOverlay) lockOverlay->SetActive(!definition->IsAvailable());
}

void TruckCardView::OnToggleChanged() {
    const bool on = toggle && toggle->isOn();
    // Only switching on reaches the window. Switching off changes the card's look and leaves the
    // window's selectedTruck in place.
    if (on && buyWindow) buyWindow->PreviewTruck(record);
    SetSelectedFlag(on);
}

void TruckInfoPanel::OnEnable() {
    GarageWindow::AddOnTruckChosen(this, &TruckInfoPanel::OnTruckChosen);
    GameEvents::AddOnTimedSlotChanged(this, &TruckInfoPanel::OnTimedSlotChanged);
    // Sends the toggle's present state again, so the look is right even when no change callback
    // follows the enabling.
    SetSelectedFlag(toggle && toggle->isOn());
}

void TruckInfoPanel::OnDisable() {
    GarageWindow::RemoveOnTruckChosen(this, &TruckInfoPanel::OnTruckChosen);
    GameEvents::RemoveOnTimedSlotChanged(this, &TruckInfoPanel::OnTimedSlotChanged);
}

void TruckInfoPanel::Refresh() {
    if (record) {
        const Ref<TruckDefinition>& definition = record->GetDefinition();
        if (nameText) nameText->text = NameOf(definition);
        if (definition && levelText) levelText->text = std::to_string(definition->requiredLevel);
        if (definition && secondPriceText) secondPriceText->text = std::to_string(definition->secondPrice);
        // The marker is the inverse of the record's available flag.
        if (busyMarker) busyMarker->SetActive(!record->available);
    }
    // Outside the record test on purpose of order: the object is hidden for an entry without a
    // record too.
    if (extraObject) extraObject->gameObject()->SetActive(false);
}

void TruckInfoPanel::OnToggleChanged() {
    const bool on = toggle && toggle->isOn();
    // RefreshList only forwards to ShowTruck, which stores the record as the garage's
    // selectedTruck.
    if (on && garageWindow) garageWindow->RefreshList(record);
    SetSelectedFlag(on);
}

void TruckInfoPanel::OnTruckChosen(std::shared_ptr<TruckRecord> chosen) {
    const int chosenIndex = ProfileIndexOf(chosen.get());
    // A null or unknown record gives -1, which is ruled out before the comparison so that it can
    // never match an entry's index. If the profile's third truck is chosen, its index is 2, and
    // only an entry with index 2 whose toggle is on sends the garage back to entry 0.
    if (chosenIndex >= 0 && chosenIndex == index && toggle && toggle->isOn() && garageWindow) garageWindow->SetEntryActive(0);
    Refresh();
}

// The slot is not examined; each enabled entry rereads its own record, whose available flag drives
// the busy marker.
void TruckInfoPanel::OnTimedSlotChanged(std::shared_ptr<AssistantRecord> /*slot*/) { Refresh(); }

void TruckInfoPanel::Update() {
    // GetKeyDown is true only in the frame the key goes down, so holding it refreshes once.
    if (Input::GetKeyDown(KeyCode::O)) Refresh();
}

void TruckSelectItem::Setup() {
    if (!record) return;
    if (nameText) nameText->text = NameOf(record->GetDefinition());
    // A record without a thumbnail leaves the image alone, and nothing is logged, unlike in
    // TruckCardView.
    if (record->thumbnail && thumbnail) thumbnail->sprite = record->GetThumbnailSprite();
}

void TruckSelectItem::OnToggleChanged() {
    const bool on = toggle && toggle->isOn();
    if (on && window) window->SelectTruck(record);
    SetSelectedFlag(on);
}

ENGINE_REFLECT_DEFINE(TruckDealerWindow, "TruckDealerWindow", Base<UIAnimatedWindow>(),
                      Field("selectedDefinition", &TruckDealerWindow::selectedDefinition));
ENGINE_REFLECT_DEFINE(BuyTruckWindow, "BuyTruckWindow", Base<UIToggleWindow>());
ENGINE_REFLECT_DEFINE(GarageWindow, "GarageWindow", Base<UIAnimatedWindow>(), Field("entries", &GarageWindow::entries));
ENGINE_REFLECT_DEFINE(TruckSelectWindow, "TruckSelectWindow", Base<UIToggleWindow>());
// The card classes below name this one as their base, so toggle and animator are registered only
// here.
ENGINE_REFLECT_DEFINE(TruckCardBase, "TruckCardBase", Base<MonoBehaviour>(), Field("toggle", &TruckCardBase::toggle),
                      Field("animator", &TruckCardBase::animator));
ENGINE_REFLECT_DEFINE(TruckDealerItem, "TruckDealerItem", Base<TruckCardBase>(), Field("dealerWindow", &TruckDealerItem::dealerWindow),
                      Field("definition", &TruckDealerItem::definition), Field("nameText", &TruckDealerItem::nameText),
                      Field("lockOverlay", &TruckDealerItem::lockOverlay), Field("icon", &TruckDealerItem::icon),
                      Field("levelText", &TruckDealerItem::levelText), Field("secondPriceText", &TruckDealerItem::secondPriceText));
// The record members of the cards are not registered, so code has to assign them before Setup or
// Refresh can show a truck.
ENGINE_REFLECT_DEFINE(TruckCardView, "TruckCardView", Base<TruckCardBase>(), Field("buyWindow", &TruckCardView::buyWindow),
                      Field("nameText", &TruckCardView::nameText), Field("lockOverlay", &TruckCardView::lockOverlay),
                      Field("levelText", &TruckCardView::levelText), Field("priceText", &TruckCardView::priceText),
                      Field("thumbnail", &TruckCardView::thumbnail));
ENGINE_REFLECT_DEFINE(TruckInfoPanel, "TruckInfoPanel", Base<TruckCardBase>(), Field("garageWindow", &TruckInfoPanel::garageWindow),
                      Field("nameText", &TruckInfoPanel::nameText), Field("busyMarker", &TruckInfoPanel::busyMarker),
                      Field("extraObject", &TruckInfoPanel::extraObject), Field("levelText", &TruckInfoPanel::levelText),
                      Field("secondPriceText", &TruckInfoPanel::secondPriceText), Field("image", &TruckInfoPanel::image),
                      Field("index", &TruckInfoPanel::index));
ENGINE_REFLECT_DEFINE(TruckSelectItem, "TruckSelectItem", Base<TruckCardBase>(), Field("window", &TruckSelectItem::window),
                      Field("nameText", &TruckSelectItem::nameText), Field("thumbnail", &TruckSelectItem::thumbnail));

}  // namespace longhaul
