#include "game/vehicle/JobTrailer.h"

#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/CargoDefinition.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlacedRecord.h"
#include "game/career/PlayerProfile.h"
#include "game/career/TrailerDefinition.h"
#include "game/vehicle/TrailerRig.h"
#include "game/world/RouteMarker.h"
#include "game/world/WorldManager.h"
#include "platform/assets/Resources.h"

namespace longhaul {

Ref<TrailerRoot> JobTrailer::SpawnForJob(const std::shared_ptr<DeliveryJob>& job, bool replace) const {
    if (replace) {
        if (Ref<TrailerRoot> existing = Object::FindObjectOfType<TrailerRoot>()) {
            Object::DestroyImmediate(existing->gameObject());
        }
    }
    Ref<TrailerRoot> trailer = InstantiateTrailer(job);
    if (!trailer) return nullptr;
    Object::DontDestroyOnLoad(trailer->gameObject());
    AttachCargo(*trailer, job->GetSelectedEntry().get());
    if (Ref<TrailerRig> rig = trailer->GetComponent<TrailerRig>()) rig->SetJob(job);
    // Only the current job's trailer is the game manager's trailer; a trailer spawned for any
    // other job (the cargo gallery) leaves it alone.
    CareerState* manager = CareerContext::Get();
    if (manager && manager->profile && manager->profile->currentJob == job) manager->trailer = trailer->gameObject();
    ShowRoute(*job);
    return trailer;
}

Ref<TrailerRoot> JobTrailer::InstantiateTrailer(const std::shared_ptr<DeliveryJob>& job) const {
    if (!job) return nullptr;
    std::shared_ptr<CargoEntry> entry = job->GetSelectedEntry();
    if (!entry) return nullptr;
    Ref<GameObject> prefab = LoadTrailerPrefab(entry.get());
    if (!prefab) return nullptr;
    Ref<GameObject> instance = Object::Instantiate(prefab, WorldManager::ToLocal(job->spawnPosition),
                                                   UsableRotation(job->spawnRotation));
    Ref<TrailerRoot> root = instance->GetComponentInChildren<TrailerRoot>(true);
    if (!root) {
        Debug::LogError("JobTrailer: the trailer prefab '" + prefab->name() + "' has no TrailerRoot");
        Object::Destroy(instance);
        return nullptr;
    }
    root->transform()->SetParent(nullptr, true);
    if (root->gameObject() != instance) Object::Destroy(instance);
    return root;
}

void JobTrailer::DestroyAll() { DestroyAllExcept(nullptr); }

void JobTrailer::DestroyAllExcept(const Ref<GameObject>& keep) {
    for (const Ref<TrailerRoot>& trailer : Object::FindObjectsOfType<TrailerRoot>()) {
        if (keep && trailer->gameObject() == keep) continue;
        Object::Destroy(trailer->gameObject());
    }
}

Ref<GameObject> JobTrailer::LoadTrailerPrefab(const CargoEntry* entry) const {
    if (entry && entry->baseAsset && !entry->baseAsset->prefabName.empty()) {
        if (auto prefab = Resources::Load<GameObject>(std::string(kTrailerPrefabFolder) + entry->baseAsset->prefabName)) {
            return prefab;
        }
    }
    return Resources::Load<GameObject>(kFallbackTrailerPrefab);
}

Ref<GameObject> JobTrailer::LoadCargoPrefab(const CargoEntry* entry) const {
    if (!entry || entry->cargoPrefabName.empty()) return nullptr;
    if (auto prefab = Resources::Load<GameObject>(std::string(kCargoPrefabFolder) + entry->cargoPrefabName)) return prefab;
    return Resources::Load<GameObject>(kFallbackCargoPrefab);
}

void JobTrailer::AttachCargo(TrailerRoot& trailer, const CargoEntry* entry) const {
    Ref<GameObject> prefab = LoadCargoPrefab(entry);
    if (!prefab) return;
    if (!trailer.cargoAnchor) trailer.cargoAnchor = trailer.transform();
    const Ref<Transform>& anchor = trailer.cargoAnchor;
    Ref<GameObject> cargo = Object::Instantiate(prefab, anchor->position(), anchor->rotation());
    cargo->transform()->SetParent(anchor, true);
    trailer.cargoObject = cargo;
}

void JobTrailer::ShowRoute(const DeliveryJob& job) const {
    if (!job.pickup || !job.destination) return;
    Ref<RouteStartMarker> start = RouteStartMarker::GetInstance();
    Ref<RouteEndMarker> end = RouteEndMarker::GetInstance();
    if (start) {
        start->SetPosition(WorldManager::ToLocal(job.pickup->markerPosition));
        start->Show();
    }
    if (end) {
        end->SetPosition(WorldManager::ToLocal(job.destination->markerPosition));
        end->Show();
    }
}

ENGINE_REFLECT_DEFINE(TrailerRoot, "TrailerRoot", Base<MonoBehaviour>(), Field("cargoAnchor", &TrailerRoot::cargoAnchor));

}  // namespace longhaul
