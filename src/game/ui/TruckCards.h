#pragma once
// The truck cards of the truck screens, each a toggle in a toggle group whose animator's
// selected flag shows the selected look: a dealer card per truck definition (TruckDealerItem), a
// purchase card per catalogue truck (TruckCardView), a garage entry per owned truck
// (TruckInfoPanel) and a card of the truck select window (TruckSelectItem). Beside them the least
// forms of the screens they talk to: the events and operations the cards use, for the screens
// themselves to complete.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckRecord.h"
#include "game/core/HubEvent.h"
#include "game/ui/UIWindowManager.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace longhaul {

class AssistantRecord;

// The animator parameter every truck card sets to its toggle's state.
inline constexpr std::string_view kTruckCardSelectedFlag = "Selected";

// The dealer: trucks for sale by definition.
class TruckDealerWindow : public UIAnimatedWindow {
public:
    using TruckPurchasedHandler = std::function<void()>;

    // Raised after every completed purchase; the dealer cards refill themselves.
    LONGHAUL_HUB_EVENT(OnTruckPurchased, TruckPurchasedHandler)
    // The dealer's truck-selected event is the same event.
    LONGHAUL_HUB_ALIAS(OnTruckSelected, OnTruckPurchased)

    Ref<TruckDefinition> selectedDefinition;

    // Locked: the current profile's level is below the required level and it owns no truck
    // made from the definition. Without a profile only a required level above 0 locks.
    static bool IsLocked(const TruckDefinition& definition);

    // Shows the definition; the cards call it when switched on.
    void SelectTruck(Ref<TruckDefinition> definition) { selectedDefinition = std::move(definition); }
    Ref<TruckDefinition> GetSelectedDefinition() const { return selectedDefinition; }
    void SetSelectedDefinition(Ref<TruckDefinition> definition) { selectedDefinition = std::move(definition); }
};

// The truck shop: ready-made catalogue trucks.
class BuyTruckWindow : public UIToggleWindow {
public:
    std::shared_ptr<TruckRecord> selectedTruck;

    // Shows the record's truck in the preview; the purchase cards call it when switched on.
    void PreviewTruck(std::shared_ptr<TruckRecord> record) { selectedTruck = std::move(record); }
};

class TruckInfoPanel;

// The garage: the owned trucks.
class GarageWindow : public UIAnimatedWindow {
public:
    using TruckChosenHandler = std::function<void(std::shared_ptr<TruckRecord> chosen)>;

    // A truck was chosen; the garage entries refresh themselves.
    LONGHAUL_HUB_EVENT(OnTruckChosen, TruckChosenHandler)
    // The form without a record: the entries only refresh.
    void RaiseOnTruckChosen() const { OnTruckChosen.Raise(nullptr); }

    // The entries of the list, in truck order.
    std::vector<Ref<TruckInfoPanel>> entries;
    std::shared_ptr<TruckRecord> selectedTruck;

    // Switches the toggle of entry `index` on; nothing for an index outside the list.
    void SetEntryActive(int index);
    // Shows the record's truck; an entry calls it when switched on.
    void ShowTruck(std::shared_ptr<TruckRecord> record) { selectedTruck = std::move(record); }
    // The same operation under its second name.
    void RefreshList(std::shared_ptr<TruckRecord> record) { ShowTruck(std::move(record)); }
};

// The truck select window: which owned truck to drive.
class TruckSelectWindow : public UIToggleWindow {
public:
    std::shared_ptr<TruckRecord> selectedTruck;

    void SelectTruck(std::shared_ptr<TruckRecord> record) { selectedTruck = std::move(record); }
};

// The toggle and animator every card has; the toggle's changes reach OnToggleChanged.
class TruckCardBase : public MonoBehaviour {
public:
    Ref<Toggle> toggle;
    Ref<Animator> animator;

    virtual void OnToggleChanged() {}

protected:
    void Awake() override;
    void OnDestroy() override;
    void SetSelectedFlag(bool selected);

private:
    std::uint64_t toggleListener_ = 0;
};

// A dealer card of one truck definition.
class TruckDealerItem : public TruckCardBase {
public:
    Ref<TruckDealerWindow> dealerWindow;
    Ref<TruckDefinition> definition;
    Ref<Text> nameText;
    Ref<GameObject> lockOverlay;
    Ref<Image> icon;
    Ref<Text> levelText;
    Ref<Text> secondPriceText;
    // The value last sent to the animator.
    bool selectedShown = false;

    // Name, icon, required level, second-currency price and the dealer's lock rule.
    void Setup();
    // On: the dealer selects the definition. The animator is told only when the state changed.
    void OnToggleChanged() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// A purchase card of one catalogue truck.
class TruckCardView : public TruckCardBase {
public:
    static constexpr std::string_view kMissingThumbnailError = "Truck card: no thumbnail for icon ";

    Ref<BuyTruckWindow> buyWindow;
    std::shared_ptr<TruckRecord> record;
    Ref<Text> nameText;
    Ref<GameObject> lockOverlay;
    Ref<Text> levelText;
    Ref<Text> priceText;
    Ref<Image> thumbnail;

    // Name, thumbnail, required level, the plain money price; locked while the definition is
    // not available.
    void Setup();
    // On: the shop previews the record. The animator follows every press.
    void OnToggleChanged() override;
};

// A garage entry of one owned truck.
class TruckInfoPanel : public TruckCardBase {
public:
    Ref<GarageWindow> garageWindow;
    std::shared_ptr<TruckRecord> record;
    Ref<Text> nameText;
    Ref<GameObject> busyMarker;
    // Its object is hidden by Refresh.
    Ref<Component> extraObject;
    Ref<Text> levelText;
    Ref<Text> secondPriceText;
    // The thumbnail the garage shows.
    Ref<Image> image;
    // The entry's truck index.
    int index = 0;

    // Name, required level, second-currency price; the busy marker while an assistant drives it.
    void Refresh();
    // On: the garage shows the record.
    void OnToggleChanged() override;
    // The chosen record's index equal to this entry's while its toggle is on: the garage
    // switches entry 0 on. Then Refresh.
    void OnTruckChosen(std::shared_ptr<TruckRecord> chosen);
    void OnTimedSlotChanged(std::shared_ptr<AssistantRecord> slot);
    // The O key refreshes.
    void Update() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// A card of the truck select window.
class TruckSelectItem : public TruckCardBase {
public:
    Ref<TruckSelectWindow> window;
    std::shared_ptr<TruckRecord> record;
    Ref<Text> nameText;
    Ref<Image> thumbnail;

    // The display name, and the thumbnail when the record has one.
    void Setup();
    // On: the window selects the record. The animator follows the toggle.
    void OnToggleChanged() override;
};

ENGINE_REFLECT_DECLARE(TruckDealerWindow);
ENGINE_REFLECT_DECLARE(BuyTruckWindow);
ENGINE_REFLECT_DECLARE(GarageWindow);
ENGINE_REFLECT_DECLARE(TruckSelectWindow);
ENGINE_REFLECT_DECLARE(TruckCardBase);
ENGINE_REFLECT_DECLARE(TruckDealerItem);
ENGINE_REFLECT_DECLARE(TruckCardView);
ENGINE_REFLECT_DECLARE(TruckInfoPanel);
ENGINE_REFLECT_DECLARE(TruckSelectItem);

}  // namespace longhaul
