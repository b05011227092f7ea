#pragma once
// The truck dealer's look-ups over the current profile's trucks.
#include <memory>
#include <vector>

#include "game/Platform.h"
#include "game/career/TruckRecord.h"

namespace longhaul {

class TruckDealer {
public:
    // The current profile's trucks made from the definition, in list order.
    std::vector<std::shared_ptr<TruckRecord>> GetOwnedTrucksOf(const TruckDefinition* definition) const;
};

}  // namespace longhaul
