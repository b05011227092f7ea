// The sensor-driven traffic cars on the 20 x 20 signalled grid of worlds/bench-grid20-cars.json
// (every road driven by this model), for bench/compare-traffic. The world scene with the car lanes
// is loaded (not the tiles: they hold only the road network's traffic); a pool of
// 2 000 cars of the sensor car prefab is made, and 100, 500 or 2 000 of them are placed on random
// lanes with a fixed seed. The camera stands far above the grid, so every car is kinematic; the
// spawners idle. The player's truck stands in a block at the grid's centre, off every road, so the
// light groups near it cycle.
//
// Three series, the counter being car updates per wall second:
// - BM_CarThinkPass: the worker's pass alone (every car's think, then the watched lanes' ticks,
//   step 0.02 s) on this thread. Each iteration runs a whole step, but only the pass is timed.
// - BM_CarModelStep: a whole 50 Hz step of the model: the frame (the manager's update with every
//   car's ray fan and the light groups), one physics step of 0.02 s that moves the kinematic cars,
//   the pose pass, and one think pass.
// - BM_CarWorkerIdle: the worker thread running for 10 s over 200 idle cars: its passes per second
//   and its own CPU time per wall second.
//
// The world comes from the world tool: LONGHAUL_CAR_TRAFFIC_WORLD names the folder it wrote (the
// script sets it).
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/flow/GameTypes.h"
#include "game/traffic/cars/TrafficCarController.h"
#include "game/traffic/cars/TrafficCarLane.h"
#include "game/traffic/cars/TrafficCarManager.h"
#include "game/traffic/cars/TrafficCarSpawner.h"
#include "game/traffic/cars/TrafficLightGroup.h"
#include "game/world/PlayerTruckTracker.h"
#include "platform/assets/Resources.h"
#include "platform/core/Engine.h"
#include "platform/io/Application.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"

namespace {

using namespace longhaul;
using namespace longhaul::cars;
namespace fs = std::filesystem;

constexpr float kStep = 0.02f;
constexpr int kPoolSize = 2000;
constexpr unsigned kSeed = 20;
// Cars placed on one lane keep this much room between them.
constexpr float kPlacementGap = 12.0f;
constexpr float kLaneEndMargin = 5.0f;
constexpr double kWarmUpSeconds = 5.0;

struct CarGrid {
    Ref<TrafficCarManager> manager;
    std::vector<Ref<TrafficCarController>> pool;
    std::vector<Ref<TrafficCarLane>> lanes;  // the lanes cars are placed on
    int lightGroups = 0;
    int placed = -1;  // the count the cars were last placed for
    std::string error;
};

Vector3 GridCentre() { return Vector3(1900.0f, 0.0f, 1900.0f); }

void LoadGrid(CarGrid& g) {
    const char* folder = std::getenv("LONGHAUL_CAR_TRAFFIC_WORLD");
    if (!folder || !fs::is_regular_file(fs::path(folder) / "scenes" / "World.scene.json")) {
        g.error = "LONGHAUL_CAR_TRAFFIC_WORLD names no folder written by the world tool (run bench/compare-traffic)";
        return;
    }
    Engine::Reset(fs::temp_directory_path() / "longhaul-bench-cars");
    longhaul::RegisterGameTypes();
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    GameObject::Create("Hubs")->AddComponent<GameEvents>();
    GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
    g.manager = GameObject::Create("Cars")->AddComponent<TrafficCarManager>();
    g.manager->StopWorker();  // the benchmark steps the pass itself

    Ref<GameObject> eye = GameObject::Create("Camera");
    eye->SetTag(std::string(Camera::kMainCameraTag));
    eye->AddComponent<Camera>();
    eye->transform()->SetPosition(GridCentre() + Vector3(0.0f, 3000.0f, 0.0f));
    Ref<PlayerTruckTracker> truck = GameObject::Create("Truck")->AddComponent<PlayerTruckTracker>();
    truck->transform()->SetPosition(GridCentre());
    truck->PublishState();

    // The car model lives in the world scene (lanes, groups, light groups, spawners); the tiles
    // hold the road network's traffic, which this benchmark leaves out.
    const fs::path world = fs::path(folder) / "scenes" / "World.scene.json";
    SceneManager::SetBuildList({{"World", world, {}}});
    if (!SceneManager::LoadScene("World", LoadSceneMode::Additive)) {
        g.error = "the world scene " + world.string() + " did not load";
        return;
    }
    Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/traffic/SensorCar");
    if (!prefab) {
        g.error = "no sensor car prefab under " LONGHAUL_ASSETS_DIR;
        return;
    }
    Ref<GameObject> poolObject = GameObject::Create("Bench pool");
    for (int i = 0; i < kPoolSize; ++i) {
        Ref<GameObject> object = Object::Instantiate(prefab);
        object->transform()->SetParent(poolObject->transform());
        object->transform()->SetPosition(Vector3(0.0f, -1000.0f, 0.0f));
        Ref<TrafficCarController> car = object->GetComponent<TrafficCarController>();
        // As the pool keeps its cars: initialised and switched off.
        car->Init();
        object->SetActive(false);
        g.pool.push_back(car);
    }
    PlayerLoop::RunFrames(1, kStep);  // lanes, groups and light groups start
    // The world's own spawning stays idle: the benchmark places its cars itself.
    for (const Ref<TrafficCarSpawnTicker>& ticker : Object::FindObjectsOfType<TrafficCarSpawnTicker>(true))
        ticker->SetEnabled(false);
    for (const Ref<TrafficCarLane>& lane : Object::FindObjectsOfType<TrafficCarLane>())
        if (lane->QualifiesForSpawning()) g.lanes.push_back(lane);
    std::sort(g.lanes.begin(), g.lanes.end(), [](const Ref<TrafficCarLane>& a, const Ref<TrafficCarLane>& b) {
        return a->GetInstanceID() < b->GetInstanceID();
    });
    if (g.lanes.empty()) g.error = "the grid has no car lane to place cars on";
    g.lightGroups = int(Object::FindObjectsOfType<TrafficLightGroup>().size());
}

CarGrid& Grid() {
    static CarGrid grid;
    if (!grid.manager && grid.error.empty()) LoadGrid(grid);
    return grid;
}

// The first `count` cars of the pool on random lanes (the same lanes and places for a count in
// every run), the others back in the pool.
int Place(CarGrid& g, int count) {
    std::lock_guard lock(TrafficCarManager::CarsLock());
    for (const Ref<TrafficCarController>& car : g.pool)
        if (car->active()) car->SetActive(false);
    std::mt19937 random(kSeed);
    std::vector<std::vector<float>> taken(g.lanes.size());
    int placed = 0;
    for (int attempt = 0; placed < count && attempt < count * 20; ++attempt) {
        const size_t index = std::uniform_int_distribution<size_t>(0, g.lanes.size() - 1)(random);
        TrafficCarLane& lane = *g.lanes[index];
        const float length = lane.path.GetLength();
        if (length < 2.0f * kLaneEndMargin) continue;
        const float distance = std::uniform_real_distribution<float>(kLaneEndMargin, length - kLaneEndMargin)(random);
        std::vector<float>& onLane = taken[index];
        if (std::any_of(onLane.begin(), onLane.end(), [&](float d) { return std::abs(d - distance) < kPlacementGap; }))
            continue;
        onLane.push_back(distance);
        const Ref<TrafficCarController>& car = g.pool[size_t(placed++)];
        const Vector3 p = lane.path.GetPositionAtDistance(distance);
        const Vector3 dir = lane.path.GetDirectionAtDistance(distance);
        car->transform()->SetPosition(p);
        if (dir.sqrMagnitude() > 0.01f) car->transform()->SetRotation(Quaternion::LookRotation(dir));
        car->SetLane(&lane);
        car->SetDistance(distance);
        car->SetPreviousDistance(distance);
        car->SetTargets(false, p, Vector3::zero);
        car->SetActive(true);
    }
    g.placed = count;
    return placed;
}

// One whole step: the frame (frame updates, physics, poses), then one think pass; returns the
// pass's wall time.
double Step(TrafficCarManager& manager) {
    PlayerLoop::RunFrames(1, kStep);
    const auto start = std::chrono::steady_clock::now();
    manager.RunPass(kStep);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The grid with `count` cars on the road after the warm-up, or null after reporting an error.
CarGrid* Prepare(benchmark::State& state, int count) {
    CarGrid& g = Grid();
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return nullptr;
    }
    if (g.placed != count) {
        const int placed = Place(g, count);
        if (placed != count) {
            const std::string message = "room for " + std::to_string(placed) + " cars on " +
                                        std::to_string(g.lanes.size()) + " lanes, not " + std::to_string(count);
            state.SkipWithError(message.c_str());
            return nullptr;
        }
        for (double t = 0.0; t < kWarmUpSeconds; t += kStep) Step(*g.manager);
    }
    return &g;
}

void Report(benchmark::State& state, const CarGrid& g, double updated) {
    state.counters["car_updates_per_second"] = benchmark::Counter(updated, benchmark::Counter::kIsRate);
    state.counters["cars"] = state.iterations() ? updated / double(state.iterations()) : 0.0;
    state.counters["step_seconds"] = kStep;
    state.counters["light_groups"] = g.lightGroups;
    state.counters["lanes"] = double(g.lanes.size());
}

void BM_CarThinkPass(benchmark::State& state) {
    CarGrid* g = Prepare(state, int(state.range(0)));
    if (!g) return;
    double updated = 0.0;
    for (auto _ : state) {
        state.SetIterationTime(Step(*g->manager));
        updated += double(g->manager->CarCount());
    }
    Report(state, *g, updated);
}

void BM_CarModelStep(benchmark::State& state) {
    CarGrid* g = Prepare(state, int(state.range(0)));
    if (!g) return;
    double updated = 0.0;
    for (auto _ : state) {
        Step(*g->manager);
        updated += double(g->manager->CarCount());
    }
    Report(state, *g, updated);
}

// The worker of a manager of its own over 200 placed cars that get no frames, so every think
// finds its pose unchanged.
void BM_CarWorkerIdle(benchmark::State& state) {
    constexpr int kIdleCars = 200;
    CarGrid* g = &Grid();
    if (!g->error.empty()) {
        state.SkipWithError(g->error.c_str());
        return;
    }
    // A new manager starts its worker; the cars register with it again when they are placed.
    Object::DestroyImmediate(g->manager->gameObject());
    g->manager = GameObject::Create("Cars")->AddComponent<TrafficCarManager>();
    g->placed = -1;
    Place(*g, kIdleCars);
    TrafficCarManager& manager = *g->manager;
    clockid_t clock{};
    if (!manager.WorkerRunning() || pthread_getcpuclockid(manager.WorkerHandle(), &clock) != 0) {
        state.SkipWithError("the worker did not start");
        return;
    }
    double passes = 0.0, cpu = 0.0, wall = 0.0;
    for (auto _ : state) {
        timespec before{}, after{};
        clock_gettime(clock, &before);
        const long passesBefore = manager.PassCount();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        passes += double(manager.PassCount() - passesBefore);
        clock_gettime(clock, &after);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) * 1e-9;
    }
    manager.StopWorker();
    g->placed = -1;  // the other series place their cars afresh
    state.counters["passes_per_second"] = wall > 0.0 ? passes / wall : 0.0;
    state.counters["worker_cpu_per_wall_second"] = wall > 0.0 ? cpu / wall : 0.0;
    state.counters["cars"] = double(manager.CarCount());
}

// A fixed count of passes: each comes with an untimed whole step.
BENCHMARK(BM_CarThinkPass)->Arg(100)->Arg(500)->Arg(2000)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarModelStep)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarWorkerIdle)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
