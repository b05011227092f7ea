#pragma once
// A new career started as the headless game starts one, for the benchmarks of the game scene.
#include <filesystem>
#include <functional>
#include <string>

#include "game/events/GameEvents.h"
#include "game/flow/GameTypes.h"
#include "game/flow/HeadlessSession.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Application.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"

namespace bench {

// Resets the engine into the temporary folder `dataFolder`, starts a new career from the first
// scene and runs frames of `frame` seconds, calling `eachFrame` after each, until the game scene
// is ready (the session then plays `run`); false when it does not become ready or the session fails.
inline bool EnterNewCareer(const char* dataFolder, double frame, const std::function<void()>& eachFrame = {},
                           longhaul::SessionRun run = longhaul::SessionRun::Delivery) {
    engine::Engine::Reset(std::filesystem::temp_directory_path() / dataFolder);
    longhaul::RegisterGameTypes();
    engine::Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    engine::Ref<longhaul::HeadlessSession> session =
        engine::GameObject::Create("HeadlessSession")->AddComponent<longhaul::HeadlessSession>();
    session->forceNewCareer = true;
    session->run = run;
    session->output = [](const std::string&) {};
    bool ready = false;
    const auto token = longhaul::GameEvents::AddOnGameSceneReady([&ready] { ready = true; });
    if (engine::SceneManager::LoadScene(0)) {
        for (int i = 0; i < 100000 && !ready && !session->failed(); ++i) {
            engine::PlayerLoop::RunFrame(frame);
            if (eachFrame) eachFrame();
        }
    }
    longhaul::GameEvents::RemoveOnGameSceneReady(token);
    return ready;
}

}  // namespace bench
