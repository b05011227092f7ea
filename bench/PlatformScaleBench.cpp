// How the platform's object, scene and loop costs grow with the object count, each beside a plain
// C++ baseline doing the same work in the same run. The last benchmark prints the table: time per
// size, the exponent between the two larger sizes, and the ratio to the baseline.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <coroutine>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"

namespace scalebench {

using namespace engine;
using Clock = std::chrono::steady_clock;

// ---- results ----------------------------------------------------------------------------

// Best (lowest) seconds per run of each operation and size, for the closing table.
std::map<std::string, std::map<long, double>>& Results() {
    // Shared by all the benchmarks and read by BM_Summary. The inner map is sorted by size, which
    // lets PrintRow take its last two entries as the largest.
    static std::map<std::string, std::map<long, double>> results;
    return results;
}
std::map<std::string, double>& Notes() {
    // Memory figures by label; BM_Summary prints them below the table.
    static std::map<std::string, double> notes;
    return notes;
}

// Call it once per iteration, in a benchmark registered with UseManualTime. A new slot starts at
// 0, which counts as empty, and afterwards only a lower time replaces it: 3, 2 and 4 ms leave 2
// ms.
void Record(benchmark::State& state, const std::string& op, double seconds) {
    state.SetIterationTime(seconds);
    auto& slot = Results()[op][static_cast<long>(state.range(0))];
    if (slot == 0 || seconds < slot) slot = seconds;
}

// Times only what is inside the callable, so the benchmarks build their objects before the call
// and leave the setup out of the result.
template <class F>
double Time(F&& f) {
    auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Heap bytes in use, counting of the object pools' chunks only the blocks handed out (pooled
// memory freed by earlier benchmarks is kept and reused).
size_t HeapInUse() {
    const detail::PoolUsage pools = detail::PoolUsed();
    // malloc sees a pool chunk as wholly used. With 10 MB in use, of which 4 MB are chunks with 1
    // MB handed out, the result is 7 MB.
    return mallinfo2().uordblks - pools.reserved + pools.inUse;
}

std::string Label(const char* text, int n) {
    char buffer[96];
    // Text past 95 characters would be cut off, and labels that differ only in the number at the
    // end would then share a note.
    std::snprintf(buffer, sizeof buffer, "%s %d", text, n);
    return buffer;
}

void FreshEngine() { Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-scale-bench"); }

// ---- engine types -----------------------------------------------------------------------

class Spinner : public MonoBehaviour {
public:
    void Update() override { angle += 1.0f; }
    float angle = 0;
};

class Ticker : public MonoBehaviour {
public:
    // Endless, so a coroutine ends only when its owner is destroyed or the engine is reset.
    IEnumerator Tick() {
        while (true) {
            ++ticks;
            co_yield nullptr;
        }
    }
    int ticks = 0;
};

// ---- plain C++ counterparts ---------------------------------------------------------------

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
};
// Update is kept out of line: a game's behaviours are compiled apart from the loop that calls
// them, so the plain loop makes a call per object too. Inlined (the compiler guesses the only
// override in this file and tests for it), the baseline would be no virtual loop at all.
struct PlainSpinner : PlainBase {
    // The same work as Spinner's Update, so the difference in time is what the engine adds around
    // the call.
    [[gnu::noinline]] void Update() override { angle += 1.0f; }
    float angle = 0;
};

// A named heap object kept in a registry map, as the plain way to own objects by identity.
struct PlainObject {
    std::string name;
    PlainObject* parent = nullptr;
    // An identity matrix with its translation in elements 12 to 14, the ones
    // BM_ParentChainBaseline reads and writes.
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // One unit along x, the same local position the engine's links are given.
    float local[3] = {1, 0, 0};
};

// A bare handle with no destructor: copying it is free, but whoever keeps it must call destroy()
// or the coroutine's frame leaks.
struct RawTask {
    struct promise_type {
        RawTask get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // The body does not run until the first resume(), so creating a task leaves `ticks`
        // unchanged.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
        // Suspends at every yield, so one resume() is exactly one lap of RawTick's loop.
        std::suspend_always yield_value(std::nullptr_t) { return {}; }
    };
    std::coroutine_handle<promise_type> handle;
};

// The coroutine frame keeps the reference, not a copy, so the counter must outlive the coroutine
// and must not move. The loop has no end; only destroy() finishes it.
RawTask RawTick(int& ticks) {
    while (true) {
        ++ticks;
        co_yield nullptr;
    }
}

// ---- destroying roots -------------------------------------------------------------------

void BM_DestroyRoots(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        FreshEngine();
        std::vector<Ref<GameObject>> roots;
        for (int i = 0; i < n; ++i) roots.push_back(GameObject::Create("root"));
        Record(state, "destroy roots", Time([&] {
                   for (auto& r : roots) Object::Destroy(r);
                   // The frame is timed with the Destroy calls, so removal work left for the frame
                   // to do is counted. `roots` still holds its Refs meanwhile and lets go of them
                   // after the clock has stopped.
                   PlayerLoop::RunFrame(1.0 / 60);
               }));
    }
    FreshEngine();
}

void BM_DestroyRootsBaseline(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::unordered_map<PlainObject*, std::unique_ptr<PlainObject>> registry;
        std::vector<PlainObject*> roots;
        for (int i = 0; i < n; ++i) {
            auto o = std::make_unique<PlainObject>();
            o->name = "root";
            roots.push_back(o.get());
            // std::move is only a cast here, so o.get() still yields the address whichever
            // argument is evaluated first. The map owns the object; `roots` keeps a plain pointer
            // as the key.
            registry.emplace(o.get(), std::move(o));
        }
        Record(state, "destroy roots (plain)", Time([&] {
                   for (PlainObject* r : roots) registry.erase(r);
               }));
    }
}

// ---- roots each running a coroutine, then destroyed --------------------------------------

void BM_DestroyRootsWithCoroutines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        FreshEngine();
        std::vector<Ref<GameObject>> roots;
        for (int i = 0; i < n; ++i) {
            auto go = GameObject::Create("root");
            auto t = go->AddComponent<Ticker>();
            // Each root hosts its own coroutine, so destroying a root has to end one as well.
            t->StartCoroutine(t->Tick());
            roots.push_back(go);
        }
        Record(state, "destroy roots with coroutines", Time([&] {
                   for (auto& r : roots) Object::Destroy(r);
                   PlayerLoop::RunFrame(1.0 / 60);
               }));
    }
    FreshEngine();
}

void BM_DestroyRootsWithCoroutinesBaseline(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::unordered_map<PlainObject*, std::unique_ptr<PlainObject>> registry;
        std::vector<PlainObject*> roots;
        // Sized in full before any coroutine starts, because each one keeps a reference to its
        // element and a growing vector would move them.
        std::vector<int> ticks(static_cast<size_t>(n));
        std::unordered_map<PlainObject*, std::coroutine_handle<RawTask::promise_type>> routines;
        for (int i = 0; i < n; ++i) {
            auto o = std::make_unique<PlainObject>();
            o->name = "root";
            roots.push_back(o.get());
            RawTask task = RawTick(ticks[static_cast<size_t>(i)]);
            // Runs to the first yield, so what gets destroyed later is a coroutine stopped in the
            // middle of its loop.
            task.handle.resume();
            routines.emplace(o.get(), task.handle);
            registry.emplace(o.get(), std::move(o));
        }
        Record(state, "destroy roots with coroutines (plain)", Time([&] {
                   for (PlainObject* r : roots) {
                       auto it = routines.find(r);
                       // The frame is destroyed before its map entry goes, since the entry holds
                       // the only handle to it.
                       it->second.destroy();
                       routines.erase(it);
                       registry.erase(r);
                   }
               }));
    }
}

// ---- unloading a scene ------------------------------------------------------------------

void BM_UnloadScene(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        FreshEngine();
        // Two scenes: one that creates n objects and one that creates none. The builder is kept in
        // the list, so it captures n by value.
        SceneManager::SetBuildList({{"Full",
                                     {},
                                     [n] {
                                         for (int i = 0; i < n; ++i) GameObject::Create("o")->AddComponent<Spinner>();
                                     }},
                                    {"Empty", {}, [] {}}});
        SceneManager::LoadScene("Full");
        // Full is loaded before the clock starts. Switching to Empty builds nothing, so the time
        // is that of tearing down n objects.
        Record(state, "unload scene", Time([&] { SceneManager::LoadScene("Empty"); }));
    }
    FreshEngine();
}

void BM_UnloadSceneBaseline(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::unordered_map<PlainObject*, std::unique_ptr<PlainObject>> registry;
        std::vector<std::unique_ptr<PlainBase>> behaviours;
        for (int i = 0; i < n; ++i) {
            auto o = std::make_unique<PlainObject>();
            o->name.push_back('o');
            registry.emplace(o.get(), std::move(o));
            behaviours.push_back(std::make_unique<PlainSpinner>());
        }
        Record(state, "unload scene (plain)", Time([&] {
                   // Objects and behaviours are owned separately here, so both containers are
                   // emptied within the timing.
                   registry.clear();
                   behaviours.clear();
               }));
    }
}

// ---- a parent chain ---------------------------------------------------------------------

void BM_ParentChain(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        FreshEngine();
        std::vector<Ref<GameObject>> chain;
        for (int i = 0; i < depth; ++i) {
            auto go = GameObject::Create("link");
            go->transform()->SetLocalPosition({1, 0, 0});
            chain.push_back(go);
        }
        Vector3 leaf;
        Record(state, "parent chain", Time([&] {
                   // Attaches from the top down: link i joins a parent that already hangs at depth
                   // i - 1, so the chain above it grows with each step.
                   for (int i = 1; i < depth; ++i) chain[static_cast<size_t>(i)]->transform()->SetParent(chain[static_cast<size_t>(i - 1)]->transform());
                   // Reading the leaf's world position inside the timing also counts any work that
                   // SetParent puts off until a position is asked for.
                   leaf = chain.back()->transform()->position();
               }));
        benchmark::DoNotOptimize(leaf);
    }
    FreshEngine();
}

void BM_ParentChainBaseline(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<std::unique_ptr<PlainObject>> chain;
        for (int i = 0; i < depth; ++i) chain.push_back(std::make_unique<PlainObject>());
        float x = 0;
        Record(state, "parent chain (plain)", Time([&] {
                   // Each link takes its parent's cached world matrix and inverts it to keep its place.
                   for (int i = 1; i < depth; ++i) {
                       PlainObject& o = *chain[static_cast<size_t>(i)];
                       o.parent = chain[static_cast<size_t>(i - 1)].get();
                       const float* p = o.parent->world;
                       // Subtracting the translation is the whole inverse, because no link is
                       // rotated or scaled. Link 1 has a parent at 0 and keeps local x 1; link 2
                       // has a parent at 1, so its local x becomes 0.
                       for (int k = 0; k < 3; ++k) o.local[k] -= p[12 + k];
                       // Copies the parent's matrix whole; the next loop then replaces the
                       // translation with parent plus local. World x is thus 1 for every link
                       // below the root.
                       for (int k = 0; k < 16; ++k) o.world[k] = p[k];
                       for (int k = 0; k < 3; ++k) o.world[12 + k] = p[12 + k] + o.local[k];
                   }
                   x = chain.back()->world[12];
               }));
        // Without a use of the result the compiler could drop the timed loop.
        benchmark::DoNotOptimize(x);
    }
}

// ---- frames -----------------------------------------------------------------------------

void BM_FrameUpdate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FreshEngine();
    // Taken after the reset and before the first object, so the difference covers only what the n
    // objects add.
    const size_t before = HeapInUse();
    for (int i = 0; i < n; ++i) GameObject::Create("spinner")->AddComponent<Spinner>();
    Notes()[Label("bytes per behaviour (object, transform, behaviour) at", n)] = static_cast<double>(HeapInUse() - before) / n;
    PlayerLoop::RunFrame(1.0 / 60);  // Start messages
    for (auto _ : state) Record(state, "frame, behaviours with Update", Time([] { PlayerLoop::RunFrame(1.0 / 60); }));
    state.SetItemsProcessed(state.iterations() * n);
    FreshEngine();
}

// The frame baselines' objects and coroutines are made while the program starts, on a fresh heap,
// so that they lie side by side as a plain program's would. Made later, they would fill the holes
// that the engine benchmarks left in the heap, and the baseline would depend on what ran before.
constexpr int kFrameSizes[] = {10000, 100000};
// These arrays size the prebuilt sets and also supply the arguments at registration. A size used
// only there would make plainFrames' at() throw.
constexpr int kCoroutineSizes[] = {1000, 100000};

struct PlainFrames {
    std::map<int, std::vector<std::unique_ptr<PlainBase>>> objects;
    std::map<int, std::vector<std::coroutine_handle<RawTask::promise_type>>> routines;
    // Every coroutine made below refers to this member, so the struct must stay where it was
    // built.
    int ticks = 0;
    PlainFrames() {
        for (int n : kFrameSizes) {
            for (int i = 0; i < n; ++i) objects[n].push_back(std::make_unique<PlainSpinner>());
        }
        for (int n : kCoroutineSizes) {
            for (int i = 0; i < n; ++i) routines[n].push_back(RawTick(ticks).handle);
        }
    }
    ~PlainFrames() {
        // The handles have no owner that frees them, so the frames are released here, while
        // `ticks` still exists.
        for (auto& [n, handles] : routines) {
            for (auto h : handles) h.destroy();
        }
    }
};
const PlainFrames plainFrames;

void BM_FrameUpdateBaseline(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto& objects = plainFrames.objects.at(n);
    for (auto _ : state) {
        Record(state, "frame, behaviours with Update (plain)", Time([&] {
                   for (auto& o : objects) o->Update();
                   // Makes the compiler treat the updated angles as read, so the stores cannot be
                   // left out.
                   benchmark::ClobberMemory();
               }));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_FrameCoroutines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FreshEngine();
    auto host = GameObject::Create("host")->AddComponent<Ticker>();
    // Coroutine records are pooled across engine resets: records freed by earlier benchmarks are
    // reused here and not counted, so the figure is whole when this benchmark runs alone.
    const size_t before = HeapInUse();
    // One host for all n coroutines, so the memory and time measured here belong to coroutines and
    // not to objects.
    for (int i = 0; i < n; ++i) host->StartCoroutine(host->Tick());
    Notes()[Label("bytes per coroutine at", n)] = static_cast<double>(HeapInUse() - before) / n;
    for (auto _ : state) Record(state, "frame, coroutines yielding null", Time([] { PlayerLoop::RunFrame(1.0 / 60); }));
    state.SetItemsProcessed(state.iterations() * n);
    FreshEngine();
}

void BM_FrameCoroutinesBaseline(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto& handles = plainFrames.routines.at(n);
    for (auto _ : state) {
        Record(state, "frame, coroutines yielding null (plain)", Time([&] {
                   // Each resume adds one to the shared counter and stops at the next yield, the
                   // same lap that Ticker makes per frame.
                   for (auto h : handles) h.resume();
               }));
    }
    benchmark::DoNotOptimize(plainFrames.ticks);
    state.SetItemsProcessed(state.iterations() * n);
}

// ---- the table --------------------------------------------------------------------------

void PrintRow(const std::string& op) {
    // The pair is found by name: the text given to Record in the baseline must be the engine's
    // text plus " (plain)". An operation that did not run gives an empty map, and its row shows
    // just the name.
    const auto& mine = Results()[op];
    const auto& plain = Results()[op + " (plain)"];
    std::printf("%-34s", op.c_str());
    for (auto& [size, seconds] : mine) {
        // A size the baseline lacks counts as 0, and its ratio is printed as 0.00 instead of
        // dividing by zero.
        const double p = plain.count(size) ? plain.at(size) : 0;
        std::printf(" | %6ld: %9.3f ms (plain %8.3f, x%5.2f)", size, seconds * 1e3, p * 1e3, p > 0 ? seconds / p : 0.0);
    }
    if (mine.size() >= 2) {
        auto last = std::prev(mine.end());
        auto prev = std::prev(last);
        // The slope on a log-log scale between the two largest sizes. From 4 000 to 16 000
        // objects, a time that grows 4 times gives 1 (linear), and one that grows 16 times gives 2
        // (quadratic).
        const double e = std::log(last->second / prev->second) / std::log(static_cast<double>(last->first) / prev->first);
        std::printf(" | exponent %.2f", e);
        // The baseline's exponent comes from its own two largest sizes, which are the same as the
        // engine's when both ran in full.
        if (plain.size() >= 2) {
            auto pl = std::prev(plain.end());
            auto pp = std::prev(pl);
            std::printf(" (plain %.2f)", std::log(pl->second / pp->second) / std::log(static_cast<double>(pl->first) / pp->first));
        }
    }
    std::printf("\n");
}

void BM_Summary(benchmark::State& state) {
    // Nothing is measured, but the library expects the loop to be run to its end.
    for (auto _ : state) {
    }
    std::printf("\n");
    // These names must match the texts given to Record, or the row comes out empty.
    for (const char* op : {"destroy roots", "destroy roots with coroutines", "unload scene", "parent chain",
                           "frame, behaviours with Update", "frame, coroutines yielding null"}) {
        PrintRow(op);
    }
    for (auto& [note, value] : Notes()) std::printf("%s: %.0f\n", note.c_str(), value);
    std::printf("\n");
    std::fflush(stdout);
}

// Manual time goes with Record. The count is fixed at five because the untimed setup is repeated
// on each iteration. The variadic part carries on the call chain, so several Arg calls fit in one
// use.
#define SCALE(bm, ...) BENCHMARK(bm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->__VA_ARGS__

SCALE(BM_DestroyRoots, Arg(1000)->Arg(4000)->Arg(16000));
SCALE(BM_DestroyRootsBaseline, Arg(1000)->Arg(4000)->Arg(16000));
SCALE(BM_DestroyRootsWithCoroutines, Arg(1000)->Arg(4000)->Arg(16000));
SCALE(BM_DestroyRootsWithCoroutinesBaseline, Arg(1000)->Arg(4000)->Arg(16000));
SCALE(BM_UnloadScene, Arg(1000)->Arg(4000)->Arg(16000));
SCALE(BM_UnloadSceneBaseline, Arg(1000)->Arg(4000)->Arg(16000));
// Depths grow tenfold, so here an exponent of 1 means ten times the time.
SCALE(BM_ParentChain, Arg(10)->Arg(100)->Arg(1000));
SCALE(BM_ParentChainBaseline, Arg(10)->Arg(100)->Arg(1000));
// 200 frames per size, with the sizes taken from the array that plainFrames was built from.
BENCHMARK(BM_FrameUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Arg(kFrameSizes[0])->Arg(kFrameSizes[1]);
BENCHMARK(BM_FrameUpdateBaseline)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Arg(kFrameSizes[0])->Arg(kFrameSizes[1]);
BENCHMARK(BM_FrameCoroutines)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Arg(kCoroutineSizes[0])->Arg(kCoroutineSizes[1]);
BENCHMARK(BM_FrameCoroutinesBaseline)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Arg(kCoroutineSizes[0])->Arg(kCoroutineSizes[1]);
// Registered last: benchmarks run in the order of registration, so by now the results are all
// recorded.
BENCHMARK(BM_Summary)->Iterations(1);

}  // namespace scalebench
