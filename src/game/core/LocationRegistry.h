#pragma once
// The scene's delivery locations: the list of cities with their delivery points, and the list of
// every delivery point. A scene singleton. The tutorial job, the road-distance table and the job
// refresh come with the job offers.
#include <vector>

#include "game/Platform.h"
#include "game/career/DeliveryPoint.h"
#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class LocationRegistry : public SceneSingleton<LocationRegistry> {
public:
    std::vector<Ref<CityLocation>> locations;
    std::vector<Ref<DeliveryPoint>> deliveryPoints;
};

ENGINE_REFLECT_DECLARE(LocationRegistry);

}  // namespace longhaul
