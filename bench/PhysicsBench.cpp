// Physics costs: rays into a world of static boxes and a ground mesh, and vehicle steps of our
// Rigidbody + WheelCollider cars beside Bullet's own raycast vehicle in a world built the same
// way (dbvt broadphase, sequential-impulse solver, the same gravity, step, wheel radius and
// suspension). The ratio to read is ours / Bullet's for the same N, wheel count and step. Each
// series reports as "grounded" the share of wheel-steps whose ray found the ground, so both are
// seen to measure cars on their wheels.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BulletPlaneWorld.h"
#include "platform/assets/Mesh.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/time/Time.h"

using namespace engine;

namespace {

// Fixed so that our cars and Bullet's drive equally long: 2 000 steps are 40 s at 0.02 s, or about
// 16.7 s at 1/120 s.
constexpr int kSteps = 2000;

void BM_Raycast(benchmark::State& state) {
    Engine::Reset();
    for (int i = 0; i < 1000; ++i) {
        auto go = GameObject::Create("Box");
        // Forty columns by 25 rows, 5 m apart, cover x -100 to 95 and z -60 to 60. A 2 m box
        // centred at height 1 rests on the ground at 0.
        go->transform()->SetPosition({float(i % 40) * 5.0f - 100.0f, 1.0f, float(i / 40) * 5.0f - 60.0f});
        go->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
    }
    // A 10 000-triangle ground: a 71 × 71 grid of quads.
    auto mesh = Object::Create<Mesh>();
    // The 72 × 72 vertices, 4 m apart, reach from -142 to 142 on both axes, well past the boxes.
    const int n = 71;
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    for (int z = 0; z <= n; ++z) {
        for (int x = 0; x <= n; ++x) vertices.push_back({float(x) * 4.0f - 142.0f, 0.0f, float(z) * 4.0f - 142.0f});
    }
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            int a = z * (n + 1) + x;
            // A row holds n + 1 = 72 vertices, so the first quad is 0, 72, 1 and 1, 72, 73. In
            // this order the cross product of a triangle's edges points up, towards the rays.
            triangles.insert(triangles.end(), {a, a + n + 1, a + 1, a + 1, a + n + 1, a + n + 2});
        }
    }
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    GameObject::Create("Ground")->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
    std::vector<Vector3> origins;
    // The multipliers scatter the origins in a fixed order, so successive rays fall far apart: the
    // first starts at (-100, -60), the second at (-63, 31).
    for (int i = 0; i < 1000; ++i) origins.push_back({float((i * 37) % 200) - 100.0f, 20.0f, float((i * 91) % 120) - 60.0f});
    RaycastHit hit;
    for (auto _ : state) {
        for (const Vector3& o : origins) {
            // From height 20 the ray drifts about 2 m in x and 1 m in z before it meets the
            // ground, so the 100 m limit is ample and each ray ends on a box or the ground.
            bool got = Physics::Raycast(o, Vector3(0.1f, -1.0f, 0.05f), hit, 100.0f);
            benchmark::DoNotOptimize(got);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(origins.size()));
    Engine::Reset();
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

// Our car: an 800 kg box chassis on four or six wheel colliders.
void BM_OurVehicles(benchmark::State& state) {
    const int count = int(state.range(0));
    const int wheels = int(state.range(1));
    // The third argument is a rate: 120 gives 1/120 s, and any other value gives 0.02 s.
    const float dt = state.range(2) == 120 ? 1.0f / 120.0f : 0.02f;
    Engine::Reset();
    Time::SetFixedDeltaTime(dt);
    auto ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({4000, 1, 4000});
    std::vector<Ref<WheelCollider>> all;
    for (int v = 0; v < count; ++v) {
        auto car = GameObject::Create("Car");
        car->transform()->SetPosition({float(v % 10) * 8.0f, 0.75f, float(v / 10) * 10.0f});
        car->AddComponent<BoxCollider>()->SetSize({1.6f, 0.5f, 4.0f});
        car->AddComponent<Rigidbody>()->SetMass(800.0f);
        const int axles = wheels / 2;
        for (int a = 0; a < axles; ++a) {
            for (float x : {-0.8f, 0.8f}) {
                auto w = GameObject::Create("Wheel");
                w->transform()->SetParent(car->transform(), false);
                // Spreads the axles evenly from z 1.5 to -1.5: two axles at the ends, three at
                // 1.5, 0 and -1.5. It needs at least four wheels, as one axle would divide by
                // zero.
                w->transform()->SetLocalPosition({x, 0, 1.5f - 3.0f * float(a) / float(axles - 1)});
                auto wc = w->AddComponent<WheelCollider>();
                // One sub-step on either side of the speed threshold, so a wheel is worked out
                // once per step, as in Bullet's vehicle.
                wc->ConfigureVehicleSubsteps(5.0f, 1, 1);
                all.push_back(wc);
            }
        }
    }
    int step = 0;
    long grounded = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < all.size(); ++i) {
            all[i]->motorTorque = 400.0f;
            // Wheels are stored car by car with the front axle first, so the first two of each
            // group steer: with six wheels, indices 6 and 7 are the second car's front pair.
            if (i % size_t(wheels) < 2) all[i]->steerAngle = 10.0f * std::sin(0.01f * float(step));
        }
        Physics::Simulate(dt);
        ++step;
        for (auto& w : all) grounded += w->isGrounded();
    }
    // 1.0 means that every wheel touched the ground after every step; ten four-wheeled cars give
    // 80 000 wheel-steps to divide by.
    state.counters["grounded"] = double(grounded) / double(step * all.size());
    state.SetItemsProcessed(state.iterations() * count);
    Engine::Reset();
}

// Bullet's own raycast vehicle in a world built the same way.
void BM_BulletVehicles(benchmark::State& state) {
    const int count = int(state.range(0));
    const int wheels = int(state.range(1));
    const float dt = state.range(2) == 120 ? 1.0f / 120.0f : 0.02f;
    BulletPlaneWorld bullet;
    btDiscreteDynamicsWorld& world = bullet.world;
    // Bullet takes half extents, so this is the same 1.6 × 0.5 × 4 m box. All the bodies share the
    // one shape.
    btBoxShape chassisShape(btVector3(0.8f, 0.25f, 2.0f));
    btDefaultVehicleRaycaster raycaster(&world);
    // Declared after the world and before the vehicles, so that vehicles, which point to their
    // bodies, are destroyed first and the world last.
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    btRaycastVehicle::btVehicleTuning tuning;
    // Bullet multiplies the suspension force by the chassis mass, hence the division by 800. Four
    // wheels give 43.75, and six give 65.6.
    tuning.m_suspensionStiffness = 35000.0f / 800.0f * float(wheels) / 4.0f;
    tuning.m_suspensionDamping = 4500.0f / 800.0f;
    tuning.m_suspensionCompression = 4500.0f / 800.0f;
    // In centimetres, so it equals the 0.3 m rest length passed to addWheel.
    tuning.m_maxSuspensionTravelCm = 30.0f;
    for (int v = 0; v < count; ++v) {
        btVector3 inertia;
        chassisShape.calculateLocalInertia(800.0f, inertia);
        btTransform start(btQuaternion::getIdentity(), btVector3(float(v % 10) * 8.0f, 0.75f, float(v / 10) * 10.0f));
        btRigidBody::btRigidBodyConstructionInfo info(800.0f, nullptr, &chassisShape, inertia);
        info.m_startWorldTransform = start;
        auto body = std::make_unique<btRigidBody>(info);
        // A car that fell asleep would cost almost nothing and spoil the comparison.
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get());
        auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body.get(), &raycaster);
        // Axis indices for right, up and forward: x, y and z.
        vehicle->setCoordinateSystem(0, 1, 2);
        const int axles = wheels / 2;
        for (int a = 0; a < axles; ++a) {
            for (float x : {-0.8f, 0.8f}) {
                vehicle->addWheel(btVector3(x, 0, 1.5f - 3.0f * float(a) / float(axles - 1)), btVector3(0, -1, 0),
                                  btVector3(-1, 0, 0), 0.3f, 0.5f, tuning, a == 0);
            }
        }
        world.addAction(vehicle.get());
        bodies.push_back(std::move(body));
        vehicles.push_back(std::move(vehicle));
    }
    int step = 0;
    long grounded = 0;
    for (auto _ : state) {
        for (auto& vehicle : vehicles) {
            for (int w = 0; w < vehicle->getNumWheels(); ++w) {
                // Bullet wants a force at the tyre: 400 Nm on a 0.5 m wheel is 800 N, matching our
                // motorTorque.
                vehicle->applyEngineForce(400.0f / 0.5f, w);
                // addWheel was called front axle first, so wheels 0 and 1 steer. Bullet takes
                // radians, our wheel degrees.
                if (w < 2) vehicle->setSteeringValue(10.0f * SIMD_RADS_PER_DEG * std::sin(0.01f * float(step)), w);
            }
        }
        // With zero sub-steps Bullet makes one step of exactly dt instead of cutting time into its
        // own fixed steps.
        world.stepSimulation(dt, 0);
        ++step;
        for (auto& vehicle : vehicles) {
            for (int w = 0; w < vehicle->getNumWheels(); ++w) grounded += vehicle->getWheelInfo(w).m_raycastInfo.m_isInContact;
        }
    }
    state.counters["grounded"] = double(grounded) / double(step * count * wheels);
    state.SetItemsProcessed(state.iterations() * count);
    // The world keeps plain pointers, so vehicles and bodies are taken out before their owners
    // free them.
    for (auto& vehicle : vehicles) world.removeAction(vehicle.get());
    for (auto& body : bodies) world.removeRigidBody(body.get());
}

// Gives both series the same 12 combinations, so each of our rows has a Bullet row with the same
// arguments.
void VehicleArgs(benchmark::internal::Benchmark* b) {
    for (int hz : {120, 50}) {
        for (int wheels : {4, 6}) {
            for (int n : {1, 10, 100}) b->Args({n, wheels, hz});
        }
    }
    b->ArgNames({"N", "wheels", "hz"})->Iterations(kSteps)->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_OurVehicles)->Apply(VehicleArgs);
BENCHMARK(BM_BulletVehicles)->Apply(VehicleArgs);

}  // namespace
