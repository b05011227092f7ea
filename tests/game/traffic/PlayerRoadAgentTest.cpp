// The player's road agent: matching the truck onto the lanes, the speed limit it shows, the
// origin shift, the offences and the junction reservations.
#include <gtest/gtest.h>

#include "game/core/SettingsStore.h"
#include "game/events/TruckEvents.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/JunctionMovement.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/RoadArea.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLight.h"
#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TrailerRig.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"
#include "platform/physics/Rigidbody.h"
#include "support/GameFixture.h"
#include "support/LaneNetworkBuilder.h"

namespace longhaul::test {
namespace {

// A straight road along +x (waypoints every 10 m from x = 0 to 200) in an area the traffic
// manager holds, and the truck with its agent at x = 15 facing +x.
class PlayerRoadAgentTest : public GameTest {
protected:
    // The order matters here: the career is published before any component exists, the truck gets
    // its body, controller and tracker before the agent, and Start runs by hand last, once the
    // career names the truck. The road is entered into areasByScene directly under key 1, so no
    // scene has to be loaded.
    void SetUp() override {
        GameTest::SetUp();
        AddHubs();
        CareerContext::Set(&career);
        traffic = GameObject::Create("Traffic")->AddComponent<TrafficManager>();
        road = LaneNetworkBuilder::AddArea<RoadArea>("Road");
        Ref<TrafficLaneGroup> group = LaneNetworkBuilder::AddGroup(*road, "Group");
        lane = LaneNetworkBuilder::AddStraightLane(*group, 0, Vector3(), Vector3(1, 0, 0), 21, 10.0f);
        traffic->areasByScene.TryAdd(1, Array<Ref<TrafficArea>>(std::vector<Ref<TrafficArea>>{road}));
        truck = GameObject::Create("Truck");
        truck->transform()->SetPositionAndRotation(Vector3(15.0f, 0.0f, 0.0f), Quaternion::LookRotation(Vector3(1, 0, 0)));
        body = truck->AddComponent<Rigidbody>();
        // Without gravity and kinematic, the truck stays exactly where a test puts its transform.
        body->SetUseGravity(false);
        body->SetIsKinematic(true);
        truck->AddComponent<PlayerTruckController>();
        tracker = truck->AddComponent<PlayerTruckTracker>();
        tracker->respawnCheckEnabled = false;
        agent = truck->AddComponent<PlayerRoadAgent>();
        career.truckObject = truck;
        TruckEvents::AddOnTrafficRuleOffence([this] { ++ruleOffences; });
        TruckEvents::AddOnTrafficVehicleOffence([this] { ++vehicleOffences; });
        agent->Start();
    }

    // The body's speed without a physics step.
    void SetSpeed(float metresPerSecond) {
        // The body is left non-kinematic afterwards. The test that uses this calls Tick directly
        // and runs no frames, so the truck keeps its place at x = 15 while it reports a speed.
        body->SetIsKinematic(false);
        body->SetVelocity(Vector3(metresPerSecond, 0.0f, 0.0f));
    }

    void TearDown() override {
        // The context holds a pointer to the fixture's own career member, so it is cleared while
        // that member still lives.
        CareerContext::Set(nullptr);
        GameTest::TearDown();
    }

    CareerState career;
    Ref<TrafficManager> traffic;
    Ref<RoadArea> road;
    Ref<TrafficLane> lane;
    Ref<GameObject> truck;
    Ref<Rigidbody> body;
    Ref<PlayerTruckTracker> tracker;
    Ref<PlayerRoadAgent> agent;
    int ruleOffences = 0, vehicleOffences = 0;
};

TEST_F(PlayerRoadAgentTest, TheTruckIsMatchedOntoItsLaneWithTheWaypointAhead) {
    agent->UpdateNetworkPosition();
    ASSERT_TRUE(agent->currentWaypoint);
    // The truck at x = 15 lies between the waypoints at 10 and 20; the match is the one in front
    // of it, not the one just passed.
    EXPECT_EQ(agent->currentWaypoint->position(), Vector3(20.0f, 0.0f, 0.0f));
    EXPECT_EQ(agent->currentLane, lane);
    EXPECT_NE(agent->FindLaneEntry(lane.get()), nullptr);
    TruckEvents::GetInstance()->RaiseOnClearTraffic();
    EXPECT_TRUE(agent->laneEntries.empty()) << "cleared traffic: on no lane";
    EXPECT_TRUE(agent->occupiedLanes.empty());
}

TEST_F(PlayerRoadAgentTest, SpeedingIsAnOffenceOnEveryUpdateNearASpeedCheckCar) {
    // Every waypoint gets the same limit, so the result does not hang on which one the truck is
    // matched to.
    for (const Ref<TrafficWaypoint>& w : lane->waypoints) w->speedLimit = 16.0f;
    Ref<GameObject> check = GameObject::Create("SpeedCheck");
    traffic->speedCheckVehicles.push_back(check->AddComponent<TrafficVehicle>());
    // Both limits are tested from either side: 2.77 m/s over the limit of 16 is tolerated and 2.78
    // is not, and a check car counts at 49.9 m but no longer at 50.0 m. Three ticks give three
    // offences, so nothing holds back a repeat as it does for red lights.
    struct Case {
        float speed;
        float checkDistance;
        int offences;
    } cases[] = {
        {16.0f + 2.77f, 10.0f, 0},
        {16.0f + 2.78f, 10.0f, 3},
        {16.0f + 2.78f, 49.9f, 3},
        {16.0f + 2.78f, 50.0f, 0},
    };
    for (const Case& c : cases) {
        ruleOffences = 0;
        SetSpeed(c.speed);
        // Published after the speed is set and before the ticks, so that no case runs on the state
        // left by the one before.
        tracker->PublishState();
        // The offset runs across the road, so the distance is exactly checkDistance while the
        // truck itself stays on its lane.
        check->transform()->SetPosition(truck->transform()->position() + Vector3(0.0f, 0.0f, c.checkDistance));
        for (int i = 0; i < 3; ++i) agent->Tick();
        EXPECT_EQ(ruleOffences, c.offences) << c.speed << " at " << c.checkDistance;
        EXPECT_FLOAT_EQ(agent->lastSpeed, c.speed);
    }
}

TEST_F(PlayerRoadAgentTest, TheDisplayedLimitIsInTheChosenUnitExceptTheDefault) {
    agent->UpdateNetworkPosition();
    const Ref<TrafficWaypoint> matched = agent->currentWaypoint;
    agent->currentWaypoint = nullptr;
    EXPECT_EQ(agent->GetSpeedLimitForDisplay(), 0.0f) << "no waypoint";
    agent->currentWaypoint = matched;
    // A limit of 50 is shown unchanged in either unit. Other limits are converted from metres per
    // second: 25 becomes 25 * 3.6 = 90 for unit 0, and 90 / 1.609344, about 55.9, for unit 1.
    struct Case {
        float limit;
        int unit;
        float shown;
    } cases[] = {{50.0f, 0, 50.0f}, {50.0f, 1, 50.0f}, {25.0f, 0, 90.0f}, {25.0f, 1, 25.0f * 3.6f / 1.609344f}};
    for (const Case& c : cases) {
        agent->currentWaypoint->speedLimit = c.limit;
        SettingsStore::SetDistanceUnit(c.unit);
        EXPECT_NEAR(agent->GetSpeedLimitForDisplay(), c.shown, 1e-3f) << c.limit << " " << c.unit;
    }
    // The unit is set through a static call, not held by the fixture, and the last case leaves it
    // at 1.
    SettingsStore::SetDistanceUnit(0);
}

TEST_F(PlayerRoadAgentTest, TheOriginShiftsOnlyBeyondAThousandMetres) {
    Ref<WorldManager> world = GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
    // Exactly 1000 m is still within the limit, so this tick must leave the offset at zero.
    truck->transform()->SetPosition(Vector3(1000.0f, 0.0f, 0.0f));
    agent->Tick();
    EXPECT_EQ(world->originOffset, Vector3());
    // One centimetre further, and along z this time, so the distance is not measured on x alone.
    // The offset takes over the truck's whole distance, not just the part beyond 1000 m.
    truck->transform()->SetPosition(Vector3(0.0f, 0.0f, 1000.01f));
    agent->Tick();
    EXPECT_NEAR(world->originOffset.z, 1000.01f, 1e-3f);
}

TEST_F(PlayerRoadAgentTest, WithATrailerALaneCrossedByTheTruckToTrailerLineIsRegistered) {
    // A second lane along +z at x = 5, crossed only by the line from the truck back to the
    // trailer's rear (at x = -5).
    Ref<TrafficLaneGroup> side = LaneNetworkBuilder::AddGroup(*road, "Side");
    Ref<TrafficLane> crossing = LaneNetworkBuilder::AddStraightLane(*side, 0, Vector3(5, 0, -20), Vector3(0, 0, 1), 2, 40.0f);
    Ref<GameObject> trailer = GameObject::Create("Trailer");
    trailer->transform()->SetPosition(Vector3(3.0f, 0.0f, 0.0f));
    Ref<TrailerRig> rig = trailer->AddComponent<TrailerRig>();
    Ref<GameObject> rear = GameObject::Create("Rear");
    rear->transform()->SetPosition(Vector3(-5.0f, 0.0f, 0.0f));
    rig->rearReference = rear->transform();
    agent->coupling->trailer = trailer;
    // The side lane reaches 20 m to both sides of the road and was added after the area was built,
    // so the bounds are worked out again before the match.
    road->RefreshBounds();
    agent->UpdateNetworkPosition();
    EXPECT_NE(agent->FindLaneEntry(crossing.get()), nullptr);
    // From the truck at x = 15 back to the trailer's rear at x = -5.
    EXPECT_EQ(agent->GetOccupiedLength(), 20.0f);
}

// A signalled junction entry at x = 100: its movement's light held at stop.
class PlayerSignalTest : public PlayerRoadAgentTest {
protected:
    // The entries are waypoints 10 and 15, at x = 100 and x = 150. A drive that ends at 104 is
    // still 46 m short of the second one, beyond the 40 m look-ahead.
    void SetUp() override {
        PlayerRoadAgentTest::SetUp();
        junctions[0] = AddJunction(lane->waypoints[10]);
        junctions[1] = AddJunction(lane->waypoints[15]);
    }
    // Builds a junction with one movement from the entry to the next waypoint 10 m on, so the
    // entry must not be the lane's last waypoint. Refresh comes after the junction, light and
    // waypoints are set, and the entry is linked to the junction last.
    Ref<TrafficJunction> AddJunction(const Ref<TrafficWaypoint>& entry) {
        auto area = LaneNetworkBuilder::AddArea<JunctionArea>("Junction" + std::to_string(entry->index));
        area->trafficLights = true;
        Ref<TrafficJunction> junction = area->gameObject()->AddComponent<TrafficJunction>();
        junction->area = area;
        Ref<TrafficLight> light = GameObject::Create("Light")->AddComponent<TrafficLight>();
        light->ApplyControllerPattern(0);
        auto movement = std::make_shared<JunctionMovement>();
        movement->junction = junction;
        movement->light = light;
        movement->waypoints = {entry, lane->waypoints[size_t(entry->index + 1)]};
        movement->Refresh();
        junction->movements.push_back(movement);
        entry->junction = junction;
        entry->junctionEntry = true;
        return junction;
    }
    // Drives past the entry of a junction, one update every 0.5 m.
    void DrivePast(float fromX, float toX) {
        // The end is included, and steps of 0.5 add up without rounding: 90 to 104 makes 29
        // updates, one of them exactly on the entry at 100.
        for (float x = fromX; x <= toX; x += 0.5f) {
            truck->transform()->SetPosition(Vector3(x, 0.0f, 0.0f));
            agent->UpdateNetworkPosition();
        }
    }
    Ref<TrafficJunction> junctions[2];
};

TEST_F(PlayerSignalTest, RunningARedLightIsOneOffencePerJunctionInARow) {
    ASSERT_TRUE(junctions[0]->movements.front()->light->ShowsStop());
    DrivePast(90.0f, 104.0f);
    EXPECT_EQ(vehicleOffences, 1);
    DrivePast(90.0f, 104.0f);
    EXPECT_EQ(vehicleOffences, 1) << "the same junction again";
    DrivePast(140.0f, 154.0f);
    EXPECT_EQ(vehicleOffences, 2) << "another junction";
    // Only the latest junction blocks a repeat, not every junction passed before: the counts run
    // 1, 1, 2, 3.
    DrivePast(90.0f, 104.0f);
    EXPECT_EQ(vehicleOffences, 3) << "the first again, after another";
}

TEST_F(PlayerSignalTest, GoOrLightsOffIsNoOffence) {
    junctions[0]->movements.front()->light->ApplyControllerPattern(2);
    ASSERT_FALSE(junctions[0]->movements.front()->light->ShowsStop());
    DrivePast(90.0f, 104.0f);
    // This junction's light still shows stop; switching off the area's lights is enough to make
    // passing it no offence.
    junctions[1]->area->trafficLights = false;
    DrivePast(140.0f, 154.0f);
    EXPECT_EQ(vehicleOffences, 0);
}

TEST_F(PlayerSignalTest, TheLookAheadReservesTheJunctionAheadAndReleasesOnceItsExitIsBehind) {
    truck->transform()->SetPosition(Vector3(95.0f, 0.0f, 0.0f));
    agent->UpdateNetworkPosition();
    const std::shared_ptr<JunctionMovement>& movement = junctions[0]->movements.front();
    EXPECT_TRUE(movement->IsReserved(agent.get())) << "the entry ahead, within 40 m";
    EXPECT_EQ(agent->approachJunction, junctions[0]);
    EXPECT_EQ(agent->movements.front(), movement);
    // The movement ends at x = 110, so the drive leaves its exit 5 m behind. By then the second
    // junction is within the look-ahead, which is why only the first movement is checked.
    DrivePast(96.0f, 115.0f);
    EXPECT_FALSE(movement->IsReserved(agent.get()));
    EXPECT_FALSE(movement->IsInside(agent.get()));
}


TEST_F(PlayerSignalTest, TheReservedPlayerIsMovedInsideOnlyNearTheEntryAndWithoutSignals) {
    // Without signals the truck stays merely reserved 5 m before the entry and is moved inside at
    // 2 m; with signals it is not moved even at 2 m.
    struct Case {
        bool lights;
        float x;
        bool inside;
    } cases[] = {{false, 95.0f, false}, {false, 98.0f, true}, {true, 98.0f, false}};
    for (const Case& c : cases) {
        // The signalled case takes the other junction, because the case before it has already left
        // the truck inside the first.
        Ref<TrafficJunction> junction = c.lights ? junctions[1] : junctions[0];
        const float entryX = c.lights ? 150.0f : 100.0f;
        junction->area->trafficLights = c.lights;
        // The x of a case is written for the entry at 100 and carried over to the chosen one: 98
        // at the second junction becomes 150 - 2 = 148.
        truck->transform()->SetPosition(Vector3(entryX - (100.0f - c.x), 0.0f, 0.0f));
        agent->UpdateNetworkPosition();
        const std::shared_ptr<JunctionMovement>& movement = junction->movements.front();
        ASSERT_TRUE(movement->IsReserved(agent.get()) || movement->IsInside(agent.get()));
        // The step from reserved to inside is the junction's work, called by hand because no frame
        // runs here.
        junction->UpdateRightOfWay();
        EXPECT_EQ(movement->IsInside(agent.get()), c.inside) << c.lights << " " << c.x;
    }
}

}  // namespace
}  // namespace longhaul::test
