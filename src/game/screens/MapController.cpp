#include "game/ui/MapController.h"

#include "game/career/DeliveryPoint.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(MapController, "MapController", Base<MonoBehaviour>(), Field("mapCamera", &MapController::mapCamera));
ENGINE_REFLECT_DEFINE(CityMapMarker, "CityMapMarker", Base<MonoBehaviour>(), Field("cityLocation", &CityMapMarker::cityLocation));

}  // namespace longhaul
