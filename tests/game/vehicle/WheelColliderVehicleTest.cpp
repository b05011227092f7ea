#include <gtest/gtest.h>

#include <cmath>

#include "game/vehicle/WheelCarFixture.h"
#include "platform/io/Debug.h"

namespace longhaul::test {
namespace {

// A car settled on the ground; its wheel states are then set by hand and WheelForces is called
// directly, without further steps.
class WheelForcesTest : public WheelCarTest {
protected:
    void SetUp() override {
        WheelCarTest::SetUp();
        Ground();
        car = Car();
        Run(1.0f);
    }
    WheelColliderVehicle& v() const { return *car.vehicle; }
    WheelContactState& front() const { return v().wheelStates()[0]; }
    WheelContactState& rear() const { return v().wheelStates()[2]; }
    // A grounded wheel rolling at `longitudinal` m/s with almost no load: its tyre force is
    // about 0, so its spin shows the whole slip term.
    static void LightContact(WheelContactState& ws, float longitudinal, float load = 1.0f) {
        ws.grounded = true;
        ws.load = load;
        ws.longitudinalVelocity = longitudinal;
        ws.lateralVelocity = 0.0f;
        ws.holdingForce = Vector2(0.0f, 0.0f);
        ws.angularVelocity = longitudinal / ws.collider->radius;
    }
    float SurfaceSlip(const WheelContactState& ws) const {
        return ws.angularVelocity * ws.collider->radius - ws.longitudinalVelocity;
    }

    WheelCar car;
};

TEST_F(WheelForcesTest, DriveAndBrakeSplit) {
    struct Case {
        float throttle, brake;
        bool rearBraking;
        float rearInput, rearForceScale;  // of the brake force when braking, else unused
    };
    const Case cases[] = {
        {0.0f, 0.0f, true, 0.05f, 0.05f},  // idle brake
        {1.0f, 1.0f, false, 0.05f, 0.0f},  // full throttle with full brake still drives
        {0.0f, 1.0f, true, 1.0f, 1.0f},
        {0.5f, 0.0f, false, 0.5f - 0.025f, 0.0f},
    };
    for (const Case& c : cases) {
        v().throttleInput = c.throttle;
        v().brakeInput = c.brake;
        v().SetMotionForTest(0.0f, 0.0f);
        LightContact(rear(), 0.0f, 3000.0f);
        LightContact(front(), 0.0f, 3000.0f);
        v().WheelForces(rear());
        v().WheelForces(front());
        EXPECT_EQ(rear().braking, c.rearBraking) << c.throttle << " " << c.brake;
        EXPECT_NEAR(rear().input, c.rearInput, 1e-5f) << c.throttle << " " << c.brake;
        // The undriven front wheel brakes with the idle share at least.
        EXPECT_TRUE(front().braking);
        EXPECT_NEAR(front().input, 0.05f + c.brake * 0.95f, 1e-5f);
    }
}

TEST_F(WheelForcesTest, SpeedCurve) {
    struct Case {
        float speed, force, expected;
    };
    const float full = v().driveForce;
    const Case cases[] = {
        {0.0f, -full, -full},                         // reverse from a standstill: the whole force
        {-12.0f, 0.0f, 0.0f},                         // at the reverse limit the counter force is 0
        {-18.0f, 0.0f, 0.5f * full},                  // and grows
        {-24.0f, 0.0f, full},                         // to the full force at twice the limit
        {-30.0f, 0.0f, full},                         //
        {13.89f, full, 0.5f * full},                  // linear at bias 0.5
        {27.78f, full, 0.0f},                         //
        {20.0f, -full, -full},                        // against the travel: never reduced
        {40.0f, -full, -full},                        //
        {-6.0f, full, full},                          //
        {30.0f, 0.0f, (1.0f - 30.0f / 27.78f) * full},  // above the limit, a counter force
    };
    for (const Case& c : cases) {
        v().SetMotionForTest(c.speed, 0.0f);
        EXPECT_NEAR(v().LimitDriveForceBySpeed(c.force, full), c.expected, 1.0f) << c.speed << " " << c.force;
    }
    // A driver holding the car with a limit of 0 gets numbers.
    v().maxSpeed = 0.0f;
    v().SetMotionForTest(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(v().LimitDriveForceBySpeed(full, full), 0.0f);
    v().SetMotionForTest(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(v().LimitDriveForceBySpeed(0.0f, full), -full);
}

TEST_F(WheelForcesTest, AxleShare) {
    struct Case {
        float balance, front, expected;
    };
    for (const Case& c : {Case{0.5f, 1.0f, 1000.0f}, Case{0.5f, 0.0f, 1000.0f}, Case{1.0f, 1.0f, 1000.0f},
                          Case{1.0f, 0.0f, 0.0f}, Case{0.25f, 1.0f, 500.0f}, Case{0.0f, 0.0f, 1000.0f}}) {
        EXPECT_FLOAT_EQ(WheelColliderVehicle::AxleShare(1000.0f, c.balance, c.front), c.expected)
            << c.balance << " " << c.front;
    }
}

TEST_F(WheelForcesTest, SlipLimitsOfTheAids) {
    // Drive: full throttle at a standstill, the whole extra slip; 0.1 m/s with traction control.
    struct DriveCase {
        bool tc;
        float ratio, slip;
    };
    for (const DriveCase& c : {DriveCase{false, 1.0f, 4.0f}, DriveCase{true, 1.0f, 0.1f}, DriveCase{true, 0.5f, 2.05f}}) {
        v().tcEnabled = c.tc;
        v().tcRatio = c.ratio;
        v().throttleInput = 1.0f;
        v().brakeInput = 0.0f;
        v().SetMotionForTest(0.0f, 0.0f);
        LightContact(rear(), 0.0f);
        v().WheelForces(rear());
        EXPECT_NEAR(SurfaceSlip(rear()), c.slip, 1e-3f) << c.tc << " " << c.ratio;
    }
    // Brake at 20 m/s: the fixed limit, pulled towards 0.1 m/s (and the ratio towards a tenth)
    // by anti-lock braking.
    struct BrakeCase {
        bool abs;
        float ratio;
        BrakeSlipMode mode;
        float slip;
    };
    const BrakeCase brakes[] = {
        {false, 1.0f, BrakeSlipMode::Fixed, -2.0f},
        {true, 1.0f, BrakeSlipMode::Fixed, -0.1f},
        {true, 0.5f, BrakeSlipMode::Fixed, -1.05f},
        {false, 1.0f, BrakeSlipMode::SpeedRatio, -10.0f},  // ratio 0.5 of 20 m/s
        {true, 1.0f, BrakeSlipMode::SpeedRatio, -0.1f},    // ratio 0.05, limit 0.1
    };
    v().tcEnabled = false;
    for (const BrakeCase& c : brakes) {
        v().absEnabled = c.abs;
        v().absRatio = c.ratio;
        v().brakeMode = c.mode;
        v().throttleInput = 0.0f;
        v().brakeInput = 1.0f;
        v().SetMotionForTest(20.0f, 0.0f);
        LightContact(front(), 20.0f);
        v().WheelForces(front());
        EXPECT_NEAR(SurfaceSlip(front()), c.slip, 1e-3f) << c.abs << " " << c.ratio;
    }
    float limit = 0, ratio = 0;
    WheelColliderVehicle::SelectBrakeLimits(BrakeSlipMode(7), 2.0f, 0.3f, -5.0f, limit, ratio);
    EXPECT_FLOAT_EQ(limit, 5.0f);  // any mode but Fixed is SpeedRatio
    EXPECT_FLOAT_EQ(ratio, 0.3f);
}

TEST_F(WheelForcesTest, AirborneWheelAndZeroLoad) {
    v().throttleInput = 1.0f;
    v().brakeInput = 0.0f;
    v().SetMotionForTest(5.0f, 0.0f);
    WheelContactState& ws = rear();
    ws.grounded = false;
    ws.load = 0.0f;
    ws.longitudinalVelocity = 5.0f;
    ws.lateralVelocity = 1.0f;
    v().WheelForces(ws);
    EXPECT_EQ(ws.tyreForce, Vector2::zero);
    EXPECT_EQ(ws.drag, Vector2::zero);
    EXPECT_NEAR(ws.angularVelocity, (5.0f + 4.0f) / 0.33f, 1e-3f);  // plus the whole drive slip

    // Grounded with a hit force of 0: no grip, no forces, and numbers throughout.
    for (float throttle : {1.0f, 0.0f}) {
        v().throttleInput = throttle;
        ws.grounded = true;
        ws.load = 0.0f;
        ws.lateralVelocity = 1.0f;
        ws.holdingForce = Vector2(-50.0f, -20.0f);
        v().WheelForces(ws);
        EXPECT_EQ(ws.tyreForce, Vector2::zero) << throttle;
        EXPECT_TRUE(std::isfinite(ws.slip.x) && std::isfinite(ws.slip.y)) << throttle;
        EXPECT_TRUE(std::isfinite(ws.angularVelocity)) << throttle;
    }
}

// ---------------------------------------------------------------- set-up

using WheelVehicleSetupTest = WheelCarTest;

TEST_F(WheelVehicleSetupTest, SpringsFromTheSprungMass) {
    Ground();
    struct Case {
        float spring, distance;
    };
    // 350 kg per wheel: 3433.5 N. A soft spring is raised to weight / distance.
    for (const Case& c : {Case{35000.0f, 0.2f}, Case{5000.0f, 0.2f}}) {
        WheelCar car = Car([&](WheelCar& k) {
            for (auto& w : k.colliders) {
                w->suspensionSpring.spring = c.spring;
                w->suspensionDistance = c.distance;
            }
        });
        for (auto& w : car.colliders) {
            const float weight = w->sprungMass() * 9.81f;
            ASSERT_NEAR(w->sprungMass(), 350.0f, 1.0f);
            EXPECT_NEAR(w->suspensionSpring.targetPosition, Mathf::Clamp01(weight / c.spring / c.distance), 1e-4f);
            EXPECT_NEAR(w->suspensionSpring.spring, Mathf::Max(c.spring, weight / c.distance), 0.5f);
            EXPECT_EQ(w->sidewaysFriction.stiffness, 0.0f);
            EXPECT_EQ(w->forwardFriction.stiffness, 0.0f);
            EXPECT_EQ(w->motorTorque, WheelColliderVehicle::kAwakeMotorTorque);
        }
        car.object->SetActive(false);
        GameObject::Destroy(car.object);
        Frames(1);
    }
}

TEST_F(WheelVehicleSetupTest, ParametricCentreOfMassAndConversion) {
    WheelCar car = Car([](WheelCar& k) {
        k.colliders[0]->transform()->SetLocalPosition(Vector3(-0.8f, 0.1f, 1.5f));
        k.colliders[1]->transform()->SetLocalPosition(Vector3(0.8f, 0.1f, 1.5f));
        k.vehicle->centerOfMassPosition = 0.25f;
        k.vehicle->centerOfMassHeightOffset = 0.3f;
    });
    const AxleGeometry& g = car.vehicle->axles();
    EXPECT_FLOAT_EQ(g.frontZ, 1.5f);
    EXPECT_FLOAT_EQ(g.rearZ, -1.3f);
    EXPECT_FLOAT_EQ(g.height, 0.05f);
    EXPECT_FLOAT_EQ(g.frontHalfTrack, 0.8f);
    const Vector3 com = car.body->centerOfMass();
    EXPECT_NEAR(com.z, Mathf::Lerp(-1.3f, 1.5f, 0.25f), 1e-5f);
    EXPECT_NEAR(com.y, 0.05f + 0.3f, 1e-5f);
    EXPECT_NEAR(com.x, 0.0f, 1e-6f);
    // The 0.5 default puts it midway; a marker converted back gives its place.
    auto marker = GameObject::Create("Com");
    marker->transform()->SetParent(car.object->transform(), false);
    marker->transform()->SetLocalPosition(Vector3(0.0f, 0.45f, 0.1f));
    car.vehicle->centerOfMass = marker->transform();
    car.vehicle->centerOfMassMode = CenterOfMassMode::Transform;
    car.vehicle->ConvertCenterOfMassToParametric();
    EXPECT_EQ(car.vehicle->centerOfMassMode, CenterOfMassMode::Parametric);
    EXPECT_NEAR(car.vehicle->centerOfMassPosition, (0.1f + 1.3f) / 2.8f, 1e-5f);
    EXPECT_NEAR(car.vehicle->centerOfMassHeightOffset, 0.4f, 1e-5f);
}

TEST_F(WheelVehicleSetupTest, FailuresAndWarnings) {
    WheelCar empty = Car([](WheelCar& k) { k.vehicle->wheels.clear(); });
    EXPECT_FALSE(empty.vehicle->enabled());
    EXPECT_EQ(CountLog(LogType::Warning, "no wheels"), 1);

    WheelCar missing = Car([](WheelCar& k) { k.vehicle->wheels[2].wheelCollider = nullptr; });
    EXPECT_FALSE(missing.vehicle->enabled());
    EXPECT_EQ(CountLog(LogType::Error), 1);
    Steps(3);  // a disabled, half set-up vehicle does nothing

    WheelCar spinning = Car([](WheelCar& k) {
        auto mesh = GameObject::Create("Mesh");
        auto carrier = GameObject::Create("Carrier");
        carrier->transform()->SetParent(mesh->transform(), false);
        k.vehicle->wheels[0].wheelMesh = mesh->transform();
        k.vehicle->wheels[0].carrier = carrier->transform();
    });
    EXPECT_TRUE(spinning.vehicle->enabled());
    EXPECT_EQ(CountLog(LogType::Warning, "Carrier"), 1);
    EXPECT_FALSE(spinning.vehicle->wheelStates()[0].meshFollowsCarrier);

    // A second set-up changes nothing: the springs are not fitted again.
    const float target = spinning.colliders[0]->suspensionSpring.targetPosition;
    spinning.colliders[0]->suspensionSpring.targetPosition = 0.9f;
    spinning.vehicle->Setup();
    EXPECT_FLOAT_EQ(spinning.colliders[0]->suspensionSpring.targetPosition, 0.9f);
    EXPECT_NE(target, 0.9f);
    EXPECT_EQ(CountLog(LogType::Warning), 2);
}

// ---------------------------------------------------------------- steering

using WheelSteeringTest = WheelCarTest;

TEST_F(WheelSteeringTest, SteerAngleWithTheAids) {
    Ground();
    WheelCar car = Car([](WheelCar& k) { k.vehicle->espEnabled = true; });
    WheelColliderVehicle& v = *car.vehicle;
    struct Case {
        float speed, speedAngle, input, expected;
    };
    // Stability limit at 20 m/s, ratio 0.5: asin(3 / 10) = 17.46°.
    const float esp20 = std::asin(0.3f) * 57.29578f;
    const Case cases[] = {
        {0.0f, 0.0f, 0.5f, 17.5f},        // standing: no aid
        {-5.0f, 10.0f, 1.0f, 35.0f},      // reversing: no aid, no counter-steer
        {0.0f, 0.0f, 2.0f, 35.0f},        // clamped to the lock
        {20.0f, 0.0f, 1.0f, esp20},       // stability limit
        {20.0f, 1.9f, -1.0f, -esp20},     // below 2°: no counter-steer
        {20.0f, 2.5f, 0.0f, 0.5f * 2.5f * 0.5f},  // half counter-steer
        {20.0f, 3.0f, 0.0f, 3.0f * 0.5f},          // full from 3°
        {20.0f, -30.0f, -1.0f, -35.0f},   // sliding: up to |speedAngle|, within the lock
        {20.0f, 25.0f, 1.0f, 35.0f},
    };
    for (const Case& c : cases) {
        v.SetMotionForTest(c.speed, c.speedAngle);
        v.steerInput = c.input;
        v.ComputeSteerAngle();
        EXPECT_NEAR(v.steerAngle(), c.expected, 1e-3f) << c.speed << " " << c.speedAngle << " " << c.input;
    }
    // Without counter-steer, a slide limits the stability aid to |speedAngle|.
    v.counterSteerEnabled = false;
    v.SetMotionForTest(20.0f, 25.0f);
    v.steerInput = 1.0f;
    v.ComputeSteerAngle();
    EXPECT_NEAR(v.steerAngle(), 25.0f, 1e-3f);
    v.SetMotionForTest(20.0f, 50.0f);
    v.ComputeSteerAngle();
    EXPECT_NEAR(v.steerAngle(), 35.0f, 1e-3f);
}

TEST_F(WheelSteeringTest, FrameCorrectionAndVisualModes) {
    Ground();
    auto meshOf = [](const std::string& name) { return GameObject::Create(name)->transform(); };
    WheelCar car = Car([&](WheelCar& k) {
        // Wheel 0: a carrier with the mesh under it; wheel 1: a free mesh.
        auto carrier = meshOf("Carrier0");
        auto mesh0 = meshOf("Mesh0");
        mesh0->SetParent(carrier, false);
        k.vehicle->wheels[0].carrier = carrier;
        k.vehicle->wheels[0].wheelMesh = mesh0;
        k.vehicle->wheels[1].wheelMesh = meshOf("Mesh1");
        k.vehicle->visualWheelsUpdate = VisualWheelsUpdate::SteeringOnly;
    });
    WheelColliderVehicle& v = *car.vehicle;
    for (float a : {0.0f, 20.0f, -33.0f}) {
        EXPECT_NEAR(v.SteerAngleInVehicleFrame(v.wheelStates()[0], a), a, 1e-3f) << a;
    }
    // SteeringOnly: colliders steer, meshes stay where they were made.
    v.steerInput = 0.5f;
    Steps(5);
    EXPECT_NEAR(car.colliders[0]->steerAngle, 17.5f, 1e-3f);
    EXPECT_NEAR(car.colliders[2]->steerAngle, 0.0f, 1e-6f);
    EXPECT_EQ(v.wheels[1].wheelMesh->position(), Vector3::zero);

    // Every frame: the carrier turns with the steering, the mesh under it only about local x.
    v.visualWheelsUpdate = VisualWheelsUpdate::EveryFrame;
    car.body->SetVelocity(Vector3(0.0f, 0.0f, 5.0f));
    Steps(10);
    const Quaternion local = v.wheels[0].wheelMesh->localRotation();
    EXPECT_NEAR(local.y, 0.0f, 1e-5f);
    EXPECT_NEAR(local.z, 0.0f, 1e-5f);
    EXPECT_GT(std::fabs(local.x), 0.01f);
    EXPECT_GT(std::fabs(v.wheelStates()[0].spinAngle), 0.1f);
    const float carrierYaw = Quaternion::Angle(car.object->transform()->rotation(), v.wheels[0].carrier->rotation());
    EXPECT_NEAR(carrierYaw, std::fabs(v.wheelStates()[0].steerAngle), 0.5f);
    EXPECT_GT(carrierYaw, 5.0f);
    // The free mesh sits below its collider, near the ground.
    EXPECT_NEAR(v.wheels[1].wheelMesh->position().y, 0.33f, 0.06f);
}

TEST_F(WheelSteeringTest, ResetPutsTheCarUpright) {
    Ground();
    WheelCar car = Car([](WheelCar&) {}, Vector3(0.0f, 3.0f, 0.0f), Quaternion::Euler(0.0f, 40.0f, 70.0f));
    Steps(1);
    car.body->SetAngularVelocity(Vector3(1, 2, 3));
    const Vector3 before = car.body->position();
    const float yaw = car.object->transform()->localEulerAngles().y;
    car.vehicle->ResetUpright();
    EXPECT_NEAR(car.body->position().y, before.y + 1.6f, 1e-4f);
    EXPECT_LT(Quaternion::Angle(car.body->rotation(), Quaternion::Euler(0.0f, yaw, 0.0f)), 0.01f);
    EXPECT_EQ(car.body->velocity(), Vector3::zero);
    EXPECT_EQ(car.body->angularVelocity(), Vector3::zero);
}

}  // namespace
}  // namespace longhaul::test
