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

// What a minute of a new career showed of the cars.
struct CarsSeen {
    int placed = 0;   // cars a spawner placed
    int driven = 0;   // of them, cars that went more than 50 m along their lanes
    float deepest = 0.0f;  // farthest any car sank below its lane's surface
};

class DefaultWorldCarsTest : public DriveHarnessTest {
protected:
    // A new career whose truck stands at the depot for 70 s. With `allOnWheels` every car drives
    // on its wheel colliders, wherever the camera is.
    static CarsSeen WatchTheCars(bool allOnWheels);
    static void Expect(const CarsSeen& seen) {
        EXPECT_GE(seen.placed, 3) << "the spawner around the start places cars";
        EXPECT_GE(seen.driven, 2) << "cars drive along their lanes";
        EXPECT_LT(seen.deepest, 1.5f) << "no car sinks below its lane";
    }
};

CarsSeen DefaultWorldCarsTest::WatchTheCars(bool allOnWheels) {
    CarsSeen seen;
    Ref<HeadlessSession> session = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
    session->output = [](const std::string&) {};
    session->forceNewCareer = true;
    session->PlayDrive(Script(R"({"source": "Tilt", "end": 90.0, "steps": [
        {"at": 0.0, "call": "SetHandbrake", "value": 1.0}]})"));
    EXPECT_TRUE(SceneManager::LoadScene(0));
    // Per car: the lane and distance last seen, and how far it went along its lanes.
    struct Track {
        const TrafficCarLane* lane = nullptr;
        float distance = 0.0f;
        float travelled = 0.0f;
    };
    std::map<const TrafficCarController*, Track> tracks;
    bool widened = false;
    const double dt = 1.0 / 30.0;
    for (int i = 0; i < int(70.0 / dt) && !session->failed(); ++i) {
        PlayerLoop::RunFrame(dt);
        if (allOnWheels && !widened && cars::TrafficCarPool::GetInstance()) {
            for (const Ref<TrafficCarController>& car : Object::FindObjectsOfType<TrafficCarController>(true))
                car->physicsDistance = 1e6f;
            widened = true;
        }
        for (const Ref<TrafficCarSpawner>& spawner : TrafficCarSpawner::All()) {
            if (!spawner) continue;
            for (const Ref<TrafficCarController>& car : spawner->spawned) {
                if (!car || !car->active() || !car->lane()) continue;
                Track& track = tracks[car.get()];
                if (!track.lane) ++seen.placed;
                const float step = car->distance() - track.distance;
                if (track.lane == car->lane() && step >= 0.0f && step < 10.0f) track.travelled += step;
                track.lane = car->lane();
                track.distance = car->distance();
                const Vector3 position = car->transform()->position();
                const float surface = car->lane()->path.GetPositionAtDistance(car->distance()).y;
                EXPECT_TRUE(std::isfinite(position.y));
                if (allOnWheels) {
                    EXPECT_FALSE(car->kinematic());
                }
                seen.deepest = std::max(seen.deepest, surface - position.y);
            }
        }
    }
    EXPECT_FALSE(session->failed());
    EXPECT_NE(cars::TrafficCarManager::Instance(), nullptr) << "the world scene runs the cars";
    EXPECT_TRUE(cars::TrafficCarPool::GetInstance());
    EXPECT_GT(TrafficCarSpawner::All().size(), 1u);
    for (const auto& [car, track] : tracks)
        if (track.travelled > 50.0f) ++seen.driven;
    return seen;
}

TEST_F(DefaultWorldCarsTest, ANewCareerSendsTheCarsAlongTheirLanesFarFromTheCamera) { Expect(WatchTheCars(false)); }

TEST_F(DefaultWorldCarsTest, CarsOnTheirWheelsDriveTheirLanesOnTheRoadSurface) { Expect(WatchTheCars(true)); }

}  // namespace
}  // namespace longhaul::test
