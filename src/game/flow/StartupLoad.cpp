/*
 * Loads a scene and reports failure twice, through the event and the return value. The event and
 * its reset hook are created together on first use, so listeners are never added without the hook.
 */
#include "game/flow/StartupLoad.h"

#include "platform/core/Reset.h"
#include "platform/scene/SceneManager.h"

namespace longhaul::StartupLoad {

engine::Event<std::string>& OnFailed() {
    static engine::Event<std::string> event;
    static engine::ResetHook reset([] { event.Clear(); });
    return event;
}

bool LoadScene(std::string_view name) {
    const std::string scene(name);  // the caller's names go with it
    if (engine::SceneManager::LoadScene(scene, engine::LoadSceneMode::Single)) return true;
    OnFailed().Raise(scene);
    return false;
}

}  // namespace longhaul::StartupLoad
