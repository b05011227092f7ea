#include <gtest/gtest.h>

#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficTrailer.h"
#include "game/traffic/TrafficWaypoint.h"
#include "platform/physics/Rigidbody.h"
#include "TrafficFixture.h"

namespace longhaul {
namespace {

using test::LaneNetworkBuilder;

// A car on the first lane of a straight road, heading +x, with its driver in kinematic mode.
class TrafficDriverTest : public test::TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        AddRoad(12, 10.0f);
        PlaceCar();
        car->OnBrakeLights.Add([this](bool on) { brakes += on ? 1 : 0; });
    }

    // The car under test on the first lane, 5 m in.
    void PlaceCar() {
        car = AddVehicle("Car", Vector3(5, 0, 0));
        PutOnLane(*car, road[0], 1);
        driver = car->driver;
    }
    // A table's next case starts with a car on the road: a new one where the last case's left it.
    void PlaceCarAgainIfGone() {
        if (!car->active) PlaceCar();
        car->active = true;
    }
    // The player's truck without a trailer: a body without gravity, set still or moving by hand.
    Ref<Rigidbody> AddPlayerTruck() {
        career.truckObject = GameObject::Create("Truck");
        career.trailer = nullptr;
        Ref<Rigidbody> body = career.truckObject->AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        return body;
    }
    // The same with its road agent, placed by hand and moved by nothing.
    Ref<PlayerRoadAgent> AddPlayerTruckAgent(Ref<Rigidbody>& body) {
        body = AddPlayerTruck();
        Ref<PlayerRoadAgent> player = career.truckObject->AddComponent<PlayerRoadAgent>();
        player->active = false;
        return player;
    }

    // A leader `distance` metres ahead on the lane, whose driver measures `measured` m/s.
    Ref<TrafficVehicle> Leader(float distance, float measured) {
        Ref<TrafficVehicle> leader = AddVehicle("Leader", car->position() + Vector3(distance, 0, 0));
        leader->driver->measuredSpeed = measured;
        leader->driveSpeed = measured;
        car->agentAhead = leader;
        return leader;
    }

    // Wheel pairs on child objects.
    void AddWheels(int pairs) {
        for (int i = 0; i < pairs; ++i) {
            for (auto* list : {&driver->steerWheels, &driver->driveWheels}) {
                Ref<GameObject> wheel = GameObject::Create("Wheel");
                wheel->transform()->SetParent(car->transform(), false);
                list->push_back(wheel->AddComponent<WheelCollider>());
            }
        }
    }

    Ref<TrafficVehicle> car;
    Ref<TrafficCarDriver> driver;
    int brakes = 0;
};

TEST_F(TrafficDriverTest, ATickClampsItsTimeAndDoesNothingWhilePaused) {
    Frames(1, 0.2);
    driver->Tick();
    EXPECT_NEAR(driver->deltaTime, 0.07f, 1e-6f);

    const Vector3 before = car->position();
    driver->deltaTime = 0.0f;
    Time::SetTimeScale(0.0f);
    driver->Tick();
    EXPECT_EQ(driver->deltaTime, 0.0f);
    EXPECT_EQ(car->position(), before);
    Time::SetTimeScale(1.0f);
}

TEST_F(TrafficDriverTest, KinematicFollowingEasesTowardTheLeaderOrStands) {
    const struct {
        float distance;  // free = distance - 6.5 with no closing speed
        bool moves;
    } cases[] = {{9.5f, true}, {5.5f, false}};
    for (const auto& c : cases) {
        car->transform()->SetPosition(Vector3(5, 0, 0));
        Ref<TrafficVehicle> leader = Leader(c.distance, 8.0f);
        driver->measuredSpeed = 8.0f;
        driver->currentSpeed = 10.0f;
        driver->deltaTime = 0.05f;
        car->targetPoint = Vector3(100, 0, 0);
        driver->KinematicStep();
        if (c.moves) {
            EXPECT_GT(car->position().x, 5.0f);
            EXPECT_LT(driver->currentSpeed, 10.0f);
            EXPECT_GE(driver->currentSpeed, 8.0f - 1e-3f);
        } else {
            EXPECT_EQ(car->position().x, 5.0f) << "no free distance: the car stands";
        }
        Object::DestroyImmediate(leader->gameObject());
    }
}

TEST_F(TrafficDriverTest, AKinematicMoveWithRoomAheadAimsAtTenMetresASecondAtLeastAndNeverAboveTheTarget) {
    const struct {
        float speed, target, current, expected;
    } cases[] = {
        {2.0f, 50.0f, 10.0f, 10.0f},  // raised to 10
        {2.0f, 8.0f, 8.0f, 8.0f},     // the target is lower than 10
        {80.0f, 50.0f, 50.0f, 50.0f}, // never above the target
    };
    for (const auto& c : cases) {
        driver->targetSpeed = c.target;
        driver->currentSpeed = c.current;
        driver->deltaTime = 0.05f;
        driver->MoveKinematic(c.speed, 100.0f);
        EXPECT_FLOAT_EQ(driver->currentSpeed, c.expected) << c.speed << " " << c.target;
    }
    driver->targetSpeed = 50.0f;
    driver->currentSpeed = 0.0f;
    driver->MoveKinematic(20.0f, 100.0f);
    EXPECT_FLOAT_EQ(driver->currentSpeed, Mathf::Lerp(0.0f, 20.0f, 0.05f * 0.5f)) << "eases up from below";
}

TEST_F(TrafficDriverTest, OnlyAMarkedSlowDownCallsTheBrakeHook) {
    const struct {
        float from, to;
        int brakes;
    } cases[] = {{12.0f, 11.0f, 0}, {12.0f, 5.0f, 1}, {0.5f, 0.2f, 1}};
    for (const auto& c : cases) {
        brakes = 0;
        driver->currentSpeed = c.from;
        driver->deltaTime = 0.05f;
        driver->MoveKinematic(c.to, 3.0f);
        EXPECT_EQ(brakes, c.brakes) << c.from << " -> " << c.to;
        EXPECT_FLOAT_EQ(driver->currentSpeed, c.to);
    }
}

TEST_F(TrafficDriverTest, AFiveMetreCarFourMetresBeforeItsStopWaypointHolds) {
    car->transform()->SetPosition(Vector3(6, 0, 0));
    car->stopWaypoint = road[0]->waypoints[1];
    driver->deltaTime = 0.05f;
    driver->measuredSpeed = 5.0f;
    driver->KinematicStep();
    EXPECT_EQ(car->position(), Vector3(6, 0, 0));
    EXPECT_EQ(driver->displacement, Vector3::zero);
}

TEST_F(TrafficDriverTest, AHeldCarInPhysicsModeBrakesEveryWheelAndStands) {
    AddWheels(2);
    driver->EnterPhysicsMode();
    driver->body->SetVelocity(Vector3(5, 0, 0));
    car->isHeld = true;
    driver->deltaTime = 0.02f;
    driver->PhysicsStep();
    for (const auto* wheels : {&driver->steerWheels, &driver->driveWheels}) {
        for (const Ref<WheelCollider>& wheel : *wheels) EXPECT_FLOAT_EQ(wheel->brakeTorque, 10000000.0f);
    }
    EXPECT_EQ(driver->body->velocity(), Vector3::zero);
}

TEST_F(TrafficDriverTest, EnteringPhysicsModeGivesTheBodyNineTenthsOfTheSpeedTowardTheTarget) {
    car->targetPoint = car->position() + Vector3(0, 0, 30);
    driver->currentSpeed = 20.0f;
    driver->EnterPhysicsMode();
    EXPECT_FALSE(driver->body->isKinematic());
    EXPECT_FALSE(car->GetComponent<Collider>()->isTrigger());
    const Vector3 v = driver->body->velocity();
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.z, 18.0f, 1e-4f);
    driver->EnterKinematicMode();
    EXPECT_TRUE(driver->body->isKinematic());
    EXPECT_TRUE(car->GetComponent<Collider>()->isTrigger());
}

// ---- the traffic vehicle ------------------------------------------------------------------

TEST_F(TrafficDriverTest, ALaneEndWithoutSuccessorsDespawnsTheVehicleWithinTenMetres) {
    const struct {
        float x;
        bool despawned;
    } cases[] = {{100.0f, false}, {100.5f, true}};
    for (const auto& c : cases) {
        Ref<TrafficVehicle> v = AddVehicle("Ending", Vector3(c.x, 0, 0));
        v->path = {road[0]->waypoints[11]};
        v->lastPlannedWaypoint = road[0]->waypoints[11];
        v->PlanAhead();
        EXPECT_EQ(std::find(traffic->carPool.begin(), traffic->carPool.end(), v) != traffic->carPool.end(), c.despawned) << c.x;
    }
}

TEST_F(TrafficDriverTest, PassedWaypointsAreDroppedUpToTwicePerFrameWithinTwentyMetres) {
    const struct {
        float x;
        int head;
    } cases[] = {{9.6f, 2}, {25.0f, 3}, {35.0f, 1}};
    for (const auto& c : cases) {
        car->transform()->SetPosition(Vector3(c.x, 0, 0));
        PutOnLane(*car, road[0], 1);
        car->path.push_back(road[0]->waypoints[2]);
        car->path.push_back(road[0]->waypoints[3]);
        car->lastPlannedWaypoint = road[0]->waypoints[3];
        Frames(1);
        car->FollowPath();
        ASSERT_FALSE(car->path.empty()) << c.x;
        EXPECT_EQ(car->path.front(), road[0]->waypoints[c.head]) << c.x;
    }
}

// Waypoints the vehicle planned itself beyond ten are an error, logged every frame; with no
// junction on the way every waypoint of the path is its own.
TEST_F(TrafficDriverTest, APlanOfMoreThanTenOwnWaypointsIsLogged) {
    const struct {
        int waypoints, errors;
    } cases[] = {{10, 0}, {11, 1}};
    for (const auto& c : cases) {
        car->transform()->SetPosition(Vector3(5, 0, 0));
        PutOnLane(*car, road[0], 1);
        for (int i = 2; i <= c.waypoints; ++i) car->path.push_back(road[0]->waypoints[i]);
        car->lastPlannedWaypoint = car->path.back();
        const int before = CountLog(LogType::Error, "plans more than 10 waypoints");
        Frames(1);
        car->FollowPath();
        EXPECT_EQ(CountLog(LogType::Error, "plans more than 10 waypoints") - before, c.errors) << c.waypoints;
    }
}

TEST_F(TrafficDriverTest, TheSpeedCommandKeepsToTheSpeedLimitWithATrailerAndToTheMaximumWithout) {
    for (const auto& w : road[0]->waypoints) {
        w->maxSpeed = 30.0f;
        w->speedLimit = 20.0f;
    }
    Ref<TrafficTrailer> trailer = GameObject::Create("Trailer")->AddComponent<TrafficTrailer>();
    for (bool towing : {false, true}) {
        car->transform()->SetPosition(Vector3(0, 0, 0));
        PutOnLane(*car, road[0], 1);
        car->path.push_back(road[0]->waypoints[2]);
        car->lastPlannedWaypoint = road[0]->waypoints[2];
        car->trailer = towing ? trailer : Ref<TrafficTrailer>();
        car->speed = car->previousSpeed = 50.0f;
        Frames(1);
        car->FollowPath();
        EXPECT_FLOAT_EQ(car->driveSpeed, towing ? 20.0f : 30.0f) << towing;
    }
}

TEST_F(TrafficDriverTest, ABendSlowsTheCommandTowardFiveMetresASecondByTheMeasuredSpeed) {
    Ref<RoadArea> bendArea = LaneNetworkBuilder::AddArea<RoadArea>("Bend");
    Ref<TrafficLaneGroup> group = LaneNetworkBuilder::AddGroup(*bendArea, "Bend lanes");
    Ref<TrafficLane> bend = LaneNetworkBuilder::AddLane(*group, 0, {{10, 0, 0}, {30, 0, 30}, {40, 0, 40}});
    const struct {
        float measured, expected;
    } cases[] = {{35.0f, 5.0f}, {0.0f, 50.0f}};
    for (const auto& c : cases) {
        car->transform()->SetPositionAndRotation(Vector3(10, 0, 0) - Vector3(10, 0, 0), Quaternion::LookRotation(Vector3(1, 0, 0)));
        PutOnLane(*car, bend, 0);
        car->path.push_back(bend->waypoints[1]);
        car->lastPlannedWaypoint = bend->waypoints[1];  // 45 degrees off the heading
        car->speed = car->previousSpeed = 50.0f;
        car->measuredSpeed = c.measured;
        driver->measuredSpeed = c.measured;
        Frames(1);
        car->FollowPath();
        EXPECT_NEAR(car->driveSpeed, c.expected, 1e-3f) << c.measured;
    }
}

TEST_F(TrafficDriverTest, TheDriverModeFollowsThePlayerDistanceWithABandBetween) {
    Ref<GameObject> player = GameObject::Create("Player");
    car->playerTarget = player->transform();
    const struct {
        float distance;
        bool kinematicBefore;
        bool kinematicAfter;
    } cases[] = {{39.9f, true, false}, {50.1f, false, true}, {45.0f, true, true}, {45.0f, false, false}};
    for (const auto& c : cases) {
        car->transform()->SetPosition(Vector3(5, 0, 0));
        PutOnLane(*car, road[0], 1);
        car->path.push_back(road[0]->waypoints[2]);
        player->transform()->SetPosition(Vector3(5, 0, c.distance));
        driver->kinematicMode = c.kinematicBefore;
        Frames(1);
        car->FollowPath();
        EXPECT_EQ(driver->kinematicMode, c.kinematicAfter) << c.distance;
        EXPECT_NEAR(car->playerDistance, c.distance, 1e-3f);
    }
}

TEST_F(TrafficDriverTest, AfterAMoveOverTwentyPassesChangeNoLane) {
    Ref<TrafficVehicle> v = AddVehicle("Upper", Vector3(25, 0, 4));
    PutOnLane(*v, road[1], 3);
    v->laneChangeCooldown = 1.0f;  // just moved over
    v->laneChangeAllowed = true;
    v->yieldsLane = true;
    for (int pass = 0; pass < 20; ++pass) {
        v->DecideLane();
        EXPECT_FLOAT_EQ(v->laneChangeCooldown, 2.0f + pass);
        EXPECT_FALSE(v->changingLane) << pass;
    }
    v->DecideLane();
    EXPECT_TRUE(v->changingLane) << "above 20 the count starts again at 0 and the 21st pass moves over";
    EXPECT_EQ(v->currentLane, road[0]);
    EXPECT_FLOAT_EQ(v->laneChangeCooldown, 1.0f);
}

TEST_F(TrafficDriverTest, AFasterFollowerOrAYieldingVehicleMovesToTheLowerLane) {
    const struct {
        const char* what;
        bool yields;
        float followerTarget;
        bool moves;
    } cases[] = {
        {"faster follower", false, 60.0f, true},
        {"slower follower", false, 40.0f, false},
        {"yields without a follower", true, 0.0f, true},
    };
    for (const auto& c : cases) {
        Ref<TrafficVehicle> v = AddVehicle("Upper", Vector3(25, 0, 4));
        PutOnLane(*v, road[1], 3);
        v->laneChangeAllowed = true;
        v->yieldsLane = c.yields;
        Ref<TrafficVehicle> follower;
        if (c.followerTarget > 0.0f) {
            follower = AddVehicle("Follower", Vector3(15, 0, 4));
            follower->driver->targetSpeed = c.followerTarget;
            v->agentBehind = follower;
        }
        int indicated = 0;
        v->OnIndicatorPositive.Add([&](bool on) { indicated += on ? 1 : 0; });
        v->DecideLane();
        EXPECT_EQ(v->currentLane == road[0], c.moves) << c.what;
        EXPECT_EQ(v->changingLane, c.moves) << c.what;
        EXPECT_EQ(indicated, c.moves ? 1 : 0) << c.what;
        traffic->DespawnVehicle(v);
        if (follower) traffic->DespawnVehicle(follower);
    }
}

TEST_F(TrafficDriverTest, ALeaderFartherThanFortyMetresIsDroppedAtTheNextLinkCheck) {
    const struct {
        float distance;
        bool kept;
    } cases[] = {{40.5f, false}, {39.5f, true}};
    for (const auto& c : cases) {
        Ref<TrafficVehicle> leader = Leader(c.distance, 10.0f);
        PutOnLane(*leader, road[0], 6);
        car->SetAgentAhead(leader);
        car->CheckLinks();
        EXPECT_EQ(car->agentAhead == leader, c.kept) << c.distance;
        EXPECT_EQ(leader->agentBehind == car, c.kept) << c.distance;
        traffic->DespawnVehicle(leader);
    }
}

// The lanes link a car to the player's agent only on the lanes the truck is matched to; a truck
// or trailer standing across the car's way (a junction, a yard) holds it.
TEST_F(TrafficDriverTest, ACarWaitsWhileThePlayersTruckOrTrailerStandsInItsWay) {
    career.truckObject = GameObject::Create("Truck");
    career.trailer = GameObject::Create("Trailer");
    const Vector3 front = car->position() + Vector3(car->vehicleLength * 0.5f, 0, 0);
    const struct {
        const char* what;
        Vector3 truck, trailer;
        bool held;
    } cases[] = {
        {"truck across, 2 m ahead", front + Vector3(2, 0, 0), Vector3(0, 0, 500), true},
        {"trailer across, 2 m ahead and 2 m aside", Vector3(0, 0, 500), front + Vector3(2, 0, 2), true},
        {"truck across, its near end 5 m aside", front + Vector3(2, 0, 8), Vector3(0, 0, 500), false},
        {"truck behind", car->position() - Vector3(8, 0, 0), Vector3(0, 0, 500), false},
        {"truck 20 m ahead", front + Vector3(20, 0, 0), Vector3(0, 0, 500), false},
    };
    for (const auto& c : cases) {
        // Both stand across the +x heading of the car, so their ends lie to its sides.
        career.truckObject->transform()->SetPositionAndRotation(c.truck, Quaternion::LookRotation(Vector3(0, 0, 1)));
        career.trailer->transform()->SetPositionAndRotation(c.trailer, Quaternion::LookRotation(Vector3(0, 0, 1)));
        EXPECT_EQ(car->PlayerInPath(), c.held) << c.what;
    }

    career.truckObject->transform()->SetPosition(front + Vector3(2, 0, 0));
    car->playerTarget = career.truckObject->transform();
    car->active = true;
    Frames(1, 1.0 / 30.0);
    car->FollowPath();
    EXPECT_TRUE(car->playerInPath);
    const Vector3 before = car->position();
    driver->Tick();
    EXPECT_EQ(car->position(), before) << "the kinematic driver holds the car";

    career.truckObject->transform()->SetPosition(Vector3(0, 0, 500));
    car->FollowPath();
    EXPECT_FALSE(car->playerInPath) << "the way is free again";
}

// A car held for the truck in front of the truck's cab while the truck stands: the two would
// wait for each other for ever, so the car leaves the road after its stand-off time. A car held
// behind the truck's cab follows it, and a moving truck ends no wait.
TEST_F(TrafficDriverTest, ACarInAStandOffWithTheStandingTruckLeavesTheRoad) {
    Ref<Rigidbody> body = AddPlayerTruck();
    const Vector3 front = car->position() + Vector3(car->vehicleLength * 0.5f, 0, 0);
    const struct {
        const char* what;
        Vector3 heading;
        Vector3 velocity;
        bool leaves;
    } cases[] = {
        {"the truck facing the car, standing", {-1, 0, 0}, {}, true},
        {"the truck facing away: the car follows it", {1, 0, 0}, {}, false},
        {"the truck facing the car, moving", {-1, 0, 0}, {0, 0, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceCarAgainIfGone();
        car->playerTarget = career.truckObject->transform();
        career.truckObject->transform()->SetPositionAndRotation(front + Vector3(3, 0, 0), Quaternion::LookRotation(c.heading));
        body->SetVelocity(c.velocity);
        const int frames = int((TrafficVehicle::kStandOffSeconds + 1.0f) * 30.0f);
        for (int i = 0; i < frames && car->active; ++i) {
            Frames(1, 1.0 / 30.0);
            body->SetVelocity(c.velocity);
            car->FollowPath();
            if (i == 0) {
                EXPECT_TRUE(car->playerInPath);
            }
        }
        EXPECT_EQ(!car->active, c.leaves);
    }
}

// A car free to go (no leader, no stop, nothing holding it) that stands for 25 s is pinned
// against something its lanes do not link it to, and leaves the road; one that stands for a
// reason waits on.
TEST_F(TrafficDriverTest, ACarFreeToGoThatStandsTwentyFiveSecondsLeavesTheRoad) {
    const struct {
        const char* what;
        bool held, stop, leader, leaves;
    } cases[] = {
        {"free to go", false, false, false, true},
        {"held", true, false, false, false},
        {"at its stop", false, true, false, false},
        {"behind its leader", false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceCarAgainIfGone();
        Ref<TrafficVehicle> leader = c.leader ? Leader(8.0f, 0.0f) : Ref<TrafficVehicle>();
        const int frames = int(26.0f * 30.0f);
        for (int i = 0; i < frames && car->active; ++i) {
            Frames(1, 1.0 / 30.0);
            car->isHeld = c.held;
            car->stopWaypoint = c.stop ? road[0]->waypoints[2] : Ref<TrafficWaypoint>();
            car->agentAhead = leader;
            car->FollowPath();  // the driver never ticks: the car stands
        }
        EXPECT_EQ(!car->active, c.leaves);
        if (leader) traffic->DespawnVehicle(leader);
    }
}

// Cars queued behind the player's truck wait while it moves; behind a truck that stands (parked on
// the lane at the depot) they would wait as long as the player stays, so each gives up once it
// has been queued for longer than a signal holds a queue, creeping up or not. A car ahead that is
// not queued behind the truck ends no wait.
TEST_F(TrafficDriverTest, ACarQueuedBehindTheStandingTruckLeavesTheRoadInTime) {
    Ref<Rigidbody> body;
    Ref<PlayerRoadAgent> player = AddPlayerTruckAgent(body);
    career.truckObject->transform()->SetPositionAndRotation(car->position() + Vector3(20, 0, 0), Quaternion::LookRotation(Vector3(1, 0, 0)));
    const struct {
        const char* what;
        bool behindACar;   // a car between it and the truck
        bool truckMoves;
        bool carAheadMoves;  // the car between creeps up
        bool carAheadQueued;  // the car between follows the truck
        bool leaves;
    } cases[] = {
        {"right behind the standing truck", false, false, false, true, true},
        {"behind a car queued behind the standing truck", true, false, false, true, true},
        {"behind a car creeping up behind the standing truck", true, false, true, true, true},
        {"right behind the moving truck", false, true, false, true, false},
        {"behind a standing car that follows no one", true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceCarAgainIfGone();
        car->playerTarget = career.truckObject->transform();
        Ref<TrafficVehicle> between = c.behindACar ? Leader(8.0f, c.carAheadMoves ? 5.0f : 0.0f) : Ref<TrafficVehicle>();
        if (between && c.carAheadQueued) between->agentAhead = player;
        const int frames = int((TrafficVehicle::kQueueGiveUpSeconds + 1.0f) * 30.0f);
        for (int i = 0; i < frames && car->active; ++i) {
            Frames(1, 1.0 / 30.0);
            body->SetVelocity(c.truckMoves ? Vector3(0, 0, 2) : Vector3::zero);
            car->agentAhead = between ? Ref<PathFollowerAgent>(between) : Ref<PathFollowerAgent>(player);
            if (between) between->measuredSpeed = c.carAheadMoves ? 5.0f : 0.0f;
            car->FollowPath();  // the driver never ticks: the car stands
            if (i == int(30.0f * 30.0f)) {
                EXPECT_TRUE(car->active) << "it waits half a minute as at a signal";
            }
        }
        EXPECT_EQ(!car->active, c.leaves);
        if (between) traffic->DespawnVehicle(between);
    }
}

// A car held at its stop in a junction for the truck's agent, which holds a movement there, waits
// for the truck as one with the truck in its way does: in front of the standing truck's cab it
// leaves the road after its stand-off time. Held there for anyone else, it stays.
TEST_F(TrafficDriverTest, ACarHeldInAJunctionForTheStandingTruckLeavesTheRoad) {
    Ref<Rigidbody> body;
    Ref<PlayerRoadAgent> player = AddPlayerTruckAgent(body);
    Ref<TrafficJunction> junction = GameObject::Create("Junction")->AddComponent<TrafficJunction>();
    const Ref<TrafficWaypoint> stop = road[0]->waypoints[2];
    stop->junction = junction;
    for (const bool truckHoldsAMovement : {false, true}) {
        SCOPED_TRACE(truckHoldsAMovement ? "the truck's agent holds a movement" : "no movement of the truck's");
        junction->agentMovements.clear();
        if (truckHoldsAMovement) junction->agentMovements.push_back({player, {}});
        PlaceCarAgainIfGone();
        car->playerTarget = career.truckObject->transform();
        car->stopWaypoint = stop;
        EXPECT_EQ(car->HeldAtJunctionFor(player.get()), truckHoldsAMovement);
        // The truck stands facing the car 12 m ahead and 4 m aside: out of the car's way.
        career.truckObject->transform()->SetPositionAndRotation(car->position() + Vector3(12, 0, 4),
                                                                Quaternion::LookRotation(Vector3(-1, 0, 0)));
        const int frames = int((TrafficVehicle::kStandOffSeconds + 1.0f) * 30.0f);
        for (int i = 0; i < frames && car->active; ++i) {
            Frames(1, 1.0 / 30.0);
            car->stopWaypoint = stop;
            car->FollowPath();
            EXPECT_FALSE(car->playerInPath);
        }
        EXPECT_EQ(!car->active, truckHoldsAMovement);
    }
}

}  // namespace
}  // namespace longhaul
