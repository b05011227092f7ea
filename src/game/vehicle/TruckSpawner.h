#pragma once
// Turns the player's truck record into the driving truck (a GameServices service, slot 7): the
// model prefab named by the definition, configured from the record's parameters (power, brakes,
// final drive, speed limit, fuel) and handed to the game manager.
#include <memory>
#include <string_view>
#include <vector>

#include "game/Platform.h"

namespace longhaul {

class TruckDefinition;
class TruckRecord;

// A dealer model: the model object made for one truck definition. One entry serves every
// record of that definition.
struct TruckModelEntry {
    Ref<TruckDefinition> definition;
    Ref<GameObject> model;
};

class TruckSpawner {
public:
    static constexpr std::string_view kTruckObjectName = "PlayerTruck";
    static constexpr std::string_view kModelFolder = "prefabs/trucks/";
    static constexpr std::string_view kThumbnailFolder = "definitions/trucks/thumbnails/";
    static constexpr std::string_view kMenuSceneName = "Menu";
    // The speed limit (km/h) while the limiter is installed.
    static constexpr float kLimitedSpeed = 90.0f;
    // The km/h above the stock top speed that the unlimited truck may reach.
    static constexpr float kSpeedLimitMargin = 4.0f;
    // 2 x this is close to 2 pi x 3.6 / 60: km/h from rpm and a wheel radius in metres.
    static constexpr float kRpmRadiusToKmh = 0.1885f;

    // Destroys the previous trucks, makes the record the game manager's current truck (and the
    // profile's selected truck when it is in the list), refreshes its parameters, instantiates
    // its model at the record's saved pose (scene position by WorldManager::ToLocal), shows its
    // parts, configures it, hands it to the game manager (truckObject, playerTruck,
    // spawnedTruck), merges its levels of detail, raises
    // GameEvents::OnPlayerTruckSpawned and then lets the body simulate. A model that cannot be
    // loaded logs one error and gives a bare truck object (chassis and controller). Returns the
    // truck object; none, after an error line, without a record or a game manager.
    Ref<GameObject> SpawnDrivingTruck(const std::shared_ptr<TruckRecord>& truck) const;
    // The same, by the name the game flow uses.
    Ref<GameObject> ApplyTruckParameters(const std::shared_ptr<TruckRecord>& truck) const {
        return SpawnDrivingTruck(truck);
    }
    // The menus' truck: the record's model at the origin, stripped to its looks, with its parts,
    // kept as the game manager's preview truck; the record becomes the current truck (and the
    // selected one when the profile owns it). Null, after an error line, without a model.
    Ref<GameObject> SpawnShowroomTruck(const std::shared_ptr<TruckRecord>& truck) const;
    // A stripped model with its parts in the menu scene; the game manager is left alone.
    Ref<GameObject> InstantiateModel(const std::shared_ptr<TruckRecord>& truck) const;
    // One entry per record, in list order, after the spawned trucks are destroyed.
    std::vector<TruckModelEntry> BuildTruckModels(const std::vector<std::shared_ptr<TruckRecord>>& trucks) const;
    // Activates the entry of the record's definition (and selects the record when the profile
    // owns it) and deactivates every other.
    void ShowModelOf(const std::shared_ptr<TruckRecord>& truck, const std::vector<TruckModelEntry>& entries) const;
    void HideModels(const std::vector<TruckModelEntry>& entries) const;
    // A new record per dealer truck definition, at the configured start pose with its
    // thumbnail and default parts; not added to the profile.
    std::vector<std::shared_ptr<TruckRecord>> BuildDealerRecords() const;
    // The current profile's trucks; none without a profile.
    std::vector<std::shared_ptr<TruckRecord>> GetProfileTrucks() const;
    // Destroys every component under the object (inactive ones too, the last first) whose exact
    // type is not one a shown model keeps.
    void StripComponents(const Ref<GameObject>& object) const;
    // The record's installed parts on the model's parts view, when it has one.
    void ApplyParts(const TruckRecord& truck, const Ref<GameObject>& model) const;
    // The record's saved paint through the model's paint switcher; an error line without one.
    void ApplyPaint(const TruckRecord& truck, const Ref<GameObject>& model) const;
    // Engine power and damage, brakes, final drive, speed limit and fuel from the record.
    void ConfigureComponents(const TruckRecord& truck, const Ref<GameObject>& model) const;
    // The model prefab at the model folder; none for a record without a definition or a name
    // that names no prefab.
    Ref<GameObject> LoadModelPrefab(const TruckRecord& truck) const;
    // A loaded model prefab, switched kinematic: every instance starts kinematic.
    Ref<GameObject> LoadKinematicPrefab(const TruckRecord& truck) const;
    // Destroys the game manager's preview truck and driving truck objects at once.
    void DestroySpawnedTruck() const;
    // Rebuilds the model's levels of detail: the truck LOD builder's merge (TruckLodBuilder::BuildLods),
    // under the name the developer tools use.
    void BuildLods(const Ref<GameObject>& model) const;
    // The stock top speed (km/h) at the given rpm in top gear, rounded half to even.
    static float StockTopSpeed(float rpm, float wheelRadius, float topRatio, float finalDrive);
};

}  // namespace longhaul
