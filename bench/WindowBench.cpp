// The window back end on the test ground with the truck, its trailer and 200 more mesh objects
// (run on a display; under Xvfb with LIBGL_ALWAYS_SOFTWARE=1 for the software renderer):
//   BM_WindowTranslate  the records turned into the draw list (culled, sorted, batched, matrices
//                       and sprite vertices packed) without any GL call; goal under 1 ms a frame
//   BM_WindowSubmit     that draw list submitted to GL and finished by the driver
//   BM_WindowFrame      a whole frame: every camera cleared, translated, submitted, finished
// Each reports its batches or draw calls per frame; BM_WindowFrame frames per second (wall clock;
// the driver works on other threads).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/flow/GameTypes.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Shader.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/InputSettings.h"
#include "platform/io/Application.h"
#include "platform/io/Screen.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"
#include "platform/window/GlRenderer.h"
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
