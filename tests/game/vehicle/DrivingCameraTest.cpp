/*
 * Checks the chase camera, and the heading follower that goes with it, against hand-computed
 * distances, angles and rates. Most camera tests set public fields, call Follow() or
 * UpdateObstacle() directly and read the fields back; Follow() then still works with the 1/30 s of
 * the last frame run. UpdateObstacle() turns the measured obstacle distance into pullIn, which
 * shortens the distance Follow() holds. Gear changes arrive through the TruckEvents object, so
 * that object has to exist before the camera starts up.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/SettingsStore.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/vehicle/DrivingCamera.h"
#include "platform/input/Input.h"
#include "platform/io/Screen.h"
#include "platform/physics/Collider.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// A camera with its switcher 20 m behind a target at the origin facing +z. The component is
// switched off after start-up, so the tests step it themselves at 1/30 s frames and 0.02 s steps.
class DrivingCameraTest : public engine::test::PlatformTest {
protected:
    static constexpr double kFrame = 1.0 / 30.0;

    void SetUp() override {
        PlatformTest::SetUp();
        GameObject::Create("GameEvents")->AddComponent<GameEvents>();
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
        SettingsStore::GetInstance();
        // Option 1 keeps the look back in reverse switched on, which the reverse test depends on;
        // option 0 switches it off.
        SettingsStore::SetCameraOption(1);
        Time::SetFixedDeltaTime(0.02f);
        Screen::SetDpi(326.0f);
        target = GameObject::Create("Target")->transform();
        Ref<GameObject> rig = GameObject::Create("Main Camera");
        rig->transform()->SetPosition(Vector3(0.0f, 5.0f, -20.0f));
        switcher = rig->AddComponent<CameraModeSwitcher>();
        camera = rig->AddComponent<DrivingCamera>();
        camera->distance = 20.0f;
        camera->obstacleLayers = LayerMask(1);
        Frames(1, kFrame);
        // The start-up frame needs the component enabled. The fields below are set only
        // afterwards, so nothing that frame does to them reaches a test, and settled = true keeps
        // the opening glide from changing the distance.
        camera->SetEnabled(false);
        camera->target = target;
        camera->settled = true;
        camera->currentDistance = camera->distance;
    }

    // Two touches `gap` pixels apart that each moved `move` pixels toward the other this frame.
    static void Pinch(float gap, float move) {
        // The gap is the one before the move. With gap 100 and move 10 the fingers go from x = 100
        // and 200 to 110 and 190.
        Touch a, b;
        a.fingerId = 0;
        b.fingerId = 1;
        a.position = Vector2(100.0f + move, 300.0f);
        a.deltaPosition = Vector2(move, 0.0f);
        b.position = Vector2(100.0f + gap - move, 300.0f);
        b.deltaPosition = Vector2(-move, 0.0f);
        a.phase = b.phase = TouchPhase::Moved;
        Input::SetTouches({a, b});
    }
    // A wall across the ray toward the camera, its near face `at` metres behind the target.
    static Ref<GameObject> Wall(float at) {
        Ref<GameObject> wall = GameObject::Create("Wall");
        // The box is 1 m deep, so its centre lies half a metre beyond the near face: at = 12 puts
        // it at z = -12.5, spanning -12 to -13.
        wall->transform()->SetPosition(Vector3(0.0f, 4.0f, -at - 0.5f));
        wall->AddComponent<BoxCollider>()->SetSize(Vector3(10.0f, 10.0f, 1.0f));
        return wall;
    }
    // Stands for fixed steps of 0.02 s each without running a frame, so 60 steps are 1.2 s of
    // obstacle handling and nothing else moves.
    void Obstacle(int steps) {
        for (int i = 0; i < steps; ++i) camera->UpdateObstacle();
    }

    Ref<Transform> target;
    Ref<CameraModeSwitcher> switcher;
    Ref<DrivingCamera> camera;
};

TEST_F(DrivingCameraTest, PinchZoomScalesWithScreenDensityAndNeedsExactlyTwoTouches) {
    camera->distance = 12.0f;
    camera->pinchZoom = true;
    Pinch(100.0f, 10.0f);
    // The delta is the travel of one finger, 10 px, not the 20 px by which the gap shrinks.
    EXPECT_FLOAT_EQ(camera->PinchDelta(), 10.0f);
    camera->Follow();
    EXPECT_NEAR(camera->distance, 13.25f, 1e-4f);

    struct Case {
        bool pinchZoom;
        int touches;
    };
    for (const Case& c : {Case{false, 2}, Case{true, 1}, Case{true, 3}}) {
        camera->distance = 12.0f;
        camera->pinchZoom = c.pinchZoom;
        Pinch(100.0f, 10.0f);
        // The second touch is repeated to have three at hand, then the list is cut to the number
        // the case needs.
        std::vector<Touch> touches = {Input::GetTouch(0), Input::GetTouch(1), Input::GetTouch(1)};
        touches.resize(static_cast<size_t>(c.touches));
        Input::SetTouches(touches);
        camera->Follow();
        EXPECT_EQ(camera->distance, 12.0f) << c.pinchZoom << " " << c.touches;
    }
}

TEST_F(DrivingCameraTest, AScreenWithoutDensitySkipsTheZoom) {
    camera->distance = 12.0f;
    camera->pinchZoom = true;
    // Without a density there is no scale for the pixels. The position is checked as well, because
    // a non-finite distance would spread into it.
    Screen::SetDpi(0.0f);
    Pinch(100.0f, 10.0f);
    camera->Follow();
    EXPECT_EQ(camera->distance, 12.0f);
    EXPECT_TRUE(std::isfinite(camera->transform()->position().z));
}

TEST_F(DrivingCameraTest, ObstaclesPullTheCameraInAndTheReleaseWaitsHalfASecond) {
    struct Case {
        float wallAt, pullIn;
    };
    // From a distance of 20 m, a wall at 12 m gives a pull-in of 10, which is 2 m more than the 8
    // m needed to reach its face. The wall at 1.5 m gives the full 20.
    for (const Case& c : {Case{1.5f, 20.0f}, Case{12.0f, 10.0f}}) {
        camera->pullIn = 0.0f;
        Ref<GameObject> wall = Wall(c.wallAt);
        Frames(1, kFrame);
        EXPECT_NEAR(camera->ObstacleDistance(), c.wallAt, 1e-3f);
        camera->UpdateObstacle();
        EXPECT_NEAR(camera->pullIn, 1.0f, 1e-4f) << c.wallAt;  // grows by at most 50 m/s
        Obstacle(60);
        EXPECT_NEAR(camera->pullIn, c.pullIn, 1e-3f) << c.wallAt;
        Object::DestroyImmediate(wall);
        Frames(1, kFrame);
    }
    EXPECT_EQ(camera->ObstacleDistance(), DrivingCamera::kNoObstacle);
    // The release has not begun after 0.48 s, so the pull-in of 10 left by the second wall still
    // stands.
    Obstacle(24);  // 0.48 s
    EXPECT_NEAR(camera->pullIn, 10.0f, 1e-3f);
    // A release step is 10 m/s * 0.02 s = 0.2 m. Starting at the 25th step leaves 11 steps and 7.8
    // m, at the 26th 10 steps and 8.0 m; rounding in the summed time may decide which, so both
    // pass.
    Obstacle(11);  // then 10 m/s from the 25th or 26th step on
    EXPECT_GE(camera->pullIn, 7.8f - 1e-3f);
    EXPECT_LE(camera->pullIn, 8.0f + 1e-3f);
    Obstacle(50);
    EXPECT_NEAR(camera->pullIn, 0.0f, 1e-3f);
}

// Paused (time scale 0), the camera still swings round behind the truck.
TEST_F(DrivingCameraTest, TheCameraKeepsMovingWhileTheGameIsPaused) {
    camera->SetEnabled(true);
    camera->target = target;
    target->SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));  // facing +x: behind is -x
    Time::SetTimeScale(0.0f);
    // These 90 frames are 3 s of unscaled time, while scaled time stands still.
    Frames(90, kFrame);
    EXPECT_LT(camera->transform()->position().x, -15.0f);
    EXPECT_NEAR(camera->transform()->position().z, 0.0f, 1.0f);
    Time::SetTimeScale(1.0f);
}

TEST_F(DrivingCameraTest, TriggersAreNoObstacles) {
    Ref<GameObject> wall = Wall(5.0f);
    // The wall at 5 m is well within the 20 m to the camera, so only the trigger flag can hide it.
    wall->GetComponent<BoxCollider>()->SetIsTrigger(true);
    Frames(1, kFrame);
    EXPECT_EQ(camera->ObstacleDistance(), DrivingCamera::kNoObstacle);
}

TEST_F(DrivingCameraTest, APullInBeyondTheNearLimitHasNoFurtherEffect) {
    float nearest[2] = {};
    int i = 0;
    // Taking 15 from 20 would leave 5 m, yet the camera stops at 10 m. Obstacles close to the
    // target do ask for more than that, up to 20. Each run starts again from 20 m so the second
    // can't inherit the first result.
    for (float pullIn : {10.0f, 15.0f}) {
        camera->currentDistance = 20.0f;
        camera->pullIn = pullIn;
        for (int f = 0; f < 90; ++f) camera->Follow();
        nearest[i++] = camera->currentDistance;
    }
    EXPECT_NEAR(nearest[0], 10.0f, 1e-3f);
    EXPECT_EQ(nearest[1], 10.0f);
}

TEST_F(DrivingCameraTest, YawOffsetIsKeptWithinATurn) {
    // The offset wraps into 0 to 360 degrees instead of being clamped, so -5 becomes 355.
    for (auto [offset, kept] : {std::pair{370.0f, 10.0f}, std::pair{-5.0f, 355.0f}}) {
        camera->yawOffset = offset;
        camera->Follow();
        EXPECT_FLOAT_EQ(camera->yawOffset, kept);
    }
}

TEST_F(DrivingCameraTest, ReverseLooksBackAndClearsTheOrbit) {
    Ref<TruckEvents> events = TruckEvents::GetInstance();
    camera->yawOffset = 30.0f;
    // Gear 0 is reverse. The event reaches the camera even though the component is switched off.
    events->RaiseOnGearboxStateChanged(0);
    EXPECT_TRUE(camera->lookingBack);
    EXPECT_EQ(camera->lookBackYaw, 180.0f);
    camera->yawOffset = 40.0f;
    // Repeating the same gear must not add another half turn or toggle the view back, but it does
    // clear an orbit made in between.
    events->RaiseOnGearboxStateChanged(0);
    EXPECT_EQ(camera->lookBackYaw, 180.0f);
    EXPECT_EQ(camera->yawOffset, 0.0f);
    // The camera swings round in front of the truck, looking back at it.
    for (int f = 0; f < 120; ++f) camera->Follow();
    EXPECT_GT(camera->transform()->position().z, 5.0f);
    EXPECT_LT(camera->transform()->forward().z, 0.0f);

    camera->yawOffset = 20.0f;
    events->RaiseOnGearboxStateChanged(2);
    EXPECT_FALSE(camera->lookingBack);
    EXPECT_EQ(camera->lookBackYaw, 0.0f);
    EXPECT_EQ(camera->yawOffset, 0.0f);
}

TEST_F(DrivingCameraTest, WithoutTheLookBackOptionTheLookBackIsForcedOffEveryFrame) {
    SettingsStore::SetCameraOption(0);
    // Start-up ran with option 1, so the changed option has to be applied explicitly.
    camera->ApplySettings();
    EXPECT_FALSE(camera->lookBackInReverse);
    camera->OnGearChanged(0);
    camera->Follow();
    EXPECT_EQ(camera->lookBackYaw, 0.0f);
    // Set directly, past the gear handler, to show that Follow() itself resets the angle.
    camera->lookBackYaw = 180.0f;
    camera->Follow();
    EXPECT_EQ(camera->lookBackYaw, 0.0f);
}

// A camera starting farther, higher and more raised than its rest pose moves there gradually.
TEST_F(DrivingCameraTest, ACameraStartingAboveItsRestValuesSettlesGradually) {
    camera->settled = false;
    camera->restDistance = 10.0f;
    camera->restHeight = 5.0f;
    camera->restElevation = 0.0f;
    camera->distance = 14.0f;
    camera->height = 8.0f;
    camera->elevation = 3.0f;
    camera->Follow();
    EXPECT_FALSE(camera->settled);
    // One frame takes 0.5 m off the distance, or 15 m/s, and 5/30 m off the height.
    EXPECT_NEAR(camera->distance, 13.5f, 1e-4f);
    EXPECT_NEAR(camera->height, 8.0f - 5.0f / 30.0f, 1e-4f);
    int frames = 1;
    while (!camera->settled && frames < 100) {
        camera->Follow();
        ++frames;
    }
    EXPECT_TRUE(camera->settled);
    EXPECT_GE(frames, 17);  // the height needs 3 m at 5 m/s
    // Exact comparisons hold because the values end on the rest pose itself rather than near it.
    // The camera counts as settled only once the slowest of them has arrived.
    EXPECT_EQ(camera->distance, 10.0f);
    EXPECT_EQ(camera->height, 5.0f);
    EXPECT_EQ(camera->elevation, 0.0f);
}

// Adds a follower on the same target. Unlike the camera it stays enabled and is driven by whole
// frames; the one in SetUp() runs before any turn, so the turn rate starts at 0.
class HeadingFollowerTest : public DrivingCameraTest {
protected:
    void SetUp() override {
        DrivingCameraTest::SetUp();
        follower = GameObject::Create("Follower")->AddComponent<HeadingFollower>();
        follower->target = target;
        Frames(1, kFrame);
    }
    Ref<HeadingFollower> follower;
};

// Turning 3 degrees per 1/30 s frame is 90 deg/s, and at 2 per frame the rate needs 45 frames to
// get there. The second loop holds that speed to check the correction stays within 0.5 once the
// rate has caught up.
TEST_F(HeadingFollowerTest, TheTurnRateRisesTwoPerFrameAndTheCorrectionStaysBounded) {
    int frames = 0;
    while (follower->turnRate < 89.9f && frames < 100) {
        target->Rotate(Vector3(0.0f, 3.0f, 0.0f));  // 90 deg/s clockwise
        Frames(1, kFrame);
        ++frames;
        EXPECT_LE(std::fabs(follower->correction), 0.5f);
    }
    EXPECT_EQ(frames, 45);
    EXPECT_NEAR(follower->turnRate, 90.0f, 0.05f);
    for (int f = 0; f < 30; ++f) {
        target->Rotate(Vector3(0.0f, 3.0f, 0.0f));
        Frames(1, kFrame);
        EXPECT_LE(std::fabs(follower->correction), 0.5f);
    }
}

TEST_F(HeadingFollowerTest, AFrameTimeOfZeroSkipsTheStep) {
    target->Rotate(Vector3(0.0f, 3.0f, 0.0f));
    Frames(1, 0.0);
    EXPECT_EQ(follower->turnRate, 0.0f);
    EXPECT_TRUE(std::isfinite(follower->correction));
    // The target does not turn again here. The rate still rises by 2, so the 3 degrees from the
    // skipped frame were kept for the next one with a real duration.
    Frames(1, kFrame);
    EXPECT_NEAR(follower->turnRate, 2.0f, 1e-4f);
}

}  // namespace
}  // namespace longhaul::test
