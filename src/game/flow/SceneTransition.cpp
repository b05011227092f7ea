/*
 * Splits a scene change into an early load and a later switch. Start begins the load and records
 * the old scene; the pause event, subscribed to only while the component is enabled, starts the
 * coroutine that waits for that same load and then switches.
 */
#include "game/flow/SceneTransition.h"

#include "game/events/GameEvents.h"
#include "game/flow/AdditiveSceneLoader.h"
#include "game/ui/UIWindowManager.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {

namespace {

void ShowWindow(UIWindowManager* windows, std::string_view name) {
    if (windows) windows->Show(windows->FindWindow(name));
}

}  // namespace

void SceneTransition::Start() {
    Time::SetTimeScale(1.0f);
    // Listed before the load begins, so the new scene's objects are not in it. MoveRootsExcept
    // later leaves the listed objects behind in the old scene.
    if (keepObjects.empty()) keepObjects = scene_carry::ActiveObjects();
    // Must be read before TransitionRoutine changes the active scene, or the wrong scene would be
    // unloaded.
    originalScene = SceneManager::GetActiveScene();
    loadOperation = SceneManager::LoadSceneAsync(sceneName, LoadSceneMode::Additive);
    if (progressBar) progressBar->SetValue(loadOperation->progress());
    StartCoroutine(scene_carry::TrackProgress(loadOperation, progressBar));
}

void SceneTransition::OnEnable() { GameEvents::AddOnGamePaused(this, &SceneTransition::BeginTransition); }

void SceneTransition::OnDisable() { GameEvents::RemoveOnGamePaused(this, &SceneTransition::BeginTransition); }

void SceneTransition::BeginTransition() { StartCoroutine(TransitionRoutine()); }

IEnumerator SceneTransition::TransitionRoutine() {
    // 1 and 2. The new scene, once loaded, becomes the active one.
    transitionDone = false;
    // Shared with the waiting routine, which reports its result through it.
    auto loaded = std::make_shared<bool>(false);
    co_yield scene_carry::WaitForScene(sceneName, loadOperation, loaded, this);
    // Without the new scene the old one stays active and loaded, and transitionDone stays false.
    if (!*loaded) co_return;
    const Scene target = SceneManager::GetSceneByName(sceneName);
    SceneManager::SetActiveScene(target);
    co_yield nullptr;

    // 3 to 6. Carry the objects over, then the window sequence.
    scene_carry::MoveRootsExcept(originalScene, target, keepObjects);
    Ref<UIWindowManager> windows = UIWindowManager::GetInstance();
    if (!windows) Debug::LogError("SceneTransition: no window manager is loaded; no window is shown", this);
    ShowWindow(windows.get(), kFirstWindowName);
    for (int i = 0; i < 3; ++i) co_yield nullptr;
    ShowWindow(windows.get(), kSecondWindowName);
    for (int i = 0; i < 2; ++i) co_yield nullptr;
    // Fetched again because frames have passed since the last lookup and the manager may have
    // changed.
    windows = UIWindowManager::GetInstance();
    if (windows) windows->Back();
    ShowWindow(windows.get(), kThirdWindowName);
    for (int i = 0; i < 2; ++i) co_yield nullptr;
    // Set before the last Back() and a frame before the unload is requested, so true does not mean
    // the old scene is gone.
    transitionDone = true;
    windows = UIWindowManager::GetInstance();
    if (windows) windows->Back();
    co_yield nullptr;

    // 7. The old scene goes.
    if (originalScene.isLoaded()) SceneManager::UnloadSceneAsync(originalScene);
}

ENGINE_REFLECT_DEFINE(SceneTransition, "SceneTransition", Base<MonoBehaviour>(),
                      Field("sceneName", &SceneTransition::sceneName),
                      Field("keepObjects", &SceneTransition::keepObjects),
                      Field("progressBar", &SceneTransition::progressBar));

}  // namespace longhaul
