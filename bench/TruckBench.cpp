// Costs of the player truck: one physics step of N default trucks (chassis, six wheels,
// drivetrain, input step, stabiliser, drag and the world step, run as one 0.02 s frame) beside
// Bullet's own raycast vehicle with six wheels and the same mass in a world built as in
// PhysicsBench; the truck with its trailer (twelve wheels) alone; and the wall time of a 60 s
// scripted drive through the headless run. The ratio to read is ours / Bullet's per vehicle-step
// for the same N.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "BulletPlaneWorld.h"
#include "game/flow/DriveScript.h"
#include "game/flow/GameTypes.h"
#include "game/flow/HeadlessSession.h"
#include "platform/assets/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/InputSettings.h"
#include "platform/io/Application.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"

namespace {

using namespace engine;

// Compares the game's trucks with Bullet's raycast vehicles, and times a whole scripted drive.
// Both sides advance by the same 0.02 s step, warm up for 150 steps and are then timed for the
// same number of steps, so their per-vehicle rates can be set side by side. The game's stepping
// cases get their scene from Drive, which boots the engine, starts a scripted session, loads the
// ground and places the trucks. The scripted drive repeats such a set-up inside its timed loop,
// because there the set-up is part of the cost.
constexpr double kStep = 0.02;
// 1000 steps are 20 s of simulated time. After the 3 s warm-up the timing stops at 23 s, well
// before the 60 s end of the script.
constexpr int kSteps = 1000;

// The start button is held for 1.5 s, then the throttle is pressed at 2 s and no later step
// releases it. The timed frames, which begin at 3 s, therefore measure a truck under throttle.
const char* const kPullAway = R"({ "source": "Tilt", "end": 60, "steps": [
    { "at": 0.00, "raise": "UIEvents.OnEngineStartPressed" },
    { "at": 1.50, "raise": "UIEvents.OnEngineStartReleased" },
    { "at": 2.00, "call": "PressThrottle" } ] })";

void Boot() {
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-truck");
    longhaul::RegisterGameTypes();
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    Physics::ApplyContentSettings();
    InputSettings::ApplyContentSettings();
}

// The test ground with its truck driven by `script`, `extra` more trucks beside it and its trailer
// only when `withTrailer`, after 3 s.
Ref<longhaul::HeadlessSession> Drive(const char* script, int extra, bool withTrailer) {
    Boot();
    std::string error;
    std::optional<longhaul::DriveScript> drive = longhaul::DriveScriptReader::Parse(script, "bench.json", error);
    // The parser's message is dropped here; callers see only a null session, as they do when the
    // scene fails to load.
    if (!drive) return nullptr;
    Ref<longhaul::HeadlessSession> session =
        GameObject::Create("HeadlessSession")->AddComponent<longhaul::HeadlessSession>();
    // An empty sink keeps the session's text out of the benchmark's own output.
    session->output = [](const std::string&) {};
    session->playsCareer = false;
    // The session has its script before the scene is loaded and before any frame runs, so the
    // script covers the drive from its first frame.
    session->PlayDrive(*drive);
    if (!SceneManager::LoadScene("TestGround")) return nullptr;
    // Removed at once, so that the trailer takes part in no frame of the warm-up.
    if (!withTrailer) Object::DestroyImmediate(GameObject::Find("BoxTrailer"));
    Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/trucks/StarterTruck");
    for (int i = 0; i < extra && prefab; ++i) {
        // Ten columns 8 m apart, with rows 20 m apart. Columns start at x = 8, leaving x = 0 free:
        // i = 9 gives (80, -900) and i = 10 gives (8, -880).
        const float x = float(1 + i % 10) * 8.0f;
        const float z = -900.0f + float(i / 10) * 20.0f;
        Object::Instantiate(prefab, Vector3(x, 0.02f, z), Quaternion::identity);
    }
    for (int i = 0; i < 150; ++i) PlayerLoop::RunFrame(kStep);
    return session;
}

void BM_Trucks(benchmark::State& state) {
    const int count = int(state.range(0));
    // The scene brings one truck of its own, so N = 20 asks for 19 more.
    Ref<longhaul::HeadlessSession> session = Drive(kPullAway, count - 1, false);
    if (!session) {
        state.SkipWithError("the test ground did not load");
        return;
    }
    for (auto _ : state) PlayerLoop::RunFrame(kStep);
    // An item is one truck advanced by one step: 1000 frames of 20 trucks count as 20 000.
    state.SetItemsProcessed(state.iterations() * count);
    Engine::Reset();
}
BENCHMARK(BM_Trucks)->Arg(1)->Arg(20)->ArgName("N")->Iterations(kSteps)->Unit(benchmark::kMicrosecond);

void BM_TruckWithTrailer(benchmark::State& state) {
    Ref<longhaul::HeadlessSession> session = Drive(
        R"({ "source": "Tilt", "trailer": true, "trailerCargo": 24500, "end": 600, "steps": [
            { "at": 0.00, "raise": "UIEvents.OnEngineStartPressed" },
            { "at": 1.50, "raise": "UIEvents.OnEngineStartReleased" },
            { "at": 2.00, "call": "PressThrottle" } ] })",
        0, true);
    if (!session) {
        state.SkipWithError("the test ground did not load");
        return;
    }
    for (auto _ : state) PlayerLoop::RunFrame(kStep);
    // Truck and trailer together count as one vehicle.
    state.SetItemsProcessed(state.iterations());
    Engine::Reset();
}
BENCHMARK(BM_TruckWithTrailer)->Iterations(kSteps)->Unit(benchmark::kMicrosecond);

// Bullet's raycast vehicle: six wheels, 8500 kg, the truck's wheel radius, spring and travel.
void BM_BulletTrucks(benchmark::State& state) {
    const int count = int(state.range(0));
    const float mass = 8500.0f;
    BulletPlaneWorld bullet;
    btDiscreteDynamicsWorld& world = bullet.world;
    // Bullet takes half extents, so the chassis is 2.5 m wide, 1.2 m high and 6.6 m long.
    btBoxShape chassisShape(btVector3(1.25f, 0.6f, 3.3f));
    btDefaultVehicleRaycaster raycaster(&world);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    btRaycastVehicle::btVehicleTuning tuning;
    // Bullet multiplies the suspension force by the chassis mass, so spring and damper rates are
    // divided by it first: 300000 / 8500 is about 35.3.
    tuning.m_suspensionStiffness = 300000.0f / mass;
    tuning.m_suspensionDamping = 15000.0f / mass;
    tuning.m_suspensionCompression = 15000.0f / mass;
    tuning.m_maxSuspensionTravelCm = 20.0f;
    tuning.m_maxSuspensionForce = 200000.0f;  // the default 6 kN cannot carry a truck
    // One front axle and two behind. The first is flagged as the front one when its wheels are
    // added.
    const float axleZ[] = {1.95f, -1.3f, -2.6f};
    for (int v = 0; v < count; ++v) {
        btVector3 inertia;
        chassisShape.calculateLocalInertia(mass, inertia);
        btTransform start(btQuaternion::getIdentity(),
                          btVector3(float(v % 10) * 8.0f, 1.2f, float(v / 10) * 20.0f));
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &chassisShape, inertia);
        info.m_startWorldTransform = start;
        auto body = std::make_unique<btRigidBody>(info);
        // A body that fell asleep would make the step cheaper, so sleeping is turned off.
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get());
        auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body.get(), &raycaster);
        // The axis indices for right, up and forward: x, y and z.
        vehicle->setCoordinateSystem(0, 1, 2);
        for (int a = 0; a < 3; ++a) {
            // Wheels are numbered in the order added: 0 and 1 are in front, 2 to 5 behind. The
            // drive force below relies on this order.
            for (float x : {-1.0f, 1.0f}) {
                vehicle->addWheel(btVector3(x, -0.75f, axleZ[a]), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.2f,
                                  0.52f, tuning, a == 0);
            }
        }
        // As an action, the vehicle has its suspension and wheel forces updated within the world's
        // step. The world keeps only a raw pointer; the vector owns the vehicle.
        world.addAction(vehicle.get());
        bodies.push_back(std::move(body));
        vehicles.push_back(std::move(vehicle));
    }
    // With 0 as the maximum of substeps, Bullet makes exactly one step of the given length and
    // does not split it into fixed ones.
    for (int i = 0; i < 150; ++i) world.stepSimulation(float(kStep), 0);
    // The chassis height after settling shows whether the springs carry the weight.
    state.counters["height"] = bodies.empty() ? 0.0 : double(bodies[0]->getCenterOfMassPosition().y());
    int step = 0;
    long grounded = 0;
    for (auto _ : state) {
        for (auto& vehicle : vehicles) {
            // Only the four rear wheels are driven. The product, 55 200, is shared by four and
            // divided by the 0.52 m wheel radius, which makes a force of about 26 500 N per wheel.
            for (int w = 2; w < vehicle->getNumWheels(); ++w) vehicle->applyEngineForce(2300.0f * 24.0f / 4.0f / 0.52f, w);
        }
        world.stepSimulation(float(kStep), 0);
        ++step;
        for (auto& vehicle : vehicles) {
            for (int w = 0; w < vehicle->getNumWheels(); ++w) grounded += vehicle->getWheelInfo(w).m_raycastInfo.m_isInContact;
        }
    }
    // The share of wheel-steps with ground contact, out of 1000 x 20 x 6 = 120 000 for N = 20. A
    // value of 1 means no wheel ever lifted.
    state.counters["grounded"] = double(grounded) / double(step * count * 6);
    state.SetItemsProcessed(state.iterations() * count);
    // The world holds raw pointers and outlives both vectors, being declared before them, so
    // everything is detached before its owner frees it.
    for (auto& vehicle : vehicles) world.removeAction(vehicle.get());
    for (auto& body : bodies) world.removeRigidBody(body.get());
}
BENCHMARK(BM_BulletTrucks)->Arg(1)->Arg(20)->ArgName("N")->Iterations(kSteps)->Unit(benchmark::kMicrosecond);

// The whole headless run of a 60 s script: scene load, 3000 frames of 0.02 s, the trace.
void BM_ScriptedDrive60s(benchmark::State& state) {
    for (auto _ : state) {
        // Boot also clears away the previous iteration's session and scene.
        Boot();
        std::string error;
        std::optional<longhaul::DriveScript> drive = longhaul::DriveScriptReader::Parse(kPullAway, "bench.json", error);
        Ref<longhaul::HeadlessSession> session =
            GameObject::Create("HeadlessSession")->AddComponent<longhaul::HeadlessSession>();
        session->output = [](const std::string&) {};
        session->playsCareer = false;
        session->PlayDrive(*drive);
        SceneManager::LoadScene("TestGround");
        // The script needs about 3000 frames; the limit of 4000, or 80 s, ends a drive that
        // neither completes nor fails.
        for (int i = 0; i < 4000 && !session->complete() && !session->failed(); ++i) PlayerLoop::RunFrame(kStep);
        if (!session->complete()) state.SkipWithError("the drive did not complete");
    }
    Engine::Reset();
}
// Each iteration is a full drive, so the count is fixed at three.
BENCHMARK(BM_ScriptedDrive60s)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
