#pragma once
// The map's icon layers: five layers, each a root object switched on and off and a list of icon
// objects that the scaler sizes by the map's zoom and mode.
#include <memory>
#include <vector>

#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// One icon layer: its root and the icons under it.
struct MapLayer {
    // Its object is switched on and off with the layer.
    Ref<Component> root;
    std::vector<Ref<Transform>> objects;
};

// The five icon layers of the map, found by scene search.
class MapLayerSet : public MonoBehaviour {
public:
    static constexpr int kLayerCount = 5;

    // Entries past the fifth are not used.
    std::vector<std::shared_ptr<MapLayer>> layers;
};

class MapLayerScaler : public SceneSingleton<MapLayerScaler> {
public:
    // Found by scene search when empty, then cached.
    Ref<MapLayerSet> layers;
    // Whose heading the icons follow on the minimap; the player truck when empty.
    Ref<Component> followTarget;
    // Scale of the icons on the minimap.
    float minimapScale = 1.0f;
    // Scale of the icons on the full map, and the factor on the zoom value.
    float zoomScale = 1.0f;
    // Upper bound of the zoom-dependent scale.
    float maxScale = 1000.0f;
    // The last mode given.
    int mode = 0;

    void SetMode(int value);
    // The first four layers show when level < 2, the fifth when level <= 2.
    void SetLayerLevel(int level);
    // Every layer shown.
    void ShowDefault() { SetLayerLevel(0); }
    // Every icon gets the scale (s, s, 1) with s = zoomScale x zoom, clamped to [0, maxScale].
    void SetZoom(float zoom);

private:
    Ref<MapLayerSet> Layers() { return FindCachedByType(layers); }
};

ENGINE_REFLECT_DECLARE_CLASS(MapLayer);
ENGINE_REFLECT_DECLARE(MapLayerSet);
ENGINE_REFLECT_DECLARE(MapLayerScaler);

}  // namespace longhaul
