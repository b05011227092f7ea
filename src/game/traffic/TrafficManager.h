#pragma once
// The owner of the road traffic, one per gameplay scene: the registry of the traffic areas of the
// loaded trigger tiles, linked across tiles into one network with its entry groups at the open
// edges; every traffic vehicle, trailer and driver it created, with the pools of parked ones; the
// per-frame traffic step and the driver ticks; the spawning that fills the roads around the truck;
// and the speed-check question of the player's agent.
//
// Decisions:
// - StepTraffic runs in LateUpdate, after every frame update (the player's agent included).
//   Kinematic drivers tick in Update, physics drivers in FixedUpdate.
// - Despawned vehicles and trailers are parked 10 km below the scene origin, kinematic, with their
//   colliders and renderers off; placing them again turns those back on. A parked vehicle comes
//   back with its driver kinematic; the distance to the player switches it again.
// - GetPooledVehicle takes from carPool, then from truckPool, before it creates an instance.
// - Spawn candidates (area fill, lane start, behind the player) are used only where their lane is
//   free: 20 m of clearance at the candidate (10 m at a lane's start). The fill and the lane start
//   also keep kPlayerSpawnClearance from the player's truck and trailer.
#include <deque>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/TrafficArea.h"
#include "game/traffic/TrafficCarDriver.h"
#include "game/traffic/TrafficTrailer.h"
#include "game/traffic/TrafficVehicle.h"
#include "platform/reflect/Collections.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {

class SettingsStore;

class TrafficManager : public MonoBehaviour {
public:
    static constexpr std::string_view kBehindPlayerRoutine = "SpawnBehindPlayerRoutine";
    static constexpr std::string_view kLaneStartRoutine = "LaneStartSpawnRoutine";
    static constexpr std::string_view kVehiclePrefix = "Traffic vehicle ";
    static constexpr std::string_view kTrailerPrefix = "Traffic trailer ";
    static constexpr std::string_view kSpeedCheckPrefabName = "SpeedCheckCar";
    // The material property that takes a vehicle's colour index.
    static constexpr std::string_view kColorIndexProperty = "_ColorIndex";
    // The parking point of pooled objects, in scene coordinates.
    static constexpr float kParkingDepth = -10000.0f;
    // No spawn rule places a vehicle nearer than this to the player's truck or its trailer: a car
    // placed inside the band where the drivers turn to physics (under 40 m, back over 50 m)
    // appears next to the truck, in its way.
    static constexpr float kPlayerSpawnClearance = 80.0f;

    int maxVehicles = 120;
    // The cap by the store's quality level (0, 1, 2 -> 80, 100, 120); 120 without a store, and
    // `current` for a level outside that range.
    static int VehicleCap(const SettingsStore* store, int current);
    std::vector<Ref<TrafficLaneGroup>> spawnGroups;
    bool networkReady = false;
    std::vector<Ref<TrafficVehicle>> vehiclePrefabs;
    std::vector<Ref<TrafficTrailer>> trailerPrefabs;
    // For each registered tile scene, by its build index: the areas on the scene's root objects.
    Dictionary<int, Array<Ref<TrafficArea>>> areasByScene;
    std::vector<Ref<JunctionArea>> junctionAreas;
    // The tile scenes registered so far, each once.
    std::vector<Scene> loadedTileScenes;
    // Every area registered so far, each once.
    std::vector<Ref<TrafficArea>> registeredAreas;
    int vehicleCounter = 0;
    int trailerCounter = 0;
    std::deque<Ref<TrafficVehicle>> carPool;
    std::deque<Ref<TrafficVehicle>> truckPool;
    std::deque<Ref<TrafficTrailer>> trailerPool;
    std::vector<Ref<TrafficVehicle>> vehicles;
    // The driver of every traffic car created, in creation order.
    std::vector<Ref<TrafficCarDriver>> drivers;
    std::vector<Ref<TrafficVehicle>> speedCheckVehicles;
    // The reused result of GetAllAreas.
    std::vector<Ref<TrafficArea>> areaResults;
    float behindPlayerWait = 10.0f;
    std::vector<Ref<TrafficArea>> tileAreaBuffer;
    float laneStartWaits[3] = {2.0f, 2.0f, 2.0f};
    // Spawning off: the truck-spawn handler registers and links but places nothing and starts no
    // spawn routine.
    bool spawningEnabled = true;

    // The cached manager, else the first active one loaded (searched again while there is none).
    static Ref<TrafficManager> GetInstance();

    // Every live area of the registry, in its order: into the given list without clearing it,
    // else into areaResults, which is cleared first and returned.
    std::vector<Ref<TrafficArea>>& GetAllAreas(std::vector<Ref<TrafficArea>>* list = nullptr);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    // Registers the areas on the root objects of a trigger tile's scene that finished loading.
    void OnWorldTileLoaded(Scene scene, LoadSceneMode mode);
    // Collects the entry groups of a loaded scene.
    void OnWorldSceneLoaded(Scene scene, LoadSceneMode mode);
    // Forgets an unloaded scene and its areas, despawning the vehicles on their lanes.
    void OnSceneUnloaded(Scene scene);
    void OnPlayerTruckSpawned();
    void LinkBorderWaypoints();
    // Every lane's occupancy, then every vehicle's frame step.
    void StepTraffic();

    bool IsPlayerNearSpeedCheck() const;
    void DespawnVehicle(const Ref<PathFollowerAgent>& vehicle);
    void DespawnVehiclesNear(const Vector3& position, float radius);
    void ReleaseTrailer(const Ref<TrafficTrailer>& trailer);

    // Spawning.
    Ref<TrafficVehicle> GetPooledVehicle(bool allowDoubleCap);
    void AttachRandomTrailer(const Ref<TrafficVehicle>& vehicle);
    void FillArea(const Ref<TrafficArea>& area);
    void SpawnOnRandomLane();
    // One pass of the behind-player spawner for the player's agent.
    void SpawnBehindPlayer(const Ref<PathFollowerAgent>& player);
    IEnumerator LaneStartSpawnRoutine();
    IEnumerator SpawnBehindPlayerRoutine();

    // The vehicles on the road and parked.
    int ActiveVehicleCount() const;
    int ParkedVehicleCount() const { return static_cast<int>(carPool.size() + truckPool.size()); }

private:
    // Takes a vehicle, places it on (a, b) of the lane and starts its path; null when none.
    Ref<TrafficVehicle> PlaceOnPair(const Ref<TrafficLane>& lane, const Ref<TrafficWaypoint>& a, const Ref<TrafficWaypoint>& b,
                                    const Vector3& at, bool allowDoubleCap);
    void RegisterLoadedTiles();
    void DropLostLanes();
    void Park(GameObject& object);
    static void Unpark(GameObject& object);
    static void Colour(const std::vector<Ref<Renderer>>& renderers);
    Ref<TrafficVehicle> TakePooled(std::deque<Ref<TrafficVehicle>>& pool);

    int sceneUnloadedToken_ = 0;
    std::vector<Ref<TrafficWaypoint>> linkScratch_;
};

ENGINE_REFLECT_DECLARE(TrafficManager);

}  // namespace longhaul
