// The sensor-driven cars of the default world, in-process: a new career starts beside a road of
// theirs, and within a minute the spawners have placed cars that drive along their lanes and stay
// on the road surface.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "DriveHarnessFixture.h"
#include "game/traffic/cars/TrafficCarController.h"
#include "game/traffic/cars/TrafficCarLane.h"
#include "game/traffic/cars/TrafficCarManager.h"
#include "game/traffic/cars/TrafficCarPool.h"
#include "game/traffic/cars/TrafficCarSpawner.h"
#include "game/traffic/cars/TrafficLightGroup.h"

namespace longhaul::test {
namespace {

using cars::TrafficCarController;
using cars::TrafficCarLane;
using cars::TrafficCarSpawner;

TEST_F(DriveHarnessTest, ANewCareerSendsTheSensorCarsAlongTheirLanesOnTheRoad) {
    Ref<HeadlessSession> session = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
    session->output = [](const std::string&) {};
    session->forceNewCareer = true;
    session->PlayDrive(Script(R"({"source": "Tilt", "end": 90.0, "steps": [
        {"at": 0.0, "call": "SetHandbrake", "value": 1.0}]})"));
    ASSERT_TRUE(SceneManager::LoadScene(0));

    // Per car: the lane and distance last seen, and how far it went along its lanes.
    struct Track {
        const TrafficCarLane* lane = nullptr;
        float distance = 0.0f;
        float travelled = 0.0f;
    };
    std::map<const TrafficCarController*, Track> tracks;
    float deepest = 0.0f;  // farthest below its lane's surface
    int placed = 0;
    const double dt = 1.0 / 30.0;
    for (int i = 0; i < int(70.0 / dt) && !session->failed(); ++i) {
        PlayerLoop::RunFrame(dt);
        for (const Ref<TrafficCarSpawner>& spawner : TrafficCarSpawner::All()) {
            if (!spawner) continue;
            for (const Ref<TrafficCarController>& car : spawner->spawned) {
                if (!car || !car->active() || !car->lane()) continue;
                Track& track = tracks[car.get()];
                if (!track.lane) ++placed;
                const float step = car->distance() - track.distance;
                if (track.lane == car->lane() && step >= 0.0f && step < 10.0f) track.travelled += step;
                track.lane = car->lane();
                track.distance = car->distance();
                const Vector3 position = car->transform()->position();
                const float surface = car->lane()->path.GetPositionAtDistance(car->distance()).y;
                ASSERT_TRUE(std::isfinite(position.y));
                deepest = std::max(deepest, surface - position.y);
            }
        }
    }
    ASSERT_FALSE(session->failed());
    ASSERT_NE(cars::TrafficCarManager::Instance(), nullptr) << "the world scene runs the cars";
    ASSERT_TRUE(cars::TrafficCarPool::GetInstance());
    EXPECT_GT(TrafficCarSpawner::All().size(), 1u);
    EXPECT_GE(placed, 3) << "the spawner around the start places cars";
    int driven = 0;
    for (const auto& [car, track] : tracks)
        if (track.travelled > 50.0f) ++driven;
    EXPECT_GE(driven, 2) << "cars drive along their lanes";
    EXPECT_LT(deepest, 1.5f) << "no car sinks below its lane";
}

}  // namespace
}  // namespace longhaul::test
