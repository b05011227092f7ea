// Frames of the headless game scene: the content pack's world and gameplay scenes around a new
// career, with the career clock, the meters, the job offers and the autosave running.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "game/flow/GameTypes.h"
#include "game/events/GameEvents.h"
#include "game/flow/HeadlessSession.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Application.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"

namespace {

using namespace engine;

constexpr double kFrame = 1.0 / 30.0;

// Starts a new career from the first scene and runs frames until the game scene is ready.
bool EnterGameScene() {
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-game");
    longhaul::RegisterGameTypes();
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    Ref<longhaul::HeadlessSession> session =
        GameObject::Create("HeadlessSession")->AddComponent<longhaul::HeadlessSession>();
    session->forceNewCareer = true;
    session->output = [](const std::string&) {};
    bool ready = false;
    longhaul::GameEvents::AddOnGameSceneReady([&ready] { ready = true; });
    if (!SceneManager::LoadScene(0)) return false;
    for (int i = 0; i < 100000 && !ready && !session->failed(); ++i) PlayerLoop::RunFrame(kFrame);
    return ready;
}

void BM_GameSceneFrame(benchmark::State& state) {
    if (!EnterGameScene()) {
        state.SkipWithError("the game scene did not become ready");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) PlayerLoop::RunFrame(kFrame);
    }
    // Seconds per frame (shown with an SI prefix: "30u" is 30 microseconds).
    state.counters["per_frame"] =
        benchmark::Counter(10000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
