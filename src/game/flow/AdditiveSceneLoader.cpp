/*
 * Brings in the main scene beside the running one and later hands the old scene's newer objects
 * over to it. Start records what is to stay behind and requests the loads; the ready event then
 * starts a coroutine that waits for the main scene, announces it, activates it and moves the
 * remaining roots. Unloading the old scene is a separate call that has to come after that move.
 */
#include "game/flow/AdditiveSceneLoader.h"

#include <algorithm>

#include "game/events/GameEvents.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {

namespace scene_carry {

std::vector<Ref<GameObject>> ActiveObjects() {
    std::vector<Ref<GameObject>> out;
    GameObject::ForEachInScenes([&](GameObject& go) {
        if (go.activeInHierarchy()) out.push_back(MakeRef(&go));
        return true;
    });
    return out;
}

void MoveRootsExcept(Scene from, Scene to, const std::vector<Ref<GameObject>>& keep) {
    if (!from.isLoaded() || !to.isLoaded()) return;
    // Only roots are compared and moved, and children go with their root, so a child listed in
    // `keep` under an unlisted root still moves.
    for (const Ref<GameObject>& root : from.GetRootGameObjects()) {
        if (!root || std::find(keep.begin(), keep.end(), root) != keep.end()) continue;
        SceneManager::MoveGameObjectToScene(root, to);
    }
}

IEnumerator TrackProgress(std::shared_ptr<AsyncOperation> operation, Ref<Slider> bar) {
    while (operation) {
        // Completion is read before the progress, so the bar gets one last value taken after the
        // operation was done.
        const bool done = operation->isDone();
        if (bar) bar->SetValue(operation->progress());
        if (done) break;
        co_yield nullptr;
    }
}

// The name is taken by value because the coroutine outlives the call that started it.
IEnumerator WaitForScene(std::string name, std::shared_ptr<AsyncOperation> load, std::shared_ptr<bool> loaded,
                         const Object* context) {
    while (true) {
        if (SceneManager::GetSceneByName(name).isLoaded()) {
            *loaded = true;
            co_return;
        }
        if (load && load->failed()) {
            Debug::LogError("The scene '" + name + "' did not load: " + load->error(), context);
            co_return;
        }
        co_yield nullptr;
    }
}

}  // namespace scene_carry

void AdditiveSceneLoader::Start() {
    Time::SetTimeScale(1.0f);
    // The snapshot has to come before the loads, or objects of the new scenes could end up in the
    // keep list.
    if (keepObjects.empty()) keepObjects = scene_carry::ActiveObjects();
    originalScene = SceneManager::GetActiveScene();
    mainLoad_ = SceneManager::LoadSceneAsync(mainSceneName, LoadSceneMode::Additive);
    loadOperation = mainLoad_;
    for (const std::string& name : extraSceneNames) {
        // loadOperation ends as the last load requested, which the bar follows; mainLoad_ stays
        // with the main scene for the failure check.
        loadOperation = SceneManager::LoadSceneAsync(name, LoadSceneMode::Additive);
    }
    if (progressBar) progressBar->SetValue(loadOperation->progress());
    StartCoroutine(scene_carry::TrackProgress(loadOperation, progressBar));
}

void AdditiveSceneLoader::OnEnable() { GameEvents::AddOnGameSceneReady(this, &AdditiveSceneLoader::FinishLoading); }

void AdditiveSceneLoader::OnDisable() {
    GameEvents::RemoveOnGameSceneReady(this, &AdditiveSceneLoader::FinishLoading);
}

void AdditiveSceneLoader::FinishLoading() { StartCoroutine(FinishLoadingRoutine()); }

IEnumerator AdditiveSceneLoader::FinishLoadingRoutine() {
    auto loaded = std::make_shared<bool>(false);
    co_yield scene_carry::WaitForScene(mainSceneName, mainLoad_, loaded, this);
    if (!*loaded) co_return;
    const Scene main = SceneManager::GetSceneByName(mainSceneName);
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnSceneLoadFinished();
    SceneManager::SetActiveScene(main);
    // The old scene's roots are read a frame later, so objects that listeners add to it in the
    // meantime are carried over too.
    co_yield nullptr;
    scene_carry::MoveRootsExcept(originalScene, main, keepObjects);
}

// Whatever is still in the old scene goes with it, so a call before the move would lose the
// objects that were to be carried over.
void AdditiveSceneLoader::UnloadOriginalScene() {
    if (!originalScene.isLoaded()) {
        Debug::LogError("AdditiveSceneLoader: the original scene is not loaded", this);
        return;
    }
    SceneManager::UnloadSceneAsync(originalScene);
}

ENGINE_REFLECT_DEFINE(AdditiveSceneLoader, "AdditiveSceneLoader", Base<MonoBehaviour>(),
                      Field("mainSceneName", &AdditiveSceneLoader::mainSceneName),
                      Field("keepObjects", &AdditiveSceneLoader::keepObjects),
                      Field("progressBar", &AdditiveSceneLoader::progressBar),
                      Field("extraSceneNames", &AdditiveSceneLoader::extraSceneNames));

}  // namespace longhaul
