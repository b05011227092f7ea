/*
 * Turns truck records into scene objects in two ways. The driving path loads a model prefab,
 * places it at the record's pose, shows parts and paint, sets power, brakes, gearing, speed limit
 * and fuel, and publishes the object through the shared career state. The menu path makes copies
 * stripped to their looks before they wake, either as the single preview truck or as a list of
 * models switched on and off by definition. The career state has one slot for each kind of truck,
 * so the old ones are destroyed before new ones are stored. Cached record parameters must be
 * refreshed before the driving truck is configured.
 */
#include "game/vehicle/TruckSpawner.h"

#include <cmath>
#include <string>
#include <typeindex>
#include <unordered_set>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/GameServices.h"
#include "game/career/PartDefinition.h"
#include "game/career/PartShop.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckRecord.h"
#include "game/events/GameEvents.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/events/TruckEvents.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/FuelTank.h"
#include "game/vehicle/PaintSwitcher.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TruckLodBuilder.h"
#include "game/vehicle/TruckPartVisualSwitch.h"
#include "game/vehicle/TruckPartsView.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "game/vehicle/WheelModelSwapper.h"
#include "game/world/NavigationManager.h"
#include "game/world/WorldManager.h"
#include "platform/assets/Resources.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Animator.h"
#include "platform/render/LODGroup.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {
namespace {

constexpr std::string_view kConfigure = "TruckSpawner.ConfigureComponents";

// The truck without a model: chassis and controller only, so that the scene still starts.
Ref<GameObject> MakeBareTruck(const Vector3& position, const Quaternion& rotation) {
    Ref<GameObject> object = GameObject::Create(std::string(TruckSpawner::kTruckObjectName));
    object->transform()->SetPositionAndRotation(position, rotation);
    object->AddComponent<VehicleChassis>();
    // SpawnDrivingTruck reads this component back as playerTruck, so code using that handle finds
    // the bare truck too.
    object->AddComponent<PlayerTruckController>();
    return object;
}

// The component types a shown model keeps: its transforms, meshes, part views and animators.
const std::unordered_set<std::type_index>& KeptTypes() {
    // Matching is by exact type, so a class derived from one listed here is stripped unless it has
    // its own entry. A new visual component must be added here, or it disappears from the menu
    // models.
    static const std::unordered_set<std::type_index> kept{
        typeid(Transform),     typeid(MeshFilter),       typeid(MeshRenderer),
        typeid(LODGroup),      typeid(Animator),         typeid(TruckPartsView),
        typeid(PartAnchor),    typeid(WheelModelSwapper), typeid(TruckPartVisualSwitch),
        typeid(PaintSwitcher),
    };
    return kept;
}

// A copy of the prefab at the origin without its driving components. The copy is made inactive
// and stripped before it wakes, so that the stripped components never start (the controller
// would keep the copy across scene loads, the body would enter the physics world).
Ref<GameObject> InstantiateStripped(const Ref<GameObject>& prefab, const TruckSpawner& spawner) {
    const bool active = prefab->activeSelf();
    prefab->SetActive(false);
    Ref<GameObject> model = Object::Instantiate(prefab, Vector3::zero, Quaternion::identity);
    // The prefab was switched off only for the copy and gets its own flag back at once, so that
    // later instances of it do not start inactive.
    prefab->SetActive(active);
    spawner.StripComponents(model);
    model->transform()->SetRotation(Quaternion::identity);
    model->SetActive(active);
    return model;
}

// Moves the profile's selection only for a record found in its list. For a dealer record outside
// the list the index is negative, and the selected truck stays as it was.
void SelectIfOwned(CareerState& manager, const std::shared_ptr<TruckRecord>& truck) {
    if (!manager.profile) return;
    const int index = manager.IndexOfTruckRecord(truck);
    if (index >= 0) manager.profile->GetStats()->selectedTruckIndex = index;
}

}  // namespace

// At 3000 rpm with a 0.5 m wheel, top ratio 1 and final drive 4, this is 565.5 / 4 = 141.375,
// rounded to 141. Both ratios must be non-zero, which ConfigureComponents checks before calling.
float TruckSpawner::StockTopSpeed(float rpm, float wheelRadius, float topRatio, float finalDrive) {
    return Mathf::Round(rpm * wheelRadius * 2.0f * kRpmRadiusToKmh / (topRatio * finalDrive));
}

// Returns null without logging, and the callers report it: LoadKinematicPrefab logs an error,
// while SpawnDrivingTruck logs one and builds a bare truck.
Ref<GameObject> TruckSpawner::LoadModelPrefab(const TruckRecord& truck) const {
    const Ref<TruckDefinition>& definition = truck.GetDefinition();
    if (!definition || definition->modelName.empty()) return nullptr;
    return Resources::Load<GameObject>(std::string(kModelFolder) + definition->modelName);
}

Ref<GameObject> TruckSpawner::LoadKinematicPrefab(const TruckRecord& truck) const {
    Ref<GameObject> prefab = LoadModelPrefab(truck);
    if (!prefab) {
        const std::string name = truck.GetDefinition() ? truck.GetDefinition()->modelName : std::string();
        Debug::LogError("TruckSpawner: the truck model '" + name + "' cannot be loaded from " + std::string(kModelFolder));
        return nullptr;
    }
    // Set on the prefab and not on a copy, so that the body is already kinematic when an instance
    // comes to life.
    if (Ref<Rigidbody> body = prefab->GetComponent<Rigidbody>()) body->SetIsKinematic(true);
    return prefab;
}

void TruckSpawner::StripComponents(const Ref<GameObject>& object) const {
    if (!object) return;
    // The list is taken once, before anything is destroyed. Inactive objects must be included,
    // because InstantiateStripped passes a copy that is switched off.
    const std::vector<Ref<Component>> components = object->GetComponentsInChildren<Component>(true);
    for (size_t i = components.size(); i-- > 0;) {
        const Component& component = *components[i];
        // typeid of the dereferenced component gives its runtime type, not Component. Destruction
        // is immediate, so the unwanted components are gone before InstantiateStripped activates
        // the copy.
        if (!KeptTypes().contains(std::type_index(typeid(component)))) Object::DestroyImmediate(components[i]);
    }
}

// Looks on the root object only. A model without a parts view is left as its prefab has it, with
// no error line, unlike a missing paint switcher.
void TruckSpawner::ApplyParts(const TruckRecord& truck, const Ref<GameObject>& model) const {
    if (!model) return;
    if (Ref<TruckPartsView> view = model->GetComponent<TruckPartsView>()) view->ShowInstalledParts(truck);
}

void TruckSpawner::ApplyPaint(const TruckRecord& truck, const Ref<GameObject>& model) const {
    if (!model) return;
    if (Ref<PaintSwitcher> paint = model->GetComponent<PaintSwitcher>()) {
        paint->ApplyPaintToTruck(truck);
    } else {
        Debug::LogError("TruckSpawner.ApplyPaint: the truck model '" + model->name() + "' has no paint switcher");
    }
}

Ref<GameObject> TruckSpawner::SpawnShowroomTruck(const std::shared_ptr<TruckRecord>& truck) const {
    constexpr std::string_view kOperation = "TruckSpawner.SpawnShowroomTruck";
    CareerState* manager = RequireCareerState(kOperation);
    if (!manager) return nullptr;
    if (!truck) {
        Debug::LogError(std::string(kOperation) + ": no truck record");
        return nullptr;
    }
    // Must come before the new model is stored: DestroySpawnedTruck destroys whatever the preview
    // slot holds, so a later call would take the new model with it.
    DestroySpawnedTruck();
    Ref<GameObject> prefab = LoadKinematicPrefab(*truck);
    // The record becomes current even if its model failed to load, whereas the selection below
    // moves only when there is a model to show.
    manager->currentTruck = truck;
    if (!prefab) return nullptr;
    Ref<GameObject> model = InstantiateStripped(prefab, *this);
    manager->previewTruck() = model;
    SelectIfOwned(*manager, truck);
    ApplyParts(*truck, model);
    ApplyPaint(*truck, model);
    return model;
}

// Builds the model like SpawnShowroomTruck but stores no handle in the career state.
// DestroySpawnedTruck therefore does not reach the result, and the caller can keep several models
// side by side.
Ref<GameObject> TruckSpawner::InstantiateModel(const std::shared_ptr<TruckRecord>& truck) const {
    if (!truck) return nullptr;
    Ref<GameObject> prefab = LoadKinematicPrefab(*truck);
    if (!prefab) return nullptr;
    Ref<GameObject> model = InstantiateStripped(prefab, *this);
    ApplyParts(*truck, model);
    ApplyPaint(*truck, model);
    const Scene menu = SceneManager::GetSceneByName(kMenuSceneName);
    if (menu.IsValid()) {
        SceneManager::MoveGameObjectToScene(model, menu);
    } else {
        Debug::LogWarning("TruckSpawner.InstantiateModel: no scene '" + std::string(kMenuSceneName) + "'; '" +
                          model->name() + "' stays in the active scene");
    }
    return model;
}

std::vector<TruckModelEntry> TruckSpawner::BuildTruckModels(const std::vector<std::shared_ptr<TruckRecord>>& trucks) const {
    DestroySpawnedTruck();
    std::vector<TruckModelEntry> entries;
    entries.reserve(trucks.size());
    for (const auto& truck : trucks) {
        // A null record or a failed load still gets an entry, with a null model, so entry i keeps
        // belonging to trucks[i].
        entries.push_back(TruckModelEntry{truck ? truck->GetDefinition() : nullptr, InstantiateModel(truck)});
    }
    return entries;
}

void TruckSpawner::ShowModelOf(const std::shared_ptr<TruckRecord>& truck, const std::vector<TruckModelEntry>& entries) const {
    DestroySpawnedTruck();
    CareerState* manager = CareerContext::Get();
    for (const TruckModelEntry& entry : entries) {
        // Records match through their definition, so a record other than the one the model was
        // built from finds it too. A null record matches nothing, and the call then hides every
        // model in the list.
        const bool match = truck && entry.definition && entry.definition == truck->GetDefinition();
        if (entry.model) entry.model->SetActive(match);
        if (!match) continue;
        if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnTruckPartsChanged(false);
        if (manager) SelectIfOwned(*manager, truck);
    }
}

// Only switches the models off. They stay alive, so ShowModelOf can bring one back without
// instantiating it again.
void TruckSpawner::HideModels(const std::vector<TruckModelEntry>& entries) const {
    for (const TruckModelEntry& entry : entries) {
        if (entry.model) entry.model->SetActive(false);
    }
}

std::vector<std::shared_ptr<TruckRecord>> TruckSpawner::BuildDealerRecords() const {
    std::vector<std::shared_ptr<TruckRecord>> records;
    CareerState* manager = RequireCareerState("TruckSpawner.BuildDealerRecords");
    if (!manager) return records;
    for (const Ref<TruckDefinition>& definition : manager->dealerTrucks) {
        // Null slots are skipped, so the result can be shorter than dealerTrucks and the indices
        // of the two lists need not agree.
        if (!definition) continue;
        auto truck = std::make_shared<TruckRecord>(definition);
        truck->SetPosition(manager->config.startPosition);
        truck->SetRotation(manager->config.startRotation);
        Object::DestroyImmediate(truck->thumbnail);  // the blank one the record made
        truck->thumbnail = Resources::Load<Texture2D>(std::string(kThumbnailFolder) + definition->thumbnailName);
        truck->RefreshCachedParameters();
        GameServices::GetPartShop().InitDefaultParts(*truck);
        records.push_back(truck);
    }
    return records;
}

// Returns a separate list that still points at shared records: adding or removing entries leaves
// the profile's list alone, but changing a record changes it for every holder.
std::vector<std::shared_ptr<TruckRecord>> TruckSpawner::GetProfileTrucks() const {
    CareerState* manager = CareerContext::Get();
    if (!manager || !manager->profile) return {};
    return manager->profile->GetTrucks();
}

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
    SelectIfOwned(*manager, truck);
    // ConfigureComponents reads the cached engine power and fuel capacity, so the refresh has to
    // come first; otherwise the truck would drive with the values of the previous refresh.
    truck->RefreshCachedParameters();
    truck->ApplySpeedLimiter();
    const std::string modelName = truck->GetDefinition() ? truck->GetDefinition()->modelName : std::string();
    Debug::Log(std::string(kOperation) + ": '" + modelName + "'" +
               (truck->IsVariantInstalled() ? " with its body variant" : " with the standard body"));

    // The route learns the road node nearest to where the truck stands (the speed read-out's limit
    // depends on it); the stored pose itself is kept.
    NavigationManager::SnapPoseToRoute(*truck);
    const Vector3 position = WorldManager::ToLocal(truck->GetPosition());
    const Quaternion rotation = truck->GetRotation();
    Ref<GameObject> object;
    if (Ref<GameObject> prefab = LoadModelPrefab(*truck)) {
        object = Object::Instantiate(prefab, position, rotation);
        Debug::Log(std::string(kOperation) + ": configuring '" + object->name() + "'");
        ApplyParts(*truck, object);
        ApplyPaint(*truck, object);
        ConfigureComponents(*truck, object);
        Debug::Log(std::string(kOperation) + ": '" + object->name() + "' configured");
    } else {
        Debug::LogError(std::string(kOperation) + ": the truck model '" + modelName + "' cannot be loaded from " +
                        std::string(kModelFolder) + "; a bare truck takes its place");
        object = MakeBareTruck(position, rotation);
    }
    manager->truckObject = object;
    // Taken from the root object only, so the model's controller must sit there for this handle to
    // be set.
    manager->playerTruck = object->GetComponent<PlayerTruckController>();
    manager->spawnedTruck = object;
    GameServices::GetTruckLodBuilder().BuildLods(object);

    if (manager->profile && !DeliveryJob::IsEmpty(manager->profile->currentJob)) {
        manager->profile->currentJob->TrackMinimumParameter();
    }
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnPlayerTruckSpawned();
    // Released last, after the spawn listeners have run. An instance of a prefab that went through
    // LoadKinematicPrefab starts kinematic and would otherwise not respond to forces.
    if (Ref<Rigidbody> body = object->GetComponent<Rigidbody>()) body->SetIsKinematic(false);
    return object;
}

// Expects a fresh instance. It reads finalDrive as the stock ratio and then overwrites it, so a
// second run on the same object would count the added speed twice. A missing drivetrain or input
// is logged and the remaining components are still set.
void TruckSpawner::ConfigureComponents(const TruckRecord& truck, const Ref<GameObject>& model) const {
    if (!model) return;
    const Ref<TruckDefinition>& definition = truck.GetDefinition();
    if (!definition) {
        Debug::LogError(std::string(kConfigure) + ": the record has no definition");
        return;
    }
    const float damage = static_cast<float>(truck.damage);
    Ref<Drivetrain> drivetrain = model->GetComponentInChildren<Drivetrain>(true);
    if (drivetrain) {
        drivetrain->maxPowerHp = definition->enginePower;
        float share = 1.0f;
        if (definition->enginePower > 0.0f) {
            // Power relative to the definition: a cached 550 on a 500 engine gives 1.1. The damage
            // term below is added to this share, not multiplied with it.
            share = truck.cachedEnginePower / definition->enginePower;
        } else {
            Debug::LogError(std::string(kConfigure) + ": the definition '" + definition->name() +
                            "' has no engine power; the engine's share starts from 1");
        }
        drivetrain->SetTorqueMultiplier(share + damage * PlayerTruckController::kDamageEngineFactor / 100.0f);
    } else {
        Debug::LogError(std::string(kConfigure) + ": '" + model->name() + "' has no drivetrain");
    }

    Ref<VehicleAxleSetup> axles = model->GetComponentInChildren<VehicleAxleSetup>(true);
    if (axles) {
        const auto front = static_cast<float>(definition->frontBrakeTorque);
        const auto rear = static_cast<float>(definition->rearBrakeTorque);
        // Shared by both axles as a fraction of their own torque; at zero damage each keeps
        // exactly the definition's value.
        const float brake = PlayerTruckController::kDamageBrakeFactor * damage / 100.0f;
        if (axles->frontAxle) axles->frontAxle->brakeTorque = front + front * brake;
        if (axles->rearAxle) axles->rearAxle->brakeTorque = rear + rear * brake;
    }

    const float added = truck.GetPartsContribution(TruckParameter::TopSpeed);
    float unlimited = kSpeedLimitMargin;
    if (drivetrain && axles) {
        const Ref<TyreWheel> wheel = axles->frontAxle ? axles->frontAxle->leftWheel : nullptr;
        // The last ratio counts as top gear. An empty list gives 0, which the test below turns
        // into an error line instead of a division by zero.
        const float topRatio = drivetrain->gearRatios.empty() ? 0.0f : drivetrain->gearRatios.back();
        if (!wheel || topRatio == 0.0f || drivetrain->finalDrive == 0.0f) {
            Debug::LogError(std::string(kConfigure) + ": '" + model->name() +
                            "' has no front-left wheel, top gear or final drive; the final drive stays");
        } else {
            // Rounds maxRpm up to a full thousand and adds one more: 2300 gives 4000, 2000 gives
            // 3000.
            const float rpm = std::ceil(drivetrain->maxRpm / 1000.0f) * 1000.0f + 1000.0f;
            const float stock = StockTopSpeed(rpm, wheel->radius, topRatio, drivetrain->finalDrive);
            // The top speed formula solved for the final drive. With 3000 rpm, a 0.5 m wheel, top
            // ratio 1 and a stock speed of 141, 10 km/h added gives 565.5 / 151, about 3.75
            // instead of 4: a smaller ratio means a higher speed. As stock is rounded, the ratio
            // can shift slightly even with nothing added.
            drivetrain->finalDrive = rpm * wheel->radius * 2.0f * kRpmRadiusToKmh / (added + stock) / topRatio;
            Debug::Log(std::string(kConfigure) + ": stock top speed " + std::to_string(stock * 0.45f));
            unlimited = stock + kSpeedLimitMargin;
        }
    }

    if (Ref<VehicleInput> input = model->GetComponentInChildren<VehicleInput>(true)) {
        // The parameter is a float used as a switch: exactly 1 selects the unlimited value,
        // anything else the fixed limit.
        input->speedLimit = truck.GetParameter(TruckParameter::SpeedLimiterOff) == 1.0f ? unlimited : kLimitedSpeed;
    } else {
        Debug::LogError(std::string(kConfigure) + ": '" + model->name() + "' has no vehicle input");
    }

    Ref<FuelTank> tank = model->GetComponentInChildren<FuelTank>(true);
    if (!tank) {
        Debug::LogError(std::string(kConfigure) + ": '" + model->name() + "' has no fuel tank");
        return;
    }
    // Capacity goes first, so that the fuel level is set on a tank that already has its final
    // size.
    tank->SetCapacity(truck.cachedFuelCapacity);
    tank->SetFuel(truck.GetFuel());
}

void TruckSpawner::DestroySpawnedTruck() const {
    CareerState* manager = CareerContext::Get();
    if (!manager) return;
    // A camera seated in a cab leaves it before the truck goes.
    CameraModeSwitcher::ReleaseAllFrom(manager->previewTruck());
    CameraModeSwitcher::ReleaseAllFrom(manager->truckObject);
    if (manager->playerTruck) CameraModeSwitcher::ReleaseAllFrom(manager->playerTruck->gameObject());
    if (manager->previewTruck()) Object::DestroyImmediate(manager->previewTruck());
    if (manager->truckObject) Object::DestroyImmediate(manager->truckObject);
    // After SpawnDrivingTruck this controller belongs to the same object as truckObject, so the
    // handle is tested again here, after that object's destruction.
    if (manager->playerTruck) Object::DestroyImmediate(manager->playerTruck->gameObject());
    // previewTruck() gives a reference, so this clears the stored handle itself. Emptied handles
    // keep a later call from working on destroyed objects.
    manager->previewTruck() = nullptr;
    manager->truckObject = nullptr;
    manager->playerTruck = nullptr;
}

void TruckSpawner::BuildLods(const Ref<GameObject>& model) const {
    if (model) GameServices::GetTruckLodBuilder().BuildLods(model);
}

}  // namespace longhaul
