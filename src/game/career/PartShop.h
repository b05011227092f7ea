#pragma once
// Owning, installing and buying a truck's parts, the part state a shop item shows, availability by
// level, the default parts of a new truck and the repair of empty slots. A truck owns a
// definition when its part list holds a record of it (at most one record per definition), and
// has at most one installed record per slot. Changes are made in memory; the calling screen saves
// the profile.
#include <memory>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/career/PartDefinition.h"
#include "game/career/TruckRecord.h"

namespace longhaul {

enum class PartState : int {
    Installed = 0,  // owned and installed
    Owned = 1,      // owned, not installed
    Available = 2,  // not owned, can be bought
    Locked = 3,     // not owned, locked
};

class PartShop {
public:
    static constexpr std::string_view kNotEnoughMoneyLogLine = "Not enough money to buy the part";
    static constexpr std::string_view kMoneyCategory = "part_money";
    static constexpr std::string_view kSecondCurrencyCategory = "part_second_currency";

    bool OwnsDefinition(const PartDefinition* definition, const TruckRecord& truck) const;
    std::shared_ptr<TruckPartRecord> FindPartRecord(const PartDefinition* definition, const TruckRecord& truck) const;
    // The slot's installed record, or none.
    std::shared_ptr<TruckPartRecord> FindInstalledPart(const TruckRecord& truck, const PartSlot* slot) const;
    std::vector<std::shared_ptr<TruckPartRecord>> GetInstalledParts(const TruckRecord& truck) const;
    // The installed records of the slot, in list order.
    std::vector<std::shared_ptr<TruckPartRecord>> GetInstalledPartsOfSlot(const PartSlot* slot, const TruckRecord& truck) const;

    // Appends the record unless the truck already owns its definition (then it is dropped).
    void AddPart(const std::shared_ptr<TruckPartRecord>& record, TruckRecord& truck) const;
    // Only for a record in the truck's list: uninstalls its slot, then installs it.
    void InstallPart(const std::shared_ptr<TruckPartRecord>& record, TruckRecord& truck) const;
    // Uninstalls every record of the slot.
    void UninstallSlot(const PartSlot* slot, TruckRecord& truck) const;
    // Installs the truck's record of the definition; logs an error when the truck does not own it.
    void InstallDefinition(const PartDefinition* definition, TruckRecord& truck) const;
    // A new, uninstalled record of the definition through AddPart.
    void AddNewPart(const Ref<PartDefinition>& definition, TruckRecord& truck) const;
    // The record, uninstalled, through AddPart.
    void AddOwnedPart(const std::shared_ptr<TruckPartRecord>& record, TruckRecord& truck) const;

    // Purchases with the current profile's money (price times its price multiplier) or second
    // currency (the second price). A bought part is owned, not installed. A failed purchase is
    // logged and adds nothing.
    bool BuyDefinitionForMoney(const Ref<PartDefinition>& definition, TruckRecord& truck) const;
    bool BuyPartForMoney(const std::shared_ptr<TruckPartRecord>& record, TruckRecord& truck) const;
    bool BuyDefinitionForSecondCurrency(const Ref<PartDefinition>& definition, TruckRecord& truck) const;
    bool BuyPartForSecondCurrency(const std::shared_ptr<TruckPartRecord>& record, TruckRecord& truck) const;

    PartState GetPartState(const PartDefinition& definition, const TruckRecord& truck) const;
    // At the part's level, or owned by another truck of the same model.
    bool IsPartAvailable(const PartDefinition& definition, const TruckRecord& truck) const;

    const std::vector<Ref<PartSlot>>& GetPartSlots(const TruckRecord& truck) const;
    // The slots listed in the workshop: not paint and workshop mode not 1, in slot order.
    std::vector<Ref<PartSlot>> GetWorkshopSlots(const TruckRecord& truck) const;
    const std::vector<Ref<PartDefinition>>& GetSlotParts(const PartSlot& slot) const { return slot.parts; }

    // A new truck's parts: every gearbox mode owned with the first installed; in every other
    // non-empty slot its default part, installed.
    void InitDefaultParts(TruckRecord& truck) const;
    // A gearbox-mode slot: a record of every part, the first installed.
    void AddWholeSlot(TruckRecord& truck, const PartSlot& slot) const;
    // Gives every slot without an installed part its default part (the truck's own record of
    // it when it owns one), logging each repaired slot.
    void EnsureSlotsFilled(const std::vector<std::shared_ptr<TruckRecord>>& trucks) const;

private:
    bool Buy(const Ref<PartDefinition>& definition, const std::shared_ptr<TruckPartRecord>& record, TruckRecord& truck,
             bool secondCurrency) const;
};

}  // namespace longhaul
