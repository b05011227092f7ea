// The player truck tracker's published state: absolute position, forward and body velocity.
#include <gtest/gtest.h>

#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"
#include "platform/assets/Shader.h"
#include "platform/physics/Rigidbody.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

// Adds nothing to the platform fixture and only gives these tests a suite name of their own.
class PlayerTruckTrackerTest : public engine::test::PlatformTest {};

TEST_F(PlayerTruckTrackerTest, PublishesTheAbsolutePoseAndVelocityOfTheTruck) {
    Ref<GameObject> truck = GameObject::Create("Truck");
    // A yaw of 90 degrees turns the forward axis from +Z to +X, which is the forward expected
    // further down.
    truck->transform()->SetPositionAndRotation(Vector3(10.0f, 1.0f, -5.0f), Quaternion::Euler(0.0f, 90.0f, 0.0f));
    Ref<Rigidbody> body = truck->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    Ref<PlayerTruckTracker> tracker = truck->AddComponent<PlayerTruckTracker>();
    // No frame has run and nothing has been published by hand yet, so adding the component must
    // itself set the instance and the first position.
    EXPECT_EQ(PlayerTruckTracker::GetInstance(), tracker);
    EXPECT_LT(Vector3::Distance(PlayerTruckTracker::GetPosition(), Vector3(10.0f, 1.0f, -5.0f)), 1e-5f)
        << "without a world manager scene positions are published as they are";

    Ref<WorldManager> world = GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
    // The offset is added to the scene position: 10 + 5000 = 5010 and -5 + 3000 = 2995. Floats
    // near 5000 are about 0.0005 apart, hence the looser tolerance on that check.
    world->originOffset = Vector3(5000.0f, 0.0f, 3000.0f);
    body->SetIsKinematic(false);
    // Chosen as a 3-4-5 triangle: sqrt(9 + 16) = 5, while a speed taken from the horizontal part
    // alone would be 4.
    body->SetVelocity(Vector3(0.0f, -3.0f, 4.0f));
    tracker->PublishState();
    EXPECT_LT(Vector3::Distance(PlayerTruckTracker::GetPosition(), Vector3(5010.0f, 1.0f, 2995.0f)), 1e-3f);
    EXPECT_LT(Vector3::Distance(PlayerTruckTracker::GetForward(), Vector3(1.0f, 0.0f, 0.0f)), 1e-4f);
    EXPECT_FLOAT_EQ(PlayerTruckTracker::GetSpeed(), 5.0f) << "the speed counts the vertical velocity";
}

// With no world manager the lane search is skipped but the truck's pose is still published each
// frame and the truck's forward still reaches the shaders.
TEST_F(PlayerTruckTrackerTest, WithoutAWorldManagerTheFramesStillPublishThePose) {
    Ref<GameObject> truck = GameObject::Create("Truck");
    truck->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Ref<PlayerTruckTracker> tracker = truck->AddComponent<PlayerTruckTracker>();
    // This frame runs before the truck is moved, so a tracker that published its pose only once
    // would fail the checks after the second frame.
    Frames(1);
    truck->transform()->SetPositionAndRotation(Vector3(20.0f, 0.0f, 7.0f), Quaternion::Euler(0.0f, -90.0f, 0.0f));
    Frames(1);
    ASSERT_FALSE(WorldManager::GetInstance());
    EXPECT_LT(Vector3::Distance(PlayerTruckTracker::GetPosition(), Vector3(20.0f, 0.0f, 7.0f)), 1e-4f);
    EXPECT_LT(Vector3::Distance(PlayerTruckTracker::GetForward(), Vector3(-1.0f, 0.0f, 0.0f)), 1e-4f);
    const Vector4 forward = Shader::GetGlobalVector(PlayerTruckTracker::kTruckForwardProperty);
    EXPECT_NEAR(forward.x, -1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(forward.w, 1.0f);
    EXPECT_EQ(tracker->currentLane, nullptr);
}

}  // namespace
}  // namespace longhaul
