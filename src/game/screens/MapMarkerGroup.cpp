/*
 * Finds or builds the one marker group and applies visibility and scale to its route indicators.
 * Callers get the group from GetInstance; the calls that show, hide or scale then go through
 * Indicators, which fills the list on first use.
 */
#include "game/screens/MapMarkerGroup.h"

#include <string>

#include "game/core/SceneSingleton.h"
#include "game/world/RouteIndicator3D.h"
#include "platform/assets/Resources.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {

Ref<MapMarkerGroup> MapMarkerGroup::GetInstance() {
    // A reference to the shared slot, so each assignment below also updates the cache.
    Ref<MapMarkerGroup>& slot = StaticInstanceSlot<MapMarkerGroup>();
    if (slot) return slot;
    // A group the scene keeps hidden still counts: a second one would show the same indicators.
    slot = Object::FindObjectOfType<MapMarkerGroup>(true);
    if (slot) return slot;
    Ref<GameObject> prefab = Resources::Load<GameObject>(kPrefab);
    if (!prefab) {
        Debug::LogError("MapMarkerGroup.GetInstance: no prefab " + std::string(kPrefab));
        return {};
    }
    Ref<GameObject> made = Object::Instantiate(prefab);
    slot = made->GetComponent<MapMarkerGroup>();
    if (!slot) {
        Debug::LogError("MapMarkerGroup.GetInstance: the prefab has no marker group: " + std::string(kPrefab));
        // Removes the useless copy; the slot stays empty, so the next call searches and loads
        // again.
        Object::DestroyImmediate(made);
        return {};
    }
    SceneManager::MoveGameObjectToScene(made, SceneManager::GetActiveScene());
    return slot;
}

std::vector<Ref<RouteIndicator3D>>& MapMarkerGroup::Indicators() {
    // The search includes inactive indicators. Once the list has an entry it is not searched
    // again, so indicators created later must be added to it.
    if (indicators.empty()) indicators = Object::FindObjectsOfType<RouteIndicator3D>(true);
    return indicators;
}

void MapMarkerGroup::SetAllActive(bool active) {
    for (const Ref<RouteIndicator3D>& indicator : Indicators()) {
        if (!indicator) continue;
        Ref<Transform> own = indicator->transform();
        // Only the first child is switched; the indicator's own object keeps its active state.
        if (own->childCount() > 0) own->GetChild(0)->gameObject()->SetActive(active);
    }
}

void MapMarkerGroup::UpdateMarkers(const Vector3& scale) {
    for (const Ref<RouteIndicator3D>& indicator : Indicators()) {
        if (indicator) indicator->SetScale(scale);
    }
}

ENGINE_REFLECT_DEFINE(MapMarkerGroup, "MapMarkerGroup", Base<MonoBehaviour>(), Field("indicators", &MapMarkerGroup::indicators));

}  // namespace longhaul
