// Costs of building the player truck: one driving spawn of the default truck (its model,
// parts, configuration and level-of-detail merge, each tagged body mesh a 32 x 32 grid of two
// sub-meshes), and one skid-mark mesh rebuild with 1024 live sections.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "game/career/GameServices.h"
#include "game/career/PartShop.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckRecord.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameTypes.h"
#include "game/vehicle/SkidMarkMesh.h"
#include "game/vehicle/TruckLodBuilder.h"
#include "game/vehicle/TruckSpawner.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Application.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace {

using namespace engine;

// Measures two costs of the player's truck: spawning it fully assembled, and rebuilding the mesh
// of its skid marks. Each case starts with a reset engine holding the game's types, the content
// folder and the two event objects. The expensive inputs, meshes for the prefab or a filled set of
// mark sections, are made before the timed loop, so the loop holds just the spawn or the rebuild.
void Boot() {
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-assembly");
    longhaul::RegisterGameTypes();
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    Physics::ApplyContentSettings();
    GameObject::Create("GameEvents")->AddComponent<longhaul::GameEvents>();
    GameObject::Create(std::string(longhaul::TruckEvents::kObjectName))->AddComponent<longhaul::TruckEvents>();
}

// A grid of n x n quads in the x-y plane, its rows split between two sub-meshes.
Ref<Mesh> GridMesh(int n) {
    // There are n + 1 vertices along each side, so n = 32 gives 33 x 33 = 1089, stored row by row.
    Ref<Mesh> mesh = Object::Create<Mesh>();
    std::vector<Vector3> vertices;
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) vertices.emplace_back(float(x) * 0.1f, float(y) * 0.1f, 0.0f);
    }
    mesh->SetVertices(vertices);
    std::vector<int> halves[2];
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // The corners of one quad: a and b on the lower row, c and d right above them. With n
            // = 32, x = 0 and y = 1 they are 33, 34, 66 and 67.
            const int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            // Both triangles share the edge b-c and wind the same way, so the whole grid faces one
            // side. For n = 32, rows 0 to 15 go to the first sub-mesh and 16 to 31 to the second,
            // 1024 triangles each.
            halves[y < n / 2 ? 0 : 1].insert(halves[y < n / 2 ? 0 : 1].end(), {a, c, b, b, c, d});
        }
    }
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles(halves[0], 0);
    mesh->SetTriangles(halves[1], 1);
    return mesh;
}

void BM_DrivingTruckSpawn(benchmark::State& state) {
    Boot();
    Ref<longhaul::GameManager> manager = GameObject::Create("GameManager")->AddComponent<longhaul::GameManager>();
    manager->profile = std::make_shared<longhaul::PlayerProfile>();
    auto truck = std::make_shared<longhaul::TruckRecord>(
        Resources::Load<longhaul::TruckDefinition>("definitions/trucks/Starter"));
    // The record gets its default parts before it joins the profile and before the first spawn.
    longhaul::GameServices::GetPartShop().InitDefaultParts(*truck);
    manager->profile->trucks = {truck};
    // The content's body meshes are placeholders; the prefab's tagged filters get real ones.
    Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/trucks/StarterTruck");
    // Reported as a counter, so a run in which no filter carried the tag shows up as 0.
    int merged = 0;
    for (const Ref<MeshFilter>& filter : prefab->GetComponentsInChildren<MeshFilter>(true)) {
        if (!filter->gameObject()->CompareTag(longhaul::TruckLodBuilder::kMergeableTag)) continue;
        // Each filter gets a mesh of its own, so the merge works on distinct meshes and not on one
        // shared by all.
        filter->SetSharedMesh(GridMesh(32));
        ++merged;
    }
    const longhaul::TruckSpawner& spawner = longhaul::GameServices::GetTruckSpawner();
    for (auto _ : state) {
        // The loop destroys nothing itself, so whatever the spawner does about the previous truck
        // is part of the measured time.
        Ref<GameObject> object = spawner.SpawnDrivingTruck(truck);
        benchmark::DoNotOptimize(object.get());
    }
    state.counters["mergedMeshes"] = merged;
    spawner.DestroySpawnedTruck();
}
BENCHMARK(BM_DrivingTruckSpawn)->Unit(benchmark::kMicrosecond);

void BM_SkidMarkRebuild1024(benchmark::State& state) {
    Boot();
    Ref<GameObject> object = GameObject::Create("SkidMarks");
    object->AddComponent<MeshFilter>();
    object->AddComponent<MeshRenderer>();
    Ref<longhaul::SkidMarkMesh> marks = object->AddComponent<longhaul::SkidMarkMesh>();
    // Four strips of 256 sections each: 1020 live segments.
    for (int strip = 0; strip < 4; ++strip) {
        // Every strip starts at -1, meaning no section to join. Each call's result is then passed
        // to the next, so 256 sections make 255 segments and the strips stay separate.
        int previous = -1;
        for (int i = 0; i < 256; ++i) {
            previous = marks->AddSection(Vector3(float(strip) * 3.0f, 0.0f, float(i) * 0.3f), Vector3::up, 0.8f, previous);
        }
    }
    for (auto _ : state) {
        // No section is added inside the loop, so the flag is set by hand to ask for a rebuild in
        // every iteration.
        marks->meshDirty = true;
        marks->RebuildMesh();
    }
    state.counters["sections"] = marks->capacity;
}
BENCHMARK(BM_SkidMarkRebuild1024)->Unit(benchmark::kMicrosecond);

}  // namespace
