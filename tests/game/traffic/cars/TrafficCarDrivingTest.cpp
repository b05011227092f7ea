#include <gtest/gtest.h>

#include "CarControllerFixture.h"
#include "platform/physics/Collision.h"

namespace longhaul::cars::test {
namespace {

using TrafficCarDrivingTest = CarTest;

bool Braking(const Ref<TrafficCarController>& car) { return car->throttle() == 0.0f && car->brake() == 1.0f; }

TEST_F(TrafficCarDrivingTest, ACarWithinRayLengthBehindAStoppedCarGetsLimitZeroAndBrakes) {
    Ref<TrafficCarLane> lane = Lane("Lane", 0, 500);
    Ref<TrafficCarController> car = MakeCar("Car");
    Ref<TrafficCarController> stopped = MakeCar("Stopped");
    Put(car, lane, 100, 5);
    Put(stopped, lane, 102.5f, 0);
    Box(stopped->GetPosition(), stopped->gameObject());
    SenseAndThink({car, stopped});
    EXPECT_EQ(car->carAhead(), static_cast<ITrafficCar*>(stopped.get()));
    EXPECT_EQ(car->ReadOutput().speedLimit, 0.0f);
    EXPECT_TRUE(Braking(car));
}

TEST_F(TrafficCarDrivingTest, ACarThatGoesAwayIsForgottenByTheCarsThatSensedIt) {
    Ref<TrafficCarLane> lane = Lane("Lane", 0, 500);
    Ref<TrafficCarController> car = MakeCar("Car");
    Ref<TrafficCarController> ahead = MakeCar("Ahead");
    Put(car, lane, 100, 5);
    Put(ahead, lane, 102.5f, 0);
    Box(ahead->GetPosition(), ahead->gameObject());
    SenseAndThink({car, ahead});
    ASSERT_EQ(car->carAhead(), static_cast<ITrafficCar*>(ahead.get()));
    Object::DestroyImmediate(ahead->gameObject());
    EXPECT_EQ(car->carAhead(), nullptr);
    EXPECT_EQ(car->ReadInput().hits[2].car, nullptr) << "nor its raw ray hits";
    Think({car});
    EXPECT_EQ(manager->CarCount(), 1u);
}

TEST_F(TrafficCarDrivingTest, OnlyCarsOnThePredictedCurveCount) {
    // The outer right ray (25 degrees) meets the box's left face 2.3 m, or 2.7 m, off the lane.
    struct Case {
        float side;
        float ahead;
        bool counts;
    };
    for (const Case c : {Case{2.8f, 105, true}, Case{3.2f, 106, false}}) {
        SCOPED_TRACE(c.side);
        Ref<TrafficCarLane> lane = Lane("Lane", 0, 500);
        Ref<TrafficCarController> car = MakeCar("Car", 25);
        Put(car, lane, 100, 20);
        Ref<ScriptedCar> ahead = Scripted(Vector3(c.side, 0, c.ahead), 0);
        SenseAndThink({car});
        EXPECT_EQ(car->carAhead() != nullptr, c.counts);
        EXPECT_EQ(car->sensorHit(), c.counts);
        EXPECT_EQ(car->ReadOutput().speedLimit == 0.0f, c.counts);
        Object::DestroyImmediate(car->gameObject());
        Object::DestroyImmediate(ahead->gameObject());
        Object::DestroyImmediate(lane->gameObject());
    }
}

TEST_F(TrafficCarDrivingTest, AnUnparentedHitIsIgnoredAndAParentedObjectThatIsNoCarBrakes) {
    for (const bool parented : {false, true}) {
        SCOPED_TRACE(parented);
        Ref<TrafficCarLane> lane = Lane("Lane", 0, 500);
        Ref<TrafficCarController> car = MakeCar("Car");
        Put(car, lane, 100, 3);
        Ref<GameObject> owner = parented ? GameObject::Create("Wall") : Ref<GameObject>();
        Ref<GameObject> box = Box(Vector3(0, 0, 102), owner);
        SenseAndThink({car});
        EXPECT_EQ(car->sensorHit(), parented);
        EXPECT_EQ(car->carAhead(), nullptr);
        EXPECT_EQ(Braking(car), parented);
        Object::DestroyImmediate(car->gameObject());
        Object::DestroyImmediate(parented ? owner : box);
        Object::DestroyImmediate(lane->gameObject());
    }
}

TEST_F(TrafficCarDrivingTest, SingleLaneRoadsAndLanesWithoutGroupCapTheLimitAt13) {
    struct Case {
        int lanes;  // 0: no group
        float limit;
    };
    for (const Case c : {Case{0, 13.0f}, Case{1, 13.0f}, Case{2, 20.0f}}) {
        SCOPED_TRACE(c.lanes);
        std::vector<Ref<TrafficCarLane>> lanes;
        for (int i = 0; i < std::max(1, c.lanes); ++i) lanes.push_back(Lane("Lane", 3.5f * float(i), 500));
        for (const Ref<TrafficCarLane>& lane : lanes) lane->defaultSpeed = 100;
        if (c.lanes > 0) Group(lanes);
        Ref<TrafficCarController> car = MakeCar("Car", 20);
        Put(car, lanes.back(), 100, 10);
        car->SetLaneSpeedLimit(100 * TrafficCarLane::kKmhToMs);
        Think({car});
        EXPECT_NEAR(car->ReadOutput().speedLimit, c.limit, 1e-4f);
        Object::DestroyImmediate(car->gameObject());
        for (const Ref<TrafficCarLane>& lane : lanes) Object::DestroyImmediate(lane->gameObject());
    }
}

TEST_F(TrafficCarDrivingTest, AnInvalidNextTargetFarFromTheOriginAimsTwoMetresBeyondTheTarget) {
    struct Case {
        float z;
        bool throttle;
    };
    // Far from the origin the zero vector is replaced by a point 2 m beyond the target, straight
    // ahead; near it the car aims back at the origin and brakes.
    for (const Case c : {Case{500, true}, Case{40, false}}) {
        SCOPED_TRACE(c.z);
        Ref<TrafficCarLane> lane = Lane("Lane", 0, 1000);
        Ref<TrafficCarController> car = MakeCar("Car");
        car->Place(lane.get(), c.z, Vector3(0, 0, c.z + 5));
        car->SetActive(true);
        Pose(car, Vector3(0, 0, c.z), 2);
        car->SetLaneSpeedLimit(13);
        Think({car});
        EXPECT_EQ(car->throttle() > 0.0f, c.throttle);
        if (c.throttle) {
            EXPECT_NEAR(car->throttle(), 5.0f / 13.0f, 1e-3f) << "scaled by the approach";
        }
        Object::DestroyImmediate(car->gameObject());
        Object::DestroyImmediate(lane->gameObject());
    }
}

TEST_F(TrafficCarDrivingTest, BesideThePlayersTruckItBrakesOnlyForACloseApproachWithinTwoSeconds) {
    struct Case {
        Vector3 truck;
        Vector3 velocity;
        bool brakes;
    };
    const Case cases[] = {
        {{4, 0, 110}, {0, 0, 0}, false},    // passes it 4 m to the side after 1 s
        {{4, 0, 110}, {-1, 0, 0}, true},    // 2.97 m to the side after 1.03 s
        {{4, 0, 130}, {-1, 0, 0}, false},   // 3 s away
        {{2.5f, 0, 110}, {-1, 0, 0}, false},  // not more than 3 m to the side: not this rule
        {{4, 2, 110}, {-1, 0, 0}, false},   // another level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.truck.x << " " << c.truck.y << " " << c.truck.z);
        Ref<TrafficCarLane> lane = Lane("Lane", 0, 500);
        Ref<TrafficCarController> car = MakeCar("Car");
        Put(car, lane, 100, 10);
        car->SetLaneSpeedLimit(13);
        car->SetPlayer(c.truck, c.velocity);
        Think({car});
        EXPECT_EQ(Braking(car), c.brakes);
        Object::DestroyImmediate(car->gameObject());
        Object::DestroyImmediate(lane->gameObject());
    }
}

TEST_F(TrafficCarDrivingTest, AfterABumpItStaysBrakedUntilTheOtherCarIsTwoMetresFarther) {
    Ref<TrafficCarLane> lane = Lane("Lane", 0, 500);
    Ref<TrafficCarController> car = MakeCar("Car");
    Put(car, lane, 100, 5);
    car->SetLaneSpeedLimit(13);
    Ref<ScriptedCar> other = Scripted(Vector3(0, 0, 104), 5);
    Collision collision;
    collision.transform = other->transform()->GetChild(0);
    car->OnCollisionEnter(collision);
    Think({car});
    EXPECT_TRUE(Braking(car));
    other->transform()->SetPosition(Vector3(0, 0, 105.9f));
    Think({car});
    EXPECT_TRUE(Braking(car)) << "1.9 m farther";
    other->transform()->SetPosition(Vector3(0, 0, 106.1f));
    Think({car});
    EXPECT_EQ(car->throttle(), 1.0f) << "2.1 m farther";
}

TEST_F(TrafficCarDrivingTest, ABumpFromBehindIsNotRemembered) {
    Ref<TrafficCarLane> lane = Lane("Lane", 0, 500);
    Ref<TrafficCarController> car = MakeCar("Car");
    Put(car, lane, 100, 5);
    car->SetLaneSpeedLimit(13);
    Ref<ScriptedCar> other = Scripted(Vector3(0, 0, 97), 5);
    Collision collision;
    collision.transform = other->transform()->GetChild(0);
    car->OnCollisionEnter(collision);
    Think({car});
    EXPECT_EQ(car->throttle(), 1.0f);
}

}  // namespace
}  // namespace longhaul::cars::test
