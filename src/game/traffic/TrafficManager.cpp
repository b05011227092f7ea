#include "game/traffic/TrafficManager.h"

#include <algorithm>

#include "game/core/SceneSingleton.h"
#include "game/events/GameEvents.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"

namespace longhaul {

Ref<TrafficManager> TrafficManager::GetInstance() { return FindCachedByType(StaticInstanceSlot<TrafficManager>()); }

void TrafficManager::OnEnable() {
    areasByScene.Clear();
    GameEvents::AddOnWorldTileLoaded(this, &TrafficManager::OnWorldTileLoaded);
    sceneUnloadedToken_ = SceneManager::sceneUnloaded.Add([self = MakeRef(this)](Scene scene) {
        if (self) self->OnSceneUnloaded(scene);
    });
}

void TrafficManager::OnDisable() {
    GameEvents::RemoveOnWorldTileLoaded(this, &TrafficManager::OnWorldTileLoaded);
    SceneManager::sceneUnloaded.Remove(sceneUnloadedToken_);
    sceneUnloadedToken_ = 0;
}

void TrafficManager::OnWorldTileLoaded(Scene scene, LoadSceneMode) {
    std::vector<Ref<TrafficArea>> found;
    for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
        Ref<TrafficArea> area = root ? root->GetComponent<TrafficArea>() : Ref<TrafficArea>();
        if (!area) continue;
        found.push_back(area);
        if (std::find(registeredAreas.begin(), registeredAreas.end(), area) == registeredAreas.end()) {
            registeredAreas.push_back(area);
        }
    }
    areasByScene.TryAdd(scene.buildIndex(), Array<Ref<TrafficArea>>(std::move(found)));
    if (std::find(loadedTileScenes.begin(), loadedTileScenes.end(), scene) == loadedTileScenes.end()) {
        loadedTileScenes.push_back(scene);
    }
}

void TrafficManager::OnSceneUnloaded(Scene scene) {
    std::erase(loadedTileScenes, scene);
    areasByScene.Remove(scene.buildIndex());
}

std::vector<Ref<TrafficArea>>& TrafficManager::GetAllAreas(std::vector<Ref<TrafficArea>>* list) {
    areaResults.clear();
    std::vector<Ref<TrafficArea>>& result = list ? *list : areaResults;
    Ref<TrafficManager> manager = GetInstance();
    if (!manager) return result;
    for (const auto& entry : manager->areasByScene)
        for (const Ref<TrafficArea>& area : entry.second)
            if (area) result.push_back(area);
    return result;
}

void TrafficManager::DespawnVehiclesNear(const Vector3& position, float radius) {
    std::erase_if(drivers, [&](const Ref<TrafficCarDriver>& driver) {
        if (!driver) return true;
        if (Vector3::Distance(driver->transform()->position(), position) > radius) return false;
        Object::Destroy(driver->gameObject());
        return true;
    });
}

bool TrafficManager::IsPlayerNearSpeedCheck() const {
    const Vector3 player = PlayerTruckTracker::GetPosition();
    for (const Ref<GameObject>& car : speedCheckVehicles)
        if (car && Vector3::Distance(WorldManager::ToWorld(car->transform()->position()), player) < kSpeedCheckRange)
            return true;
    return false;
}

ENGINE_REFLECT_DEFINE(TrafficManager, "TrafficManager", Base<MonoBehaviour>());

}  // namespace longhaul
