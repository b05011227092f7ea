/*
 * Draws a random cargo entry, then random variants for it, and describes both cargo types to
 * reflection. Callers keep the results as plain indices: the one from PickEntryIndex is passed to
 * the two variant pickers, which resolve it through EntryAt and give -1 when there is nothing to
 * choose.
 */
#include "game/career/CargoDefinition.h"

#include "platform/math/Random.h"

namespace longhaul {

int CargoDefinition::PickEntryIndex(bool restricted) const {
    if (restricted) {
        std::vector<int> candidates;
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto& entry = entries[i];
            if (entry && entry->baseAsset && entry->baseAsset->name() == kRestrictedEntryName) {
                candidates.push_back(static_cast<int>(i));
            }
        }
        // The draw is a position among the candidates, mapped back to an entry index: with
        // candidates 1 and 4, Range(0, 2) gives 0 or 1, so the result is 1 or 4. With no match,
        // the pick falls through to the whole list.
        if (!candidates.empty()) return candidates[static_cast<size_t>(Random::Range(0, static_cast<int>(candidates.size())))];
    }
    return Random::Range(0, static_cast<int>(entries.size()));
}

// The entries list keeps ownership of the returned pointer. The operation text only names the
// caller in the error line.
const CargoEntry* CargoDefinition::EntryAt(int index, std::string_view operation) const {
    if (index < 0 || index >= static_cast<int>(entries.size()) || !entries[static_cast<size_t>(index)]) {
        Debug::LogError("CargoDefinition." + std::string(operation) + ": " + name() + " has no entry " +
                        std::to_string(index));
        return nullptr;
    }
    return entries[static_cast<size_t>(index)].get();
}

int CargoDefinition::PickVariantIndex(int entryIndex) const {
    const CargoEntry* entry = EntryAt(entryIndex, "PickVariantIndex");
    if (!entry) return -1;
    // The entry's own list wins over its base asset's. The index does not say which list it came
    // from, so whoever resolves it must choose in the same order.
    if (!ResourceNameList::IsNullOrEmpty(entry->variants)) return entry->variants->PickRandomIndex();
    if (entry->baseAsset && !ResourceNameList::IsNullOrEmpty(entry->baseAsset->variants)) {
        return entry->baseAsset->variants->PickRandomIndex();
    }
    return -1;
}

int CargoDefinition::PickSecondVariantIndex(int entryIndex) const {
    const CargoEntry* entry = EntryAt(entryIndex, "PickSecondVariantIndex");
    // No fallback to the base asset here, unlike the first variant.
    if (!entry || ResourceNameList::IsNullOrEmpty(entry->secondVariants)) return -1;
    return entry->secondVariants->PickRandomIndex();
}

ENGINE_REFLECT_DEFINE_CLASS(CargoEntry, "CargoEntry", Field("baseAsset", &CargoEntry::baseAsset),
                            Field("cargoMass", &CargoEntry::cargoMass), Field("cargoPrefabName", &CargoEntry::cargoPrefabName),
                            Field("variants", &CargoEntry::variants), Field("secondVariants", &CargoEntry::secondVariants));

ENGINE_REFLECT_DEFINE(CargoDefinition, "CargoDefinition", Base<ScriptableObject>(), Field("skills", &CargoDefinition::skills),
                      Field("payRate", &CargoDefinition::payRate), Field("entries", &CargoDefinition::entries));

}  // namespace longhaul
