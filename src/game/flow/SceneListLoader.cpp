/*
 * Requests the scenes in sceneNames and keeps none of the load operations, so nothing here follows
 * their progress or outcome.
 */
#include "game/flow/SceneListLoader.h"

#include "platform/scene/SceneManager.h"

namespace longhaul {

void SceneListLoader::Start() {
    for (const std::string& name : sceneNames) SceneManager::LoadSceneAsync(name, LoadSceneMode::Additive);
}

ENGINE_REFLECT_DEFINE(SceneListLoader, "SceneListLoader", Base<MonoBehaviour>(),
                      Field("sceneNames", &SceneListLoader::sceneNames));

}  // namespace longhaul
