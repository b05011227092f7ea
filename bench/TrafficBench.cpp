// Our traffic on the 20 x 20 signalled grid of worlds/bench-grid20.json, for the comparison with an
// outside traffic simulator (bench/compare-traffic). Every tile is loaded and registered, the cap
// is raised to N = 1 550 and every area is filled; with no player truck all vehicles stay
// kinematic. After 60 s of warm-up at a 0.05 s step, one frame is the manager's traffic step
// (occupancy, right of way, every vehicle's step) plus the kinematic drivers' ticks. The counter
// is vehicle updates per wall second. A second case reports the frame cost at the game's own cap
// of 120 vehicles at a frame of 1/30 s.
//
// The tiles come from the world tool: LONGHAUL_TRAFFIC_WORLD names the folder it wrote (the
// script sets it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/events/GameEvents.h"
#include "game/flow/GameTypes.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/world/WorldManager.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"

namespace {

using namespace longhaul;
namespace fs = std::filesystem;

constexpr int kVehicles = 1550;
constexpr double kStep = 0.05;

struct GridTraffic {
    Ref<TrafficManager> traffic;
    std::string error;
};

// Loads the grid once per process; an error names what is missing.
GridTraffic& Grid() {
    static GridTraffic grid = [] {
        GridTraffic g;
        const char* folder = std::getenv("LONGHAUL_TRAFFIC_WORLD");
        if (!folder || !fs::is_directory(fs::path(folder) / "world")) {
            g.error = "LONGHAUL_TRAFFIC_WORLD names no folder written by the world tool (run bench/compare-traffic)";
            return g;
        }
        Engine::Reset(fs::temp_directory_path() / "longhaul-bench-traffic");
        longhaul::RegisterGameTypes();
        GameObject::Create("Hubs")->AddComponent<GameEvents>();
        GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
        std::vector<SceneEntry> list;
        for (const auto& entry : fs::directory_iterator(fs::path(folder) / "world")) {
            if (!entry.path().string().ends_with(".scene.json")) continue;  // the tables beside the tiles
            list.push_back({entry.path().stem().string(), entry.path(), {}});
        }
        std::sort(list.begin(), list.end(), [](const SceneEntry& a, const SceneEntry& b) { return a.name < b.name; });
        SceneManager::SetBuildList(list);
        for (const SceneEntry& entry : list) {
            if (!SceneManager::LoadScene(entry.name, LoadSceneMode::Additive)) {
                g.error = "the tile " + entry.name + " did not load";
                return g;
            }
        }
        // A car as the prefabs build it, kept off the road.
        Ref<GameObject> car = GameObject::Create("Car prefab");
        car->transform()->SetPosition(Vector3(0, -500, 0));
        Ref<Rigidbody> body = car->AddComponent<Rigidbody>();
        body->SetIsKinematic(true);
        body->SetUseGravity(false);
        car->AddComponent<BoxCollider>();
        Ref<TrafficVehicle> vehicle = car->AddComponent<TrafficVehicle>();
        Ref<TrafficCarDriver> driver = car->AddComponent<TrafficCarDriver>();
        driver->body = body;
        driver->agent = vehicle;
        vehicle->driver = driver;
        vehicle->active = false;

        g.traffic = GameObject::Create("Traffic")->AddComponent<TrafficManager>();
        g.traffic->vehiclePrefabs = {vehicle};
        g.traffic->spawningEnabled = false;  // the fill alone; no entering traffic (the grid has no open end)
        PlayerLoop::RunFrames(1, kStep);  // the groups start
        for (int i = 0; i < SceneManager::sceneCount(); ++i) {
            Scene scene = SceneManager::GetSceneAt(i);
            g.traffic->OnWorldTileLoaded(scene, LoadSceneMode::Additive);
            g.traffic->OnWorldSceneLoaded(scene, LoadSceneMode::Additive);
        }
        g.traffic->maxVehicles = kVehicles;
        for (const auto& [index, areas] : g.traffic->areasByScene)
            for (const auto& area : areas) g.traffic->FillArea(area);
        return g;
    }();
    return grid;
}

// One frame of the traffic at the step the loop left as the frame time.
void Frame(TrafficManager& traffic) {
    traffic.StepTraffic();
    traffic.Update();
}

// Exactly `count` vehicles on the road, or fewer when the grid has no free place left for more.
// A car that stood in a junction for 25 s leaves the road (the stuck rule), so the count falls
// during a warm-up: the fill puts parked cars back first (at free places only), and a surplus
// is parked.
int KeepOnRoad(TrafficManager& traffic, int count) {
    for (int pass = 0; pass < 8 && traffic.ActiveVehicleCount() < count; ++pass) {
        for (const auto& [index, areas] : traffic.areasByScene) {
            for (const auto& area : areas) {
                if (traffic.ActiveVehicleCount() >= count) break;
                traffic.FillArea(area);
            }
        }
    }
    std::vector<Ref<TrafficVehicle>> onRoad;
    for (const auto& v : traffic.vehicles)
        if (v && v->active) onRoad.push_back(v);
    for (size_t i = static_cast<size_t>(count); i < onRoad.size(); ++i) traffic.DespawnVehicle(onRoad[i]);
    return traffic.ActiveVehicleCount();
}

void Run(benchmark::State& state, int count, double step) {
    GridTraffic& grid = Grid();
    if (!grid.traffic) {
        state.SkipWithError(grid.error.c_str());
        return;
    }
    TrafficManager& traffic = *grid.traffic;
    KeepOnRoad(traffic, count);
    PlayerLoop::RunFrames(1, step);  // the frame time the steps read
    // The warm-up once per case: the benchmark library calls a case more than once.
    static std::vector<int> warmed;
    if (std::find(warmed.begin(), warmed.end(), count) == warmed.end()) {
        warmed.push_back(count);
        for (double t = 0.0; t < 60.0; t += step) Frame(traffic);
    }
    const int onRoad = KeepOnRoad(traffic, count);
    if (onRoad != count) {
        const std::string message = "the grid holds " + std::to_string(onRoad) + " vehicles on the road (" +
                                    std::to_string(traffic.vehicles.size()) + " created), not " + std::to_string(count);
        state.SkipWithError(message.c_str());
        return;
    }
    // Vehicles stepped: the ones on the road in each frame (a stuck one may leave mid-run).
    double stepped = 0.0;
    for (auto _ : state) {
        Frame(traffic);
        stepped += traffic.ActiveVehicleCount();
    }
    state.counters["vehicle_updates_per_second"] = benchmark::Counter(stepped, benchmark::Counter::kIsRate);
    state.counters["vehicles"] = state.iterations() ? stepped / static_cast<double>(state.iterations()) : 0.0;
    state.counters["step_seconds"] = step;
}

void BM_TrafficGrid1550(benchmark::State& state) { Run(state, kVehicles, kStep); }
void BM_TrafficGameCap120(benchmark::State& state) { Run(state, 120, 1.0 / 30.0); }

BENCHMARK(BM_TrafficGrid1550)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrafficGameCap120)->Unit(benchmark::kMicrosecond);

}  // namespace
