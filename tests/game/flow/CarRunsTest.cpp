// Scripted runs of the wheel-collider car on the test ground, driven by its input axes: one row
// each, a script and the range its run must fall in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "DriveHarnessFixture.h"
#include "game/vehicle/AxleListCar.h"
#include "game/vehicle/BasicWheelColliderCar.h"
#include "game/vehicle/FourWheelCar.h"
#include "game/vehicle/RibbonTrail.h"
#include "game/vehicle/WheelColliderVehicle.h"
#include "platform/input/Input.h"

namespace longhaul::test {
namespace {

// What the car did in one frame of the run.
struct CarSample {
    float speed = 0.0f;       // the vehicle's own measure, m/s
    float speedAngle = 0.0f;  // degrees
    Vector3 position;
    bool braking = false;        // the brake axis was down
    bool manoeuvre = false;      // after the test took over
    float worstBrakeSlip = 0.0f; // largest |spin x radius - rolling speed| of a braked wheel on the ground, m/s
    float worstStepSlip = 0.0f;  // the same against the spin of the step before (the tyre's slip), m/s
    float lateralForce = 0.0f;   // sum of |lateral tyre force| over the wheels, N
};
using CarSamples = std::vector<CarSample>;

struct CarAids {
    bool abs = false;
    bool esp = false;
};

// What the test does once the car reaches `atSpeed` (when above 0), as the scripts have no speed
// step: it releases the throttle, holds the brake when `brake`, and steers `steer` for one
// second, then the other way for one second.
struct Manoeuvre {
    float atSpeed;
    bool brake;
    float steer;
};

class CarRunsTest : public DriveHarnessTest {
protected:
    static constexpr const char* kCar = "WheelCar";

    // Plays `script` on the wheel car.
    CarSamples Drive(const std::string& script, CarAids aids, Manoeuvre m = {0.0f, false, 0.0f}, std::vector<std::string>* trace = nullptr) {
        CarSamples samples;
        bool configured = false;
        int brakeFrames = -1;
        const Run run = Play(Script(script), kStep, "TestGround", [&](const HeadlessSession& session) {
            if (!session.drivePlayer() || !session.drivePlayer()->truck()) return true;
            Ref<WheelColliderVehicle> car = session.drivePlayer()->truck()->GetComponent<WheelColliderVehicle>();
            if (!car) return false;
            if (!configured) {
                car->absEnabled = aids.abs;
                car->espEnabled = aids.esp;
                configured = true;
            }
            if (m.atSpeed > 0.0f && brakeFrames < 0 && car->speed() >= m.atSpeed) brakeFrames = 0;
            if (brakeFrames >= 0) {
                Input::SetAxisValue("CarThrottle", 0.0f);
                Input::SetAxisValue("CarBrake", m.brake ? 1.0f : 0.0f);
                const float t = float(brakeFrames) * float(kStep);
                Input::SetAxisValue("CarSteer", t < 1.0f ? m.steer : t < 2.0f ? -m.steer : 0.0f);
                ++brakeFrames;
            }
            CarSample s;
            s.speed = car->speed();
            s.speedAngle = car->speedAngle();
            s.position = car->transform()->position();
            s.braking = brakeFrames > 0 && m.brake;
            s.manoeuvre = brakeFrames > 0;
            for (const WheelContactState& ws : car->wheelStates()) {
                if (ws.grounded && ws.braking) {
                    const float spin = ws.angularVelocity * ws.collider->radius;
                    s.worstBrakeSlip = std::max(s.worstBrakeSlip, std::fabs(spin - ws.longitudinalVelocity));
                    s.worstStepSlip = std::max(s.worstStepSlip, std::fabs(ws.slip.y));
                }
                s.lateralForce += std::fabs(ws.tyreForce.x);
            }
            samples.push_back(s);
            return true;
        });
        EXPECT_TRUE(run.complete);
        if (trace) *trace = run.Trace();
        return samples;
    }

    // Metres from the first braked sample to the first one below 0.1 m/s.
    static float StoppingDistance(const CarSamples& s) {
        const CarSample* from = nullptr;
        for (const CarSample& x : s) {
            if (x.braking && !from) from = &x;
            if (from && std::fabs(x.speed) < 0.1f) return Vector3::Distance(from->position, x.position);
        }
        return INFINITY;
    }
};

// The cars and platforms of the test ground, and the two platforms' motion.
TEST_F(CarRunsTest, TheTestGroundHoldsTheCarsAndTheMovingPlatforms) {
    ASSERT_TRUE(SceneManager::LoadScene("TestGround"));
    PlayerLoop::RunFrame(kStep);
    auto find = [](const char* name) {
        Ref<GameObject> go = GameObject::Find(name);
        EXPECT_TRUE(go) << name;
        return go;
    };
    Ref<GameObject> car = find(kCar);
    ASSERT_TRUE(car);
    EXPECT_TRUE(car->GetComponent<WheelColliderVehicle>());
    EXPECT_FLOAT_EQ(car->GetComponent<Rigidbody>()->mass(), 1400.0f);
    EXPECT_EQ(car->GetComponent<WheelColliderVehicle>()->wheels.size(), 4u);
    ASSERT_TRUE(find("FourWheelCar") && find("AxleListCar") && find("BasicCar"));
    EXPECT_TRUE(find("FourWheelCar")->GetComponent<FourWheelCar>());
    EXPECT_TRUE(find("AxleListCar")->GetComponent<AxleListCar>());
    EXPECT_TRUE(find("BasicCar")->GetComponent<BasicWheelColliderCar>());
    Ref<RibbonTrail> trail = find("AxleListCar")->GetComponent<RibbonTrail>();
    ASSERT_TRUE(trail);
    EXPECT_TRUE(trail->meshFilter);
    for (const char* axis : {"CarSteer", "CarThrottle", "CarBrake", "CarHandbrake"}) {
        EXPECT_EQ(Input::AxisTypeOf(axis), std::optional<engine::AxisType>(engine::AxisType::Analog)) << axis;
    }

    Ref<GameObject> kinematic = find("KinematicPlatform");
    Ref<GameObject> dynamic = find("DynamicPlatform");
    ASSERT_TRUE(kinematic && dynamic);
    EXPECT_TRUE(kinematic->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(dynamic->GetComponent<Rigidbody>()->isKinematic());
    const Vector3 kinematicStart = kinematic->transform()->position();
    for (int i = 0; i < 50; ++i) PlayerLoop::RunFrame(kStep);
    const Vector3 moved = kinematic->transform()->position() - kinematicStart;
    EXPECT_NEAR(moved.z, 5.0f, 0.15f);
    EXPECT_NEAR(kinematic->GetComponent<Rigidbody>()->GetPointVelocity(kinematicStart).z, 5.0f, 0.05f);
    EXPECT_NEAR(dynamic->GetComponent<Rigidbody>()->velocity().z, 5.0f, 0.2f);
}

constexpr const char* kFullThrottle =
    R"({ "vehicle": "WheelCar", "end": 45, "steps": [ { "at": 0, "axis": { "CarThrottle": 1 } } ] })";
constexpr const char* kToTwentyThenBrake =
    R"({ "vehicle": "WheelCar", "end": 50, "steps": [ { "at": 0, "axis": { "CarThrottle": 1 } } ] })";

TEST_F(CarRunsTest, FullThrottleSettlesJustBelowTheTopSpeed) {
    const CarSamples s = Drive(kFullThrottle, {});
    ASSERT_FALSE(s.empty());
    float top = 0.0f;
    for (const CarSample& x : s) top = std::max(top, x.speed);
    std::printf("full throttle: top %.3f m/s, at the end %.3f m/s\n", top, s.back().speed);
    // The car drives all four wheels: an undriven wheel keeps its idle brake under throttle (a
    // rear-driven car levels off where 2 x 2000 N x (1 - v / 27.78) meets 2 x 150 N, 25.7 m/s).
    EXPECT_LE(top, 27.78f + 0.5f);
    EXPECT_NEAR(s.back().speed, 27.78f, 0.5f);
}

TEST_F(CarRunsTest, StraightBrakingKeepsTheWheelsWithinTheSlipLimit) {
    struct Row {
        bool abs;
        float limit;  // m/s
    };
    // Without the aid the wheels stay within maxBrakeSlip, with it (absRatio 1) within 0.1 m/s.
    // The spin is set each step for that step's rolling speed; the tyre's slip of the next step
    // also holds the car's loss of speed over one step (about 8.6 m/s2 x 0.02 s).
    for (const Row& row : {Row{true, 0.1f}, Row{false, 2.0f}}) {
        const CarSamples s = Drive(kToTwentyThenBrake, {row.abs, false}, {20.0f, true, 0.0f});
        float worst = 0.0f, worstStep = 0.0f;
        bool braked = false;
        for (const CarSample& x : s) {
            if (!x.braking || std::fabs(x.speed) < 1.0f) continue;
            braked = true;
            worst = std::max(worst, x.worstBrakeSlip);
            worstStep = std::max(worstStep, x.worstStepSlip);
        }
        EXPECT_TRUE(braked) << "abs " << row.abs;
        EXPECT_LE(worst, row.limit + 1e-3f) << "abs " << row.abs;
        std::printf("straight braking from 20 m/s, abs %s: worst spin error %.3f m/s (tyre slip %.3f m/s), "
                    "stopping distance %.2f m\n",
                    row.abs ? "on" : "off", worst, worstStep, StoppingDistance(s));
        EXPECT_TRUE(std::isfinite(StoppingDistance(s))) << "abs " << row.abs;
        TearDown();
        SetUp();
    }
}

TEST_F(CarRunsTest, ABrakedLaneChangeKeepsMoreLateralForceWithAntiLockBraking) {
    float lateral[2] = {0.0f, 0.0f};
    for (int abs = 0; abs < 2; ++abs) {
        const CarSamples s = Drive(kToTwentyThenBrake, {abs == 1, false}, {20.0f, true, 0.5f});
        for (const CarSample& x : s) {
            if (x.braking && std::fabs(x.speed) > 1.0f) lateral[abs] += x.lateralForce * float(kStep);
        }
        TearDown();
        SetUp();
    }
    std::printf("braked lane change: lateral impulse %.0f N s with abs, %.0f N s without\n", lateral[1], lateral[0]);
    EXPECT_GT(lateral[1], lateral[0]);
}

TEST_F(CarRunsTest, ALaneChangeWithTheStabilityAidKeepsTheSlipAngleSmall) {
    // At 20 m/s the throttle is let go and the car steers across and back, unbraked.
    const CarSamples s = Drive(kToTwentyThenBrake, {false, true}, {20.0f, false, 0.5f});
    float worst = 0.0f;
    bool steered = false;
    for (const CarSample& x : s) {
        if (!x.manoeuvre || std::fabs(x.speed) < 1.0f) continue;
        steered = true;
        worst = std::max(worst, std::fabs(x.speedAngle));
    }
    std::printf("lane change at 20 m/s with the stability aid: largest |speedAngle| %.2f deg\n", worst);
    EXPECT_TRUE(steered);
    EXPECT_LT(worst, 10.0f);
}

TEST_F(CarRunsTest, OnTheTenPercentRampTheBrakeHoldsTheCarAtRestAndTheThrottleWakesIt) {
    // The car is set on the concrete ramp (a 10 % slope), facing uphill beside the truck's lane.
    bool placed = false, held = false, restingTorque = true, awakeTorque = true, slept = false, awake = true;
    float heldCreep = 0.0f, climbed = 0.0f;
    Vector3 heldFrom;
    const Run run = Play(Script(R"({ "vehicle": "WheelCar", "end": 20, "steps": [
                               { "at": 0, "axis": { "CarBrake": 1 } },
                               { "at": 15, "axis": { "CarBrake": 0, "CarThrottle": 1 } } ] })"),
                         kStep, "TestGround", [&](const HeadlessSession& session) {
        if (!session.drivePlayer() || !session.drivePlayer()->truck()) return true;
        Ref<GameObject> car = session.drivePlayer()->truck();
        Ref<Rigidbody> body = car->GetComponent<Rigidbody>();
        Ref<WheelColliderVehicle> vehicle = car->GetComponent<WheelColliderVehicle>();
        if (!placed) {
            Ref<Transform> ramp = GameObject::Find("ConcreteRamp")->transform();
            const Vector3 at = ramp->TransformPoint(Vector3(3.0f, 0.5f, 0.0f)) + ramp->up() * 0.45f;
            body->SetPosition(at);
            body->SetRotation(ramp->rotation());
            car->transform()->SetPositionAndRotation(at, ramp->rotation());
            body->SetVelocity(Vector3::zero);
            placed = true;
            return true;
        }
        auto torques = [&](float value) {
            for (const WheelContactState& ws : vehicle->wheelStates()) {
                if (ws.collider->motorTorque != value) return false;
            }
            return true;
        };
        if (Input::GetAxis("CarThrottle") == 0.0f) {
            if (!held) heldFrom = car->transform()->position();
            held = true;
            heldCreep = Vector3::Distance(heldFrom, car->transform()->position());
            restingTorque = restingTorque && torques(0.0f);
            slept = slept || body->IsSleeping();
        } else {
            awakeTorque = torques(WheelColliderVehicle::kAwakeMotorTorque);  // as it drives off
            awake = !body->IsSleeping();
            climbed = car->transform()->position().z - heldFrom.z;
        }
        return true;
    });
    EXPECT_TRUE(run.complete);
    ASSERT_TRUE(held);
    // The brake holds the car: it rests at a motor torque of 0, and the body sleeps.
    EXPECT_LT(heldCreep, 0.1f);
    EXPECT_TRUE(restingTorque);
    EXPECT_TRUE(slept);
    // The throttle wakes it: it drives off on the keep-awake torque and climbs.
    EXPECT_TRUE(awakeTorque);
    EXPECT_TRUE(awake);
    EXPECT_GT(climbed, 1.0f);
    std::printf("ten per cent ramp: %.3f m of creep in 15 s with the brake held, %.2f m climbed in 5 s of throttle\n",
                heldCreep, climbed);
}

TEST_F(CarRunsTest, TwoRunsAreBitIdentical) {
    std::vector<std::string> first, second;
    const CarSamples a = Drive(kFullThrottle, {}, {0.0f, false, 0.0f}, &first);
    TearDown();
    SetUp();
    const CarSamples b = Drive(kFullThrottle, {}, {0.0f, false, 0.0f}, &second);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(std::memcmp(&a[i].position, &b[i].position, sizeof(Vector3)), 0) << "frame " << i;
        ASSERT_EQ(a[i].speed, b[i].speed) << "frame " << i;
    }
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace longhaul::test
