/*
 * Puts car controllers on straight lanes, steps them by hand and checks the throttle, brake and
 * speed limit they settle on. SenseAndThink casts the rays before the think, while Think alone
 * casts none, so rules that don't depend on rays can be tested by themselves. The two rig tests
 * pass plain vectors to static functions and need no scene. Tests that loop over cases with scene
 * objects destroy these at the end of each round, as leftovers would stand in the way of the next
 * case.
 */
#include <gtest/gtest.h>

#include "CarControllerFixture.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul::cars::test {
namespace {

using TrafficCarDrivingTest = CarTest;

// Both values are compared exactly, so a lighter brake or a trace of throttle counts as not
// braking. A false result therefore rules out the full stop but not a partial slowdown.
bool Braking(const Ref<TrafficCarController>& car) { return car->throttle() == 0.0f && car->brake() == 1.0f; }

TEST_F(TrafficCarDrivingTest, ACarWithinRayLengthBehindAStoppedCarGetsLimitZeroAndBrakes) {
    Ref<TrafficCarLane> lane = Lane("Lane", 0, 500);
    Ref<TrafficCarController> car = MakeCar("Car");
    Ref<TrafficCarController> stopped = MakeCar("Stopped");
    Put(car, lane, 100, 5);
    Put(stopped, lane, 102.5f, 0);
    // The box gets the stopped car's object as owner, which lets a ray hit lead back to the car. A
    // hit without an owner would be ignored.
    Box(stopped->GetPosition(), stopped->gameObject());
    // Both cars go through the step, but the checks concern the rear one, 2.5 m behind the other.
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
    // An ASSERT, because the checks after the destruction would pass without proving anything if
    // the car had never been sensed.
    ASSERT_EQ(car->carAhead(), static_cast<ITrafficCar*>(ahead.get()));
    // Immediate destruction takes effect within this call. No sensing or thinking runs between it
    // and the checks below, so the references must be cleared by the removal itself.
    Object::DestroyImmediate(ahead->gameObject());
    EXPECT_EQ(car->carAhead(), nullptr);
    EXPECT_EQ(car->ReadInput().hits[2].car, nullptr) << "nor its raw ray hits";
    // Thinks once more with the ray results from before the destruction, which is where a pointer
    // to the removed car would be followed if one were left.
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
    // The distance ahead grows with the side offset so that the 25 degree ray still meets the left
    // face: it runs 2.3 / tan 25 = 4.9 m forward in the first case and 2.7 / tan 25 = 5.8 m in the
    // second. The second box is thus hit as well, and what rejects it is its distance from the
    // curve.
    for (const Case c : {Case{2.8f, 105, true}, Case{3.2f, 106, false}}) {
        SCOPED_TRACE(c.side);
        Ref<TrafficCarLane> lane = Lane("Lane", 0, 500);
        Ref<TrafficCarController> car = MakeCar("Car", 25);
        Put(car, lane, 100, 20);
        Ref<ScriptedCar> ahead = Scripted(Vector3(c.side, 0, c.ahead), 0);
        SenseAndThink({car});
        // The three results must agree: a hit off the curve may neither name a car ahead, nor
        // report a sensor hit, nor pull the limit to zero.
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
        // An empty reference leaves the box without a parent. The wall object is a parent that
        // carries no car component, so it has to brake the car while carAhead stays null.
        Ref<GameObject> owner = parented ? GameObject::Create("Wall") : Ref<GameObject>();
        Ref<GameObject> box = Box(Vector3(0, 0, 102), owner);
        SenseAndThink({car});
        EXPECT_EQ(car->sensorHit(), parented);
        EXPECT_EQ(car->carAhead(), nullptr);
        EXPECT_EQ(Braking(car), parented);
        Object::DestroyImmediate(car->gameObject());
        // The wall is destroyed through its owner, which takes the child box along. An unparented
        // box has to be destroyed itself.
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
        // Case 0 still needs one lane to drive on, hence the minimum of 1. It differs from case 1
        // just in getting no group below.
        for (int i = 0; i < std::max(1, c.lanes); ++i) lanes.push_back(Lane("Lane", 3.5f * float(i), 500));
        // 100 km/h is about 27.8 m/s, above both expected limits, so neither 13 nor 20 can come
        // from the lane's own speed.
        for (const Ref<TrafficCarLane>& lane : lanes) lane->defaultSpeed = 100;
        if (c.lanes > 0) Group(lanes);
        Ref<TrafficCarController> car = MakeCar("Car", 20);
        Put(car, lanes.back(), 100, 10);
        car->SetLaneSpeedLimit(100 * TrafficCarLane::kKmhToMs);
        Think({car});
        // With two lanes the cap of 13 no longer applies, and the result is the 20 that was passed
        // to MakeCar, being lower than the lane's 27.8.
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
        // Place, SetActive and Pose are called one by one instead of Put, so that the car has a
        // target 5 m ahead but no next target, which stays the zero vector.
        car->Place(lane.get(), c.z, Vector3(0, 0, c.z + 5));
        car->SetActive(true);
        Pose(car, Vector3(0, 0, c.z), 2);
        car->SetLaneSpeedLimit(13);
        Think({car});
        EXPECT_EQ(car->throttle() > 0.0f, c.throttle);
        if (c.throttle) {
            // The target is 5 m away and the limit is 13, so the throttle is 5 / 13, about 0.38,
            // rather than full.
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
    // The second case in numbers: the car at z 100 does 10 m/s, so the truck lies at (4, 10) and
    // moves at (-1, -10) relative to it. They are closest after (4 x 1 + 10 x 10) / (1 + 100) =
    // 1.03 s, when the truck has come in from 4 m to 2.97 m. From 30 m ahead the same sum gives
    // 304 / 101 = 3 s, too late to matter.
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
        // The truck's position and velocity are handed over directly, with no truck object, so no
        // ray can hit it and a brake must come from the prediction.
        car->SetPlayer(c.truck, c.velocity);
        Think({car});
        EXPECT_EQ(Braking(car), c.brakes);
        Object::DestroyImmediate(car->gameObject());
        Object::DestroyImmediate(lane->gameObject());
    }
}

// The rays pass under the truck's and the trailer's bodies: points along them in the corridor
// ahead, which grows with the closing speed, make the car brake.
TEST(TrafficCarPlayerRig, APointInTheCorridorAheadIsInTheWay) {
    struct Case {
        const char* what;
        Vector3 point;
        Vector3 playerVelocity;
        bool inWay;
    };
    // The expected values fit a reach of 5 m plus twice the closing speed: 5 + 2 x 12 = 29 m
    // towards a standing truck, but just 5 m when both drive at 12 m/s. That is why 10 m ahead is
    // in the way in the first case and clear in the third. To the side, 2 m is inside the corridor
    // and 3 m is outside.
    const Case cases[] = {
        {"10 m ahead, standing (reach 29 m at 12 m/s)", {0, 0, 10}, {0, 0, 0}, true},
        {"30 m ahead, standing", {0, 0, 30}, {0, 0, 0}, false},
        {"10 m ahead, as fast as the car", {0, 0, 10}, {0, 0, 12}, false},
        {"4 m ahead, as fast as the car", {0, 0, 4}, {0, 0, 12}, true},
        {"10 m ahead, 2 m to the side", {2, 0, 10}, {0, 0, 0}, true},
        {"10 m ahead on the next lane", {3, 0, 10}, {0, 0, 0}, false},
        {"behind the car", {0, 0, -3}, {0, 0, 0}, false},
        {"above on a bridge", {0, 4, 10}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        // The first point, 200 m ahead, is out of reach in all the cases, so the answer depends on
        // the second one. A search that stopped after the first point would fail here.
        const Vector3 rig[] = {Vector3(0, 0, 200), c.point};
        EXPECT_EQ(TrafficCarController::PlayerRigInWay(Vector3::zero, Vector3::forward, Vector3::right, 12.0f,
                                                       c.playerVelocity, rig, 2),
                  c.inWay)
            << c.what;
    }
    // With a count of zero the array may be null and nothing is in the way.
    EXPECT_FALSE(TrafficCarController::PlayerRigInWay(Vector3::zero, Vector3::forward, Vector3::right, 12.0f,
                                                      Vector3::zero, nullptr, 0));
}

// A stand-off: the car stands for the truck in its way, in front of the truck's cab, while the
// truck stands too. Not while either moves, nor behind the truck (it follows), nor with the
// truck out of its way.
TEST(TrafficCarPlayerRig, AStandOffNeedsBothStandingTheCarInFrontOfTheCab) {
    struct Case {
        const char* what;
        float speed;
        Vector3 truck, truckForward, truckVelocity;
        bool standOff;
    };
    // The car at the origin heading +z; the rig is the truck's position 4 m ahead of it (a standing
    // car looks 5 m ahead).
    const Case cases[] = {
        {"nose to nose, both standing", 0.0f, {0, 0, 4}, {0, 0, -1}, {}, true},
        {"nose to nose, the truck moving", 0.0f, {0, 0, 4}, {0, 0, -1}, {0, 0, -1}, false},
        {"nose to nose, the car rolling", 1.0f, {0, 0, 4}, {0, 0, -1}, {}, false},
        {"nose to nose, the braked car pushed along by the queue", 0.3f, {0, 0, 4}, {0, 0, -1}, {}, true},
        {"behind the standing truck", 0.0f, {0, 0, 4}, {0, 0, 1}, {}, false},
        {"the truck out of its way", 0.0f, {5, 0, 4}, {0, 0, -1}, {}, false},
    };
    for (const Case& c : cases) {
        // The rig is the truck's position alone, so moving the truck 5 m aside also empties the
        // corridor, and the stand-off ends although both still stand.
        const Vector3 rig[] = {c.truck};
        // The speed passed in separates standing from rolling with some slack: 0.3 m/s still
        // counts as standing, 1 m/s does not. Without the slack, a queue nudging the braked car
        // would break the stand-off.
        EXPECT_EQ(TrafficCarController::InStandOff(Vector3::zero, Vector3::forward, Vector3::right, c.speed, c.truck,
                                                   c.truckForward, c.truckVelocity, rig, 1),
                  c.standOff)
            << c.what;
    }
}

// The frame's pose of the player's truck and trailer reaches the think in scene positions, also
// with the world's origin moved (the tracker publishes absolute ones): the car brakes behind the
// standing truck or its trailer, and for the truck crossing beside it.
TEST_F(TrafficCarDrivingTest, ItBrakesForThePlayersTruckAndTrailerAheadInScenePositions) {
    struct Case {
        const char* what;
        Vector3 truck;
        Vector3 velocity;
        bool trailer;
        Vector3 offset;
        bool brakes;
    };
    // The car stands at z 100 on the lane at 12 m/s: it reaches 29 m ahead of a standing truck.
    const Case cases[] = {
        {"the truck 15 m ahead", {0, 0, 115}, {}, false, {}, true},
        {"the trailer's rear 14 m ahead, the truck beyond the reach", {0, 0, 160}, {}, true, {}, true},
        {"the truck 60 m ahead", {0, 0, 160}, {}, false, {}, false},
        {"the truck 15 m ahead, the origin moved", {0, 0, 115}, {}, false, {5000, 0, 3000}, true},
        {"the truck on the next lane", {3.5f, 0, 115}, {}, true, {5000, 0, 3000}, false},
        {"the truck crossing 4 m beside, the origin moved", {4, 0, 110}, {-1, 0, 0}, false, {5000, 0, 3000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<WorldManager> world = GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
        // The offset has to be in place before PublishState, which turns the truck's scene
        // position into an absolute one. With (5000, 0, 3000), a think that skipped the conversion
        // back would see the truck kilometres away and not brake.
        world->originOffset = c.offset;
        Ref<GameObject> truck = GameObject::Create("Truck");
        truck->transform()->SetPosition(c.truck);
        Ref<Rigidbody> body = truck->AddComponent<Rigidbody>();
        // The truck has nothing to stand on, and with gravity the frame below would start it
        // falling.
        body->SetUseGravity(false);
        body->SetVelocity(c.velocity);
        Ref<PlayerTruckController> coupling = truck->AddComponent<PlayerTruckController>();
        if (c.trailer) {
            coupling->trailer = GameObject::Create("Trailer");
            // The trailer sits 40 m behind the truck: with the truck at z 160 it is at 120, and
            // its rear at 114 is 14 m ahead of the car, within the 29 m reach. With the truck at
            // 115 it is at 75, behind the car.
            coupling->trailer->transform()->SetPositionAndRotation(c.truck - Vector3(0, 0, 40), truck->transform()->rotation());
        }
        Ref<PlayerTruckTracker> tracker = truck->AddComponent<PlayerTruckTracker>();
        tracker->PublishState();
        Ref<TrafficCarLane> lane = Lane("Lane", 0, 500);
        Ref<TrafficCarController> car = MakeCar("Car");
        Put(car, lane, 100, 12);
        car->SetLaneSpeedLimit(13);
        // The published pose reaches the car with the frame, so one has to run between
        // PublishState and the think.
        Frames(1);
        Think({car});
        EXPECT_EQ(Braking(car), c.brakes);
        // The trailer is reached through a component on the truck, so it must go before the truck
        // does.
        if (c.trailer) Object::DestroyImmediate(coupling->trailer);
        for (const Ref<GameObject>& object : {car->gameObject(), lane->gameObject(), truck, world->gameObject()})
            Object::DestroyImmediate(object);
    }
}

TEST_F(TrafficCarDrivingTest, AfterABumpItStaysBrakedUntilTheOtherCarIsTwoMetresFarther) {
    Ref<TrafficCarLane> lane = Lane("Lane", 0, 500);
    Ref<TrafficCarController> car = MakeCar("Car");
    Put(car, lane, 100, 5);
    car->SetLaneSpeedLimit(13);
    Ref<ScriptedCar> other = Scripted(Vector3(0, 0, 104), 5);
    Collision collision;
    // The collision names the child that carries the collider, as physics would, so the controller
    // has to find the car from there.
    collision.transform = other->transform()->GetChild(0);
    car->OnCollisionEnter(collision);
    // No rays are cast in this test, so the braking comes from the remembered bump and not from
    // seeing the car 4 m ahead.
    Think({car});
    EXPECT_TRUE(Braking(car));
    // The release is measured from the 4 m gap at the bump: 5.9 m is still too near, and 6.1 m is
    // past the 6 m needed.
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
    // The other car is 3 m behind and will not clear the way by moving on, so remembering it could
    // hold this car for good. Full throttle on the first think shows that nothing was stored.
    EXPECT_EQ(car->throttle(), 1.0f);
}

}  // namespace
}  // namespace longhaul::cars::test
