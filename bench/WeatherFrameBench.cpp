// One weather frame: 16 weather zones weighted at the camera, an effect blending in with 10
// material and 10 global shader changes running and its particles playing, under a day/night
// manager. Reports the time and the heap allocations per frame, counted by the benchmarks' shared
// counter. The frame is the engine's whole frame (the weather runs in Update and at the end of the
// frame); BM_FrameWithoutWeather is the same scene without the weather manager, the baseline
// whose time and allocations (the loop's own culling pass) the weather frame adds to.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"
#include "game/environment/AmbienceZone.h"
#include "game/environment/DayNightManager.h"
#include "game/environment/WeatherManager.h"
#include "game/flow/GameTypes.h"
#include "platform/assets/Material.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/time/PlayerLoop.h"

namespace {

using namespace engine;
using namespace longhaul;

constexpr int kZones = 16;
constexpr int kChanges = 10;

// The zones' areas on a 4 x 4 grid 400 m apart around the camera; the effect blends in for a
// day and its changes run for a day, so every frame of the benchmark does the full work.
Ref<WeatherManager> MakeScene(bool withWeather) {
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-weather");
    RegisterGameTypes();
    Ref<GameObject> sky = GameObject::Create("Sky");
    Ref<DayNightManager> dayNight = sky->AddComponent<DayNightManager>();
    dayNight->sunColors.SetKeys({{Color::white, 0.0f}, {Color::white, 1.0f}}, {{1.0f, 0.0f}, {1.0f, 1.0f}});
    Ref<GameObject> sun = GameObject::Create("Sun");
    sun->transform()->SetParent(sky->transform(), false);
    sun->AddComponent<Light>();

    Ref<GameObject> cameraObject = GameObject::Create("MainCamera");
    cameraObject->SetTag(std::string(Camera::kMainCameraTag));
    cameraObject->transform()->SetPosition(Vector3(600.0f, 5.0f, 600.0f));
    cameraObject->AddComponent<Camera>();

    GameObject::Create("Areas")->AddComponent<AmbienceZoneRegistry>();
    Ref<WeatherEffect> rain = ScriptableObject::CreateInstance<WeatherEffect>();
    rain->transitionDuration = 86400.0f;
    rain->particleSpawnPhase = 0;
    rain->particleRampTime = 1.0f;
    std::vector<Ref<WeatherZone>> zones;
    for (int i = 0; i < kZones; ++i) {
        Ref<GameObject> area = GameObject::Create("Area");
        area->transform()->SetPosition(Vector3(float(i % 4) * 400.0f, 0.0f, float(i / 4) * 400.0f));
        area->SetActive(false);
        Ref<AmbienceZone> zone = area->AddComponent<AmbienceZone>();
        zone->isAudioZone = false;
        zone->index = i;
        area->SetActive(true);
        Ref<GameObject> object = GameObject::Create("WeatherZone");
        Ref<WeatherZone> weatherZone = object->AddComponent<WeatherZone>();
        weatherZone->transitions.push_back(WeatherTransition{rain, {AvailableWeather{rain, 1.0f}}});
        weatherZone->dayFog.density = 0.001f * float(i + 1);
        zones.push_back(weatherZone);
    }
    for (int i = 0; i < kChanges; ++i) {
        const std::string name = "_Weather" + std::to_string(i);
        Ref<Material> material = Object::Create<Material>(Object::Create<Shader>("Road"));
        material->SetFloat(name, 0.0f);
        MaterialEffects change;
        change.material = material;
        change.property = name;
        change.value = 1.0f;
        change.changeDuration = 86400.0f;
        rain->materialEffects.push_back(change);
        GlobalShaderChanges global;
        global.type = i % 2 == 0 ? kWeatherFloat : kWeatherVector;
        global.property = "_GlobalWeather" + std::to_string(i);
        global.value = 1.0f;
        global.vector = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
        global.changeDuration = 86400.0f;
        rain->globalChanges.push_back(global);
    }
    Ref<GameObject> prefab = GameObject::Create("RainPrefab");
    Ref<ParticleSystem> drops = prefab->AddComponent<ParticleSystem>();
    drops->main.playOnAwake = false;
    drops->main.startLifetime = 1.0f;
    drops->emission.rateOverTime = 600.0f;
    drops->Stop(true);
    rain->particlesPrefab = prefab;

    Ref<GameObject> plane = GameObject::Create("SkyPlane");
    plane->AddComponent<MeshRenderer>()->SetSharedMaterial(Object::Create<Material>(Object::Create<Shader>("Clouds")));
    if (!withWeather) {
        PlayerLoop::RunFrames(120, 1.0 / 60.0);
        return {};
    }
    Ref<WeatherManager> weather = GameObject::Create("Weather")->AddComponent<WeatherManager>();
    weather->zones = zones;
    weather->AssignZoneIndices();
    weather->skyPlane = plane->transform();
    weather->particlesRoot = GameObject::Create("Particles")->transform();
    weather->ApplyEffect(rain, false);  // before the first frame, so no instant selection comes first
    PlayerLoop::RunFrames(120, 1.0 / 60.0);  // the particles reach their full count
    return weather;
}

void BM_WeatherFrame(benchmark::State& state) {
    Ref<WeatherManager> weather = MakeScene(true);
    const long long before = bench::AllocationCount();
    for (auto _ : state) {
        PlayerLoop::RunFrame(1.0 / 60.0);
        benchmark::DoNotOptimize(RenderSettings::fogDensity);
    }
    state.counters["allocations_per_frame"] =
        benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["blend"] = weather->GetCurrentEffect() ? weather->GetCurrentEffect()->blend : -1.0f;
}
BENCHMARK(BM_WeatherFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameWithoutWeather(benchmark::State& state) {
    MakeScene(false);
    const long long before = bench::AllocationCount();
    for (auto _ : state) {
        PlayerLoop::RunFrame(1.0 / 60.0);
        benchmark::DoNotOptimize(RenderSettings::fogDensity);
    }
    state.counters["allocations_per_frame"] =
        benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameWithoutWeather)->Unit(benchmark::kMicrosecond);

}  // namespace
