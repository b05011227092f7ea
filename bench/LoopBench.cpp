// One frame of the player loop with many behaviours and coroutines.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/time/PlayerLoop.h"

namespace {

using namespace engine;

// Update does next to nothing, so the frame time is mostly the loop's own cost of reaching each
// behaviour.
class Spinner : public MonoBehaviour {
public:
    void Update() override { angle += 1.0f; }
    float angle = 0;
};

class Waiter : public MonoBehaviour {
public:
    // Never finishes: each resume counts once and yields again, so the number of running
    // coroutines stays constant while frames are timed.
    IEnumerator Tick() {
        while (true) {
            ++ticks;
            co_yield nullptr;
        }
    }
    int ticks = 0;
};

// Called before and after each benchmark, so that no objects carry over from one to the next.
void FreshEngine() { Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench"); }

void BM_FrameWithActiveBehaviours(benchmark::State& state) {
    FreshEngine();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) GameObject::Create("spinner")->AddComponent<Spinner>();
    PlayerLoop::RunFrame(1.0 / 30);  // Start messages
    for (auto _ : state) PlayerLoop::RunFrame(1.0 / 30);
    // Counts behaviour updates, not frames, so the reported rate can be compared between sizes.
    state.SetItemsProcessed(state.iterations() * count);
    FreshEngine();
}
BENCHMARK(BM_FrameWithActiveBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameWithRunningCoroutines(benchmark::State& state) {
    FreshEngine();
    const int count = static_cast<int>(state.range(0));
    auto host = GameObject::Create("host")->AddComponent<Waiter>();
    // All the coroutines run on one host, which keeps the cost of many behaviours out of this
    // figure.
    for (int i = 0; i < count; ++i) host->StartCoroutine(host->Tick());
    for (auto _ : state) PlayerLoop::RunFrame(1.0 / 30);
    state.SetItemsProcessed(state.iterations() * count);
    FreshEngine();
}
BENCHMARK(BM_FrameWithRunningCoroutines)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
