#pragma once
// Turns the player's truck record into the driving truck (a GameServices service, slot 7): the
// model prefab named by the definition, configured from the record's parameters (power, brakes,
// final drive, speed limit, fuel) and handed to the game manager.
#include <memory>
#include <string_view>

#include "game/Platform.h"

namespace longhaul {

class TruckRecord;

class TruckSpawner {
public:
    static constexpr std::string_view kTruckObjectName = "PlayerTruck";
    static constexpr std::string_view kModelFolder = "prefabs/trucks/";
    // The speed limit (km/h) while the limiter is installed.
    static constexpr float kLimitedSpeed = 90.0f;
    // The km/h above the stock top speed that the unlimited truck may reach.
    static constexpr float kSpeedLimitMargin = 4.0f;
    // 2 x this is close to 2 pi x 3.6 / 60: km/h from rpm and a wheel radius in metres.
    static constexpr float kRpmRadiusToKmh = 0.1885f;

    // Destroys the previous trucks, makes the record the game manager's current truck (and the
    // profile's selected truck when it is in the list), refreshes its parameters, instantiates
    // its model at the record's saved pose (scene position by WorldManager::ToLocal), configures
    // it, hands it to the game manager (truckObject, playerTruck, spawnedTruck), raises
    // GameEvents::OnPlayerTruckSpawned and then lets the body simulate. A model that cannot be
    // loaded logs one error and gives a bare truck object (chassis and controller). Returns the
    // truck object; none, after an error line, without a record or a game manager.
    Ref<GameObject> SpawnDrivingTruck(const std::shared_ptr<TruckRecord>& truck) const;
    // The same, by the name the game flow uses.
    Ref<GameObject> ApplyTruckParameters(const std::shared_ptr<TruckRecord>& truck) const {
        return SpawnDrivingTruck(truck);
    }
    // Engine power and damage, brakes, final drive, speed limit and fuel from the record.
    void ConfigureComponents(const TruckRecord& truck, const Ref<GameObject>& model) const;
    // The model prefab at the model folder; none for a record without a definition or a name
    // that names no prefab.
    Ref<GameObject> LoadModelPrefab(const TruckRecord& truck) const;
    // Destroys the game manager's preview truck and driving truck objects at once.
    void DestroySpawnedTruck() const;
    // The stock top speed (km/h) at the given rpm in top gear, rounded half to even.
    static float StockTopSpeed(float rpm, float wheelRadius, float topRatio, float finalDrive);
};

}  // namespace longhaul
