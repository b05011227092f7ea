/*
 * Switches the map's icon layers on and off by level and sizes their icons by zoom. Both
 * operations take the layer set from the same cached lookup and leave everything unchanged when
 * there is none. Visibility and size are independent, so neither call has to come before the
 * other.
 */
#include "game/screens/MapLayerScaler.h"

#include <algorithm>

namespace longhaul {

void MapLayerScaler::SetMode(int value) { mode = value; }

void MapLayerScaler::SetLayerLevel(int level) {
    Ref<MapLayerSet> set = Layers();
    if (!set) return;
    // The smaller count keeps a short list from being read past its end.
    const int count = std::min(static_cast<int>(set->layers.size()), MapLayerSet::kLayerCount);
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<MapLayer>& layer = set->layers[static_cast<size_t>(i)];
        if (!layer || !layer->root) continue;
        // Levels 0 and 1 show all the layers, level 2 leaves just index 4, and level 3 hides that
        // one too.
        const bool shown = i < MapLayerSet::kLayerCount - 1 ? level < 2 : level <= 2;
        layer->root->gameObject()->SetActive(shown);
    }
}

void MapLayerScaler::SetZoom(float zoom) {
    Ref<MapLayerSet> set = Layers();
    if (!set) return;
    // With zoomScale 1 and maxScale 1000, zoom 600 gives 600 and zoom 5000 gives 1000.
    const float s = Mathf::Clamp(zoomScale * zoom, 0.0f, maxScale);
    const int count = std::min(static_cast<int>(set->layers.size()), MapLayerSet::kLayerCount);
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<MapLayer>& layer = set->layers[static_cast<size_t>(i)];
        if (!layer) continue;
        // Icons of hidden layers are scaled too, so they have the current size when shown again.
        for (const Ref<Transform>& object : layer->objects) {
            if (object) object->SetLocalScale(Vector3(s, s, 1.0f));
        }
    }
}

ENGINE_REFLECT_DEFINE_CLASS(MapLayer, "MapLayer", Field("root", &MapLayer::root), Field("objects", &MapLayer::objects));
ENGINE_REFLECT_DEFINE(MapLayerSet, "MapLayerSet", Base<MonoBehaviour>(), Field("layers", &MapLayerSet::layers));
ENGINE_REFLECT_DEFINE(MapLayerScaler, "MapLayerScaler", Base<MonoBehaviour>(), Field("layers", &MapLayerScaler::layers),
                      Field("followTarget", &MapLayerScaler::followTarget), Field("minimapScale", &MapLayerScaler::minimapScale),
                      Field("zoomScale", &MapLayerScaler::zoomScale), Field("maxScale", &MapLayerScaler::maxScale),
                      Field("mode", &MapLayerScaler::mode));

}  // namespace longhaul
