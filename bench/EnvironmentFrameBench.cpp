// One frame of the environment: the audio weights at a point over 200 audio zones, the ambience
// update of 20 groups and the day-and-night frame step; and one clock tick's lighting update.
// Reports the time and the heap allocations per iteration (none after the first query), counted
// by the benchmarks' shared allocation counter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "support/AllocationCounter.h"
#include "game/environment/AmbienceZone.h"
#include "game/environment/AudioManager.h"
#include "game/environment/DayNightManager.h"
#include "game/flow/GameTypes.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/time/PlayerLoop.h"

namespace {

using namespace engine;
using namespace longhaul;

constexpr int kZones = 200;
constexpr int kGroups = 20;

struct Scene {
    Ref<DayNightManager> dayNight;
    Ref<AudioManager> audio;
};

// 200 audio zones on a 20 x 10 grid 300 m apart feeding 20 indices, a manager with 20 groups
// of a day and a night loop, and a sky with its sun light.
Scene MakeScene() {
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-environment");
    RegisterGameTypes();
    GameObject::Create("Zones")->AddComponent<AmbienceZoneRegistry>();
    for (int i = 0; i < kZones; ++i) {
        Ref<GameObject> object = GameObject::Create("Zone");
        object->transform()->SetPosition(Vector3(float(i % 20) * 300.0f, 0.0f, float(i / 20) * 300.0f));
        object->SetActive(false);
        Ref<AmbienceZone> zone = object->AddComponent<AmbienceZone>();
        zone->isAudioZone = true;
        zone->index = i % kGroups;
        object->SetActive(true);
    }
    Scene scene;
    scene.audio = GameObject::Create("Audio")->AddComponent<AudioManager>();
    for (int g = 0; g < kGroups; ++g) {
        AmbienceGroup group;
        group.zoneIndex = g;
        for (std::vector<Ref<AudioSource>>* list : {&group.daySources, &group.nightSources}) {
            Ref<AudioSource> source = GameObject::Create("Loop")->AddComponent<AudioSource>();
            source->clip = AudioClip::Create("loop", 1000, 1, 1000, false);
            source->loop = true;
            list->push_back(source);
        }
        scene.audio->ambienceGroups.push_back(std::move(group));
    }
    Ref<GameObject> sky = GameObject::Create("Sky");
    scene.dayNight = sky->AddComponent<DayNightManager>();
    scene.dayNight->sunColors.SetKeys({{Color::white, 0.0f}, {Color::white, 1.0f}}, {{1.0f, 0.0f}, {1.0f, 1.0f}});
    Ref<GameObject> pivot = GameObject::Create("SunPivot");
    pivot->transform()->SetParent(sky->transform(), false);
    scene.dayNight->sunPivot = pivot->transform();
    Ref<GameObject> sun = GameObject::Create("Sun");
    sun->transform()->SetParent(pivot->transform(), false);
    sun->AddComponent<Light>();
    PlayerLoop::RunFrame(0.02);
    scene.dayNight->UpdateLighting();
    return scene;
}

void BM_EnvironmentFrame(benchmark::State& state) {
    Scene scene = MakeScene();
    const Vector3 truck(2000.0f, 0.0f, 1000.0f);
    const std::vector<float>* weights = AmbienceZone::GetAudioWeights(truck);
    const long long before = bench::AllocationCount();
    for (auto _ : state) {
        weights = AmbienceZone::GetAudioWeights(truck);
        scene.audio->ApplyAmbience(*weights, scene.dayNight->GetNormalizedSunIntensity());
        scene.dayNight->Update();
        benchmark::DoNotOptimize(weights->data());
    }
    state.counters["allocations_per_iteration"] =
        benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EnvironmentFrame)->Unit(benchmark::kMicrosecond);

void BM_ClockTickLighting(benchmark::State& state) {
    Scene scene = MakeScene();
    const long long before = bench::AllocationCount();
    int minute = 0;
    for (auto _ : state) {
        DayNightManager::timeOfDay = 360 + (minute++ % 720);  // through the daylight window
        scene.dayNight->UpdateLighting();
    }
    state.counters["allocations_per_iteration"] =
        benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ClockTickLighting)->Unit(benchmark::kMicrosecond);

}  // namespace
