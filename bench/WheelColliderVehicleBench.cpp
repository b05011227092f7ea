// Costs of the wheel-collider vehicle: one physics step of four-wheel cars (the component, its
// wheel colliders and the world step) for 1 and 100 cars, beside Bullet's own raycast vehicle
// with four wheels and the same mass, body box, wheel places, radius and travel, in a world
// built the same way (static ground, half throttle and a slow steering sweep every step, one
// thread). The ratio to read is WheelColliderVehicleStep/N / BulletFourWheelStep/N; both report
// "perVehicleStep_us" and the share of wheel-steps on the ground. Also the tyre-mark ring with
// 1024 marks: one AddMark, and one mesh upload.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BulletPlaneWorld.h"
#include "game/flow/GameTypes.h"
#include "game/vehicle/TyreMarks.h"
#include "game/vehicle/WheelColliderVehicle.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"

using namespace engine;
using longhaul::TyreMarks;
using longhaul::WheelColliderVehicle;
using longhaul::WheelSlot;

namespace {

// Passed to RunFrame as the frame length and set in FreshEngine as the fixed step, so the two
// clocks advance by equal amounts. Bullet gets the same value.
constexpr float kStep = 0.02f;
constexpr float kMass = 1400.0f;
// Metres between car pivots on the grid. With a body 1.8 wide and 4.2 long, neighbours start with
// gaps of 10.2 m in x and 7.8 m in z.
constexpr float kSpacing = 12.0f;
constexpr int kSteps = 500;

void FreshEngine() {
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-wheel-vehicle");
    longhaul::RegisterGameTypes();
    Time::SetFixedDeltaTime(kStep);
}

// Builds one car at the given pivot. The wheel loops put the front pair in slots 0 and 1 and the
// rear pair in 2 and 3, the same order in which the Bullet vehicle gets its wheels.
Ref<WheelColliderVehicle> Car(Vector3 position) {
    auto car = GameObject::Create("Car");
    // Kept inactive while body, box and wheels are put together, so that activation meets a
    // complete car.
    car->SetActive(false);
    car->transform()->SetPosition(position);
    car->AddComponent<Rigidbody>()->SetMass(kMass);
    auto box = car->AddComponent<BoxCollider>();
    box->SetSize({1.8f, 0.5f, 4.2f});
    box->SetCenter({0.0f, 0.55f, 0.0f});
    auto v = car->AddComponent<WheelColliderVehicle>();
    for (float z : {1.3f, -1.3f}) {
        for (float x : {-0.8f, 0.8f}) {
            auto go = GameObject::Create("Wheel");
            go->transform()->SetParent(car->transform(), false);
            go->transform()->SetLocalPosition({x, 0.0f, z});
            auto c = go->AddComponent<WheelCollider>();
            c->radius = 0.33f;
            c->suspensionDistance = 0.2f;
            WheelSlot slot;
            slot.wheelCollider = c;
            // The sign of z picks the axle's job: the front wheels at 1.3 steer and the rear ones
            // at -1.3 drive.
            slot.steer = z > 0.0f;
            slot.drive = z < 0.0f;
            v->wheels.push_back(slot);
        }
    }
    car->SetActive(true);
    // Comes after the slots are filled and the car is active, because the wheels have to be in the
    // list by then.
    v->Setup();
    return v;
}

void BM_WheelColliderVehicleStep(benchmark::State& state) {
    FreshEngine();
    const int count = int(state.range(0));
    auto ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({4000, 1, 4000});
    std::vector<Ref<WheelColliderVehicle>> cars;
    // Rows of ten: car 37 stands at x = 84, z = 36. The pivot height of 0.55 is just above radius
    // plus travel (0.53), so each car starts with a short drop that the settling frames absorb.
    for (int i = 0; i < count; ++i) cars.push_back(Car({kSpacing * float(i % 10), 0.55f, kSpacing * float(i / 10)}));
    for (int i = 0; i < 50; ++i) PlayerLoop::RunFrame(kStep);  // settle on the wheels

    int step = 0;
    long grounded = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        // A full sweep takes about 628 steps, so the 500 timed steps cover most of one.
        const float steer = 0.33f * std::sin(0.01f * float(step));
        for (const auto& v : cars) {
            v->steerInput = steer;
            v->throttleInput = 0.5f;
        }
        // This clock spans the frame alone. The benchmark's own time also includes setting the
        // inputs and counting the grounded wheels.
        const auto t0 = std::chrono::steady_clock::now();
        PlayerLoop::RunFrame(kStep);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++step;
        for (const auto& v : cars) {
            for (const auto& ws : v->wheelStates()) grounded += ws.grounded;
        }
    }
    state.counters["grounded"] = double(grounded) / double(step * count * 4);
    // Mean cost of one car in one step: 1 s spent on 500 steps of 100 cars gives 20 us.
    state.counters["perVehicleStep_us"] = seconds * 1e6 / double(step * count);
    state.counters["speed"] = cars[0]->body()->velocity().magnitude();
    state.SetItemsProcessed(state.iterations() * count);
    Engine::Reset();
}
// The iteration count is fixed because steering depends on the step number; both vehicles then
// play the same 500 steps.
BENCHMARK(BM_WheelColliderVehicleStep)->Arg(1)->Arg(100)->Iterations(kSteps)->Unit(benchmark::kMicrosecond);

void BM_BulletFourWheelStep(benchmark::State& state) {
    const int count = int(state.range(0));
    BulletPlaneWorld bullet;
    btDiscreteDynamicsWorld& world = bullet.world;
    // Bullet takes half extents, so this is the 1.8 x 0.5 x 4.2 box of Car.
    btBoxShape boxShape(btVector3(0.9f, 0.25f, 2.1f));
    btCompoundShape chassisShape;
    // A Bullet body's origin is its centre of mass. The compound lifts the box 0.55 above it and
    // leaves the origin at the height of the wheel mounts.
    chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.55f, 0)), &boxShape);
    btVector3 inertia;
    chassisShape.calculateLocalInertia(kMass, inertia);
    btDefaultVehicleRaycaster raycaster(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    // 35000 / 1400 gives a stiffness of 25, and the damping values below come to about 3.2.
    tuning.m_suspensionStiffness = 35000.0f / kMass;  // Bullet scales by the chassis mass
    tuning.m_suspensionDamping = 4500.0f / kMass;
    tuning.m_suspensionCompression = 4500.0f / kMass;
    // In centimetres, matching the 0.2 m suspensionDistance of Car.
    tuning.m_maxSuspensionTravelCm = 20.0f;
    tuning.m_maxSuspensionForce = 100000.0f;
    // The world and the vehicles hold plain pointers to these objects, so each is allocated on its
    // own and keeps its address as the vectors grow.
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    for (int i = 0; i < count; ++i) {
        btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, &chassisShape, inertia);
        info.m_startWorldTransform =
            btTransform(btQuaternion::getIdentity(), btVector3(kSpacing * float(i % 10), 0.55f, kSpacing * float(i / 10)));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        // A sleeping body would drop out of the simulation and make the step look cheaper.
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
        vehicles.push_back(std::make_unique<btRaycastVehicle>(tuning, bodies.back().get(), &raycaster));
        btRaycastVehicle& vehicle = *vehicles.back();
        // Axis indices for right, up and forward: x, y and z.
        vehicle.setCoordinateSystem(0, 1, 2);
        for (float z : {1.3f, -1.3f}) {
            for (float x : {-0.8f, 0.8f}) {
                vehicle.addWheel(btVector3(x, 0.0f, z), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.2f, 0.33f, tuning,
                                 z > 0.0f);
            }
        }
        // As an action, the vehicle is updated by the world inside each step, so its ray casts and
        // wheel forces fall within the timed call.
        world.addAction(&vehicle);
    }
    // With zero substeps allowed, Bullet takes exactly one step of the length given instead of
    // splitting or interpolating it.
    for (int i = 0; i < 50; ++i) world.stepSimulation(kStep, 0);  // settle on the wheels

    int step = 0;
    long grounded = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        // Bullet wants radians: the peak is 0.33 of 35 degrees, 11.55 degrees or about 0.2 rad.
        const float steer = 0.33f * 35.0f * SIMD_RADS_PER_DEG * std::sin(0.01f * float(step));
        for (auto& vehicle : vehicles) {
            // Wheels 0 and 1 are the front pair; each rear wheel gets a force of 1000, half of
            // 2000 to match the half throttle.
            for (int w = 0; w < 4; ++w) {
                if (w < 2) vehicle->setSteeringValue(steer, w);
                else vehicle->applyEngineForce(0.5f * 2000.0f, w);
            }
        }
        const auto t0 = std::chrono::steady_clock::now();
        world.stepSimulation(kStep, 0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++step;
        for (auto& vehicle : vehicles) {
            for (int w = 0; w < 4; ++w) grounded += vehicle->getWheelInfo(w).m_raycastInfo.m_isInContact;
        }
    }
    state.counters["grounded"] = double(grounded) / double(step * count * 4);
    state.counters["perVehicleStep_us"] = seconds * 1e6 / double(step * count);
    state.counters["speed"] = double(bodies[0]->getLinearVelocity().length());
    state.SetItemsProcessed(state.iterations() * count);
    // The world is declared first and so destroyed last. Vehicles and then bodies are taken out
    // here, before their owners free them and leave the world with dangling pointers.
    for (auto& vehicle : vehicles) world.removeAction(vehicle.get());
    for (auto& body : bodies) world.removeRigidBody(body.get());
}
BENCHMARK(BM_BulletFourWheelStep)->Arg(1)->Arg(100)->Iterations(kSteps)->Unit(benchmark::kMicrosecond);

Ref<TyreMarks> Marks() {
    auto go = GameObject::Create("Marks");
    auto marks = go->AddComponent<TyreMarks>();
    // Set before the first frame, since Start runs within it.
    marks->maxMarks = 1024;
    PlayerLoop::RunFrame(kStep);  // Start builds the mesh
    return marks;
}

// Two wheels laying strips in a circle, one mark each call.
void BM_TyreMarksAddMark(benchmark::State& state) {
    FreshEngine();
    auto marks = Marks();
    // Each wheel keeps the index returned by its own last AddMark, so the two strips stay separate
    // although their calls alternate.
    int previous[2] = {-1, -1};
    int i = 0;
    for (auto _ : state) {
        // Integer division gives both wheels the same angle: calls 200 and 201 both use 1.0 rad,
        // at radii 20 and 21.5. Successive marks of the inner strip lie about 0.2 m apart.
        const float a = 0.01f * float(i / 2);
        const int w = i & 1;
        const float r = 20.0f + 1.5f * float(w);
        previous[w] = marks->AddMark(previous[w], {r * std::cos(a), 0, r * std::sin(a)}, Vector3::up, 0.8f, 1.0f, 0.3f);
        benchmark::DoNotOptimize(previous[w]);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    Engine::Reset();
}
BENCHMARK(BM_TyreMarksAddMark)->Unit(benchmark::kNanosecond);

// The full ring (1024 quads) uploaded after one new mark.
void BM_TyreMarksUpload(benchmark::State& state) {
    FreshEngine();
    auto marks = Marks();
    int previous = -1;
    int i = 0;
    // 2100 marks are more than twice the 1024 limit, so the ring has wrapped before timing starts.
    for (; i < 2100; ++i) previous = marks->AddMark(previous, {0, 0, 0.2f * float(i)}, Vector3::up, 0.8f, 1.0f, 0.3f);
    for (auto _ : state) {
        // Adding the mark is left out of the time, and i runs on from 2100 so the strip continues
        // at the same 0.2 m spacing.
        state.PauseTiming();
        previous = marks->AddMark(previous, {0, 0, 0.2f * float(i++)}, Vector3::up, 0.8f, 1.0f, 0.3f);
        state.ResumeTiming();
        marks->UpdateMesh();
    }
    // A running total from the component, not a figure per iteration.
    state.counters["uploads"] = double(marks->uploads());
    state.SetItemsProcessed(state.iterations());
    Engine::Reset();
}
BENCHMARK(BM_TyreMarksUpload)->Unit(benchmark::kMicrosecond);

}  // namespace
