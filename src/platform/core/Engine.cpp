#include "platform/core/Engine.h"

#include "platform/core/ObjectRegistry.h"
#include "platform/core/Reset.h"
#include "platform/io/Application.h"
#include "platform/scene/SceneRegistry.h"
#include "platform/time/PlayerLoop.h"

namespace engine {

void Engine::Reset(const std::filesystem::path& dataFolder) {
    PlayerLoop::Reset();
    ObjectRegistry::Clear();
    RunResets();
    SceneRegistry::Reset();
    if (!dataFolder.empty()) Application::SetPersistentDataPath(dataFolder.string());
}

}  // namespace engine
