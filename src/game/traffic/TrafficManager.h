#pragma once
// The owner of the road traffic, one per gameplay scene. So far it keeps the registry of the
// traffic areas of the loaded trigger tiles and the list of traffic car drivers, which the floating
// origin walks during a shift; spawning, pools and the per-frame driving come with the traffic.
#include <vector>

#include "game/Platform.h"
#include "game/traffic/TrafficArea.h"
#include "game/traffic/TrafficCarDriver.h"
#include "platform/reflect/Collections.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {

class TrafficManager : public MonoBehaviour {
public:
    // The driver of every traffic car created, in creation order.
    std::vector<Ref<TrafficCarDriver>> drivers;
    // For each registered tile scene, by its build index: the areas on the scene's root objects.
    Dictionary<int, Array<Ref<TrafficArea>>> areasByScene;
    // Every area registered so far, each once.
    std::vector<Ref<TrafficArea>> registeredAreas;
    // The tile scenes registered so far, each once.
    std::vector<Scene> loadedTileScenes;
    // The reused result of GetAllAreas.
    std::vector<Ref<TrafficArea>> areaResults;
    // Traffic cars that check speeds, and the distance (m) within which they see the player.
    std::vector<Ref<GameObject>> speedCheckVehicles;
    static constexpr float kSpeedCheckRange = 50.0f;

    // The cached manager, else the first active one loaded (searched again while there is none).
    static Ref<TrafficManager> GetInstance();

    // Every live area of the registry, in its order: into the given list without clearing it,
    // else into areaResults, which is cleared first and returned.
    std::vector<Ref<TrafficArea>>& GetAllAreas(std::vector<Ref<TrafficArea>>* list = nullptr);

    void OnEnable() override;
    void OnDisable() override;

    // Registers the areas on the root objects of a trigger tile's scene that finished loading.
    void OnWorldTileLoaded(Scene scene, LoadSceneMode mode);
    // Forgets an unloaded scene and its areas.
    void OnSceneUnloaded(Scene scene);
    // Removes every traffic car whose position lies within the radius (3D, inclusive) of the scene
    // position; the others stay.
    void DespawnVehiclesNear(const Vector3& position, float radius);
    // A speed-check car is nearer than kSpeedCheckRange (strictly) to the player's truck.
    bool IsPlayerNearSpeedCheck() const;

private:
    int sceneUnloadedToken_ = 0;
};

ENGINE_REFLECT_DECLARE(TrafficManager);

}  // namespace longhaul
