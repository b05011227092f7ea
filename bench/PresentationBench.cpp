// Costs of the truck's presentation: one accepted impact and one repair frame on a body mesh of
// 20 000 vertices (a 141 x 141 grid) whose mesh collider has the same mesh (the impact copies the
// collider's vertex array and every body mesh's), and one frame of the default truck's audio (six
// wheels), driving camera and dashboard gauges.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "game/career/GameServices.h"
#include "game/career/PartShop.h"
#include "game/career/PlayerProfile.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckRecord.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameTypes.h"
#include "game/vehicle/DashboardGauge.h"
#include "game/vehicle/DrivingCamera.h"
#include "game/vehicle/TruckAudio.h"
#include "game/vehicle/TruckSpawner.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleDamageDeformer.h"
#include "platform/assets/Resources.h"
#include "platform/io/Application.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/time/PlayerLoop.h"
#include "platform/assets/Mesh.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshFilter.h"

namespace {

using namespace engine;

constexpr int kSide = 141;  // 141 x 141 = 19 881 vertices

// Vertices are laid row by row, so (x, y) has index y * 141 + x. At 0.02 spacing the sheet runs
// from 0 to 2.8 in x and y, with z at 0.
Ref<Mesh> GridMesh() {
    Ref<Mesh> mesh = Object::Create<Mesh>();
    std::vector<Vector3> vertices;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) vertices.emplace_back(float(x) * 0.02f, float(y) * 0.02f, 0.0f);
    }
    std::vector<int> triangles;
    // The loops stop one short of the last row and column because a cell reaches one further in
    // both directions: 140 x 140 cells, 39 200 triangles.
    for (int y = 0; y + 1 < kSide; ++y) {
        for (int x = 0; x + 1 < kSide; ++x) {
            // For x = 0, y = 1 this gives a = 141, b = 142, c = 282, d = 283. The two triangles
            // share the edge b-c and wind the same way, so the whole sheet faces one side.
            const int a = y * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    }
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    return mesh;
}

// A truck body with the grid as its body mesh and its (inactive) mesh collider.
Ref<longhaul::VehicleDamageDeformer> MakeTruck() {
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-deformer");
    longhaul::RegisterGameTypes();
    Ref<GameObject> truck = GameObject::Create("Truck");
    // The truck stays inactive while it is put together, so that the deformer becomes active with
    // its body mesh and collider already in place. Nothing in this setup fills meshFilters, yet
    // the benchmarks take its front(), so the deformer has to find the child's filter itself.
    truck->SetActive(false);
    truck->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Ref<GameObject> body = GameObject::Create("BodyMesh");
    body->transform()->SetParent(truck->transform(), false);
    const Ref<Mesh> mesh = GridMesh();
    body->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    Ref<MeshCollider> collider = body->AddComponent<MeshCollider>();
    collider->SetSharedMesh(mesh);
    collider->SetEnabled(false);
    Ref<longhaul::VehicleDamageDeformer> deformer = truck->AddComponent<longhaul::VehicleDamageDeformer>();
    deformer->meshCollider = collider;
    truck->SetActive(true);
    return deformer;
}

// The contact lies in the middle of the sheet: 1.4 / 0.02 = 70, the vertex in column 70 of row 70.
// It is given in world space, hence TransformPoint. The relative velocity is parallel to the
// normal, so the full 20 counts as head-on speed.
Collision SideHit(const Transform& body) {
    Collision c;
    c.relativeVelocity = Vector3(0.0f, 0.0f, 20.0f);
    ContactPoint contact;
    contact.point = body.TransformPoint(Vector3(1.4f, 1.4f, 0.0f));
    contact.normal = Vector3(0.0f, 0.0f, 1.0f);
    c.contacts.push_back(contact);
    return c;
}

void BM_DeformerImpact20k(benchmark::State& state) {
    Ref<longhaul::VehicleDamageDeformer> deformer = MakeTruck();
    const Collision hit = SideHit(*deformer->meshFilters.front()->transform());
    // The same deformer takes the same hit in each iteration; the mesh is not restored in between,
    // so later hits land on a body that was already struck.
    for (auto _ : state) deformer->OnImpact(hit);
    state.counters["vertices"] = double(deformer->meshFilters.front()->sharedMesh()->vertices().size());
}
BENCHMARK(BM_DeformerImpact20k)->Unit(benchmark::kMicrosecond);

void BM_DeformerRepairFrame20k(benchmark::State& state) {
    Ref<longhaul::VehicleDamageDeformer> deformer = MakeTruck();
    const Collision hit = SideHit(*deformer->meshFilters.front()->transform());
    for (auto _ : state) {
        // The new damage is made with the clock stopped. Without it, later iterations could time a
        // repair with nothing left to move.
        state.PauseTiming();
        deformer->OnImpact(hit);
        // Set again for each iteration, so that a step which ends the repair does not leave the
        // next one without a request.
        deformer->repairRequested = true;
        state.ResumeTiming();
        deformer->RepairStep();
    }
    state.counters["vertices"] = double(deformer->meshFilters.front()->sharedMesh()->vertices().size());
}
BENCHMARK(BM_DeformerRepairFrame20k)->Unit(benchmark::kMicrosecond);

void BM_PresentationFrame(benchmark::State& state) {
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-presentation");
    longhaul::RegisterGameTypes();
    // The asset path must be set before anything reads content, such as the Starter definition
    // loaded below.
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    Physics::ApplyContentSettings();
    GameObject::Create("GameEvents")->AddComponent<longhaul::GameEvents>();
    GameObject::Create(std::string(longhaul::TruckEvents::kObjectName))->AddComponent<longhaul::TruckEvents>();
    Ref<longhaul::GameManager> manager = GameObject::Create("GameManager")->AddComponent<longhaul::GameManager>();
    manager->profile = std::make_shared<longhaul::PlayerProfile>();
    auto record = std::make_shared<longhaul::TruckRecord>(Resources::Load<longhaul::TruckDefinition>("definitions/trucks/Starter"));
    // The record gets its parts before the spawner builds a truck from it.
    longhaul::GameServices::GetPartShop().InitDefaultParts(*record);
    manager->profile->trucks = {record};
    Ref<GameObject> truck = longhaul::GameServices::GetTruckSpawner().SpawnDrivingTruck(record);
    Ref<GameObject> cameraObject = GameObject::Create("Main Camera");
    cameraObject->AddComponent<Camera>();
    cameraObject->AddComponent<longhaul::CameraModeSwitcher>();
    Ref<longhaul::DrivingCamera> camera = cameraObject->AddComponent<longhaul::DrivingCamera>();
    // One simulated second (30 frames of 1/30 s) lets the spawned objects start up and settle, so
    // that their first-frame work stays out of the timing.
    for (int i = 0; i < 30; ++i) PlayerLoop::RunFrame(1.0 / 30.0);
    Ref<longhaul::TruckAudio> audio = truck->GetComponent<longhaul::TruckAudio>();
    // Passing true includes gauges on inactive objects. The list is gathered once, which keeps the
    // search through the truck's children out of the timed loop.
    const std::vector<Ref<longhaul::DashboardGauge>> gauges = truck->GetComponentsInChildren<longhaul::DashboardGauge>(true);
    for (auto _ : state) {
        // The methods are called directly instead of through PlayerLoop::RunFrame, so physics and
        // the other components do not count. The camera keeps the loop's order, fixed step before
        // late update.
        audio->Update();
        camera->FixedUpdate();
        camera->LateUpdate();
        for (const Ref<longhaul::DashboardGauge>& gauge : gauges) gauge->Update();
    }
    state.counters["wheels"] = double(truck->GetComponent<longhaul::VehicleAxleSetup>()->allWheels.size());
    state.counters["gauges"] = double(gauges.size());
}
BENCHMARK(BM_PresentationFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
