/*
 * Picks one of two configured scene names by whether the application runs in an editor, and passes
 * a local copy to StartupLoad once, from Start.
 */
#include "game/flow/EditorAwareStarter.h"

#include "game/flow/StartupLoad.h"

namespace longhaul {

void EditorAwareStarter::Start() {
    // The load destroys this object, names included.
    const std::string scene = Application::isEditor() ? editorSceneName : sceneName;
    StartupLoad::LoadScene(scene);
}

ENGINE_REFLECT_DEFINE(EditorAwareStarter, "EditorAwareStarter", Base<MonoBehaviour>(),
                      Field("sceneName", &EditorAwareStarter::sceneName),
                      Field("editorSceneName", &EditorAwareStarter::editorSceneName));

}  // namespace longhaul
