#pragma once
// Loads a scene additively behind a progress bar; when the game is paused (GameEvents::
// OnGamePaused) it makes that scene active, carries the old scene's newer objects over, walks the
// window sequence of the new scene and unloads the old scene. transitionDone is false while a
// transition runs and true once its windows are settled; the garage and dealer screens read it.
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

class SceneTransition : public MonoBehaviour {
public:
    static constexpr std::string_view kDefaultSceneName = "Garage";
    // The windows shown in turn once the new scene is active; the first has the default scene name.
    static constexpr std::string_view kFirstWindowName = kDefaultSceneName;
    static constexpr std::string_view kSecondWindowName = "GarageWelcome";
    static constexpr std::string_view kThirdWindowName = "GarageTrucks";

    // Fields in declaration order.
    std::string sceneName{kDefaultSceneName};
    std::vector<Ref<GameObject>> keepObjects;
    Scene originalScene;
    std::shared_ptr<AsyncOperation> loadOperation;
    Ref<Slider> progressBar;

    // Process-wide; stays at its last value between transitions.
    static inline bool transitionDone = false;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void BeginTransition();

private:
    IEnumerator TransitionRoutine();
};

ENGINE_REFLECT_DECLARE(SceneTransition);

}  // namespace longhaul
