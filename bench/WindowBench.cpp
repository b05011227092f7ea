// The window back end on the test ground with the truck, its trailer and 200 more mesh objects
// (run on a display; under Xvfb with LIBGL_ALWAYS_SOFTWARE=1 for the software renderer):
//   BM_WindowTranslate  the records turned into the draw list (culled, sorted, batched, matrices
//                       and sprite vertices packed) without any GL call; goal under 1 ms a frame
//   BM_WindowSubmit     that draw list submitted to GL and finished by the driver
//   BM_WindowFrame      a whole frame: every camera cleared, translated, submitted, finished
// Each reports its batches or draw calls per frame; BM_WindowFrame frames per second (wall clock;
// the driver works on other threads).
//   BM_WorldDrive       the play command's frames: a seeded new career in the generated world
//                       (weather, clock, water, HUD and dashboard) driven by the career's script
//                       for up to 60 s at a fixed 0.02 s, at 1280 x 720
//   BM_TestGroundDrive  the baseline: the test ground driven by the pull-away script
// The two report the frame time (mean, median, and the mean of the slowest 1 %), frames per
// second, draw calls and triangles per frame, the game's own (headless) part of each frame, and
// the CPU time per frame of turning records into draw lists, by pass: the scene cameras, the
// on-demand renders (water), the interface canvases and the immediate-mode GUI.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <optional>
#include <memory>
#include <string>

#include "game/flow/DriveScript.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameTypes.h"
#include "game/flow/HeadlessSession.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Shader.h"
#include "platform/core/Engine.h"
#include "platform/core/Reset.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/InputSettings.h"
#include "platform/io/Application.h"
#include "platform/io/Screen.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/CullingPass.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"
#include "platform/window/BackEnds.h"
#include "platform/window/GlRenderer.h"
#include "platform/window/GuiReplay.h"
#include "platform/window/SdlWindow.h"

namespace {

using namespace engine;

struct Scene {
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
    Ref<Camera> camera;
};

// A unit cube's 24 vertices and 12 triangles.
Ref<Mesh> Cube() {
    Ref<Mesh> mesh = Object::Create<Mesh>();
    std::vector<Vector3> vertices, normals;
    std::vector<int> triangles;
    const Vector3 axes[3] = {Vector3::right, Vector3::up, Vector3::forward};
    for (int a = 0; a < 3; ++a) {
        for (float sign : {-1.0f, 1.0f}) {
            const Vector3 n = axes[a] * sign, u = axes[(a + 1) % 3] * 0.5f, v = axes[(a + 2) % 3] * 0.5f;
            const int base = int(vertices.size());
            for (const Vector3& corner : {n * 0.5f - u - v, n * 0.5f + u - v, n * 0.5f - u + v, n * 0.5f + u + v}) {
                vertices.push_back(corner);
                normals.push_back(n);
            }
            triangles.insert(triangles.end(), {base, base + 2, base + 1, base + 1, base + 2, base + 3});
        }
    }
    mesh->SetVertices(vertices);
    mesh->SetNormals(normals);
    mesh->SetTriangles(triangles);
    return mesh;
}

// The test ground after a second of frames, with 200 cubes in 4 materials around the truck.
std::unique_ptr<Scene> MakeScene(std::string& error) {
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-window");
    longhaul::RegisterGameTypes();
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    Physics::ApplyContentSettings();
    InputSettings::ApplyContentSettings();
    auto scene = std::make_unique<Scene>();
    scene->window = SdlWindow::Open({1280, 720, false}, error);
    if (!scene->window) return nullptr;
    scene->renderer = std::make_unique<GlRenderer>(scene->window.get());
    if (!SceneManager::LoadScene("TestGround")) {
        error = "the test ground did not load";
        return nullptr;
    }
    for (int i = 0; i < 30; ++i) PlayerLoop::RunFrame(1.0 / 30.0);
    const Ref<Mesh> cube = Cube();
    Ref<Material> materials[4];
    for (int m = 0; m < 4; ++m) {
        materials[m] = Object::Create<Material>(Shader::Find(m % 2 ? "Standard" : "Unlit/Color"));
        materials[m]->SetColor(Color(0.2f * float(m + 1), 0.5f, 0.3f, 1.0f));
    }
    for (int i = 0; i < 200; ++i) {
        Ref<GameObject> go = GameObject::Create("Box" + std::to_string(i));
        go->transform()->SetPosition({float(i % 20 - 10) * 3.0f, 1.0f, -900.0f + float(i / 20) * 3.0f});
        go->AddComponent<MeshFilter>()->SetSharedMesh(cube);
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(materials[i % 4]);
    }
    scene->camera = Camera::main();
    if (!scene->camera) {
        error = "the test ground has no main camera";
        return nullptr;
    }
    // The back end draws what the frame's culling pass left each camera: the boxes came after
    // the last frame's pass.
    CullingPass::RunAll();
    return scene;
}

void BM_WindowTranslate(benchmark::State& state) {
    std::string error;
    std::unique_ptr<Scene> scene = MakeScene(error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    const float aspect = float(Screen::width()) / float(Screen::height());
    for (auto _ : state) scene->renderer->BuildDrawList(*scene->camera, aspect);
    state.counters["batches"] = scene->renderer->batchCount();
    scene->renderer.reset();
    Engine::Reset();
}
BENCHMARK(BM_WindowTranslate)->Unit(benchmark::kMicrosecond);

void BM_WindowSubmit(benchmark::State& state) {
    std::string error;
    std::unique_ptr<Scene> scene = MakeScene(error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    const float aspect = float(Screen::width()) / float(Screen::height());
    scene->renderer->BuildDrawList(*scene->camera, aspect);
    for (auto _ : state) {
        scene->renderer->Submit();
        glFinish();
    }
    state.counters["batches"] = scene->renderer->batchCount();
    scene->renderer.reset();
    Engine::Reset();
}
BENCHMARK(BM_WindowSubmit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowFrame(benchmark::State& state) {
    std::string error;
    std::unique_ptr<Scene> scene = MakeScene(error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        scene->renderer->DrawFrame();
        glFinish();
    }
    state.counters["draw_calls"] = scene->renderer->drawCalls();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    scene->renderer.reset();
    Engine::Reset();
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

struct DriveFrame {
    double total, game, scene, onDemand, interface, gui;
    int drawCalls;
    long long triangles;
};

// Plays a scripted drive as the play command does, drawing every frame, and reports per-frame
// figures. `career`: a new career from the first scene; else the test ground alone.
void RunDrive(benchmark::State& state, bool career, const char* script) {
    using Clock = std::chrono::steady_clock;
    constexpr double kDt = 0.02;
    constexpr int kFrames = 3000;  // 60 s
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-drive");
    longhaul::RegisterGameTypes();
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    Physics::ApplyContentSettings();
    InputSettings::ApplyContentSettings();
    std::string error;
    std::unique_ptr<SdlWindow> window = SdlWindow::Open({1280, 720, false}, error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto scene = std::make_unique<GlRenderer>(window.get());
    GlRenderer* renderer = scene.get();
    auto replay = std::make_unique<GuiReplay>(std::move(scene));
    GuiReplay* gui = replay.get();
    BackEnds::SetRender(std::move(replay));
    std::optional<longhaul::DriveScript> drive =
        longhaul::DriveScriptReader::Read(std::string(LONGHAUL_ASSETS_DIR) + "/" + script, error);
    if (!drive) {
        state.SkipWithError(error.c_str());
        return;
    }
    longhaul::GameManager::fixedSeed = 7;
    Ref<longhaul::HeadlessSession> session = GameObject::Create("HeadlessSession")->AddComponent<longhaul::HeadlessSession>();
    session->forceNewCareer = true;
    session->playsCareer = career;
    session->PlayDrive(std::move(*drive));
    if (!(career ? SceneManager::LoadScene(0) : SceneManager::LoadScene("TestGround"))) {
        state.SkipWithError("the first scene did not load");
        return;
    }
    std::vector<DriveFrame> frames;
    frames.reserve(kFrames);
    for (auto _ : state) {
        for (int i = 0; i < kFrames && !Application::quitRequested(); ++i) {
            const auto start = Clock::now();
            PlayerLoop::RunFrame(kDt);
            const auto played = Clock::now();
            BackEnds::render().DrawFrame();
            glFinish();
            BackEnds::render().Present();
            const auto end = Clock::now();
            const GlRenderer::FrameStats& stats = renderer->frameStats();
            frames.push_back({std::chrono::duration<double>(end - start).count(),
                              std::chrono::duration<double>(played - start).count(), stats.sceneSeconds,
                              stats.onDemandSeconds, stats.interfaceSeconds, gui->guiSeconds(), renderer->drawCalls(),
                              stats.triangles});
        }
    }
    if (frames.empty()) {
        state.SkipWithError("no frame was played");
        return;
    }
    const double n = double(frames.size());
    auto mean = [&](auto field) {
        double sum = 0.0;
        for (const DriveFrame& f : frames) sum += double(field(f));
        return sum / n;
    };
    std::vector<double> totals;
    for (const DriveFrame& f : frames) totals.push_back(f.total);
    std::sort(totals.begin(), totals.end());
    const size_t slowest = std::max<size_t>(1, totals.size() / 100);
    const double low = std::accumulate(totals.end() - std::ptrdiff_t(slowest), totals.end(), 0.0) / double(slowest);
    const double sum = std::accumulate(totals.begin(), totals.end(), 0.0);
    state.counters["frames"] = n;
    state.counters["frame_ms_mean"] = 1e3 * sum / n;
    state.counters["frame_ms_median"] = 1e3 * totals[totals.size() / 2];
    state.counters["frame_ms_1pc_low"] = 1e3 * low;
    state.counters["fps"] = n / sum;
    state.counters["draw_calls"] = mean([](const DriveFrame& f) { return f.drawCalls; });
    state.counters["triangles"] = mean([](const DriveFrame& f) { return f.triangles; });
    state.counters["headless_ms"] = 1e3 * mean([](const DriveFrame& f) { return f.game; });
    state.counters["scene_list_us"] = 1e6 * mean([](const DriveFrame& f) { return f.scene; });
    state.counters["on_demand_us"] = 1e6 * mean([](const DriveFrame& f) { return f.onDemand; });
    state.counters["ui_us"] = 1e6 * mean([](const DriveFrame& f) { return f.interface; });
    state.counters["gui_us"] = 1e6 * mean([](const DriveFrame& f) { return f.gui; });
    RunBeforeClear();
    BackEnds::Reset();
    window.reset();
    Engine::Reset();
}

void BM_WorldDrive(benchmark::State& state) { RunDrive(state, true, "drive/career/depot-to-harbour.json"); }
BENCHMARK(BM_WorldDrive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TestGroundDrive(benchmark::State& state) { RunDrive(state, false, "drive/pull-away.json"); }
BENCHMARK(BM_TestGroundDrive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
