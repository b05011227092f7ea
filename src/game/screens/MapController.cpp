#include "game/screens/MapController.h"

#include "game/career/DeliveryPoint.h"

namespace longhaul {

void MapController::SetMode(int value) {
    mode = value;
    if (value == 1) ApplyMode1();
    else if (value == 2) ApplyMode2();
    else if (value == 3) ApplyMode3();
}

void MapController::ApplyMode1() {}
void MapController::ApplyMode2() {}
void MapController::ApplyMode3() {}

ENGINE_REFLECT_DEFINE(MapController, "MapController", Base<MonoBehaviour>(), Field("mapCamera", &MapController::mapCamera),
                     Field("mode", &MapController::mode));
ENGINE_REFLECT_DEFINE(CityMapMarker, "CityMapMarker", Base<MonoBehaviour>(), Field("cityLocation", &CityMapMarker::cityLocation));

}  // namespace longhaul
