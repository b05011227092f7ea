// The traffic of the default world, in-process. The game scene keeps spawning off for now (the
// scripted delivery drives through the traffic blindly); with it switched on, a truck spawn fills
// the roads around the truck and the cars drive, their instances within twice the cap.
#include <gtest/gtest.h>

#include <map>

#include "DriveHarnessFixture.h"
#include "game/traffic/TrafficManager.h"

namespace longhaul::test {
namespace {

TEST_F(DriveHarnessTest, ATruckSpawnWithSpawningOnFillsTheDefaultWorldWithTrafficThatDrives) {
    std::optional<DriveScript> script;
    Ref<HeadlessSession> session = StartCareerDrive("drive/pull-away.json", script);
    ASSERT_TRUE(session);
    const double dt = 1.0 / 30.0;
    Ref<TrafficManager> traffic;
    for (int i = 0; i < int(20.0 / dt) && !session->failed(); ++i) {
        PlayerLoop::RunFrame(dt);
        traffic = TrafficManager::GetInstance();
    }
    ASSERT_TRUE(traffic) << "the gameplay scene holds the traffic manager";
    ASSERT_TRUE(traffic->networkReady) << "the truck has spawned";
    traffic->spawningEnabled = true;
    traffic->OnPlayerTruckSpawned();  // as the next truck spawn would
    EXPECT_GT(traffic->ActiveVehicleCount(), 10) << "the roads around the truck are filled";
    std::map<TrafficVehicle*, Vector3> start;
    for (const auto& v : traffic->vehicles)
        if (v && v->active) start[v.get()] = v->position();
    for (int i = 0; i < int(40.0 / dt) && !session->failed(); ++i) PlayerLoop::RunFrame(dt);
    EXPECT_FALSE(session->failed());
    int moved = 0;
    for (const auto& v : traffic->vehicles) {
        auto it = start.find(v.get());
        if (v && v->active && it != start.end() && Vector3::Distance(it->second, v->position()) > 100.0f) ++moved;
    }
    EXPECT_GT(moved, 5) << "the cars drive";
    EXPECT_LE(traffic->transform()->childCount(), 2 * traffic->maxVehicles);
    EXPECT_EQ(CountLog(LogType::Error, "plans more than 10 waypoints"), 0);
}

}  // namespace
}  // namespace longhaul::test
