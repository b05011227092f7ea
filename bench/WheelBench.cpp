// Costs of the truck's wheels: one evaluation of the combined tyre forces, the peak-slip tables
// that every tyre change rebuilds, and one fixed step of a 6x4 truck body (chassis, six wheels
// and the world step) beside Bullet's own raycast vehicle with six wheels and the same mass, in
// a world built the same way (a box chassis on static ground, drive torque on the rear four
// wheels and steering on the front two every step, the same step, one thread). The ratio to read
// is TruckBodyStep / BulletSixWheelStep. Both report as "grounded" the share of wheel-steps whose
// ray found the ground, so both are seen to measure a body on its wheels.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BulletPlaneWorld.h"
#include "game/flow/GameTypes.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Application.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"

using namespace engine;
using longhaul::AxleSettings;
using longhaul::TyreCoefficientSets;
using longhaul::TyreWheel;
using longhaul::VehicleAxleSetup;
using longhaul::VehicleChassis;

namespace {

constexpr float kStep = 0.02f;
constexpr float kMass = 6000.0f;
constexpr float kDriveTorque = 400.0f;  // N m on each driven wheel
constexpr int kSteps = 2000;

void FreshEngine() {
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-wheels");
    longhaul::RegisterGameTypes();
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    Time::SetFixedDeltaTime(kStep);
}

// A wheel with the pack's truck tyre and its peak tables, on a body of its own.
Ref<TyreWheel> LoneWheel() {
    auto owner = GameObject::Create("Owner");
    owner->AddComponent<Rigidbody>()->SetMass(kMass);
    auto go = GameObject::Create("Wheel");
    go->transform()->SetParent(owner->transform(), false);
    auto wheel = go->AddComponent<TyreWheel>();
    if (auto sets = TyreCoefficientSets::Shared()) {
        wheel->lateralCoefficients = *sets->Lateral(0);
        wheel->longitudinalCoefficients = *sets->Longitudinal(0);
        wheel->aligningCoefficients = *sets->Aligning(0);
    }
    wheel->BuildPeakSlipTables(TyreWheel::kPeakTableSize);
    return wheel;
}

// One call at a time, over a spread of loads and slip states so that every curve term works.
void BM_CombinedForces(benchmark::State& state) {
    FreshEngine();
    auto wheel = LoneWheel();
    wheel->longitudinalSpeed = 15.0f;
    wheel->lateralSpeed = 0.6f;
    wheel->angularVelocity = 15.5f / wheel->radius;
    int i = 0;
    for (auto _ : state) {
        wheel->slipStateX = 0.01f * float(i % 16);
        wheel->slipStateY = 0.004f * float(i % 32) - 0.06f;
        wheel->CombinedForces(4000.0f + 1000.0f * float(i % 25));
        benchmark::DoNotOptimize(wheel->longitudinalForce);
        benchmark::DoNotOptimize(wheel->lateralForce);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    Engine::Reset();
}
BENCHMARK(BM_CombinedForces)->Unit(benchmark::kNanosecond);

void BM_BuildPeakSlipTables(benchmark::State& state) {
    FreshEngine();
    auto wheel = LoneWheel();
    for (auto _ : state) {
        wheel->BuildPeakSlipTables(TyreWheel::kPeakTableSize);
        benchmark::DoNotOptimize(wheel->peakSlipAngleTable.data());
    }
    state.SetItemsProcessed(state.iterations());
    Engine::Reset();
}
BENCHMARK(BM_BuildPeakSlipTables)->Unit(benchmark::kMicrosecond);

// Our 6x4 truck: axles at z = 2, -2 and -3.4, wheels 1 m out and 0.55 m below the body's pivot.
void BM_TruckBodyStep(benchmark::State& state) {
    FreshEngine();
    auto ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({4000, 1, 4000});

    auto truck = GameObject::Create("Truck");
    truck->SetActive(false);
    truck->transform()->SetPosition({0, 1, 0});
    auto body = truck->AddComponent<Rigidbody>();
    body->SetMass(kMass);
    auto box = truck->AddComponent<BoxCollider>();
    box->SetSize({2.0f, 0.6f, 7.0f});
    box->SetCenter({0.0f, 0.5f, -0.5f});
    auto axles = truck->AddComponent<VehicleAxleSetup>();
    std::vector<Ref<TyreWheel>> wheels;
    const auto wheel = [&](float x, float z, int index) {
        auto go = GameObject::Create("Wheel" + std::to_string(index));
        go->transform()->SetParent(truck->transform(), false);
        go->transform()->SetLocalPosition({x, -0.55f, z});
        auto w = go->AddComponent<TyreWheel>();
        w->wheelIndex = index;
        wheels.push_back(w);
        return w;
    };
    auto extra = std::make_shared<AxleSettings>();
    for (AxleSettings* a : {axles->frontAxle.get(), axles->rearAxle.get(), extra.get()}) {
        a->springRate = 150000.0f;
        a->bumpDamping = a->reboundDamping = 15000.0f;
        a->brakeTorque = 6000.0f;
    }
    axles->frontAxle->steerAngle = 30.0f;
    axles->frontAxle->leftWheel = wheel(-1.0f, 2.0f, 0);
    axles->frontAxle->rightWheel = wheel(1.0f, 2.0f, 1);
    axles->rearAxle->leftWheel = wheel(-1.0f, -2.0f, 2);
    axles->rearAxle->rightWheel = wheel(1.0f, -2.0f, 3);
    extra->leftWheel = wheel(-1.0f, -3.4f, 4);
    extra->rightWheel = wheel(1.0f, -3.4f, 5);
    axles->extraAxles.push_back(extra);
    truck->AddComponent<VehicleChassis>();
    truck->SetActive(true);
    for (int i = 0; i < 100; ++i) PlayerLoop::RunFrame(kStep);  // settle on the wheels

    int step = 0;
    long grounded = 0;
    const double start = Time::fixedTimeAsDouble();
    for (auto _ : state) {
        const float steer = 0.33f * std::sin(0.01f * float(step));
        for (const auto& w : wheels) {
            if (w->wheelIndex < 2) w->steerInput = steer;
            else w->couplingImpulse = kDriveTorque * kStep;
        }
        PlayerLoop::RunFrame(kStep);
        ++step;
        for (const auto& w : wheels) grounded += w->grounded;
    }
    const double fixedSteps = (Time::fixedTimeAsDouble() - start) / double(kStep);
    state.counters["grounded"] = double(grounded) / double(step * 6);
    state.counters["fixedStepsPerIteration"] = fixedSteps / double(step);
    state.counters["speed"] = body->velocity().magnitude();
    state.SetItemsProcessed(state.iterations());
    Engine::Reset();
}
BENCHMARK(BM_TruckBodyStep)->Iterations(kSteps)->Unit(benchmark::kMicrosecond);

// Bullet's raycast vehicle: the same mass, body box, wheel places, radius, travel and springs.
void BM_BulletSixWheelStep(benchmark::State& state) {
    BulletPlaneWorld bullet;
    btDiscreteDynamicsWorld& world = bullet.world;
    btBoxShape boxShape(btVector3(1.0f, 0.3f, 3.5f));
    btCompoundShape chassisShape;
    chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.5f, -0.5f)), &boxShape);
    btVector3 inertia;
    chassisShape.calculateLocalInertia(kMass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, &chassisShape, inertia);
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(0, 1, 0));
    btRigidBody body(info);
    body.setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(&body);

    btDefaultVehicleRaycaster raycaster(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 150000.0f / kMass;  // Bullet scales by the chassis mass
    tuning.m_suspensionDamping = 15000.0f / kMass;
    tuning.m_suspensionCompression = 15000.0f / kMass;
    tuning.m_maxSuspensionTravelCm = 20.0f;
    tuning.m_maxSuspensionForce = 100000.0f;
    btRaycastVehicle vehicle(tuning, &body, &raycaster);
    vehicle.setCoordinateSystem(0, 1, 2);
    for (float z : {2.0f, -2.0f, -3.4f}) {
        for (float x : {-1.0f, 1.0f}) {
            vehicle.addWheel(btVector3(x, -0.55f + 0.2f, z), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.2f, 0.34f,
                             tuning, z > 0.0f);
        }
    }
    world.addAction(&vehicle);
    for (int i = 0; i < 100; ++i) world.stepSimulation(kStep, 0);  // settle on the wheels

    int step = 0;
    long grounded = 0;
    for (auto _ : state) {
        const float steer = 0.33f * 30.0f * SIMD_RADS_PER_DEG * std::sin(0.01f * float(step));
        for (int w = 0; w < vehicle.getNumWheels(); ++w) {
            if (w < 2) vehicle.setSteeringValue(steer, w);
            else vehicle.applyEngineForce(kDriveTorque / 0.34f, w);
        }
        world.stepSimulation(kStep, 0);
        ++step;
        for (int w = 0; w < vehicle.getNumWheels(); ++w) grounded += vehicle.getWheelInfo(w).m_raycastInfo.m_isInContact;
    }
    state.counters["grounded"] = double(grounded) / double(step * 6);
    state.counters["speed"] = double(body.getLinearVelocity().length());
    state.SetItemsProcessed(state.iterations());
    world.removeAction(&vehicle);
    world.removeRigidBody(&body);
}
BENCHMARK(BM_BulletSixWheelStep)->Iterations(kSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
