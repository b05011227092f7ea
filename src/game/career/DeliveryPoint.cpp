#include "game/career/DeliveryPoint.h"

#include <algorithm>

#include "game/career/DeliveryJob.h"

namespace longhaul {

void DeliveryPointKind::AddUnique(std::vector<Ref<CargoDefinition>>& list, const Ref<CargoDefinition>& cargo) {
    if (std::find(list.begin(), list.end(), cargo) == list.end()) list.push_back(cargo);
}

void CityLocation::OnEnable() {
    for (const auto& point : points) {
        if (point && !point->city) point->city = MakeRef(this);
    }
}

}  // namespace longhaul
