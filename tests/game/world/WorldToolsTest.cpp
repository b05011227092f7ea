#include <gtest/gtest.h>

#include "game/events/TruckEvents.h"
#include "game/world/WorldTools.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

class WorldToolsTest : public test::GameTest {};

TEST_F(WorldToolsTest, GearTopSpeeds) {
    struct Case {
        float radius, rpm, finalDrive, ratio, speed;
    };
    const Case cases[] = {
        {0.5f, 5000, 6.09f, 0.0f, 0.0f},
        {0.5f, 5000, 6.09f, 1.0f, 0.5f * 25.4f * 3.14f * 5000 * 3.1415927f / (6.09f * 1056)},
        {0.5f, 5000, 6.09f, 2.0f, 48.7f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GearSpeedReadout::GearTopSpeed(c.radius, c.rpm, c.finalDrive, c.ratio), c.speed, 0.05f) << c.ratio;
    }
    EXPECT_NEAR(GearSpeedReadout::GearTopSpeed(0.5f, 5000, 6.09f, 1.0f), 97.4f, 0.05f);
}

TEST_F(WorldToolsTest, ReadoutKeepsOneSubscription) {
    const int before = TruckEvents::OnSpeedReadout.Count();
    auto readout = GameObject::Create("Truck")->AddComponent<GearSpeedReadout>();
    EXPECT_EQ(TruckEvents::OnSpeedReadout.Count(), before + 1);
    readout->SetEnabled(false);
    EXPECT_EQ(TruckEvents::OnSpeedReadout.Count(), before);
    readout->SetEnabled(true);
    EXPECT_EQ(TruckEvents::OnSpeedReadout.Count(), before + 1);
    Frames(1);  // without a drivetrain there is nothing to read
    EXPECT_TRUE(readout->gearSpeeds.empty());
}

TEST_F(WorldToolsTest, SpeedTrapLogsTheMeanSpeed) {
    auto exit = GameObject::Create("Exit")->AddComponent<SpeedTrapGate>();
    exit->transform()->SetPosition({100, 0, 0});
    auto entry = GameObject::Create("Entry")->AddComponent<SpeedTrapGate>();
    entry->partner = exit;
    Ref<GameObject> truck = GameObject::Create("Truck");
    LayerMask::SetLayerName(8, std::string(SpeedTrapGate::kTrackedLayer));  // as the physics settings name it
    truck->SetLayer(8);
    Ref<Collider> body = truck->AddComponent<BoxCollider>();
    Ref<Collider> other = GameObject::Create("Other")->AddComponent<BoxCollider>();

    entry->OnTriggerEnter(other);  // not on the tracked layer
    EXPECT_EQ(exit->gateDistance, 0.0f);
    Seconds(1);
    entry->OnTriggerEnter(body);
    Seconds(5);
    exit->OnTriggerEnter(body);
    EXPECT_EQ(CountLog(LogType::Log, "mean speed 20.00 m/s"), 1);
    EXPECT_EQ(CountLog(LogType::Log, "tracking Truck"), 2);
    EXPECT_EQ(CountLog(LogType::Log, "tracking Other"), 0);
}

}  // namespace
}  // namespace longhaul
