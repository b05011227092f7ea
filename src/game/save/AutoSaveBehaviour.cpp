/*
 * Moves the chosen parts of one game object to and from a save file. Awake builds the settings
 * that every save and load uses, and the engine callbacks then lead to SaveAll or LoadAll
 * according to their flags. Both build entry names through GetTagIdentifier, so a part is loaded
 * from the name it was saved under. The quitting flag links the quit save, the destroy save and
 * the periodic routine.
 */
#include "game/save/AutoSaveBehaviour.h"
#include "game/save/SaveRegistration.h"

#include <stdexcept>

#include "game/save/ColliderSaveHandlers.h"
#include "game/save/SaveApi.h"
#include "game/save/SaveStorage.h"
#include "platform/render/MeshFilter.h"

namespace longhaul {

// Binds the methods to the strings they are reached by; renaming a method must leave its string as
// callers know it.
void RegisterAutoSaveBehaviourMessages() {
    Messages<AutoSaveBehaviour>::Method("OnApplicationQuit", &AutoSaveBehaviour::OnApplicationQuit);
    Messages<AutoSaveBehaviour>::Routine("PeriodicSave", &AutoSaveBehaviour::PeriodicSave);
}

void AutoSaveBehaviour::Awake() {
    // Checked before the cast below, and even when the component is disabled.
    if (location < static_cast<int>(SaveLocation::PlayerPrefs) || location > static_cast<int>(SaveLocation::Memory)) {
        throw std::invalid_argument("AutoSaveBehaviour: " + std::to_string(location) + " is no save location");
    }
    SaveSettings built = SaveSettings::FromIdentifier(fileIdentifier);
    // This and the following assignments replace whatever FromIdentifier set for the same fields.
    built.location = location == kDefaultLocationCode ? SaveStorage::GetDefaultLocation() : static_cast<SaveLocation>(location);
    built.encrypt = encrypt;
    built.password = password;
    built.webUsername = webUsername;
    built.webPassword = webPassword;
    // Stored before the load below, because Settings() throws while it is empty.
    settings = std::move(built);
    if (disabled) return;
    if (savePeriodically) StartCoroutine(PeriodicSave());
    // Awake, OnEnable and Start each have their own flag; with all three set, the parts are loaded
    // three times.
    if (loadOnAwake) LoadAll();
}

void AutoSaveBehaviour::OnEnable() {
    if (!disabled && loadOnEnable) LoadAll();
}

void AutoSaveBehaviour::Start() {
    if (!disabled && loadOnStart) LoadAll();
}

void AutoSaveBehaviour::OnApplicationQuit() {
    if (disabled) return;
    quitting = true;
    SaveAll();
}

void AutoSaveBehaviour::OnDestroy() {
    // saveOnDestroy governs only this save; the one at quitting happens regardless.
    if (!disabled && saveOnDestroy && !quitting) SaveAll();
}

const SaveSettings& AutoSaveBehaviour::Settings() {
    if (!settings) throw std::logic_error("AutoSaveBehaviour: its settings are built as it wakes");
    return *settings;
}

std::string AutoSaveBehaviour::GetTagIdentifier(std::string_view suffix) {
    // Kept from then on, so renaming the object later does not change its entries. An object named
    // Crate stores its position under autosave.sav?tag=Crate.position by default. Objects sharing
    // a file need distinct ids, or they use the same entries.
    if (uniqueId.empty()) uniqueId = gameObject()->name();
    return SaveSettings::TagIdentifier(fileIdentifier, uniqueId + std::string(suffix));
}

void AutoSaveBehaviour::SaveAll() {
    if (disabled) return;
    const Ref<Transform>& t = transform();
    if (savePosition) SaveApi::Save(t->position(), GetTagIdentifier(kPositionSuffix), Settings());
    if (saveRotation) SaveApi::Save(t->rotation(), GetTagIdentifier(kRotationSuffix), Settings());
    if (saveScale) SaveApi::Save(t->localScale(), GetTagIdentifier(kScaleSuffix), Settings());
    if (saveMesh) {
        // The mesh the filter holds, read without making the filter copy it.
        Ref<MeshFilter> filter = gameObject()->GetComponent<MeshFilter>();
        // With no filter or no mesh nothing is written, and an entry from an earlier save stays as
        // it was.
        if (Ref<Mesh> mesh = filter ? filter->sharedMesh() : Ref<Mesh>()) SaveApi::Save(mesh, GetTagIdentifier(kMeshSuffix), Settings());
    }
    // The collider's type C is deduced from the argument; an object without that collider is
    // skipped.
    auto saveCollider = [&]<class C>(bool wanted, std::string_view suffix, const Ref<C>& collider) {
        if (wanted && collider) SaveApi::Save(collider, GetTagIdentifier(suffix), Settings());
    };
    saveCollider(saveSphereCollider, kSphereColliderSuffix, gameObject()->GetComponent<SphereCollider>());
    saveCollider(saveBoxCollider, kBoxColliderSuffix, gameObject()->GetComponent<BoxCollider>());
    saveCollider(saveCapsuleCollider, kCapsuleColliderSuffix, gameObject()->GetComponent<CapsuleCollider>());
    saveCollider(saveMeshCollider, kMeshColliderSuffix, gameObject()->GetComponent<MeshCollider>());
}

namespace {

// The object's collider of that kind, added when it has none.
template <class C>
Ref<C> ColliderOf(GameObject& object) {
    if (Ref<C> existing = object.GetComponent<C>()) return existing;
    return object.AddComponent<C>();
}

}  // namespace

void AutoSaveBehaviour::LoadAll() {
    if (disabled) return;
    const Ref<Transform>& t = transform();
    // apply runs only for a wanted part whose entry exists, so filters and colliders are not added
    // for missing entries.
    auto load = [&](bool wanted, std::string_view suffix, auto apply) {
        if (!wanted) return;
        const std::string identifier = GetTagIdentifier(suffix);
        if (SaveApi::Exists(identifier, Settings())) apply(identifier);
    };
    load(savePosition, kPositionSuffix, [&](const std::string& id) { t->SetPosition(SaveApi::Load<Vector3>(id, Settings())); });
    load(saveRotation, kRotationSuffix,
         [&](const std::string& id) { t->SetRotation(SaveApi::Load<Quaternion>(id, Settings())); });
    load(saveScale, kScaleSuffix, [&](const std::string& id) { t->SetLocalScale(SaveApi::Load<Vector3>(id, Settings())); });
    load(saveMesh, kMeshSuffix, [&](const std::string& id) {
        // Loaded before the filter is touched, so it keeps its old mesh should the load throw.
        Ref<Mesh> loaded = SaveApi::Load<Ref<Mesh>>(id, Settings());
        Ref<MeshFilter> filter = gameObject()->GetComponent<MeshFilter>();
        if (!filter) filter = gameObject()->AddComponent<MeshFilter>();
        // Only a mesh the filter owns goes: a shared asset may be drawn by other objects too.
        if (filter->ownsMesh()) Object::Destroy(filter->sharedMesh());
        filter->SetMesh(loaded);
    });
    // The pointer argument only carries the type C and is never dereferenced, hence the null
    // pointers below.
    auto loadCollider = [&]<class C>(bool wanted, std::string_view suffix, C*) {
        load(wanted, suffix, [&](const std::string& id) {
            Ref<C> collider = ColliderOf<C>(*gameObject());
            // Fills the component already on the object instead of replacing it, so references to
            // it stay valid.
            SaveApi::LoadInto(id, collider, Settings());
        });
    };
    loadCollider(saveSphereCollider, kSphereColliderSuffix, static_cast<SphereCollider*>(nullptr));
    loadCollider(saveBoxCollider, kBoxColliderSuffix, static_cast<BoxCollider*>(nullptr));
    loadCollider(saveCapsuleCollider, kCapsuleColliderSuffix, static_cast<CapsuleCollider*>(nullptr));
    loadCollider(saveMeshCollider, kMeshColliderSuffix, static_cast<MeshCollider*>(nullptr));
}

IEnumerator AutoSaveBehaviour::PeriodicSave() {
    if (quitting) co_return;
    co_yield WaitForSeconds(savePeriod);
    // With a period of 20 the saves fall at about 20, 40 and 60 seconds. savePeriod is read anew
    // for each wait, so a change takes effect after the current one.
    for (;;) {
        SaveAll();
        if (quitting) co_return;
        co_yield WaitForSeconds(savePeriod);
    }
}

}  // namespace longhaul
