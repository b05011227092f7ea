#pragma once
// Trucks built in code on a flat static ground: a body with its axle set-up, chassis and wheels.
#include <vector>

#include "game/events/TruckEvents.h"
#include "game/vehicle/AerodynamicDrag.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/FuelTank.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {

struct TruckBody {
    Ref<GameObject> object;
    Ref<Rigidbody> body;
    Ref<VehicleAxleSetup> axles;
    Ref<VehicleChassis> chassis;
    std::vector<Ref<TyreWheel>> wheels;

    float LoadSum() const {
        float sum = 0.0f;
        for (const auto& w : wheels) sum += w->load;
        return sum;
    }
    void Set(float brake, float handbrake, float steer) const {
        for (const auto& w : wheels) {
            w->brakeInput = brake;
            w->handbrakeInput = handbrake;
            w->steerInput = steer;
        }
    }
};

// A driver that writes the drivetrain's throttle as the input sources do: the wanted throttle,
// forced to 0 while a shift runs and then held at least at the idle throttle, 0 while the rev
// limiter cuts and the raw value in the step after; with the automatic gearbox, throttle in
// neutral selects first gear. It also writes the display speed in km/h.
class TestThrottleSource : public VehicleInput {
public:
    Ref<Drivetrain> drivetrain;
    float wanted = 0.0f;
    bool selectFirstGear = true;

    void FixedUpdate() override {
        Drivetrain& d = *drivetrain;
        if (selectFirstGear && wanted > 0.0f && d.automaticGearbox && d.gear == d.neutralGear && !d.shifting) {
            d.RequestGear(d.firstGear);
        }
        float t = d.shifting ? 0.0f : wanted;
        if (d.limiterCut) t = 0.0f;
        else if (d.limiterReleased) t = wanted;
        else t = Mathf::Clamp(t, d.idleThrottle, 1.0f);
        d.throttle = t;
        if (d.body) displaySpeed = d.cachedTransform->InverseTransformDirection(d.body->velocity()).z * 3.6f;
    }
};

struct DrivenTruck : TruckBody {
    Ref<Drivetrain> drivetrain;
    Ref<TestThrottleSource> source;
    Ref<FuelTank> tank;
    Ref<AerodynamicDrag> air;
};

class TruckBodyTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
        Time::SetFixedDeltaTime(step);
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
    }

    static Ref<GameObject> Ground(float slopeDegrees = 0.0f) {
        auto ground = GameObject::Create("Ground");
        ground->transform()->SetRotation(Quaternion::Euler(slopeDegrees, 0.0f, 0.0f));
        ground->transform()->SetPosition(ground->transform()->rotation() * Vector3(0.0f, -0.5f, 0.0f));
        ground->AddComponent<BoxCollider>()->SetSize(Vector3(400.0f, 1.0f, 400.0f));
        return ground;
    }

    // A flat strip 40 m wide running 5 km ahead of the origin along +z, for driving runs.
    static Ref<GameObject> Road() {
        auto ground = GameObject::Create("Road");
        ground->transform()->SetPosition(Vector3(0.0f, -0.5f, 2400.0f));
        ground->AddComponent<BoxCollider>()->SetSize(Vector3(40.0f, 1.0f, 5000.0f));
        return ground;
    }

    // Axles at z = 2 (front), -2 (rear) and -3.4 (the extra axle); wheels 1 m out, 0.55 m below
    // the pivot. The set-up is added before the chassis, so that it wakes first.
    static TruckBody Truck(float mass, bool extraAxle, Vector3 position = Vector3(0.0f, 1.0f, 0.0f),
                           Quaternion rotation = Quaternion::identity) {
        TruckBody t;
        t.object = GameObject::Create("TestTruck");
        t.object->SetActive(false);
        t.object->transform()->SetPositionAndRotation(position, rotation);
        t.body = t.object->AddComponent<Rigidbody>();
        t.body->SetMass(mass);
        auto box = t.object->AddComponent<BoxCollider>();
        box->SetSize(Vector3(2.0f, 0.6f, 7.0f));
        box->SetCenter(Vector3(0.0f, 0.5f, -0.5f));
        t.axles = t.object->AddComponent<VehicleAxleSetup>();
        const auto wheel = [&](float x, float z, int index) {
            auto go = GameObject::Create("Wheel" + std::to_string(index));
            go->transform()->SetParent(t.object->transform(), false);
            go->transform()->SetLocalPosition(Vector3(x, -0.55f, z));
            auto w = go->AddComponent<TyreWheel>();
            w->wheelIndex = index;
            t.wheels.push_back(w);
            return w;
        };
        const auto setAxle = [](AxleSettings& a) {
            a.springRate = 150000.0f;
            a.bumpDamping = a.reboundDamping = 15000.0f;
            a.brakeTorque = 6000.0f;
            a.handbrakeTorque = 6000.0f;
        };
        setAxle(*t.axles->frontAxle);
        setAxle(*t.axles->rearAxle);
        t.axles->frontAxle->steerAngle = 30.0f;
        t.axles->frontAxle->leftWheel = wheel(-1.0f, 2.0f, 0);
        t.axles->frontAxle->rightWheel = wheel(1.0f, 2.0f, 1);
        t.axles->rearAxle->leftWheel = wheel(-1.0f, -2.0f, 2);
        t.axles->rearAxle->rightWheel = wheel(1.0f, -2.0f, 3);
        if (extraAxle) {
            auto extra = std::make_shared<AxleSettings>();
            setAxle(*extra);
            extra->leftWheel = wheel(-1.0f, -3.4f, 4);
            extra->rightWheel = wheel(1.0f, -3.4f, 5);
            t.axles->extraAxles.push_back(extra);
        }
        t.chassis = t.object->AddComponent<VehicleChassis>();
        t.object->SetActive(true);
        return t;
    }

    // After 2 s the wheel loads sum to the weight and the body stays put for 10 s more. The 6x4
    // front tyres carry more than their sidewall can (13.6 kN at 200 kPa) and stand on their
    // rims, which hold the hub instead of letting it sink slowly through the ground.
    static void ExpectStands(bool extraAxle) {
        Ground();
        const float mass = extraAxle ? 6000.0f : 4000.0f;
        TruckBody t = Truck(mass, extraAxle);
        Run(2.0f);
        EXPECT_NEAR(t.LoadSum(), mass * 9.81f, mass * 9.81f * 0.005f) << extraAxle;
        const Vector3 start = t.body->position();
        Run(10.0f);
        EXPECT_LT(Vector3::Distance(t.body->position(), start), 0.001f) << extraAxle;
        for (const auto& w : t.wheels) EXPECT_LT(w->load, 20000.0f);
    }

    // Pushed to 20 m/s without a brake, the body slows by rolling resistance alone, straight on.
    static void ExpectRollsFreely() {
        Ground();
        TruckBody t = Truck(4000.0f, false);
        Run(2.0f);
        t.body->SetVelocity(Vector3(0.0f, 0.0f, 20.0f));
        for (const auto& w : t.wheels) w->angularVelocity = 20.0f / w->radius;
        Run(1.0f);
        const float v0 = t.body->velocity().z;
        Run(4.0f);
        const float decel = (v0 - t.body->velocity().z) / 4.0f;
        EXPECT_NEAR(decel, 0.018f * 9.81f, 0.2f * 0.018f * 9.81f);
        EXPECT_LT(Mathf::Abs(t.body->position().x), 0.05f);
    }

    // The 6x4 truck (or the 4x2 one) with an automatic drivetrain driving the rear and extra axles
    // (drive type 3), a 50-unit tank, air drag and the test driver. The keyboard source the
    // chassis picks is switched off. The drivetrain starts with the next frame.
    static DrivenTruck Driven(bool extraAxle = true, float mass = 6000.0f,
                              Vector3 position = Vector3(0.0f, 1.0f, 0.0f)) {
        DrivenTruck d;
        static_cast<TruckBody&>(d) = Truck(mass, extraAxle, position);
        d.chassis->SetInputSource("None");
        d.axles->rearAxle->driven = true;
        for (const auto& axle : d.axles->extraAxles) axle->driven = true;
        auto tankObject = GameObject::Create("FuelTank");
        tankObject->transform()->SetParent(d.object->transform(), false);
        d.tank = tankObject->AddComponent<FuelTank>();
        d.source = d.object->AddComponent<TestThrottleSource>();
        d.drivetrain = d.object->AddComponent<Drivetrain>();
        d.drivetrain->input = d.source;
        d.drivetrain->driveType = 3;
        d.source->drivetrain = d.drivetrain;
        d.air = d.object->AddComponent<AerodynamicDrag>();
        d.air->dragCoefficient = 0.6f;
        d.air->frontalArea = 8.0f;
        return d;
    }

    static void Steps(int n) { Frames(n, double(Time::fixedDeltaTime())); }
    static void Run(float seconds) { Steps(int(seconds / Time::fixedDeltaTime() + 0.5f)); }

    float step = 0.02f;
};

}  // namespace longhaul::test
