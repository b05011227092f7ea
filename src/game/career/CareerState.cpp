/*
 * Looks up truck records by position, in both directions, in the current profile's truck list, and
 * swaps that profile. Both lookups read the list afresh from the profile, so a result holds only
 * until the list or the profile changes.
 */
#include "game/career/CareerState.h"

#include <stdexcept>
#include <string>

#include "game/events/GameEvents.h"

namespace longhaul {

int CareerState::IndexOfTruckRecord(const TruckRecord* record) const {
    if (profile) {
        const auto& trucks = profile->GetTrucks();
        for (size_t i = 0; i < trucks.size(); ++i) {
            // Matches by address, so an equal copy of a record is not found; a null record never
            // matches, even an empty list slot.
            if (record && trucks[i].get() == record) return static_cast<int>(i);
        }
    }
    Debug::LogError("GameManager.IndexOfTruckRecord: the truck record is not in the current profile's truck list");
    return -1;
}

void CareerState::SetProfile(std::shared_ptr<PlayerProfile> newProfile) {
    // Stored before the event is raised, so listeners that read the career state find the new
    // profile. Without an events hub the profile still changes.
    profile = std::move(newProfile);
    Ref<GameEvents> events = GameEvents::GetInstance();
    if (!events) {
        Debug::LogError("GameManager.SetProfile: no game events hub is loaded; the profile load is not announced");
        return;
    }
    events->RaiseOnProfileLoaded();
}

std::shared_ptr<TruckRecord> CareerState::GetTruckRecord(int index) const {
    if (!profile) return nullptr;
    const auto& trucks = profile->GetTrucks();
    const bool noneSelected = index == -1;
    // Remembered because index is rewritten below: with no trucks, -1 becomes 0 and throws, while
    // a plain 0 returns null.
    if (noneSelected) {
        Debug::LogError("GameManager.GetTruckRecord: no truck is selected (index -1); the first truck is used");
        index = 0;
    }
    if (index < 0 || (noneSelected && trucks.empty())) {
        throw std::out_of_range("GameManager.GetTruckRecord: truck index " + std::to_string(index) +
                                " is outside the truck list of " + std::to_string(trucks.size()));
    }
    if (static_cast<size_t>(index) >= trucks.size()) return nullptr;
    return trucks[static_cast<size_t>(index)];
}

}  // namespace longhaul
