#pragma once
// Loads a main scene (and extra scenes) additively behind a progress bar. When the game scene is
// ready (GameEvents::OnGameSceneReady) FinishLoading makes the main scene active and carries the
// old scene's objects over, except those that existed when loading began (or the configured keep
// list); UnloadOriginalScene, called from the scene's own interface afterwards, unloads the old
// scene.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/AsyncOperation.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Slider.h"

namespace longhaul {

namespace scene_carry {
// Every active game object of the loaded scenes.
std::vector<Ref<GameObject>> ActiveObjects();
// Moves each root object of `from` that is not in `keep` into `to`, in the scene's root order.
void MoveRootsExcept(Scene from, Scene to, const std::vector<Ref<GameObject>>& keep);
// Follows an operation once a frame on the bar until it is done.
IEnumerator TrackProgress(std::shared_ptr<AsyncOperation> operation, Ref<Slider> bar);
// Waits until the named scene is loaded. Ends early with an error line when `load` (the load of
// that scene) failed, as the scene then never comes; `loaded` says which it was.
IEnumerator WaitForScene(std::string name, std::shared_ptr<AsyncOperation> load, std::shared_ptr<bool> loaded,
                         const Object* context);
}  // namespace scene_carry

class AdditiveSceneLoader : public MonoBehaviour {
public:
    static constexpr std::string_view kDefaultMainSceneName = "Menu";

    // Fields in declaration order.
    std::string mainSceneName{kDefaultMainSceneName};
    std::vector<Ref<GameObject>> keepObjects;
    Scene originalScene;
    std::shared_ptr<AsyncOperation> loadOperation;
    Ref<Slider> progressBar;
    std::vector<std::string> extraSceneNames;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    // The handler of GameEvents::OnGameSceneReady.
    void FinishLoading();
    void UnloadOriginalScene();

private:
    IEnumerator FinishLoadingRoutine();
    std::shared_ptr<AsyncOperation> mainLoad_;
};

ENGINE_REFLECT_DECLARE(AdditiveSceneLoader);

}  // namespace longhaul
