#pragma once
// The map screen's least pieces: the controller that holds the map camera taps go through, and
// the city markers of the map, each standing for one CityLocation. The map screen itself comes
// with the menu screens.
#include <string_view>

#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Camera.h"

namespace longhaul {

class CityLocation;

class MapController : public SceneSingleton<MapController> {
public:
    // The camera that looks at the map.
    Ref<Camera> mapCamera;
};

class CityMapMarker : public MonoBehaviour {
public:
    // The layer the markers' colliders stand on; taps on the map raycast only this layer.
    static constexpr std::string_view kMarkerLayer = "MapMarker";

    Ref<CityLocation> cityLocation;
};

ENGINE_REFLECT_DECLARE(MapController);
ENGINE_REFLECT_DECLARE(CityMapMarker);

}  // namespace longhaul
