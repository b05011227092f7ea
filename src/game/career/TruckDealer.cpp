/*
 * Filters the current profile's trucks by definition and returns shared pointers to the records
 * themselves, not copies.
 */
#include "game/career/TruckDealer.h"

#include "game/career/CareerContext.h"
#include "game/career/PlayerProfile.h"

namespace longhaul {

std::vector<std::shared_ptr<TruckRecord>> TruckDealer::GetOwnedTrucksOf(const TruckDefinition* definition) const {
    std::vector<std::shared_ptr<TruckRecord>> owned;
    auto profile = RequireCurrentProfile("TruckDealer.GetOwnedTrucksOf");
    if (!profile || !definition) return owned;
    for (const auto& truck : profile->GetTrucks()) {
        // Definitions are compared by object identity, so another definition with equal fields
        // does not match.
        if (truck && truck->definition.get() == definition) owned.push_back(truck);
    }
    return owned;
}

}  // namespace longhaul
