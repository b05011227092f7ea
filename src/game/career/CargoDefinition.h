#pragma once
// The cargo of a delivery job: the skills it needs, its pay rate and its entries (trailer, mass
// and cargo look), with the random picks the job generation uses.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/career/ResourceNameList.h"
#include "game/career/SkillDefinition.h"
#include "game/career/TrailerDefinition.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class CargoEntry {
public:
    Ref<TrailerDefinition> baseAsset;
    float cargoMass = 0.0f;  // kilograms added to the trailer
    std::string cargoPrefabName;
    Ref<ResourceNameList> variants;        // replaces the trailer's variants when it holds names
    Ref<ResourceNameList> secondVariants;  // cargo variants
};

class CargoDefinition : public ScriptableObject {
public:
    // The trailer asset name a restricted pick prefers.
    static constexpr std::string_view kRestrictedEntryName = "LowLoaderTrailer";

    // Skills whose asset names are skill keys: the cargo is locked while any has level 0.
    std::vector<Ref<SkillDefinition>> skills;
    float payRate = 0.0f;  // pay per distance unit
    std::vector<std::shared_ptr<CargoEntry>> entries;

    // A random entry index. Restricted: one of the entries whose trailer is named
    // kRestrictedEntryName when there are any; otherwise any entry.
    int PickEntryIndex(bool restricted) const;
    // A random trailer variant of the entry (its own list when it holds names, else its
    // trailer's); -1 when both are empty or the entry does not exist.
    int PickVariantIndex(int entryIndex) const;
    // A random cargo variant of the entry; -1 when it has none.
    int PickSecondVariantIndex(int entryIndex) const;

private:
    const CargoEntry* EntryAt(int index, std::string_view operation) const;
};

ENGINE_REFLECT_DECLARE_CLASS(CargoEntry);
ENGINE_REFLECT_DECLARE(CargoDefinition);

}  // namespace longhaul
