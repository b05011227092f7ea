// A small world of the sensor-driven traffic: a two-lane road north with a signalled crossing
// lane, a pool, a spawner and its ticker, an enforcement car, and the camera far above, stepped
// frame by frame with one worker pass after each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "CarControllerFixture.h"
#include "game/traffic/cars/EnforcementCar.h"
#include "game/traffic/cars/TrafficCarKinematicMover.h"
#include "game/traffic/cars/TrafficCarPool.h"
#include "game/traffic/cars/TrafficCarSignalHead.h"
#include "game/traffic/cars/TrafficCarSpawner.h"
#include "game/traffic/cars/TrafficLightGroup.h"
#include "game/world/PlayerTruckTracker.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"

namespace longhaul::cars::test {
namespace {

// Layer numbers, used below as bit positions: the ground mask is 1 << 8, while the cars' sensors
// and the free-space check use 1 << 9 and so ignore the ground box.
constexpr int kGround = 8;
constexpr int kCars = 9;
constexpr float kStopLineZ = 100.0f;

class TrafficCarSceneTest : public CarTest {
protected:
    // Builds the world once per test: lanes and their group first, then the lights that refer to
    // them, the pool with its cars, and the spawner and ticker. One frame runs before the
    // enforcement car is initialised and placed.
    void SetUp() override {
        CarTest::SetUp();
        Ref<GameObject> ground = GameObject::Create("Ground");
        ground->SetLayer(kGround);
        ground->transform()->SetPosition(Vector3(0.0f, -0.5f, 0.0f));
        // The box is 1 m thick and centred at y = -0.5, which puts its top at y = 0, the height of
        // the lanes.
        ground->AddComponent<BoxCollider>()->SetSize(Vector3(3000.0f, 1.0f, 3000.0f));
        Ref<GameObject> eye = GameObject::Create("Camera");
        eye->SetTag(std::string(Camera::kMainCameraTag));
        eye->AddComponent<Camera>();
        eye->transform()->SetPosition(Vector3(0.0f, 500.0f, 0.0f));
        camera = eye->transform();

        // The road: two lanes north from z = -300 with a stop line at z = 100, and a lane east
        // across them at z = 110.
        left = Road("Left", 0.0f);
        right = Road("Right", 3.5f);
        Ref<TrafficCarLaneGroup> group = GameObject::Create("Road")->AddComponent<TrafficCarLaneGroup>();
        group->laneCount = 2;
        group->laneWidth = 3.5f;
        group->lanes = {left, right};
        // The link goes both ways: the group lists the lanes, and each lane points back at the
        // group. The right lane also needs its place in that list, index 1.
        left->group = group;
        right->group = group;
        right->groupIndex = 1;
        crossing = MakeLane("Crossing", Vector3(-200.0f, 0.0f, 110.0f), Vector3(1, 0, 0), 400.0f);
        crossing->nextLanes = {MakeLane("East", Vector3(200.0f, 0.0f, 110.0f), Vector3(1, 0, 0), 200.0f)};
        // The lane starts at x = -200, so its zone runs from x = -5 to x = 10, across both road
        // lanes at 0 and 3.5, and its stop line is at x = -10.
        crossing->zoneStart = 195.0f / 400.0f;
        crossing->zoneEnd = 210.0f / 400.0f;
        crossing->stopLineFraction = 190.0f / 400.0f;
        crossing->conflictingLanes = {left, right};
        for (const Ref<TrafficCarLane>& lane : {left, right}) lane->conflictingLanes = {crossing};

        // The light group: the crossing lane green, the road red.
        lights = GameObject::Create("Junction")->AddComponent<TrafficLightGroup>();
        lights->transform()->SetPosition(Vector3(1.75f, 0.0f, 110.0f));
        lights->signalsEnabled = true;
        lights->junctionSize = Vector2(20.0f, 20.0f);
        Ref<GameObject> heads = GameObject::Create("Heads");
        heads->transform()->SetParent(lights->transform());
        Ref<TrafficCarSignalHead> east = Head(heads, 270.0f, {crossing});
        Ref<TrafficCarSignalHead> north = Head(heads, 180.0f, {left, right});
        // The first phase outlasts any test here. The longest one steps at most 5 x 1500 frames of
        // 0.02 s, which is 150 s, so the road stays red throughout.
        lights->phases = {{{east}, 1000.0f}, {{north}, 1000.0f}};

        pool = GameObject::Create("Pool")->AddComponent<TrafficCarPool>();
        // Eight cars under the pool's transform, two more than the spawner may have out at once.
        for (int i = 0; i < 8; ++i) PhysicalCar<TrafficCarController>("Car " + std::to_string(i), pool->transform());
        // Has no parent and so stays outside the pool, where neither the spawner nor PlaceCar can
        // take it. That is why SetUp initialises and activates it by hand.
        police = PhysicalCar<EnforcementCar>("Police", {});

        spawner = GameObject::Create("Spawner")->AddComponent<TrafficCarSpawner>();
        spawner->activationSize = spawner->captureSize = Vector2(2000.0f, 2000.0f);
        spawner->maxCars = 6;
        spawner->groundMask = 1 << kGround;
        spawner->freeSpaceMask = 1 << kCars;
        GameObject::Create("Ticker")->AddComponent<TrafficCarSpawnTicker>();
        truck = GameObject::Create("Truck")->AddComponent<PlayerTruckTracker>();
        PlaceTruck(Vector3(-500.0f, 0.0f, -500.0f), 0.0f);
        Frames(1);
        police->Init();
        police->transform()->SetPosition(Vector3(15.0f, 0.0f, 110.0f));
        // The controller's pose is set along with the transform, so that both agree on the place,
        // 15 m east of the left lane and level with the crossing.
        police->SetPose(Vector3(15.0f, 0.0f, 110.0f), Quaternion::identity, 0.0f);
        police->SetActive(true);
    }

    static Ref<TrafficCarLane> Road(const std::string& name, float x) {
        Ref<TrafficCarLane> lane = MakeLane(name, Vector3(x, 0.0f, -300.0f), Vector3(0, 0, 1), 600.0f);
        lane->nextLanes = {MakeLane(name + " on", Vector3(x, 0.0f, 300.0f), Vector3(0, 0, 1), 200.0f)};
        // Distances count from z = -300, so the stop line lies at 400 of 600 m. The zone from 405
        // to 415 m is z = 105 to 115, centred on the crossing lane at z = 110.
        lane->stopLineFraction = (kStopLineZ + 300.0f) / 600.0f;
        lane->zoneStart = 405.0f / 600.0f;
        lane->zoneEnd = 415.0f / 600.0f;
        return lane;
    }

    // The yaw turns the head to face the traffic it controls: 270 degrees looks west at eastbound
    // cars, 180 degrees looks south at northbound ones.
    static Ref<TrafficCarSignalHead> Head(const Ref<GameObject>& parent, float yaw,
                                          std::vector<Ref<TrafficCarLane>> lanes) {
        Ref<GameObject> object = GameObject::Create("Head");
        object->transform()->SetParent(parent->transform());
        object->transform()->SetRotation(Quaternion::Euler(0.0f, yaw, 0.0f));
        Ref<TrafficCarSignalHead> head = object->AddComponent<TrafficCarSignalHead>();
        head->controlledLanes = std::move(lanes);
        return head;
    }

    // A car with a kinematic body, the mover and a box on a child that the other cars' rays see.
    template <class Car>
    static Ref<Car> PhysicalCar(const std::string& name, const Ref<Transform>& parent) {
        Ref<GameObject> object = GameObject::Create(name);
        if (parent) object->transform()->SetParent(parent);
        object->AddComponent<Rigidbody>()->SetIsKinematic(true);
        // The sensors find the car on the parent of the collider they hit.
        Ref<GameObject> body = GameObject::Create(name + " body");
        body->transform()->SetParent(object->transform());
        body->SetLayer(kCars);
        body->AddComponent<BoxCollider>()->SetSize(Vector3(1.8f, 1.4f, 4.2f));
        object->AddComponent<TrafficCarKinematicMover>();
        Ref<Car> car = object->AddComponent<Car>();
        car->sensorMask = 1 << kCars;
        car->maxSpeedLow = 10.0f;
        car->maxSpeedHigh = 14.0f;
        return car;
    }

    void PlaceTruck(const Vector3& position, float yaw) {
        truck->transform()->SetPositionAndRotation(position, Quaternion::Euler(0.0f, yaw, 0.0f));
        // Published right after the move, so that the state sent out carries the new position.
        truck->PublishState();
    }

    // One frame of 0.02 s (spawning, frame work, physics, poses), then one worker pass.
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            Frames(1, kStep);
            manager->RunPass(kStep);
            for (const Ref<TrafficCarController>& car : spawner->spawned) {
                // Keeps the first position seen for each car. It is read after the car's first
                // frame and pass, so it may lie a fraction of a metre past the spawn point, and a
                // car that goes back to the pool and out again keeps its old entry.
                if (!car || spawnPoints.count(car.get())) continue;
                spawnPoints[car.get()] = car->transform()->position();
            }
        }
    }

    // A car from the pool on `lane` at `distance`, placed as a spawner places one.
    Ref<TrafficCarController> PlaceCar(const Ref<TrafficCarLane>& lane, float distance, float maxSpeed) {
        Ref<TrafficCarController> car = pool->Take();
        if (!car) return car;
        // Lane, distance, targets and activation are written under one lock, so that code holding
        // the same lock cannot meet a half-placed car.
        std::lock_guard lock(TrafficCarManager::CarsLock());
        const Vector3 p = lane->path.GetPositionAtDistance(distance);
        car->transform()->SetPositionAndRotation(p, Quaternion::LookRotation(lane->path.GetDirectionAtDistance(distance)));
        car->SetLane(lane.get());
        car->SetDistance(distance);
        // The previous distance equals the current one and the target is the car's own place, so
        // nothing is left over from wherever the pooled car last drove.
        car->SetPreviousDistance(distance);
        car->SetTargets(false, p, Vector3::zero);
        car->SetActive(true);
        // Written after activation, so the case's speed is the last value set.
        car->SetMaxSpeed(maxSpeed);
        return car;
    }

    Ref<Transform> camera;
    Ref<TrafficCarLane> left, right, crossing;
    Ref<TrafficLightGroup> lights;
    Ref<TrafficCarPool> pool;
    Ref<EnforcementCar> police;
    Ref<TrafficCarSpawner> spawner;
    Ref<PlayerTruckTracker> truck;
    std::map<const TrafficCarController*, Vector3> spawnPoints;
};

TEST_F(TrafficCarSceneTest, CarsAppearOutOfSightFollowTheirLanesAndStopAtTheRedLight) {
    // 1500 frames of 0.02 s are 30 s of traffic. At 10 m/s or more that is time enough for cars to
    // reach the line and queue.
    Step(1500);
    ASSERT_FALSE(spawnPoints.empty());
    for (const auto& [car, point] : spawnPoints) {
        // Distance and angle are measured in the ground plane, because the camera's 500 m of
        // height would otherwise put every car beyond 400 m. The angle is taken from +z, the way
        // the unrotated camera faces.
        const Vector2 flat(point.x - camera->position().x, point.z - camera->position().z);
        const float angle = Vector2::Angle(Vector2(0.0f, 1.0f), flat);
        EXPECT_GT(flat.magnitude(), 15.0f);
        EXPECT_TRUE(angle > 80.0f || flat.magnitude() > 400.0f) << "in view only beyond 400 m (nothing hides it)";
    }
    // Cars on the crossing or on a following lane are left out. The count makes sure that the loop
    // has really checked someone.
    int onRoad = 0;
    for (const Ref<TrafficCarController>& car : spawner->spawned) {
        if (!car || !car->active() || (car->lane() != left.get() && car->lane() != right.get())) continue;
        ++onRoad;
        const Vector3 at = car->transform()->position();
        EXPECT_LT(at.z, kStopLineZ + 2.0f) << car->gameObject()->name() << " ran the red light";
        EXPECT_NEAR(at.x, car->lane() == left.get() ? 0.0f : 3.5f, 1.0f) << "it keeps to its lane";
    }
    EXPECT_GT(onRoad, 0);
    // The first car in each queue stands at the line.
    Ref<TrafficCarController> front;
    for (const Ref<TrafficCarController>& car : spawner->spawned)
        if (car && car->active() && (!front || car->transform()->position().z > front->transform()->position().z))
            front = car;
    ASSERT_TRUE(front);
    EXPECT_GT(front->transform()->position().z, kStopLineZ - 10.0f);
    EXPECT_LT(front->GetSpeed(), 0.5f);
}

TEST_F(TrafficCarSceneTest, ASlowCarIsOvertakenOnlyWith20MetresFreeAndTheTruckOutsideTheBand) {
    spawner->maxCars = 0;  // the cars of each case alone
    struct Case {
        const char* name;
        bool carBeside;  // a slow car on the left lane just ahead of the slow one
        bool truck;      // the truck follows the overtaker at `truckAt` (car-local: right, up, forward)
        Vector3 truckAt;
        bool overtakes;
    };
    // The band lies 1.75 to 5.25 m to the left and less than 20 m ahead or behind. A truck 4 m to
    // the left is therefore inside it at 5 m ahead and at 15 m behind, and outside it at 25 m
    // ahead.
    const Case cases[] = {
        {"left lane free", false, false, {}, true},
        {"a car on the left lane", true, false, {}, false},
        {"the truck beside, inside the band", false, true, {-4.0f, 0.0f, 5.0f}, false},
        {"the truck behind, inside the band", false, true, {-4.0f, 0.0f, -15.0f}, false},
        {"the truck 25 m ahead, outside the band", false, true, {-4.0f, 0.0f, 25.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The slow car starts at z = -240 and the fast one 30 m behind it. Closing at up to 10
        // m/s, the fast car catches up within a few seconds. The car beside is 3 m ahead of the
        // slow one at the same speed, so the left lane stays blocked.
        Ref<TrafficCarController> slow = PlaceCar(right, 60.0f, 4.0f);
        Ref<TrafficCarController> fast = PlaceCar(right, 30.0f, 14.0f);
        Ref<TrafficCarController> beside = c.carBeside ? PlaceCar(left, 63.0f, 4.0f) : nullptr;
        ASSERT_TRUE(slow && fast && (beside || !c.carBeside));
        bool started = false, back = false;
        for (int frame = 0; frame < 1500 && !back; ++frame) {
            // Position and overtaking state are read before the step, because the decision taken
            // during the step rests on them. The truck is put in place again every frame, so it
            // keeps its offset while the overtaker moves.
            const Vector3 at = fast->transform()->position();
            PlaceTruck(c.truck ? at + fast->transform()->rotation() * c.truckAt : Vector3(-500.0f, 0.0f, -500.0f), 0.0f);
            const bool before = fast->overtaking();
            Step(1);
            if (!before && fast->overtaking()) {
                started = true;
                // It starts with 20 m free behind and ahead on the left lane and the truck outside
                // the band beside the car.
                if (beside) {
                    EXPECT_GT(std::abs(beside->transform()->position().z - at.z), 20.0f);
                }
                const Vector3 truckLocal = fast->transform()->InverseTransformPoint(truck->transform()->position());
                // Left is negative x in car space, hence the sign change. The limits are one lane
                // width of 3.5 m plus or minus half a lane.
                EXPECT_FALSE(std::abs(truckLocal.z) < 20.0f && -truckLocal.x > 1.75f && -truckLocal.x < 5.25f);
            }
            // Back on its own lane well ahead of the slow car.
            const Vector3 now = fast->transform()->position();
            // Being past the slow car is not enough: the overtake must have ended, with the car
            // within 0.5 m of the right lane's centre and 25 m ahead.
            back = started && !fast->overtaking() && std::abs(now.x - 3.5f) < 0.5f &&
                   now.z > slow->transform()->position().z + 25.0f;
        }
        EXPECT_EQ(started, c.overtakes);
        EXPECT_EQ(back, c.overtakes) << "the overtaker passes and returns to its lane";
        EXPECT_LT(fast->transform()->position().z, kStopLineZ) << "before the red light";
        if (!c.overtakes) {
            EXPECT_LT(fast->transform()->position().z, slow->transform()->position().z);
        }
        // Returning the cars is needed because the five cases take 2 + 3 + 2 + 2 + 2 = 11 cars
        // from a pool of eight.
        for (const Ref<TrafficCarController>& car : {slow, fast, beside}) {
            if (!car) continue;
            car->SetActive(false);
            pool->Release(car);
        }
    }
}

TEST_F(TrafficCarSceneTest, ATruckCrossingOnRedNearTheEnforcementCarRaisesOneOffence) {
    int offences = 0;
    // The handler holds a reference to a local variable, so it has to be removed before the test
    // returns.
    HandlerToken token = TruckEvents::AddOnTrafficVehicleOffence([&] { ++offences; });
    // The truck drives up the left lane and passes the line at z = 100 between the second and
    // third places, about 16 m from the enforcement car. The later places check that one crossing
    // is not counted again.
    for (float z : {80.0f, 95.0f, 105.0f, 115.0f, 125.0f, 140.0f}) {
        PlaceTruck(Vector3(0.0f, 0.0f, z), 0.0f);
        Step(5);
    }
    EXPECT_EQ(offences, 1);
    TruckEvents::RemoveOnTrafficVehicleOffence(token);
}

}  // namespace
}  // namespace longhaul::cars::test
