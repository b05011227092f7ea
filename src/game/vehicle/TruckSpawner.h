#pragma once
// Turns the player's truck record into the driving truck (a GameServices service, slot 7).
// So far the driving truck is an object carrying the VehicleChassis and the
// PlayerTruckController, placed at the record's saved pose; the model, its parts, paint and
// physics come with the truck models.
#include <memory>
#include <string_view>

#include "game/Platform.h"

namespace longhaul {

class TruckRecord;

class TruckSpawner {
public:
    static constexpr std::string_view kTruckObjectName = "PlayerTruck";

    // Destroys the previous driving truck, makes the record the game manager's current truck (and
    // the profile's selected truck when it is in the list), refreshes its parameters, builds the
    // truck at the record's saved pose (its absolute position through WorldManager::ToLocal),
    // hands it to the game manager (truckObject, playerTruck) and raises
    // GameEvents::OnPlayerTruckSpawned. Returns the truck object; none, after an error line,
    // without a record or a game manager.
    Ref<GameObject> SpawnDrivingTruck(const std::shared_ptr<TruckRecord>& truck) const;
    // The same, by the name the game flow uses.
    Ref<GameObject> ApplyTruckParameters(const std::shared_ptr<TruckRecord>& truck) const {
        return SpawnDrivingTruck(truck);
    }
    // Destroys the game manager's driving truck object at once.
    void DestroySpawnedTruck() const;
};

}  // namespace longhaul
