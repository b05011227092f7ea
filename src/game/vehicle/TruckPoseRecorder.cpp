/*
 * Start picks the truck record once, and Update then copies the object's pose into that record
 * each frame. A selection changed later doesn't switch records.
 */
#include "game/vehicle/TruckPoseRecorder.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/TruckRecord.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/world/WorldManager.h"

namespace longhaul {

void TruckPoseRecorder::Start() {
    CareerState* career = CareerContext::Get();
    // A scene without a career (the test ground) has no record to keep.
    if (!career) return;
    if (!WorldManager::GetInstance()) {
        Debug::LogError("TruckPoseRecorder: no world manager is loaded; the truck's pose is not recorded", this);
        return;
    }
    if (!career->profile) return;
    const auto& trucks = career->profile->GetTrucks();
    const int index = career->profile->GetStats()->GetSelectedTruckIndex();
    // An index outside the list, such as -1 or 3 with three trucks, leaves truckRecord empty, and
    // Update then does nothing.
    if (index >= 0 && static_cast<size_t>(index) < trucks.size()) truckRecord = trucks[static_cast<size_t>(index)];
}

void TruckPoseRecorder::Update() {
    CareerState* career = CareerContext::Get();
    if (!truckRecord || !career || !career->playerTruck || !career->playerTruck->firstTimeFlag) return;
    const Ref<Transform> own = transform();
    // The scene position goes through WorldManager::ToWorld before it is stored, while the
    // rotation is stored as it is.
    truckRecord->SetPosition(WorldManager::ToWorld(own->position()));
    truckRecord->SetRotation(own->rotation());
}

ENGINE_REFLECT_DEFINE(TruckPoseRecorder, "TruckPoseRecorder", Base<MonoBehaviour>());

}  // namespace longhaul
