#pragma once
// A component that saves parts of its own game object's state into a save file, each part as an
// entry of its own, and loads them back: periodically, when the application quits, when it is
// destroyed, and when it wakes, is enabled or starts. One file holds the parts of many objects,
// told apart by uniqueId:
//
//   <fileIdentifier>?tag=<uniqueId><part suffix>
//
// The parts kept are the world position, the world rotation, the local scale, the mesh of the
// object's mesh filter and its sphere, box, capsule and mesh colliders. A missing entry is
// skipped on load. A mesh entry becomes the filter's own mesh (a filter is added when there is
// none), and the mesh the filter owned before is destroyed; a shared mesh asset is left alone. A
// collider entry is loaded into the object's collider of that kind, which is added when there
// is none.
#include <optional>
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "game/save/SaveSettings.h"

namespace longhaul {

class AutoSaveBehaviour : public MonoBehaviour {
public:
    static constexpr std::string_view kDefaultFileIdentifier = "autosave.sav";
    static constexpr std::string_view kPositionSuffix = ".position";
    static constexpr std::string_view kRotationSuffix = ".rotation";
    static constexpr std::string_view kScaleSuffix = ".scale";
    static constexpr std::string_view kMeshSuffix = ".mesh";
    static constexpr std::string_view kSphereColliderSuffix = ".sphereCollider";
    static constexpr std::string_view kBoxColliderSuffix = ".boxCollider";
    static constexpr std::string_view kCapsuleColliderSuffix = ".capsuleCollider";
    static constexpr std::string_view kMeshColliderSuffix = ".meshCollider";
    // The location code that stands for the default storage location.
    static constexpr int kDefaultLocationCode = 1;

    bool saveOnDestroy = true;
    bool savePeriodically = true;
    float savePeriod = 20.0f;
    bool loadOnStart = true;
    bool loadOnAwake = false;
    bool loadOnEnable = false;
    // Neither saves nor loads nor starts its routine.
    bool disabled = false;
    // Becomes the game object's name at the first save or load when empty; the name may not hold
    // '?', '&', '=' or '/' (std::invalid_argument).
    std::string uniqueId;
    bool savePosition = false;
    bool saveRotation = false;
    bool saveScale = false;
    bool saveMesh = false;
    bool saveSphereCollider = false;
    bool saveBoxCollider = false;
    bool saveCapsuleCollider = false;
    bool saveMeshCollider = false;
    std::string fileIdentifier = std::string(kDefaultFileIdentifier);
    // A SaveLocation code; kDefaultLocationCode means the default storage location.
    int location = kDefaultLocationCode;
    bool encrypt = SaveDefaults::encrypt;
    std::string password = SaveDefaults::password;
    std::string webUsername = SaveDefaults::webUsername;
    std::string webPassword = SaveDefaults::webPassword;
    // Set when the application quits, so the destroy that follows does not save again.
    bool quitting = false;
    // Built as the component wakes.
    std::optional<SaveSettings> settings;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;
    // Reached by name as "OnApplicationQuit": marks quitting and saves everything.
    void OnApplicationQuit();

    // The parts whose flags are set: position, rotation, scale, mesh, then the sphere, box,
    // capsule and mesh colliders.
    void SaveAll();
    void LoadAll();
    std::string GetTagIdentifier(std::string_view suffix);
    // Saves everything every savePeriod seconds, the first time one period after it starts; ends
    // at the first resumption after quitting began.
    IEnumerator PeriodicSave();

private:
    const SaveSettings& Settings();
};

using SaveableComponent = AutoSaveBehaviour;

}  // namespace longhaul
