/*
 * Runs the start of a drive as one coroutine whose steps depend on each other: the world scene
 * must be loaded before its origin can be shifted, and the world must be ready before the gameplay
 * scene is added. PlaceWorld hands back a failure as text, and the coroutine passes that, like its
 * own failures, to Fail and stops. The last step raises the event on which GameManager places the
 * truck and starts the trip.
 */
#include "game/flow/GameSceneLoader.h"

#include <exception>
#include <memory>

#include "game/career/PlayerProfile.h"
#include "game/career/TruckRecord.h"
#include "game/flow/GameManager.h"
#include "game/events/GameEvents.h"
#include "game/flow/FlowText.h"
#include "game/world/WorldManager.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {

void GameSceneLoader::Start() {
    // A repeated Start must not begin a second load beside the first.
    if (started_) return;
    started_ = true;
    StartCoroutine(LoadGameScenes());
}

IEnumerator GameSceneLoader::LoadGameScenes() {
    // 1. The world scene, additively.
    std::shared_ptr<AsyncOperation> world = SceneManager::LoadSceneAsync(worldSceneName, LoadSceneMode::Additive);
    // Unscaled time goes on while the time scale is 0, so the limit also works when the game is
    // paused.
    double deadline = Time::unscaledTimeAsDouble() + loadTimeout;
    while (!world->isDone()) {
        if (Time::unscaledTimeAsDouble() > deadline) {
            Fail("the world scene '" + worldSceneName + "' did not load in time");
            co_return;
        }
        co_yield nullptr;
    }
    // Done only means finished; a load that ended in an error also leaves the loop above and is
    // told apart here.
    if (world->failed()) {
        Fail("the world scene '" + worldSceneName + "' did not load: " + world->error());
        co_return;
    }

    // 2 and 3. The selected truck's saved position becomes the origin.
    if (std::string reason = PlaceWorld(); !reason.empty()) {
        Fail(reason);
        co_return;
    }

    // 4. The world around the origin.
    deadline = Time::unscaledTimeAsDouble() + loadTimeout;
    // The limit was set afresh for this wait. With 30 seconds, the two waits together may take
    // about 60.
    while (true) {
        // Looked up again on each pass, since the manager could be destroyed between frames.
        Ref<WorldManager> manager = WorldManager::GetInstance();
        if (!manager) {
            Fail("the world manager is gone");
            co_return;
        }
        // Tested before the deadline, so a world that becomes ready on the last pass still counts.
        if (manager->worldReady) break;
        if (Time::unscaledTimeAsDouble() > deadline) {
            Fail("the world around the truck was not ready in time");
            co_return;
        }
        co_yield nullptr;
    }

    // 5. The gameplay scene, at once.
    if (!SceneManager::LoadScene(gameplaySceneName, LoadSceneMode::Additive)) {
        Fail("the gameplay scene '" + gameplaySceneName + "' did not load");
        co_return;
    }

    // 6. Announce it.
    Ref<GameEvents> events = GameEvents::GetInstance();
    if (!events) {
        Fail("no game events hub is loaded");
        co_return;
    }
    // Set before the event is raised, so handlers already read it as true.
    gameSceneAnnounced = true;
    events->RaiseOnGameSceneReady();
}

std::string GameSceneLoader::PlaceWorld() {
    Debug::Log(kEnteringWorldLogLine, this);
    Ref<GameManager> manager = GameManager::GetInstance();
    if (!manager || !manager->profile) return "there is no current profile";
    const auto& trucks = manager->profile->GetTrucks();
    const int index = manager->profile->GetStats()->selectedTruckIndex;
    // The negative test comes first because the cast would turn -1 into a huge number. An empty
    // entry in the list is reported with the same text.
    if (index < 0 || static_cast<size_t>(index) >= trucks.size() || !trucks[static_cast<size_t>(index)]) {
        return "the selected truck index " + std::to_string(index) + " is outside the truck list of " +
               std::to_string(trucks.size());
    }
    const Vector3 position = trucks[static_cast<size_t>(index)]->GetPosition();
    Debug::Log("Selected truck's saved position " + FormatPosition(position), this);
    Ref<WorldManager> world = WorldManager::GetInstance();
    if (!world) return "the world scene has no world manager";
    try {
        world->ShiftOrigin(position);
        // The shift makes the saved position the new origin: a truck saved at x = 5000 now stands
        // at x = 0, so the player is reported at zero.
        world->ReportPlayerPosition(Vector3::zero);
    } catch (const std::exception& e) {
        // Turned into a reason, so that an exception takes the same way through Fail as the other
        // errors.
        return std::string("placing the world failed: ") + e.what();
    }
    return {};
}

// Callers must return right after this. Listeners hear the reason while the loader still exists,
// and the menu load comes last.
void GameSceneLoader::Fail(const std::string& reason) {
    Debug::LogError(std::string(kLoadFailedLogLine) + reason, this);
    OnLoadFailed.Raise(reason);
    // A single-mode load destroys this object: nothing of it is touched afterwards.
    const std::string menu = menuSceneName;
    SceneManager::LoadScene(menu, LoadSceneMode::Single);
}

ENGINE_REFLECT_DEFINE(GameSceneLoader, "GameSceneLoader", Base<MonoBehaviour>(),
                      Field("gameplaySceneName", &GameSceneLoader::gameplaySceneName),
                      Field("worldSceneName", &GameSceneLoader::worldSceneName),
                      Field("menuSceneName", &GameSceneLoader::menuSceneName),
                      Field("loadTimeout", &GameSceneLoader::loadTimeout));

}  // namespace longhaul
