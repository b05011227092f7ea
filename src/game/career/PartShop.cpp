/*
 * Keeps the list of part records a truck owns and decides which of them are installed. Buying
 * charges the current profile through the wallet and then adds a record; installing is a separate
 * step that first clears the slot, so that a slot has one installed part at a time. Records are
 * found by the address of their definition, and a truck holds at most one record for a definition
 * added through AddPart. InitDefaultParts equips a truck from nothing, and EnsureSlotsFilled
 * repairs trucks whose slots have no installed part. The class works on the truck passed in, and
 * the records are shared with callers, so a change to one is seen by both.
 */
#include "game/career/PartShop.h"

#include <algorithm>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/GameServices.h"
#include "game/career/InGameWallet.h"
#include "game/career/PlayerProfile.h"
#include "game/career/TruckDealer.h"

namespace longhaul {
namespace {

// A null slot matches nothing, not even a part whose own slot is null; the callers rely on this
// and pass null slots on unchecked.
bool InSlot(const TruckPartRecord& record, const PartSlot* slot) {
    return slot && record.definition && record.definition->slot.get() == slot;
}

std::string TruckName(const TruckRecord& truck) { return truck.definition ? truck.definition->displayName : std::string(); }

// The slot's default part; none, with an error line, when its first entry is missing.
const Ref<PartDefinition>* DefaultPartOf(const PartSlot& slot) {
    // A slot without parts is a normal case and is not logged, unlike a list whose first entry is
    // null.
    if (slot.parts.empty()) return nullptr;
    if (!slot.parts[0]) {
        Debug::LogError("The part slot " + slot.name() + " has no default part");
        return nullptr;
    }
    // Points into the slot's own list, so it is valid only while that list is unchanged.
    return &slot.parts[0];
}

}  // namespace

bool PartShop::OwnsDefinition(const PartDefinition* definition, const TruckRecord& truck) const {
    return FindPartRecord(definition, truck) != nullptr;
}

// Finds a record whether or not it is installed; a null definition gives null, so records without
// a definition are never returned.
std::shared_ptr<TruckPartRecord> PartShop::FindPartRecord(const PartDefinition* definition, const TruckRecord& truck) const {
    if (!definition) return nullptr;
    for (const auto& part : truck.parts) {
        if (part && part->definition.get() == definition) return part;
    }
    return nullptr;
}

std::shared_ptr<TruckPartRecord> PartShop::FindInstalledPart(const TruckRecord& truck, const PartSlot* slot) const {
    for (const auto& part : truck.parts) {
        // The first match in the truck's order wins; GetInstalledPartsOfSlot returns all of them.
        if (part && part->installed && InSlot(*part, slot)) return part;
    }
    return nullptr;
}

std::vector<std::shared_ptr<TruckPartRecord>> PartShop::GetInstalledParts(const TruckRecord& truck) const {
    std::vector<std::shared_ptr<TruckPartRecord>> installed;
    for (const auto& part : truck.parts) {
        if (part && part->installed) installed.push_back(part);
    }
    return installed;
}

std::vector<std::shared_ptr<TruckPartRecord>> PartShop::GetInstalledPartsOfSlot(const PartSlot* slot,
                                                                                const TruckRecord& truck) const {
    std::vector<std::shared_ptr<TruckPartRecord>> installed;
    for (const auto& part : truck.parts) {
        if (part && part->installed && InSlot(*part, slot)) installed.push_back(part);
    }
    return installed;
}

void PartShop::AddPart(const std::shared_ptr<TruckPartRecord>& record, TruckRecord& truck) const {
    if (!record) {
        Debug::LogError("PartShop.AddPart: no part record to add");
        return;
    }
    // A second record of an owned definition is dropped without a message, and the caller's record
    // then stays outside the truck. Code that goes on to install it has to look up the owned one
    // with FindPartRecord.
    if (!OwnsDefinition(record->definition.get(), truck)) truck.parts.push_back(record);
}

void PartShop::InstallPart(const std::shared_ptr<TruckPartRecord>& record, TruckRecord& truck) const {
    // The search is for this very record, not for one with the same definition, so a record must
    // have been added before it can be installed.
    if (!record || std::find(truck.parts.begin(), truck.parts.end(), record) == truck.parts.end()) return;
    // Clearing comes first: it also resets this record when it was already installed, and the next
    // line sets it again.
    UninstallSlot(record->definition ? record->definition->slot.get() : nullptr, truck);
    record->installed = true;
}

// Leaves the slot with nothing installed; callers that want it filled must install a part
// afterwards. A null slot changes nothing.
void PartShop::UninstallSlot(const PartSlot* slot, TruckRecord& truck) const {
    for (const auto& part : truck.parts) {
        if (part && InSlot(*part, slot)) part->installed = false;
    }
}

void PartShop::InstallDefinition(const PartDefinition* definition, TruckRecord& truck) const {
    std::shared_ptr<TruckPartRecord> record = FindPartRecord(definition, truck);
    if (!record) {
        Debug::LogError("PartShop.InstallDefinition: the truck " + TruckName(truck) + " does not own the part " +
                        (definition ? definition->name() : std::string("(none)")));
        return;
    }
    // Unlike InstallPart, this stops early when the part is already installed. From here on the
    // definition cannot be null, because FindPartRecord returned a record for it.
    if (record->installed) return;
    UninstallSlot(definition->slot.get(), truck);
    record->installed = true;
}

void PartShop::AddNewPart(const Ref<PartDefinition>& definition, TruckRecord& truck) const {
    AddPart(std::make_shared<TruckPartRecord>(definition), truck);
}

void PartShop::AddOwnedPart(const std::shared_ptr<TruckPartRecord>& record, TruckRecord& truck) const {
    // A record may arrive marked as installed; adding it like that could give its slot two
    // installed parts.
    if (record) record->installed = false;
    AddPart(record, truck);
}

// The common path of the four buying methods: a given record is added as it is, keeping values
// such as its paint colours, and without one a new record is made. The part is added but not
// installed through InstallPart, which is left to the caller.
bool PartShop::Buy(const Ref<PartDefinition>& definition, const std::shared_ptr<TruckPartRecord>& record,
                   TruckRecord& truck, bool secondCurrency) const {
    if (!definition) {
        Debug::LogError("PartShop: no part to buy");
        return false;
    }
    auto profile = RequireCurrentProfile("PartShop.Buy");
    if (!profile) return false;
    PlayerStats& stats = *profile->GetStats();
    const InGameWallet& wallet = InGameWallet::GetInstance();
    // Only the money purchase passes the profile's price multiplier; the second-currency one
    // passes the definition's secondPrice as it stands.
    const bool bought =
        secondCurrency
            ? wallet.TryBuyWithSecondCurrency(*definition, stats.secondCurrency, nullptr, nullptr, 1,
                                              definition->secondPrice, kSecondCurrencyCategory)
            : wallet.TryBuyWithMoney(*definition, stats.money, nullptr, nullptr, 0, kMoneyCategory,
                                     PlayerProfile::GetPriceMultiplier());
    // The truck is changed only after the wallet has accepted, so a refused purchase leaves its
    // parts as they were.
    if (!bought) {
        Debug::LogError(kNotEnoughMoneyLogLine);
        return false;
    }
    if (record) {
        AddOwnedPart(record, truck);
    } else {
        AddNewPart(definition, truck);
    }
    return true;
}

bool PartShop::BuyDefinitionForMoney(const Ref<PartDefinition>& definition, TruckRecord& truck) const {
    return Buy(definition, nullptr, truck, false);
}

bool PartShop::BuyPartForMoney(const std::shared_ptr<TruckPartRecord>& record, TruckRecord& truck) const {
    // A null record becomes a null definition, which Buy logs and refuses.
    return Buy(record ? record->definition : Ref<PartDefinition>(), record, truck, false);
}

bool PartShop::BuyDefinitionForSecondCurrency(const Ref<PartDefinition>& definition, TruckRecord& truck) const {
    return Buy(definition, nullptr, truck, true);
}

bool PartShop::BuyPartForSecondCurrency(const std::shared_ptr<TruckPartRecord>& record, TruckRecord& truck) const {
    return Buy(record ? record->definition : Ref<PartDefinition>(), record, truck, true);
}

PartState PartShop::GetPartState(const PartDefinition& definition, const TruckRecord& truck) const {
    // Ownership is checked before availability, so a part the truck already has never counts as
    // locked, whatever the player's level.
    if (auto record = FindPartRecord(&definition, truck)) return record->installed ? PartState::Installed : PartState::Owned;
    return IsPartAvailable(definition, truck) ? PartState::Available : PartState::Locked;
}

bool PartShop::IsPartAvailable(const PartDefinition& definition, const TruckRecord& truck) const {
    auto profile = RequireCurrentProfile("PartShop.IsPartAvailable");
    // The required level itself is enough: a part for level 10 opens at 10, not at 11. Without a
    // profile only the sibling check below can open the part.
    if (profile && profile->GetLevel() >= definition.requiredLevel) return true;
    // A part is also open when an owned truck of the same definition already has it, even if the
    // level is too low.
    for (const auto& sibling : GameServices::GetTruckDealer().GetOwnedTrucksOf(truck.definition.get())) {
        if (OwnsDefinition(&definition, *sibling)) return true;
    }
    return false;
}

const std::vector<Ref<PartSlot>>& PartShop::GetPartSlots(const TruckRecord& truck) const {
    // The method returns a reference, so the empty list has to outlive the call.
    static const std::vector<Ref<PartSlot>> none;
    return truck.definition ? truck.definition->slots : none;
}

std::vector<Ref<PartSlot>> PartShop::GetWorkshopSlots(const TruckRecord& truck) const {
    std::vector<Ref<PartSlot>> listed;
    for (const auto& slot : GetPartSlots(truck)) {
        // Paint slots are left out here; PaintHelper lists their parts.
        if (slot && slot->kind != PartKind::Paint && slot->workshopMode != PartSlot::kHiddenFromWorkshop) listed.push_back(slot);
    }
    return listed;
}

void PartShop::InitDefaultParts(TruckRecord& truck) const {
    // All earlier records go, bought ones included, so this suits only a truck that is being set
    // up from nothing.
    truck.parts = {};
    for (const auto& slot : GetPartSlots(truck)) {
        const Ref<PartDefinition>* defaultPart = slot ? DefaultPartOf(*slot) : nullptr;
        if (!defaultPart) continue;
        if (slot->kind == PartKind::GearboxMode) {
            // Each part of a gearbox-mode slot is owned from the start, so a single default record
            // would not do.
            AddWholeSlot(truck, *slot);
            continue;
        }
        auto record = std::make_shared<TruckPartRecord>(*defaultPart);
        // The order matters: InstallPart ignores a record that is not yet in the truck's parts.
        AddPart(record, truck);
        InstallPart(record, truck);
    }
}

void PartShop::AddWholeSlot(TruckRecord& truck, const PartSlot& slot) const {
    if (slot.kind != PartKind::GearboxMode || slot.parts.empty()) return;
    for (const auto& definition : slot.parts) {
        if (definition) AddNewPart(definition, truck);
    }
    // Needs a non-null first entry, which InitDefaultParts has checked through DefaultPartOf.
    // Entry 0 is installed, so the truck starts with gearbox mode index 0.
    InstallDefinition(slot.parts[0].get(), truck);
}

void PartShop::EnsureSlotsFilled(const std::vector<std::shared_ptr<TruckRecord>>& trucks) const {
    for (const auto& truck : trucks) {
        if (!truck) continue;
        for (const auto& slot : GetPartSlots(*truck)) {
            // Slots that have an installed part are left alone, so running this again on a
            // repaired truck changes nothing there.
            if (!slot || slot->parts.empty() || !GetInstalledPartsOfSlot(slot.get(), *truck).empty()) continue;
            const Ref<PartDefinition>* defaultPart = DefaultPartOf(*slot);
            if (!defaultPart) continue;
            Debug::LogError("The truck " + TruckName(*truck) + " had no part installed in its slot " + slot->name() +
                            "; its default part is installed");
            // The truck's own record of the default part when it owns one: a new record of an
            // owned definition would be dropped by AddPart and the slot would stay empty.
            std::shared_ptr<TruckPartRecord> record = FindPartRecord(defaultPart->get(), *truck);
            if (!record) {
                AddPart(std::make_shared<TruckPartRecord>(*defaultPart), *truck);
                // Fetched again from the truck so that InstallPart gets the record the truck
                // really holds.
                record = FindPartRecord(defaultPart->get(), *truck);
            }
            InstallPart(record, *truck);
        }
    }
}

}  // namespace longhaul
