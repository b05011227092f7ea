#pragma once
// The map's route indicators, shown, hidden and scaled together: shown with the full map, hidden
// with the minimap, and rescaled on every zoom change.
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class RouteIndicator3D;

class MapMarkerGroup : public MonoBehaviour {
public:
    // Made from this prefab when the loaded scenes hold no group.
    static constexpr std::string_view kPrefab = "prefabs/ui/MapMarkerGroup";

    // Left empty, it is filled with every route indicator of the loaded scenes when first used
    // (and searched again while it stays empty).
    std::vector<Ref<RouteIndicator3D>> indicators;

    // The cached group, else the first one of the loaded scenes (active or not), else one made
    // from the prefab in the active scene; none (with an error line) when the prefab is missing.
    static Ref<MapMarkerGroup> GetInstance();

    void ShowAll() { SetAllActive(true); }
    void HideAll() { SetAllActive(false); }
    // Shows or hides the child object of every indicator.
    void SetAllActive(bool active);
    // Gives every indicator that scale (the map controller passes (s, s, 1)).
    void UpdateMarkers(const Vector3& scale);

private:
    std::vector<Ref<RouteIndicator3D>>& Indicators();
};

ENGINE_REFLECT_DECLARE(MapMarkerGroup);

}  // namespace longhaul
