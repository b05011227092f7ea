/*
 * Brings the platform back to its starting state and registers the types of its modules. A reset
 * stops the player loop's state first, then clears the objects, runs the registered resets and
 * resets the scenes; registration comes last.
 */
#include "platform/core/Engine.h"

#include "platform/assets/AssetTypes.h"
#include "platform/audio/AudioTypes.h"
#include "platform/core/CoreTypes.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/core/Reset.h"
#include "platform/io/Application.h"
#include "platform/kits/BezierSpline.h"
#include "platform/math/MathTypes.h"
#include "platform/reflect/EngineTypes.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/RenderTypes.h"
#include "platform/scene/SceneRegistry.h"
#include "platform/time/PlayerLoop.h"
#include "platform/ui/UiTypes.h"
#include "platform/video/VideoTypes.h"

namespace engine {

void Engine::RegisterTypes() {
    RegisterReflectTypes();
    RegisterMathTypes();
    RegisterCoreTypes();
    RegisterAssetTypes();
    RegisterVideoTypes();
    RegisterUiTypes();
    RegisterPhysicsTypes();
    RegisterRenderTypes();
    RegisterAudioTypes();
    engine::RegisterTypes<BezierSpline>();
}

void Engine::Reset(const std::filesystem::path& dataFolder) {
    PlayerLoop::Reset();
    RunBeforeClear();
    // Must stay between the two groups of hooks, since RunBeforeClear is the one that runs while
    // the objects still exist.
    ObjectRegistry::Clear();
    RunResets();
    SceneRegistry::Reset();
    // An empty path leaves the persistent data path alone.
    if (!dataFolder.empty()) Application::SetPersistentDataPath(dataFolder.string());
    RegisterTypes();
}

}  // namespace engine
