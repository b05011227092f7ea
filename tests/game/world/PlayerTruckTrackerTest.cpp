// The player truck tracker's published state: absolute position, forward and body velocity.
#include <gtest/gtest.h>

#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"
#include "platform/physics/Rigidbody.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class PlayerTruckTrackerTest : public engine::test::PlatformTest {};

TEST_F(PlayerTruckTrackerTest, PublishesTheAbsolutePoseAndVelocityOfTheTruck) {
    Ref<GameObject> truck = GameObject::Create("Truck");
    truck->transform()->SetPositionAndRotation(Vector3(10.0f, 1.0f, -5.0f), Quaternion::Euler(0.0f, 90.0f, 0.0f));
    Ref<Rigidbody> body = truck->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    Ref<PlayerTruckTracker> tracker = truck->AddComponent<PlayerTruckTracker>();
    EXPECT_EQ(PlayerTruckTracker::GetInstance(), tracker);
    EXPECT_LT(Vector3::Distance(PlayerTruckTracker::GetPosition(), Vector3(10.0f, 1.0f, -5.0f)), 1e-5f)
        << "without a world manager scene positions are published as they are";

    Ref<WorldManager> world = GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
    world->originOffset = Vector3(5000.0f, 0.0f, 3000.0f);
    body->SetIsKinematic(false);
    body->SetVelocity(Vector3(0.0f, -3.0f, 4.0f));
    tracker->PublishState();
    EXPECT_LT(Vector3::Distance(PlayerTruckTracker::GetPosition(), Vector3(5010.0f, 1.0f, 2995.0f)), 1e-3f);
    EXPECT_LT(Vector3::Distance(PlayerTruckTracker::GetForward(), Vector3(1.0f, 0.0f, 0.0f)), 1e-4f);
    EXPECT_FLOAT_EQ(PlayerTruckTracker::GetSpeed(), 5.0f) << "the speed counts the vertical velocity";
}

}  // namespace
}  // namespace longhaul
