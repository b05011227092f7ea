#pragma once
// The map camera's controller: the heading-up minimap while driving (mode 2) and the north-up
// full map behind the menu windows (modes 1 and 3). Beside it, the city markers of the map, each
// standing for one CityLocation.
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
    // 1 the full map, 2 the minimap, 3 the route screen; other values are only stored.
    int mode = 0;

    void SetMode(int value);
    void ApplyMode1();
    void ApplyMode2();
    void ApplyMode3();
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
