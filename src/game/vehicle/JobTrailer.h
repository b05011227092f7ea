#pragma once
// The trailer made for each job (a GameServices service, slot 8): the prefab named by the job's
// cargo entry, placed at the job's spawn pose, kept across scene loads and handed to the game
// manager (for the current job only), with its cargo mass, paint, cargo object, the trailer
// marker above it and the route markers. Every trailer root carries a TrailerBrake (added at
// spawn when the prefab has none), the extra component the spawn adds.
#include <memory>
#include <string_view>

#include <vector>

#include "game/Platform.h"
#include "game/events/UIEvents.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Renderer.h"

namespace longhaul {

class CargoEntry;
class DeliveryJob;
class TrailerRig;
class TyreWheel;
class VehicleAxleSetup;
class VehicleChassis;

// The root component of a trailer prefab.
class TrailerRoot : public MonoBehaviour {
public:
    // Where the cargo object sits; the trailer's own transform when none is authored.
    Ref<Transform> cargoAnchor;
    // The cargo object placed at spawn, if any.
    Ref<GameObject> cargoObject;
    // The renderers that take the trailer's material variant.
    std::vector<Ref<Renderer>> bodyRenderers;
    // The cargo object's own behaviour (the first one its prefab carries), if any.
    Ref<MonoBehaviour> cargoPart;
};

// Holds a trailer's wheels braked or released: the brake control's value change releases it,
// the brake control's release applies it (only the brake control, code 1, counts). While the
// trailer is coupled, the towing truck's parking brake applies the trailer's brakes as well.
class TrailerBrake : public MonoBehaviour {
public:
    std::vector<Ref<TyreWheel>> wheels;
    Ref<VehicleAxleSetup> axleSetup;
    float brakeValue = 0.0f;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Release(int code);
    void Apply(int code);
    // The handbrake input of the truck that tows this trailer; 0 while uncoupled.
    float TowingHandbrake();

private:
    // Pressing the brake control brakes the trailer's wheels; letting go releases them.
    void OnValueChanged(HudControlId id, float) { Apply(static_cast<int>(id)); }
    void OnControlReleased(HudControlId id) { Release(static_cast<int>(id)); }

    Ref<TrailerRig> rig_;
    Ref<VehicleChassis> tractor_;  // the towing truck's chassis, looked up once per coupling
    bool tractorSearched_ = false;
};

class JobTrailer {
public:
    static constexpr std::string_view kTrailerPrefabFolder = "prefabs/trailers/";
    static constexpr std::string_view kFallbackTrailerPrefab = "prefabs/trailers/BoxTrailer";
    static constexpr std::string_view kCargoPrefabFolder = "prefabs/cargo/";
    static constexpr std::string_view kFallbackCargoPrefab = "prefabs/cargo/Crates";

    // Spawns the job's trailer (destroying an existing trailer first when replace is set), keeps
    // it across scene loads, puts its cargo on it, hands its TrailerRig the job, stores it in
    // GameManager::trailer when the job is the profile's current job and places the route
    // markers. Returns the trailer root; none when the job has no cargo entry or the
    // prefab has no TrailerRoot (GameManager::trailer is then unchanged).
    Ref<TrailerRoot> SpawnForJob(const std::shared_ptr<DeliveryJob>& job, bool replace) const;
    // The prefab instantiated at the job's spawn pose, reduced to its trailer root.
    Ref<TrailerRoot> InstantiateTrailer(const std::shared_ptr<DeliveryJob>& job) const;
    // Destroys every trailer in the loaded scenes (end of frame).
    static void DestroyAll();
    // The same, keeping one trailer (none: keeps nothing).
    static void DestroyAllExcept(const Ref<GameObject>& keep);

    Ref<GameObject> LoadTrailerPrefab(const CargoEntry* entry) const;
    // None for an entry without a cargo prefab name.
    Ref<GameObject> LoadCargoPrefab(const CargoEntry* entry) const;
    void AttachCargo(TrailerRoot& trailer, const CargoEntry* entry, int variant = -1) const;
    // The entry's trailer variants, else its trailer definition's; none without a list or for an
    // index outside it.
    static Ref<Material> GetTrailerMaterial(const CargoEntry* entry, int variant);
    static Ref<Material> GetCargoMaterial(const CargoEntry* entry, int variant);
    static void ApplyTrailerPaint(TrailerRoot& trailer, const CargoEntry* entry, int variant);
    static void ApplyCargoPaint(const Ref<GameObject>& cargo, const CargoEntry* entry, int variant);
    // Places and shows the route markers at the job's pickup and destination, then asks for a
    // forced route from the player truck (absolute positions): to the trailer's spawn position
    // while the trailer was never coupled, afterwards to the end marker. No request without a
    // player truck. Nothing for a job without pickup or destination.
    void ShowRoute(const DeliveryJob& job) const;
};

ENGINE_REFLECT_DECLARE(TrailerRoot);
ENGINE_REFLECT_DECLARE(TrailerBrake);

}  // namespace longhaul
