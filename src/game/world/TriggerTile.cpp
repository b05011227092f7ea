/*
 * Streams one scene for a tile and gathers and places the tile's world objects for the building
 * tools. Load and Unload share the busy and loaded flags: each sets busy, then starts a coroutine
 * that polls the operation and settles both flags. While busy is set, further calls to either
 * return at once. The world manager may settle the flags of a load earlier, from its scene
 * notification. CollectMembers and Setup take no part in streaming.
 */
#include "game/world/TriggerTile.h"

#include <algorithm>

#include "game/world/WorldObjectRoot.h"
#include "platform/assets/Resources.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {

bool TriggerTile::Contains(const Vector3& scenePosition) const {
    const SphereCollider* sphere = collider.get();
    if (!sphere) return false;
    return Vector3::Distance(sphere->transform()->position(), scenePosition) < sphere->radius();
}

std::shared_ptr<AsyncOperation> TriggerTile::Load() {
    if (busy || loaded) return nullptr;
    busy = true;
    if (sceneName.empty()) return nullptr;
    auto operation = SceneManager::LoadSceneAsync(sceneName, LoadSceneMode::Additive);
    StartCoroutine(LoadRoutine(operation));
    return operation;
}

void TriggerTile::Unload() {
    if (!loaded || busy) return;
    busy = true;
    if (sceneName.empty()) return;
    StartCoroutine(UnloadRoutine(SceneManager::UnloadSceneAsync(sceneName)));
}

// The operation is taken by value because the coroutine outlives the call that started it; a
// reference to the caller's pointer would dangle after the first wait.
IEnumerator TriggerTile::LoadRoutine(std::shared_ptr<AsyncOperation> operation) {
    while (!operation->isDone()) co_yield WaitForSeconds(1.0f);
    if (operation->failed()) {
        Debug::LogError("TriggerTile: the tile scene '" + sceneName + "' did not load: " + operation->error(),
                        gameObject().get());
        co_return;
    }
    busy = false;
    loaded = true;
    co_yield nullptr;
}

IEnumerator TriggerTile::UnloadRoutine(std::shared_ptr<AsyncOperation> operation) {
    while (!operation->isDone()) co_yield WaitForSeconds(1.0f);
    busy = false;
    loaded = false;
    // Runs after the scene is gone, when assets that nothing else uses can be released.
    Resources::UnloadUnusedAssets();
    co_yield nullptr;
}

namespace {

// Looks at the root objects themselves, not their children, and returns the first that carries the
// component.
Ref<WorldObjectRoot> SceneRootHolding(const Scene& scene) {
    for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
        if (Ref<WorldObjectRoot> holder = root ? root->GetComponent<WorldObjectRoot>() : Ref<WorldObjectRoot>()) return holder;
    }
    return nullptr;
}

}  // namespace

void TriggerTile::CollectMembers() {
    if (useSceneRoot) {
        Ref<WorldObjectRoot> root = SceneRootHolding(gameObject()->scene());
        members = root ? root->GetComponentsInChildren<WorldObject>(true) : std::vector<Ref<WorldObject>>();
        return;
    }
    const std::vector<Ref<Collider>> colliders = GetComponentsInChildren<Collider>(true);
    std::vector<Ref<WorldObject>> result;
    // Called for both lists below, so an object can turn up twice or lie in several colliders; the
    // search in the result keeps it to one entry.
    auto consider = [&](const Ref<WorldObject>& object) {
        if (!object) return;
        for (const Ref<Collider>& collider : colliders) {
            if (!collider || !collider->bounds().Contains(object->GetPosition())) continue;
            if (std::find(result.begin(), result.end(), object) != result.end()) continue;
            const std::string key = object->GetKey();
            if (std::find(excludedKeys.begin(), excludedKeys.end(), key) != excludedKeys.end()) continue;
            result.push_back(object);
        }
    };
    if (Ref<WorldObjectRoot> root = WorldObjectRoot::GetInstance()) {
        for (const Ref<WorldObject>& object : root->worldObjects) consider(object);
        for (const Ref<WorldObject>& object : root->GetMembers()) consider(object);
    }
    // Replaces the earlier list; without a root instance it becomes empty.
    members = std::move(result);
}

void TriggerTile::Setup() {
    NameAfterScene();
    collider = GetComponent<SphereCollider>();
    const Scene scene = gameObject()->scene();
    if (Ref<WorldObjectRoot> root = SceneRootHolding(scene)) {
        const std::vector<Ref<WorldObject>> objects = root->GetComponentsInChildren<WorldObject>(true);
        // An empty list would divide by zero, so the tile then stays where it is. Objects at x 100
        // and 300 put it at x 200.
        if (!objects.empty()) {
            Vector3 sum;
            for (const Ref<WorldObject>& object : objects) sum += object->transform()->position();
            transform()->SetPosition(sum / static_cast<float>(objects.size()));
        }
    }
    // Cleared first, so a second Setup cannot keep the anchor of an earlier one. The first root
    // with the name wins.
    anchorRoot = nullptr;
    for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
        if (root && root->name() == kAnchorRootName) {
            anchorRoot = root;
            break;
        }
    }
    if (!anchorRoot) Debug::LogWarning("TriggerTile: no anchor root for " + gameObject()->name(), this);
}

void TriggerTile::NameAfterScene() { gameObject()->SetName(gameObject()->scene().name() + std::string(kNameSuffix)); }

std::vector<Ref<GameObject>> TriggerTile::SetIndex(int value) {
    index = value;
    // The list has one element even when no anchor root was found, so callers must check it for
    // null.
    return {anchorRoot};
}

// Scene files author these fields under the quoted names, so renaming one cuts it off from
// existing data. The flags busy and loaded and the member list are not registered.
ENGINE_REFLECT_DEFINE(TriggerTile, "TriggerTile", Base<MonoBehaviour>(), Field("sceneName", &TriggerTile::sceneName),
                      Field("collider", &TriggerTile::collider), Field("anchorRoot", &TriggerTile::anchorRoot),
                      Field("excludedKeys", &TriggerTile::excludedKeys), Field("useSceneRoot", &TriggerTile::useSceneRoot),
                      Field("index", &TriggerTile::index));

}  // namespace longhaul
