// Frames of the headless game scene: the content pack's world and gameplay scenes around a new
// career, with the career clock, the meters, the job offers and the autosave running.
#include <benchmark/benchmark.h>

#include "platform/time/PlayerLoop.h"
#include "support/NewCareer.h"

namespace {

using namespace engine;

constexpr double kFrame = 1.0 / 30.0;

void BM_GameSceneFrame(benchmark::State& state) {
    if (!bench::EnterNewCareer("longhaul-bench-game", kFrame)) {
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
