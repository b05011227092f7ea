/*
 * Requests a configured list of scenes when no game manager is present, then announces the choice
 * on the UI hub. An empty list loads nothing but is still announced.
 */
#include "game/flow/BootstrapSceneLoader.h"

#include "game/events/UIEvents.h"
#include "game/flow/GameManager.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {

void BootstrapSceneLoader::Start() {
    if (GameManager::GetInstance()) return;
    // A single-mode entry destroys this loader's scene; the list is copied first.
    const std::vector<SceneLoadEntry> list = entries;
    for (const SceneLoadEntry& entry : list) {
        // Only the value 1 loads additively; 0 and every other number load in single mode.
        const LoadSceneMode mode = entry.loadMode == SceneLoadEntry::kAdditive ? LoadSceneMode::Additive
                                                                               : LoadSceneMode::Single;
        SceneManager::LoadScene(entry.sceneName, mode);
    }
    // From here on no member is used and the error line gets no context object, as this loader may
    // already be destroyed.
    if (Ref<UIEvents> events = UIEvents::GetInstance()) {
        events->RaiseOnSceneChosen();
    } else {
        Debug::LogError("BootstrapSceneLoader: no UI events hub is loaded; the scene choice is not announced");
    }
}

ENGINE_REFLECT_DEFINE(SceneLoadEntry, "SceneLoadEntry", Field("sceneName", &SceneLoadEntry::sceneName),
                      Field("loadMode", &SceneLoadEntry::loadMode));
ENGINE_REFLECT_DEFINE(BootstrapSceneLoader, "BootstrapSceneLoader", Base<MonoBehaviour>(),
                      Field("entries", &BootstrapSceneLoader::entries));

}  // namespace longhaul
