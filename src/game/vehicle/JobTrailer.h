#pragma once
// The trailer made for each job (a GameServices service, slot 8): the prefab named by the job's
// cargo entry, placed at the job's spawn pose, kept across scene loads and handed to the game
// manager. So far the trailer carries no body mass, paint or route search; those come with the
// physics, the materials and the route search.
#include <memory>
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class CargoEntry;
class DeliveryJob;

// The root component of a trailer prefab.
class TrailerRoot : public MonoBehaviour {
public:
    // Where the cargo object sits; the trailer's own transform when none is authored.
    Ref<Transform> cargoAnchor;
    // The cargo object placed at spawn, if any.
    Ref<GameObject> cargoObject;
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
    void AttachCargo(TrailerRoot& trailer, const CargoEntry* entry) const;
    // Places and shows the route markers at the job's pickup and destination.
    void ShowRoute(const DeliveryJob& job) const;
};

ENGINE_REFLECT_DECLARE(TrailerRoot);

}  // namespace longhaul
