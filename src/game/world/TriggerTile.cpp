#include "game/world/TriggerTile.h"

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
    Resources::UnloadUnusedAssets();
    co_yield nullptr;
}

ENGINE_REFLECT_DEFINE(TriggerTile, "TriggerTile", Base<MonoBehaviour>(), Field("sceneName", &TriggerTile::sceneName),
                      Field("collider", &TriggerTile::collider));

}  // namespace longhaul
