/*
 * Builds the trailer for a delivery job and works its brakes. SpawnForJob runs the chain:
 * InstantiateTrailer loads the prefab, cuts it down to its TrailerRoot and adds the cargo mass and
 * paint, then AttachCargo places the load, the rig receives the job, and ShowRoute sets the
 * markers and asks for a route. TrailerBrake sits on the spawned root and in its Update passes the
 * stronger of the brake control and the tractor's handbrake to the wheels.
 */
#include "game/vehicle/JobTrailer.h"

#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/CargoDefinition.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlacedRecord.h"
#include "game/career/PlayerProfile.h"
#include "game/career/ResourceNameList.h"
#include "game/career/TrailerDefinition.h"
#include "game/events/UIEvents.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TrailerRig.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleInput.h"
#include "game/world/NavigationManager.h"
#include "game/world/RouteMarker.h"
#include "game/world/WorldManager.h"
#include "game/world/ZoneMarkers.h"
#include "platform/assets/Resources.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {

Ref<TrailerRoot> JobTrailer::SpawnForJob(const std::shared_ptr<DeliveryJob>& job, bool replace) const {
    if (replace) {
        if (Ref<TrailerRoot> existing = Object::FindObjectOfType<TrailerRoot>()) {
            // Removed at once, not at the end of the frame, so the old trailer is gone before the
            // new one is placed. It stays gone even if the new one cannot be made.
            Object::DestroyImmediate(existing->gameObject());
        }
    }
    Ref<TrailerRoot> trailer = InstantiateTrailer(job);
    if (!trailer) return nullptr;
    Object::DontDestroyOnLoad(trailer->gameObject());
    // The trailer's wheels lay their marks into the truck's skid-mark mesh.
    if (Ref<VehicleChassis> trailerChassis = trailer->GetComponent<VehicleChassis>()) {
        CareerState* career = CareerContext::Get();
        Ref<VehicleChassis> truckChassis =
            career && career->playerTruck ? career->playerTruck->GetComponent<VehicleChassis>() : Ref<VehicleChassis>();
        if (truckChassis) trailerChassis->skidMarkMesh = truckChassis->skidMarkMesh;
    }
    // InstantiateTrailer has already turned away a null job or entry. The shared pointer from
    // GetSelectedEntry lives until the call returns, which keeps the raw pointer valid.
    AttachCargo(*trailer, job->GetSelectedEntry().get(), job->cargoVariant);
    if (Ref<TrailerRig> rig = trailer->GetComponent<TrailerRig>()) rig->SetJob(job);
    // Only the current job's trailer is the game manager's trailer; a trailer spawned for any
    // other job (the cargo gallery) leaves it alone.
    CareerState* manager = CareerContext::Get();
    if (manager && manager->profile && manager->profile->currentJob == job) manager->trailer = trailer->gameObject();
    if (Ref<TrailerMarker> marker = TrailerMarker::GetInstance()) marker->PlaceAbove(trailer->transform()->position());
    ShowRoute(*job);
    return trailer;
}

Ref<TrailerRoot> JobTrailer::InstantiateTrailer(const std::shared_ptr<DeliveryJob>& job) const {
    if (!job) return nullptr;
    std::shared_ptr<CargoEntry> entry = job->GetSelectedEntry();
    if (!entry) return nullptr;
    Ref<GameObject> prefab = LoadTrailerPrefab(entry.get());
    if (!prefab) return nullptr;
    // The job holds an absolute position; the scene needs it converted by ToLocal.
    Ref<GameObject> instance = Object::Instantiate(prefab, WorldManager::ToLocal(job->spawnPosition),
                                                   UsableRotation(job->spawnRotation));
    Ref<TrailerRoot> root = instance->GetComponentInChildren<TrailerRoot>(true);
    if (!root) {
        Debug::LogError("JobTrailer: the trailer prefab '" + prefab->name() + "' has no TrailerRoot");
        Object::Destroy(instance);
        return nullptr;
    }
    if (!root->GetComponent<TrailerBrake>()) root->gameObject()->AddComponent<TrailerBrake>();
    // The root leaves its parent with its world pose kept, before the rest of the instance is
    // destroyed; otherwise it would be destroyed along with it. When the root is the instance
    // itself, nothing is left to remove.
    root->transform()->SetParent(nullptr, true);
    if (root->gameObject() != instance) Object::Destroy(instance);
    // The body belongs to a fresh instance, so the cargo is counted once: a 7000 trailer with
    // 18000 of cargo weighs 25000.
    if (Ref<Rigidbody> body = root->GetComponent<Rigidbody>()) body->SetMass(body->mass() + entry->cargoMass);
    ApplyTrailerPaint(*root, entry.get(), job->trailerVariant);
    return root;
}

void JobTrailer::DestroyAll() { DestroyAllExcept(nullptr); }

void JobTrailer::DestroyAllExcept(const Ref<GameObject>& keep) {
    for (const Ref<TrailerRoot>& trailer : Object::FindObjectsOfType<TrailerRoot>()) {
        if (keep && trailer->gameObject() == keep) continue;
        Object::Destroy(trailer->gameObject());
    }
}

// Falls back to the box trailer when the entry names no prefab or the named one does not load.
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
    // A name that does not load gives the fallback crates, whereas an empty name above means no
    // cargo at all.
    if (auto prefab = Resources::Load<GameObject>(std::string(kCargoPrefabFolder) + entry->cargoPrefabName)) return prefab;
    return Resources::Load<GameObject>(kFallbackCargoPrefab);
}

void JobTrailer::AttachCargo(TrailerRoot& trailer, const CargoEntry* entry, int variant) const {
    Ref<GameObject> prefab = LoadCargoPrefab(entry);
    if (!prefab) return;
    // The fallback is stored in the trailer, so later readers of cargoAnchor find it too.
    if (!trailer.cargoAnchor) trailer.cargoAnchor = trailer.transform();
    const Ref<Transform>& anchor = trailer.cargoAnchor;
    Ref<GameObject> cargo = Object::Instantiate(prefab, anchor->position(), anchor->rotation());
    cargo->transform()->SetParent(anchor, true);
    trailer.cargoObject = cargo;
    trailer.cargoPart = cargo->GetComponent<MonoBehaviour>();
    ApplyCargoPaint(cargo, entry, variant);
}

Ref<Material> JobTrailer::GetTrailerMaterial(const CargoEntry* entry, int variant) {
    if (!entry) return nullptr;
    Ref<ResourceNameList> list = entry->variants;
    if (ResourceNameList::IsNullOrEmpty(list)) list = entry->baseAsset ? entry->baseAsset->variants : Ref<ResourceNameList>();
    if (ResourceNameList::IsNullOrEmpty(list)) return nullptr;
    return RefCast<Material>(list->LoadAt(variant));
}

Ref<Material> JobTrailer::GetCargoMaterial(const CargoEntry* entry, int variant) {
    // Unlike the trailer's paint, cargo has no second list to fall back on.
    if (!entry || ResourceNameList::IsNullOrEmpty(entry->secondVariants)) return nullptr;
    return RefCast<Material>(entry->secondVariants->LoadAt(variant));
}

void JobTrailer::ApplyTrailerPaint(TrailerRoot& trailer, const CargoEntry* entry, int variant) {
    Ref<Material> material = GetTrailerMaterial(entry, variant);
    // Without a material the prefab keeps the ones it came with.
    if (!material) return;
    for (const auto& renderer : trailer.bodyRenderers) {
        if (renderer) renderer->SetMaterial(material);
    }
}

void JobTrailer::ApplyCargoPaint(const Ref<GameObject>& cargo, const CargoEntry* entry, int variant) {
    Ref<Material> material = cargo ? GetCargoMaterial(entry, variant) : Ref<Material>();
    if (!material) return;
    // The cargo takes the material on the renderers of its whole hierarchy, whereas the trailer
    // changes just those listed in bodyRenderers.
    for (const auto& renderer : cargo->GetComponentsInChildren<Renderer>(true)) renderer->SetMaterial(material);
}

void TrailerBrake::Awake() {
    axleSetup = GetComponent<VehicleAxleSetup>();
    // The list is taken once, here; without an axle setup it keeps what it held.
    if (axleSetup) wheels = axleSetup->allWheels;
}

// A value change leads to Apply and a selected option to Release, both through the private
// handlers that turn the control id into a code.
void TrailerBrake::OnEnable() {
    UIEvents::AddOnControlValueChanged(this, &TrailerBrake::OnValueChanged);
    UIEvents::AddOnControlOptionSelected(this, &TrailerBrake::OnControlReleased);
}

void TrailerBrake::OnDisable() {
    UIEvents::RemoveOnControlValueChanged(this, &TrailerBrake::OnValueChanged);
    UIEvents::RemoveOnControlOptionSelected(this, &TrailerBrake::OnControlReleased);
}

void TrailerBrake::Update() {
    // A parked tractor cuts the trailer's brake supply, and the trailer's spring brakes apply.
    const float brake = Mathf::Max(brakeValue, TowingHandbrake());
    for (const auto& wheel : wheels) {
        if (wheel) wheel->brakeInput = brake;
    }
}

float TrailerBrake::TowingHandbrake() {
    if (!rig_) rig_ = GetComponent<TrailerRig>();
    if (!rig_ || !rig_->coupled) {
        // Uncoupling clears the cached tractor, so the next coupling searches afresh.
        tractor_ = nullptr;
        tractorSearched_ = false;
        return 0.0f;
    }
    if (!tractorSearched_) {
        // Set before the search, so the scene is scanned once per coupling even when no truck is
        // found, not on each frame.
        tractorSearched_ = true;
        for (const Ref<PlayerTruckController>& truck : Object::FindObjectsOfType<PlayerTruckController>()) {
            if (truck->trailer == gameObject()) {
                tractor_ = truck->GetComponent<VehicleChassis>();
                break;
            }
        }
    }
    const VehicleInput* input = tractor_ ? tractor_->activeInput.get() : nullptr;
    return input ? Mathf::Clamp01(input->handbrakeInput) : 0.0f;
}

void TrailerBrake::Release(int code) {
    if (code == 1) brakeValue = 0.0f;
}

void TrailerBrake::Apply(int code) {
    if (code == 1) brakeValue = 1.0f;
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
        // Must be placed before the route is requested, because an attached trailer's route reads
        // its target back from this marker.
        end->SetPosition(WorldManager::ToLocal(job.destination->markerPosition));
        end->Show();
    }
    // The route runs from the truck, so there is none to ask for without one.
    CareerState* career = CareerContext::Get();
    if (!career || !career->playerTruck) return;
    // Route ends are absolute positions, so scene positions go through ToWorld while the job's own
    // positions are used as stored.
    const Vector3 from = WorldManager::ToWorld(career->playerTruck->transform()->position());
    // Before the coupling the route leads to the trailer at the pickup, after it to the
    // destination's end marker (or the destination's marker point without an end marker).
    Vector3 to = job.spawnPosition;
    if (job.trailerAttached) {
        to = end ? WorldManager::ToWorld(end->transform()->position()) : job.destination->markerPosition;
    }
    NavigationManager::StartRouteSearch(0, nullptr, true, from, to, 10.0f, 50.0f);
}

// cargoObject and cargoPart are not registered; AttachCargo sets them at spawn.
ENGINE_REFLECT_DEFINE(TrailerRoot, "TrailerRoot", Base<MonoBehaviour>(), Field("cargoAnchor", &TrailerRoot::cargoAnchor),
                      Field("bodyRenderers", &TrailerRoot::bodyRenderers));
ENGINE_REFLECT_DEFINE(TrailerBrake, "TrailerBrake", Base<MonoBehaviour>(), Field("brakeValue", &TrailerBrake::brakeValue));

}  // namespace longhaul
