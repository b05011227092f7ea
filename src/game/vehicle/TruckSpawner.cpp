#include "game/vehicle/TruckSpawner.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlayerProfile.h"
#include "game/career/TruckRecord.h"
#include "game/events/GameEvents.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/world/WorldManager.h"

namespace longhaul {
namespace {

// Fills a game manager slot with the object's component of the slot's type.
template <class T>
void TakeComponent(Ref<T>& slot, const Ref<GameObject>& object) {
    slot = object->GetComponent<T>();
}

}  // namespace

Ref<GameObject> TruckSpawner::SpawnDrivingTruck(const std::shared_ptr<TruckRecord>& truck) const {
    constexpr std::string_view kOperation = "TruckSpawner.SpawnDrivingTruck";
    CareerState* manager = RequireCareerState(kOperation);
    if (!manager) return nullptr;
    if (!truck) {
        Debug::LogError(std::string(kOperation) + ": no truck record");
        return nullptr;
    }
    DestroySpawnedTruck();
    manager->currentTruck = truck;
    if (manager->profile) {
        const auto& trucks = manager->profile->GetTrucks();
        for (size_t i = 0; i < trucks.size(); ++i) {
            if (trucks[i] == truck) manager->profile->GetStats()->selectedTruckIndex = static_cast<int>(i);
        }
    }
    truck->RefreshCachedParameters();
    truck->ApplySpeedLimiter();

    Ref<GameObject> object = GameObject::Create(std::string(kTruckObjectName));
    object->transform()->SetPositionAndRotation(WorldManager::ToLocal(truck->GetPosition()), truck->GetRotation());
    object->AddComponent<VehicleChassis>();
    object->AddComponent<PlayerTruckController>();
    manager->truckObject = object;
    TakeComponent(manager->playerTruck, object);

    if (manager->profile && !DeliveryJob::IsEmpty(manager->profile->currentJob)) {
        manager->profile->currentJob->TrackMinimumParameter();
    }
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnPlayerTruckSpawned();
    return object;
}

void TruckSpawner::DestroySpawnedTruck() const {
    CareerState* manager = CareerContext::Get();
    if (!manager) return;
    if (manager->truckObject) Object::DestroyImmediate(manager->truckObject);
    if (manager->playerTruck) Object::DestroyImmediate(manager->playerTruck->gameObject());
    manager->truckObject = nullptr;
    manager->playerTruck = nullptr;
}

}  // namespace longhaul
