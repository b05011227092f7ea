// The content tool's level-of-detail merge of a 2 000-piece model with three levels and eight
// materials (time and peak heap bytes), beside the truck LOD builder on the same model as the
// baseline; and one headless frame of a water surface and a tiled-water root seen by two cameras,
// auxiliary renders included, beside the same frame without the water.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"
#include "game/environment/MeshCombiner.h"
#include "game/environment/WaterSurface.h"
#include "game/environment/WaterTiles.h"
#include "game/flow/GameTypes.h"
#include "game/vehicle/TruckLodBuilder.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Shader.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/time/PlayerLoop.h"

namespace {

using namespace engine;
using namespace longhaul;

constexpr int kPieces = 2000;
constexpr int kLevels = 3;
constexpr int kMaterials = 8;

void Reset() {
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-render-extras");
    RegisterGameTypes();
}

// A box of 24 vertices for every piece; the pieces' levels are named both ways, by the object
// (the truck builder's rule) and by the mesh (the content tool's).
struct Model {
    Ref<GameObject> root;
    std::vector<Ref<Mesh>> meshes;       // one per level
    std::vector<Ref<Material>> materials;
};

Ref<Mesh> Box(const std::string& name) {
    Ref<Mesh> mesh = Object::Create<Mesh>();
    mesh->SetName(name);
    std::vector<Vector3> v;
    std::vector<int> t;
    for (int face = 0; face < 6; ++face) {
        const int base = int(v.size());
        for (int c = 0; c < 4; ++c) v.emplace_back(float(face), float(c & 1), float(c >> 1));
        t.insert(t.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    }
    mesh->SetVertices(std::move(v));
    mesh->SetTriangles(std::move(t));
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

Model MakeModel() {
    Model m;
    for (int l = 0; l < kLevels; ++l) m.meshes.push_back(Box("piece" + std::string(MeshCombiner::kLevelMarker) + std::to_string(l)));
    for (int i = 0; i < kMaterials; ++i) {
        m.materials.push_back(Object::Create<Material>(Shader::Find("Standard")));
        m.materials.back()->SetName("Paint" + std::to_string(i));
    }
    m.root = GameObject::Create("Model");
    for (int i = 0; i < kPieces; ++i) {
        const int level = i % kLevels;
        Ref<GameObject> piece = GameObject::Create("piece" + std::to_string(i) + "_lod" + std::to_string(level));
        piece->transform()->SetParent(m.root->transform(), false);
        piece->transform()->SetLocalPosition(Vector3(float(i % 50), 0.0f, float(i / 50)));
        piece->SetTag(std::string(MeshCombiner::kIncludeTag));
        piece->AddComponent<MeshFilter>()->SetSharedMesh(m.meshes[size_t(level)]);
        piece->AddComponent<MeshRenderer>()->SetSharedMaterial(m.materials[size_t(i % kMaterials)]);
    }
    return m;
}

// Times `merge` on a fresh model each iteration and reports the most heap it held above what
// was in use before.
template <class Merge>
void TimeMerge(benchmark::State& state, Merge merge) {
    Reset();
    long long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Model model = MakeModel();
        bench::ResetPeakBytes();
        const long long before = bench::LiveBytes();
        state.ResumeTiming();
        Ref<GameObject> made = merge(model.root);
        state.PauseTiming();
        peak = std::max(peak, bench::PeakBytes() - before);
        if (made) Object::DestroyImmediate(made);
        Object::DestroyImmediate(model.root);
        state.ResumeTiming();
    }
    state.counters["peak_bytes"] = double(peak);
}

void BM_CombineWithLods(benchmark::State& state) {
    const MeshCombiner combiner;
    TimeMerge(state, [&](const Ref<GameObject>& root) { return combiner.CombineWithLods(root, kLevels); });
}
BENCHMARK(BM_CombineWithLods)->Unit(benchmark::kMillisecond);

// The baseline: the truck LOD builder's merge of the same model (it keeps two levels under the
// model and destroys the merged pieces).
void BM_TruckLodBuilder(benchmark::State& state) {
    const TruckLodBuilder builder;
    TimeMerge(state, [&](const Ref<GameObject>& root) {
        builder.BuildLods(root);
        return Ref<GameObject>();
    });
}
BENCHMARK(BM_TruckLodBuilder)->Unit(benchmark::kMillisecond);

// Two cameras over a lake and a harbour of four tiles (or over the bare ground plane).
void MakeWaterScene(bool withWater) {
    Reset();
    Screen::SetSize(1280, 720);
    Ref<Mesh> plane = Object::Create<Mesh>();
    plane->SetVertices({{-20, 0, -20}, {20, 0, -20}, {-20, 0, 20}, {20, 0, 20}});
    plane->SetTriangles({0, 2, 1, 1, 2, 3});
    plane->RecalculateNormals();
    plane->RecalculateBounds();
    for (const char* name : {"Eye", "Mirror"}) {
        Ref<GameObject> go = GameObject::Create(name);
        go->transform()->SetPosition({0, 6, -25});
        go->transform()->SetEulerAngles({15, 0, 0});
        go->AddComponent<Camera>();
    }
    auto surface = [&](const char* name, const Ref<Material>& material, int layer) {
        Ref<GameObject> go = GameObject::Create(name);
        go->SetLayer(layer);
        go->AddComponent<MeshFilter>()->SetSharedMesh(plane);
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
        return go;
    };
    surface("Ground", Object::Create<Material>(Shader::Find("Standard")), 0)->transform()->SetPosition({0, -1, 0});
    if (!withWater) return;
    Ref<Material> lake = Object::Create<Material>(Shader::Find("Water/Surface"));
    lake->SetOverrideTag(WaterSurface::kModeTag, "Refractive");
    surface("Lake", lake, WaterSurface::kWaterLayer)->AddComponent<WaterSurface>()->renderMode = WaterRenderMode::Refractive;
    Ref<Material> tiles = Object::Create<Material>(Shader::Find("Water/Tiles"));
    Ref<GameObject> root = GameObject::Create("Harbour");
    root->transform()->SetPosition({0, 0, 30});
    root->AddComponent<WaterQualityHost>()->sharedMaterial = tiles;
    root->AddComponent<WaterPlanarReflection>();
    for (int i = 0; i < 4; ++i) {
        Ref<GameObject> tile = surface("Tile", tiles, WaterSurface::kWaterLayer);
        tile->transform()->SetParent(root->transform(), false);
        tile->transform()->SetLocalPosition({float(i % 2) * 40.0f - 20.0f, 0, float(i / 2) * 40.0f - 20.0f});
        tile->AddComponent<WaterTile>();
    }
}

void WaterFrame(benchmark::State& state, bool withWater) {
    MakeWaterScene(withWater);
    for (int i = 0; i < 10; ++i) PlayerLoop::RunFrame(1.0 / 60.0);  // auxiliary cameras made
    const long long before = bench::AllocationCount();
    for (auto _ : state) PlayerLoop::RunFrame(1.0 / 60.0);
    state.counters["allocations_per_frame"] =
        benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
void BM_WaterFrame(benchmark::State& state) { WaterFrame(state, true); }
void BM_FrameWithoutWater(benchmark::State& state) { WaterFrame(state, false); }
BENCHMARK(BM_WaterFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithoutWater)->Unit(benchmark::kMicrosecond);

}  // namespace
