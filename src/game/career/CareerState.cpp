#include "game/career/CareerState.h"

namespace longhaul {

int CareerState::IndexOfTruckRecord(const TruckRecord* record) const {
    if (profile) {
        const auto& trucks = profile->GetTrucks();
        for (size_t i = 0; i < trucks.size(); ++i) {
            if (record && trucks[i].get() == record) return static_cast<int>(i);
        }
    }
    Debug::LogError("GameManager.IndexOfTruckRecord: the truck record is not in the current profile's truck list");
    return -1;
}

}  // namespace longhaul
