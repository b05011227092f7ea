#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/vehicle/WheelCarFixture.h"
#include "platform/core/Engine.h"

namespace longhaul::test {
namespace {

// Driving runs of the wheel-collider car on the flat ground under scripted inputs.
class WheelDrivingTest : public WheelCarTest {
protected:
    // The car at `speed` m/s along +z from z = -900, its wheels rolling.
    WheelCar Rolling(float speed, bool abs = false, bool esp = false) {
        Ground();
        WheelCar car = Car(
            [&](WheelCar& k) {
                k.vehicle->absEnabled = abs;
                k.vehicle->espEnabled = esp;
            },
            Vector3(0.0f, 0.55f, -900.0f));
        Run(1.0f);
        car.body->SetVelocity(Vector3(0.0f, 0.0f, speed));
        for (auto& ws : car.vehicle->wheelStates()) ws.angularVelocity = speed / ws.collider->radius;
        return car;
    }

    // Full brake from 20 m/s, with the largest surface slip of a braked wheel and the distance.
    void Stop(bool abs, float& worstSlip, float& distance) {
        WheelCar car = Rolling(20.0f, abs);
        car.vehicle->brakeInput = 1.0f;
        const float z0 = car.body->position().z;
        worstSlip = 0.0f;
        for (int i = 0; i < 500 && ForwardSpeed(car) > 0.05f; ++i) {
            Steps(1);
            for (const auto& ws : car.vehicle->wheelStates()) {
                if (!ws.braking || !ws.grounded) continue;
                worstSlip = Mathf::Max(worstSlip, std::fabs(ws.angularVelocity * ws.collider->radius - ws.longitudinalVelocity));
            }
        }
        EXPECT_LT(ForwardSpeed(car), 0.05f) << abs;
        distance = car.body->position().z - z0;
    }

    // Steer right for a second, left for a second, then straight, at about 20 m/s.
    WheelCar LaneChange(bool abs, bool esp, float brake, float& lateralForce, float& worstAngle) {
        WheelCar car = Rolling(20.0f, abs, esp);
        car.vehicle->brakeInput = brake;
        car.vehicle->throttleInput = 0.0f;
        lateralForce = 0.0f;
        worstAngle = 0.0f;
        for (int i = 0; i < 150; ++i) {
            car.vehicle->steerInput = i < 50 ? 1.0f : i < 100 ? -1.0f : 0.0f;
            Steps(1);
            if (i < 25) {
                for (const auto& ws : car.vehicle->wheelStates()) lateralForce += std::fabs(ws.tyreForce.x);
            }
            if (ForwardSpeed(car) > 3.0f) worstAngle = Mathf::Max(worstAngle, std::fabs(car.vehicle->speedAngle()));
        }
        return car;
    }
};

// Carries a deck along +z at 5 m/s: a kinematic body by MovePosition, or a dynamic body without
// gravity whose velocity is set back each step; the dynamic one sums what the forces of the
// step before changed in its forward speed.
class PlatformMover : public MonoBehaviour {
public:
    Ref<Rigidbody> body;
    float height = 0.0f;
    float forwardChange = 0.0f;
    void FixedUpdate() override {
        const Vector3 v(0.0f, 0.0f, 5.0f);
        if (body->isKinematic()) {
            body->MovePosition(body->position() + v * Time::fixedDeltaTime());
            return;
        }
        forwardChange += body->velocity().z - v.z;
        const Vector3 p = body->position();
        body->SetPosition(Vector3(p.x, height, p.z));
        body->SetVelocity(v);
        body->SetAngularVelocity(Vector3::zero);
    }
};

TEST_F(WheelDrivingTest, FullThrottleComesToTheSpeedLimit) {
    // All four driven: an undriven wheel keeps its idle brake under throttle.
    WheelCar car = Rolling(0.0f);
    for (auto& slot : car.vehicle->wheels) slot.drive = true;
    car.vehicle->throttleInput = 1.0f;
    float top = 0.0f;
    for (int i = 0; i < 2500; ++i) {
        Steps(1);
        top = Mathf::Max(top, ForwardSpeed(car));
    }
    EXPECT_GT(ForwardSpeed(car), car.vehicle->maxSpeed - 0.5f);
    EXPECT_LT(top, car.vehicle->maxSpeed + 0.5f);
    EXPECT_LT(std::fabs(car.body->position().x), 0.5f);
}

TEST_F(WheelDrivingTest, StraightBrakingKeepsTheSlipLimit) {
    float slipOn = 0, slipOff = 0, distanceOn = 0, distanceOff = 0;
    Stop(true, slipOn, distanceOn);
    Engine::Reset(dataDir());
    Time::SetFixedDeltaTime(0.02f);
    Stop(false, slipOff, distanceOff);
    EXPECT_LE(slipOn, 0.1f + 1e-3f);
    EXPECT_LE(slipOff, 2.0f + 1e-3f);
    EXPECT_GT(slipOff, 0.1f);
    // Both stop; neither has to be the shorter (any slipping braked wheel uses its whole grip).
    std::printf("stopping distance from 20 m/s: anti-lock %.2f m, without %.2f m\n", distanceOn, distanceOff);
    EXPECT_GT(distanceOn, 10.0f);
    EXPECT_GT(distanceOff, 10.0f);
}

TEST_F(WheelDrivingTest, BrakedLaneChangeKeepsMoreGripWithAntiLock) {
    float lateralOn = 0, lateralOff = 0, angle = 0;
    LaneChange(true, false, 1.0f, lateralOn, angle);
    Engine::Reset(dataDir());
    Time::SetFixedDeltaTime(0.02f);
    LaneChange(false, false, 1.0f, lateralOff, angle);
    std::printf("lateral force in the first half second: anti-lock %.0f, without %.0f\n", lateralOn, lateralOff);
    EXPECT_GT(lateralOn, lateralOff * 1.1f);
}

TEST_F(WheelDrivingTest, StabilityAidKeepsTheSlipAngleSmall) {
    float lateral = 0, angle = 0;
    WheelCar car = LaneChange(false, true, 0.0f, lateral, angle);
    EXPECT_LT(angle, 10.0f);
    EXPECT_GT(std::fabs(car.body->position().x), 1.0f);  // it did change lanes
}

TEST_F(WheelDrivingTest, SlidesAndRecovers) {
    WheelCar car = Rolling(15.0f);
    car.body->SetVelocity(Vector3(6.0f, 0.0f, 15.0f));  // thrown sideways
    EXPECT_GT(std::fabs(Vector3::Angle(car.body->velocity(), Vector3::forward)), 20.0f);
    Steps(1);
    EXPECT_GT(std::fabs(car.vehicle->speedAngle()), 20.0f);
    Run(3.0f);
    EXPECT_LT(std::fabs(car.vehicle->speedAngle()), 2.0f);
    EXPECT_LT(Vector3::Angle(car.object->transform()->up(), Vector3::up), 5.0f);
}

TEST_F(WheelDrivingTest, RestsOnASlopeAndWakesOnThrottle) {
    const float slope = -std::atan(0.1f) * Mathf::Rad2Deg;  // uphill along +z
    Ground(slope);
    const Quaternion tilt = Quaternion::Euler(slope, 0.0f, 0.0f);
    WheelCar car = Car([](WheelCar&) {}, tilt * Vector3(0.0f, 0.55f, 0.0f), tilt);
    car.vehicle->brakeInput = 1.0f;
    Run(10.0f);
    const Vector3 rest = car.body->position();
    Run(2.0f);
    // The wheels let the body rest, and the body sleeps: asleep it no longer moves at all.
    EXPECT_LT(Vector3::Distance(car.body->position(), rest), 0.01f);
    EXPECT_TRUE(car.body->IsSleeping());
    EXPECT_EQ(car.body->velocity(), Vector3::zero);
    for (const auto& c : car.colliders) EXPECT_EQ(c->motorTorque, 0.0f);
    const Vector3 asleep = car.body->position();
    Run(5.0f);
    EXPECT_TRUE(car.body->IsSleeping());
    EXPECT_EQ(car.body->position(), asleep);

    // Easing the brake wakes it: half the brake still holds, and it sleeps again.
    car.vehicle->brakeInput = 0.5f;
    Steps(1);
    EXPECT_FALSE(car.body->IsSleeping());
    Run(3.0f);
    EXPECT_TRUE(car.body->IsSleeping());
    EXPECT_LT(Vector3::Distance(car.body->position(), rest), 0.01f);

    car.vehicle->brakeInput = 0.0f;

    car.vehicle->throttleInput = 1.0f;
    Run(2.0f);
    EXPECT_FALSE(car.body->IsSleeping());
    for (const auto& c : car.colliders) EXPECT_EQ(c->motorTorque, WheelColliderVehicle::kAwakeMotorTorque);
    EXPECT_GT(car.body->position().z - rest.z, 1.0f);
}

TEST_F(WheelDrivingTest, TwoRunsAreBitIdentical) {
    float lateral = 0, angle = 0;
    Vector3 first[2], second[2];
    {
        WheelCar car = LaneChange(true, true, 0.3f, lateral, angle);
        first[0] = car.body->position();
        first[1] = car.body->velocity();
    }
    Engine::Reset(dataDir());
    Time::SetFixedDeltaTime(0.02f);
    {
        WheelCar car = LaneChange(true, true, 0.3f, lateral, angle);
        second[0] = car.body->position();
        second[1] = car.body->velocity();
    }
    EXPECT_EQ(std::memcmp(first, second, sizeof first), 0);
}

}  // namespace
}  // namespace longhaul::test

namespace longhaul::test {
namespace {

class WheelPlatformTest : public WheelDrivingTest,
                          public ::testing::WithParamInterface<bool> {};

TEST_P(WheelPlatformTest, RidesAMovingDeckAndDrivesOff) {
    const bool kinematic = GetParam();
    Ground();
    auto deck = GameObject::Create("Deck");
    deck->transform()->SetPosition(Vector3(0.0f, 0.08f, 0.0f));  // just clear of the ground
    deck->AddComponent<BoxCollider>()->SetSize(Vector3(6.0f, 0.1f, 16.0f));
    auto deckBody = deck->AddComponent<Rigidbody>();
    deckBody->SetMass(5000.0f);
    deckBody->SetUseGravity(false);
    deckBody->SetIsKinematic(kinematic);
    auto mover = deck->AddComponent<PlatformMover>();
    mover->body = deckBody;
    mover->height = 0.08f;
    WheelCar car = Car([](WheelCar&) {}, Vector3(0.0f, 0.68f, 0.0f));
    if (!kinematic) deckBody->SetVelocity(Vector3(0.0f, 0.0f, 5.0f));
    car.body->SetVelocity(Vector3(0.0f, 0.0f, 5.0f));
    Run(1.0f);
    EXPECT_EQ(car.vehicle->platform(), deckBody);
    EXPECT_LT(std::fabs(car.vehicle->speed()), 0.2f);  // relative to the deck
    EXPECT_NEAR(car.body->velocity().z, 5.0f, 0.2f);

    mover->forwardChange = 0.0f;
    car.vehicle->throttleInput = 1.0f;
    Run(1.0f);
    EXPECT_GT(car.vehicle->speed(), 1.5f);
    EXPECT_NEAR(car.vehicle->speed(), ForwardSpeed(car) - 5.0f, 0.05f);
    if (kinematic) {
        EXPECT_EQ(mover->forwardChange, 0.0f);
    } else {
        EXPECT_LT(mover->forwardChange, -0.3f);  // the tyres push the deck back
    }
    Run(4.0f);  // off the front of the deck, down onto the ground
    EXPECT_GT(car.body->position().z, deck->transform()->position().z + 9.0f);
    EXPECT_FALSE(car.vehicle->platform());
    EXPECT_NEAR(car.vehicle->speed(), ForwardSpeed(car), 0.05f);  // measured a step earlier
}

INSTANTIATE_TEST_SUITE_P(KinematicAndDynamic, WheelPlatformTest, ::testing::Values(true, false));

}  // namespace
}  // namespace longhaul::test
