#include <gtest/gtest.h>

#include <cmath>

#include "game/traffic/cars/TrafficCarKinematicMover.h"
#include "support/PlatformFixture.h"

namespace longhaul::cars::test {
namespace {

constexpr double kStep = 0.02;  // one physics step per frame

// A kinematic car at the origin facing +z, its mover at a limit of 10 m/s.
class TrafficCarKinematicMoverTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Ref<GameObject> car = GameObject::Create("Car");
        body = car->AddComponent<Rigidbody>();
        body->SetIsKinematic(true);
        mover = car->AddComponent<TrafficCarKinematicMover>();
        mover->speedLimit = 10.0f;
        mover->SetTarget(Vector3(0, 0, 1000));
    }

    Ref<Rigidbody> body;
    Ref<TrafficCarKinematicMover> mover;
};

TEST_F(TrafficCarKinematicMoverTest, FullThrottleReachesTheLimitAfterTheAccelerationTime) {
    mover->throttle = 1.0f;
    Frames(248, kStep);  // 4.96 s
    EXPECT_LT(mover->GetSpeed(), 10.0f);
    Frames(2, kStep);    // 5 s, within one step
    EXPECT_NEAR(mover->GetSpeed(), 10.0f, 1e-3f);
    Frames(10, kStep);
    EXPECT_FLOAT_EQ(mover->GetSpeed(), 10.0f) << "never above the limit";
    EXPECT_GT(body->position().z, 20.0f);
    EXPECT_NEAR(body->position().y, 0.0f, 1e-4f) << "a missed ground ray keeps the target's height";
}

struct CoastCase {
    float brake;
    int steps;
    float remaining;  // share of the starting speed
};

TEST_F(TrafficCarKinematicMoverTest, ReleasedThrottleCoastsAndTheBrakeSlows) {
    const CoastCase cases[] = {
        {0.0f, 50, std::pow(0.992f, 50.0f)},  // loses speed x 0.4 x dt per step: about 66.9 % after 1 s
        {0.0f, 1, 0.992f},
        {1.0f, 1, 0.98f * 0.992f},  // full brake takes at most limit x dt, then the coast
    };
    for (const CoastCase& c : cases) {
        SCOPED_TRACE(c.brake);
        mover->throttle = 0.0f;
        mover->brake = c.brake;
        mover->speed = 10.0f;
        Frames(c.steps, kStep);
        EXPECT_NEAR(mover->GetSpeed() / 10.0f, c.remaining, 1e-3f);
    }
}

TEST_F(TrafficCarKinematicMoverTest, ATargetBehindNeitherMovesNorTurnsTheCar) {
    Frames(1, kStep);
    mover->SetTarget(Vector3(3, 0, -10));
    mover->throttle = 1.0f;
    mover->speed = 10.0f;
    const Quaternion rotation = body->rotation();
    Frames(20, kStep);
    EXPECT_FLOAT_EQ(mover->GetSpeed(), 10.0f);
    EXPECT_NEAR(Vector3::Distance(body->position(), Vector3::zero), 0.0f, 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(body->rotation(), rotation), 0.0f, 1e-3f);
}

TEST_F(TrafficCarKinematicMoverTest, ATargetAheadTurnsTheCarAtSixtyDegreesASecond) {
    mover->SetTarget(Vector3(1000, 0, 1));  // almost 90 degrees to the right, still ahead
    mover->speed = 0.0f;
    Frames(25, kStep);  // 0.5 s
    const float turned = Vector3::Angle(Vector3::forward, body->rotation() * Vector3::forward);
    EXPECT_NEAR(turned, 30.0f, 1.3f);
}

}  // namespace
}  // namespace longhaul::cars::test
