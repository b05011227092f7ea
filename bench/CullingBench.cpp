// The culling pass of one camera over 20 000 renderers on 10 layers with cull distances and 2 000
// level-of-detail groups (of three levels each, 6 000 of the renderers), per frame: its time and
// its heap allocations. Beside it, as the baseline in the same run, a plain pass over the same
// renderers that tests only the culling mask and the frustum.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "support/AllocationCounter.h"
#include "platform/assets/Mesh.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/math/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/CullingPass.h"
#include "platform/render/LODGroup.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace {

using namespace engine;

constexpr int kRenderers = 20000;
constexpr int kGroups = 2000;
constexpr int kLayers = 10;

// Both benchmarks measure this one scene. The first 6,000 entries of renderers belong to the
// groups, three in a row for each, and the rest stand alone.
struct Scene {
    Ref<Camera> camera;
    std::vector<Ref<Renderer>> renderers;
    std::vector<Ref<LODGroup>> groups;
};

// Builds the scene on the first call and hands the same one to later callers; a set camera marks
// it as built. The engine reset therefore runs once, ahead of everything the references hold.
Scene& Build() {
    static Scene scene;
    if (scene.camera) return scene;
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-culling-bench");
    Ref<Mesh> cube = Object::Create<Mesh>();
    std::vector<Vector3> vertices;
    // The three low bits of c choose the sign on x, y and z, so the eight values give the eight
    // corners of a unit cube: c = 5 is (0.5, -0.5, 0.5).
    for (int c = 0; c < 8; ++c) vertices.push_back({c & 1 ? 0.5f : -0.5f, c & 2 ? 0.5f : -0.5f, c & 4 ? 0.5f : -0.5f});
    cube->SetVertices(vertices);
    cube->SetTriangles({0, 1, 2, 1, 3, 2});
    scene.camera = GameObject::Create("Eye")->AddComponent<Camera>();
    scene.camera->farClipPlane = 1000.0f;
    // Layers 8 to 17 get distances from 50 to 590 in steps of 60, all short of the far plane at
    // 1000.
    for (int layer = 0; layer < kLayers; ++layer) scene.camera->layerCullDistances[std::size_t(8 + layer)] = 50.0f + 60.0f * float(layer);
    // The fixed seed repeats the same positions in every run, as long as the order of the place
    // calls stays the same.
    Random::InitState(7);
    const auto place = [](const Ref<GameObject>& go) {
        // Inside braces the x draw comes before the z draw by the language's rules; as plain
        // function arguments their order would be open.
        go->transform()->SetPosition({Random::Range(-600.0f, 600.0f), 0.0f, Random::Range(-600.0f, 600.0f)});
    };
    // The index picks the layer: 23 goes to layer 11, with a cull distance of 230. A piece with a
    // parent takes no random position and stays at its group's root.
    const auto renderer = [&](int index, const Ref<Transform>& parent) {
        Ref<GameObject> go = GameObject::Create("Piece");
        go->SetLayer(8 + index % kLayers);
        if (parent) {
            go->transform()->SetParent(parent, false);
        } else {
            place(go);
        }
        go->AddComponent<MeshFilter>()->SetSharedMesh(cube);
        Ref<MeshRenderer> r = go->AddComponent<MeshRenderer>();
        scene.renderers.push_back(r);
        return r;
    };
    for (int g = 0; g < kGroups; ++g) {
        Ref<GameObject> root = GameObject::Create("Group");
        place(root);
        Ref<LODGroup> group = root->AddComponent<LODGroup>();
        std::vector<LOD> lods;
        const float heights[3] = {0.1f, 0.03f, 0.005f};
        // Consecutive indices put the levels of one group on different layers: group 5 holds
        // pieces 15, 16 and 17, on layers 13, 14 and 15.
        for (int level = 0; level < 3; ++level) lods.push_back(LOD(heights[level], {renderer(g * 3 + level, root->transform())}));
        group->SetLODs(std::move(lods));
        group->size = 2.0f;
        scene.groups.push_back(group);
    }
    for (int i = int(scene.renderers.size()); i < kRenderers; ++i) renderer(i, {});
    return scene;
}

void BM_CullingPass(benchmark::State& state) {
    Scene& scene = Build();
    std::vector<Renderer*> visible;
    visible.reserve(kRenderers);
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::AllocationCount();
        CullingPass::Cull(*scene.camera, scene.renderers, scene.groups, visible);
        // Adding up differences taken inside the loop keeps allocations made between iterations
        // out of the count.
        allocations += bench::AllocationCount() - before;
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["drawn"] = double(visible.size());
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_CullingPass)->Unit(benchmark::kMicrosecond);

// The baseline: mask and frustum only, over the same renderers.
void BM_MaskAndFrustumOnly(benchmark::State& state) {
    Scene& scene = Build();
    std::vector<Renderer*> visible;
    // A pass adds each renderer at most once, so this capacity is enough and push_back never
    // allocates in the measured loop.
    visible.reserve(kRenderers);
    const Camera& camera = *scene.camera;
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::AllocationCount();
        visible.clear();
        const Matrix4x4 m = camera.projectionMatrix() * camera.worldToCameraMatrix();
        const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
        // A point is inside when its clip x, y and z lie between -w and w, which gives one plane
        // per sum or difference of rows. The planes stay unnormalised because only the sign of the
        // result is used.
        const Vector4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        for (const Ref<Renderer>& r : scene.renderers) {
            if (!r->isActiveAndEnabled() || (camera.cullingMask & (1 << r->gameObject()->layer())) == 0) continue;
            const Bounds box = r->bounds();
            const Vector3 c = box.center(), e = box.extents();
            bool inside = true;
            for (const Vector4& p : planes) {
                // Reach is how far the box extends along the plane's normal, so the box fails only
                // when its nearest corner is still behind the plane. For the plane (1, 0, 0, 10)
                // and a half width of 0.5, a centre at x = -10.4 gives 0.1 and passes, while -10.6
                // gives -0.1 and fails.
                const float reach = std::fabs(p.x) * e.x + std::fabs(p.y) * e.y + std::fabs(p.z) * e.z;
                if (p.x * c.x + p.y * c.y + p.z * c.z + p.w + reach < 0.0f) {
                    inside = false;
                    break;
                }
            }
            if (inside) visible.push_back(r.get());
        }
        allocations += bench::AllocationCount() - before;
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["drawn"] = double(visible.size());
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_MaskAndFrustumOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
