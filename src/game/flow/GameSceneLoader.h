#pragma once
// Builds the driving game inside the game scene: loads the world scene additively, moves the
// floating origin to the selected truck's saved position, waits for the world around it, adds
// the gameplay scene and announces GameEvents::OnGameSceneReady, once.
//
// A load that cannot finish is not waited for: an unknown or failing scene, a missing profile, a
// selected truck index outside the truck list, a missing world manager or event hub, an error
// thrown while placing the world, or a world that is not ready within loadTimeout seconds (real
// time). Each is logged, announced through OnLoadFailed, and the menu scene is loaded.
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "game/core/HubEvent.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class GameSceneLoader : public SceneSingleton<GameSceneLoader> {
public:
    static constexpr std::string_view kDefaultGameplaySceneName = "Gameplay";
    static constexpr std::string_view kDefaultWorldSceneName = "World";
    static constexpr std::string_view kDefaultMenuSceneName = "Menu";
    static constexpr float kDefaultLoadTimeout = 30.0f;
    static constexpr std::string_view kEnteringWorldLogLine = "Entering the world";
    static constexpr std::string_view kLoadFailedLogLine = "The game scene could not be loaded: ";

    std::string gameplaySceneName{kDefaultGameplaySceneName};
    std::string worldSceneName{kDefaultWorldSceneName};
    std::string menuSceneName{kDefaultMenuSceneName};
    // Real-time seconds each wait (the world scene's load, the world becoming ready) may take.
    float loadTimeout = kDefaultLoadTimeout;

    // Set once OnGameSceneReady has been raised.
    bool gameSceneAnnounced = false;

    // Raised with the reason when the load gives up, before the menu is loaded.
    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnLoadFailed, Action<std::string>)

    void Start() override;
    IEnumerator LoadGameScenes();

private:
    // Logs and announces the failure, then loads the menu (which destroys this loader).
    void Fail(const std::string& reason);
    // Steps 2 and 3: the selected truck's position, the origin shift and the start-up report.
    // Returns the failure reason, empty on success.
    std::string PlaceWorld();
    bool started_ = false;
};

ENGINE_REFLECT_DECLARE(GameSceneLoader);

}  // namespace longhaul
