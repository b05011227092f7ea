#pragma once
// Spawners of the sensor-driven traffic: each covers a rectangle of the map, takes cars from the
// pool and places them on its lanes near the observer (the main camera) where they are not seen
// appearing, and returns cars that fell behind, went out of sight or switched themselves off.
// The spawn ticker runs every spawner once per frame and lets only the nearest active one place
// cars. Main thread only; placing and returning cars change lane state and so hold the car
// manager's cars lock.
#include <limits>
#include <vector>

#include "game/Platform.h"
#include "platform/math/LayerMask.h"
#include "platform/math/Vector2.h"
#include "platform/reflect/EngineTypes.h"
#include "platform/reflect/Reflect.h"

namespace longhaul::cars {

class TrafficCarController;
class TrafficCarLane;

class TrafficCarSpawner : public MonoBehaviour {
public:
    static constexpr float kLaneEndMargin = 10.0f;
    static constexpr float kGroundLift = 2.0f;
    static constexpr float kGroundRayLength = 3.0f;
    static constexpr float kClearance = 30.0f;
    static constexpr float kSmallClearance = 15.0f;
    static constexpr float kEyeSideOffset = 3.0f;
    static constexpr float kTargetLift = 3.0f;
    static constexpr int kSpeedMatchExchanges = 3;
    static constexpr float kSpeedMatchShare = 0.9f;
    static constexpr int kExaminedPerTick = 2;

    Vector2 activationSize{100.0f, 100.0f};  // width (local x), length (local z)
    Vector2 captureSize{100.0f, 100.0f};
    int maxCars = 10;
    float keepDistance = 100.0f;
    float minSpawnDistance = 15.0f;
    float visibleSpawnDistance = 400.0f;
    float despawnDistance = 650.0f;
    float tickInterval = 0.1f;
    LayerMask freeSpaceMask;
    LayerMask visibilityMask;
    LayerMask groundMask;
    float viewAngle = 80.0f;
    bool skipSpeedMatch = false;
    Ref<Transform> observer;  // the main camera when empty

    // State.
    bool active = false;
    std::vector<Ref<TrafficCarLane>> spawnLanes;
    std::vector<Ref<TrafficCarController>> spawned;
    float spawnTimer = 0.0f;
    float despawnTimer = 0.0f;
    Ref<TrafficCarLane> lastLane;
    float lastDistance = 0.0f;
    // The next car DespawnFar examines, walking from the newest to the oldest and wrapping.
    size_t despawnCursor = std::numeric_limits<size_t>::max();

    // Every spawner that is awake, in waking order.
    static const std::vector<Ref<TrafficCarSpawner>>& All();
    // Adds the lane to every spawner whose capture rectangle holds its midpoint.
    static void RegisterLane(TrafficCarLane* lane);
    // The lane leaves every spawner.
    static void UnregisterLane(const TrafficCarLane* lane);

    void Awake() override;
    // Leaves the list alone but for itself, and returns its cars to the pool.
    void OnDestroy() override;

    // Strictly inside half the width in local x and half the length in local z.
    bool IsInsideRect(const Vector3& point, float width, float length) const;
    void UpdateActivation();
    void SpawnTick(float dt);
    void DespawnTick(float dt);
    // 3D distance to the observer; 0 without one.
    float DistanceToObserver() const;
    // Places one car when every rule passes; true when it did.
    bool TrySpawn();
    // A random lane of spawnLanes and a distance on it; false without lanes.
    bool PickSpawnPoint(Ref<TrafficCarLane>& lane, float& distance);
    // Hidden when the rays from the observer and from 3 m to either side of it to 3 m above
    // `point` all hit the visibility layers.
    bool IsHiddenFromPlayer(const Transform& eye, const Vector3& point) const;
    // Examines at most two cars, returning those that are too far, out of view or switched off.
    void DespawnFar();
    // Switches the car off and gives it back to the pool; it leaves `spawned`.
    void ReturnCar(size_t index);

private:
    Ref<TrafficCarController> TakeMatchingCar(const TrafficCarLane& lane);
};

// Runs every spawner's activation and despawn each frame, and the spawning of the nearest
// active one.
class TrafficCarSpawnTicker : public MonoBehaviour {
public:
    Ref<TrafficCarSpawner> nearest;

    void Update() override;
    void Tick(float dt);

private:
    std::vector<Ref<TrafficCarSpawner>> spawners_;
};

ENGINE_REFLECT_DECLARE(TrafficCarSpawner);
ENGINE_REFLECT_DECLARE(TrafficCarSpawnTicker);

}  // namespace longhaul::cars
