// Loading a scene file of 1 000 objects with 3 components each, and copying such a hierarchy.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/io/Application.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/SceneManager.h"

namespace scenebench {

using namespace engine;

// Times two ways of getting a populated object hierarchy: reading it from a JSON scene on disk and
// cloning one already in memory. Both cases go through Prepare, which resets the engine, registers
// the three component types and lists the scene for loading. Registration has to precede the load,
// because the file names its components by their reflected names. Each case ends by resetting the
// engine again, and both report objects per second.
class Wheel : public MonoBehaviour {
public:
    float radius = 0.5f;
    int index = 0;
};
class Light : public MonoBehaviour {
public:
    Ref<Transform> target;
    Vector3 offset{};
};
class Sign : public MonoBehaviour {
public:
    std::string text;
    std::vector<int> lanes;
};

// The quoted names are the keys WriteScene puts into the JSON, so a change to one must be made in
// both places.
ENGINE_REFLECT(Wheel, "Bench.Wheel", Base<MonoBehaviour>(), Field("radius", &Wheel::radius), Field("index", &Wheel::index));
ENGINE_REFLECT(Light, "Bench.Light", Base<MonoBehaviour>(), Field("target", &Light::target), Field("offset", &Light::offset));
ENGINE_REFLECT(Sign, "Bench.Sign", Base<MonoBehaviour>(), Field("text", &Sign::text), Field("lanes", &Sign::lanes));

constexpr int kObjects = 1000;

// The stream closes when this function returns, so the file is complete on disk before a caller
// loads it.
std::filesystem::path WriteScene() {
    auto folder = std::filesystem::temp_directory_path() / "longhaul-scene-bench";
    std::filesystem::create_directories(folder / "scenes");
    std::ofstream out(folder / "scenes" / "Big.scene.json");
    out << "{ \"objects\": [";
    for (int i = 0; i < kObjects; ++i) {
        // The comma goes before each object except the first, since JSON allows none after the
        // last. Each light refers to the next object by name, mostly one that comes later in the
        // file; the modulo wraps o999 back to o0.
        out << (i ? "," : "") << "{ \"name\": \"o" << i << "\", \"position\": [" << i << ", 0, 0], \"components\": ["
            << "{ \"type\": \"Bench.Wheel\", \"fields\": { \"radius\": 0.4, \"index\": " << i << " } },"
            << "{ \"type\": \"Bench.Light\", \"fields\": { \"target\": { \"ref\": \"o" << (i + 1) % kObjects
            << "\" }, \"offset\": [1, 2, 3] } },"
            << "{ \"type\": \"Bench.Sign\", \"fields\": { \"text\": \"exit " << i << "\", \"lanes\": [1, 2] } } ] }";
    }
    out << "] }";
    return folder;
}

void Prepare(const std::filesystem::path& pack) {
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-scene-bench-data");
    RegisterTypes<Wheel, Light, Sign>();
    Application::SetStreamingAssetsPath(pack.string());
    // The path is relative to the streaming assets folder set just above, and must match the one
    // WriteScene creates.
    SceneManager::SetBuildList({{"Big", "scenes/Big.scene.json", {}}});
}

void BM_LoadSceneFile(benchmark::State& state) {
    auto pack = WriteScene();
    Prepare(pack);
    for (auto _ : state) {
        if (!SceneManager::LoadScene("Big")) state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    Engine::Reset();
}
BENCHMARK(BM_LoadSceneFile)->Unit(benchmark::kMillisecond);

void BM_InstantiateHierarchy(benchmark::State& state) {
    Prepare(WriteScene());
    auto root = GameObject::Create("root");
    for (int i = 0; i < kObjects; ++i) {
        auto go = GameObject::Create("o");
        go->transform()->SetParent(root->transform());
        go->AddComponent<Wheel>()->index = i;
        go->AddComponent<Light>()->target = root->transform();
        go->AddComponent<Sign>()->text = "exit";
    }
    for (auto _ : state) {
        // Only the clone is timed. The copy is destroyed with the clock paused, and at once, so
        // copies do not pile up over the iterations.
        auto copy = Object::Instantiate(root);
        state.PauseTiming();
        Object::DestroyImmediate(copy);
        state.ResumeTiming();
    }
    // The root is left out of the count; only its children are items.
    state.SetItemsProcessed(state.iterations() * kObjects);
    Engine::Reset();
}
BENCHMARK(BM_InstantiateHierarchy)->Unit(benchmark::kMillisecond);

}  // namespace scenebench
