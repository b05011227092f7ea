/*
 * Steps an orbit camera rig by hand and checks its turning, damping, zoom and limits. Requests
 * such as TurnToYaw and AddYaw set a velocity, and stepping moves that velocity into the angle
 * while it decays, so the total turn equals the velocity requested. Zoom requests set
 * targetDistance, which distance then approaches. The rig is disabled, so frames advance the clock
 * and Run has to call Step itself.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/ui/OrbitCameraRig.h"
#include "platform/ui/UIEvent.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// The rig's camera under its pivot, stepped by the test (its frame message is off).
class OrbitCameraRigTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Ref<GameObject> pivot = GameObject::Create("Pivot");
        Ref<GameObject> camera = GameObject::Create("Camera");
        camera->transform()->SetParent(pivot->transform());
        rig = camera->AddComponent<OrbitCameraRig>();
        rig->SetEnabled(false);
        rig->pivot = pivot->transform();
    }

    // Runs frames of `dt` and steps the rig after each.
    void Run(int frames, double dt) {
        // The frame comes first because Step works from the time of the frame just run.
        for (int i = 0; i < frames; ++i) {
            Frames(1, dt);
            rig->Step();
        }
    }

    Ref<OrbitCameraRig> rig;
};

TEST_F(OrbitCameraRigTest, TurnToYawTakesTheShortWayRound) {
    struct Case {
        float from, to, turn;
    };
    // The difference is brought into the half turn either side of zero: 350 - 10 = 340 becomes
    // -20, and 90 - 720 = -630 becomes 90 after two full turns.
    for (const Case c : {Case{10.0f, 350.0f, -20.0f}, Case{350.0f, 10.0f, 20.0f}, Case{-30.0f, 300.0f, -30.0f},
                         Case{720.0f, 90.0f, 90.0f}}) {
        rig->yaw = c.from;
        rig->TurnToYaw(c.to);
        EXPECT_FLOAT_EQ(rig->yawVelocity, c.turn) << c.from << " to " << c.to;
    }
    rig->yaw = 10.0f;
    rig->TurnToYaw(350.0f);
    // Turning by -20 from 10 passes zero and would end at -10, so the expected 350 also shows that
    // yaw is wrapped.
    Run(200, 1.0 / 30.0);
    EXPECT_NEAR(rig->yaw, 350.0f, 1e-3f);
    EXPECT_LT(Quaternion::Angle(rig->pivot->localRotation(), Quaternion::Euler(0.0f, 350.0f, 0.0f)), 1e-2f);
}

TEST_F(OrbitCameraRigTest, VelocitiesDecayToExactlyZeroWithoutOvershoot) {
    // DecayStep returns the change to add to the velocity: 10 x 5 x 0.1 = 5, with the opposite
    // sign.
    EXPECT_FLOAT_EQ(OrbitCameraRig::DecayStep(10.0f, 5.0f, 0.1f), -5.0f);
    EXPECT_FLOAT_EQ(OrbitCameraRig::DecayStep(-10.0f, 5.0f, 0.1f), 5.0f);
    EXPECT_FLOAT_EQ(OrbitCameraRig::DecayStep(10.0f, 5.0f, 1.0f), -10.0f) << "capped at the whole velocity";
    // A sixth of two smallest denormals rounds to 0, so without the fallback the velocity would
    // stay there for good.
    const float tiny = std::numeric_limits<float>::denorm_min() * 2.0f;
    EXPECT_EQ(OrbitCameraRig::DecayStep(tiny, 5.0f, 1.0f / 30.0f), -tiny) << "a share that rounds to 0 takes the rest";
    EXPECT_EQ(OrbitCameraRig::DecayStep(10.0f, 5.0f, 0.0f), 0.0f) << "no time, no decay";

    // Positive pitch velocity lowers the pitch, so going from 40 to 30 needs +10.
    rig->pitch = 40.0f;
    rig->TurnToPitch(30.0f);
    rig->yawVelocity = 25.0f;
    Run(1, 0.5);  // one long frame: damping x time is above 1
    EXPECT_EQ(rig->yawVelocity, 0.0f);
    EXPECT_EQ(rig->pitchVelocity, 0.0f);
    EXPECT_FLOAT_EQ(rig->yaw, 25.0f);
    EXPECT_FLOAT_EQ(rig->pitch, 30.0f);

    rig->yawVelocity = 20.0f;
    // A hundred seconds of small steps take the velocity down through the denormals. Yaw ends at
    // 25 + 20 = 45.
    Run(3000, 1.0 / 30.0);
    EXPECT_EQ(rig->yawVelocity, 0.0f);
    EXPECT_NEAR(rig->yaw, 45.0f, 1e-3f);
}

TEST_F(OrbitCameraRigTest, AtTimeScaleZeroSwipesTurnButTheZoomStands) {
    Run(1, 1.0 / 30.0);
    ASSERT_FLOAT_EQ(rig->distance, 7.0f) << "the initial 0 is clamped to 7";
    Time::SetTimeScale(0.0f);
    rig->AddZoom(1.0f);
    EXPECT_FLOAT_EQ(rig->targetDistance, 10.0f);
    // Gives the swipes a frame of 0.1 s to scale by. They use unscaled time, while the zoom uses
    // scaled time.
    Frames(1, 0.1);
    rig->AddYaw(10.0f);    // 5 x 10 x 0.1
    rig->AddPitch(-10.0f);  // 3 x -10 x 0.1
    EXPECT_FLOAT_EQ(rig->yawVelocity, 5.0f);
    EXPECT_FLOAT_EQ(rig->pitchVelocity, -3.0f);
    Run(300, 0.1);
    EXPECT_NEAR(rig->yaw, 5.0f, 1e-3f);
    EXPECT_NEAR(rig->pitch, 3.0f, 1e-3f);
    EXPECT_FLOAT_EQ(rig->distance, 7.0f);
    Time::SetTimeScale(1.0f);
    Run(300, 0.1);
    EXPECT_NEAR(rig->distance, 10.0f, 1e-3f);
    EXPECT_LT(Vector3::Distance(rig->transform()->localPosition(), {0.0f, 0.0f, -10.0f}), 1e-3f);
}

TEST_F(OrbitCameraRigTest, DistanceAndPitchStayWithinTheirRanges) {
    struct Case {
        float target, distance;
    };
    for (const Case c : {Case{3.0f, 7.0f}, Case{30.0f, 12.0f}, Case{9.0f, 9.0f}}) {
        rig->SetDistance(c.target);
        rig->distance = 40.0f;  // outside the range before smoothing
        Run(100, 0.1);
        EXPECT_NEAR(rig->distance, c.distance, 1e-3f) << c.target;
        EXPECT_GE(rig->targetDistance, 7.0f);
        EXPECT_LE(rig->targetDistance, 12.0f);
    }
    rig->pitch = 70.0f;
    // Stepping subtracts pitch velocity, so 70 + 50 = 120 is held at 80.
    rig->pitchVelocity = -50.0f;  // would lift the pitch to 120
    Run(100, 0.1);
    EXPECT_FLOAT_EQ(rig->pitch, 80.0f);
}

TEST_F(OrbitCameraRigTest, AuthoredEventsReachTheRigsOperations) {
    rig->yaw = 10.0f;
    const std::string angle = "350";
    const engine::UIEventOperations::Call* turn = engine::UIEventOperations::Find("OrbitCameraRig", "TurnToYaw");
    ASSERT_TRUE(turn);
    // The authored argument is text and is converted to a number before the call; 10 to 350 then
    // gives -20 as above.
    EXPECT_TRUE((*turn)(*rig, &angle));
    EXPECT_FLOAT_EQ(rig->yawVelocity, -20.0f);
    const std::string distance = "9.5";
    const engine::UIEventOperations::Call* set = engine::UIEventOperations::Find("OrbitCameraRig", "SetDistance");
    ASSERT_TRUE(set);
    EXPECT_TRUE((*set)(*rig, &distance));
    EXPECT_FLOAT_EQ(rig->targetDistance, 9.5f);
}

}  // namespace
}  // namespace longhaul::test
