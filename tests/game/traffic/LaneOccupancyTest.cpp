/*
 * Checks how a lane keeps track of the agents on it and uses that record to name the car ahead and
 * to refuse lane changes. Agents are registered on a lane with an optional start waypoint; a
 * refresh then measures their distances, fills a snapshot that also takes in agents from the
 * following lane, and sets the links between agents. A moved or destroyed agent shows up in the
 * record at the next refresh, so the tests refresh after each such change. The lane-change tests
 * add a third lane and probe it at chosen waypoints.
 */
#include <gtest/gtest.h>

#include "support/LaneNetworkBuilder.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

using test::LaneNetworkBuilder;
using test::ScriptedAgent;

// Lane A runs 100 m along +x in waypoints 20 m apart (waypoint 2 at distance 40); lane B follows
// it for another 100 m.
class LaneOccupancyTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        area = LaneNetworkBuilder::AddArea("Road");
        group = LaneNetworkBuilder::AddGroup(*area, "Group");
        laneA = LaneNetworkBuilder::AddStraightLane(*group, 0, Vector3(0, 0, 0), Vector3::right, 6, 20.0f, "A");
        // Starts at x = 100, the same point as the last waypoint of lane A, so a distance on B
        // continues A's simply by adding 100.
        laneB = LaneNetworkBuilder::AddStraightLane(*group, 1, Vector3(100, 0, 0), Vector3::right, 6, 20.0f, "B");
        LaneNetworkBuilder::Join(*laneA, *laneB);
    }

    Ref<ScriptedAgent> Agent(const std::string& name, float x, const Vector3& heading = Vector3::right) {
        return LaneNetworkBuilder::AddAgent(name, Vector3(x, 0, 0), heading);
    }

    Ref<TrafficArea> area;
    Ref<TrafficLaneGroup> group;
    Ref<TrafficLane> laneA, laneB;
};

TEST_F(LaneOccupancyTest, DistanceFromTheAgentsWaypointFollowsItsHeading) {
    struct Case {
        float x;
        bool against;
        float expected;
    };
    // The agent is 3 m from waypoint 2 in each row and heads along +x even where the flag is set.
    // The gap is taken off 40 only when the waypoint lies ahead and the flag is clear: 40 - 3 =
    // 37. The other rows add it: 40 + 3 = 43.
    const Case cases[] = {{37, false, 37}, {43, false, 43}, {37, true, 43}, {43, true, 43}};
    for (const auto& c : cases) {
        Ref<ScriptedAgent> agent = Agent("Car", c.x);
        agent->againstLaneDirection = c.against;
        laneA->RegisterVehicle(*agent, laneA->waypoints[2]);
        laneA->RefreshOccupancy();
        ASSERT_EQ(laneA->occupants.size(), 1u);
        EXPECT_FLOAT_EQ(laneA->occupants[0].distance, c.expected) << c.x << " against " << c.against;
        EXPECT_FLOAT_EQ(agent->distanceAlongLane, c.expected);
        // Takes the agent off again so that the next case finds a single occupant.
        laneA->UnregisterVehicle(*agent);
    }
}

TEST_F(LaneOccupancyTest, AnAgentOnAFollowingLaneIsProjectedAndCanBeTheCarAhead) {
    Ref<ScriptedAgent> rear = Agent("Rear", 99);
    rear->driveSpeed = 5;
    Ref<ScriptedAgent> beyond = Agent("Beyond", 106);
    laneA->RegisterVehicle(*rear, laneA->waypoints[4]);
    laneB->RegisterVehicle(*beyond, nullptr);

    // Lane B goes first because both refreshes write the agent's distance. B would give 6,
    // measured from its own start; A, coming last, leaves 106.
    laneB->RefreshOccupancy();
    laneA->RefreshOccupancy();

    ASSERT_GE(laneA->occupantSnapshot.size(), 2u);
    const LaneOccupant& projected = laneA->occupantSnapshot[1];
    EXPECT_EQ(projected.vehicle, beyond);
    // 100 m of lane A plus the 6 m the agent has covered on lane B.
    EXPECT_FLOAT_EQ(projected.distance, 106.0f);
    EXPECT_TRUE(projected.fromFollowingLane);
    EXPECT_EQ(rear->agentAhead, beyond);
    EXPECT_FALSE(beyond->agentAhead) << "a projected agent gets no car ahead from this lane";
    EXPECT_FLOAT_EQ(beyond->distanceAlongLane, 106.0f) << "the lane refreshed last writes the distance";
}

TEST_F(LaneOccupancyTest, OnlyTheRearOfTwoAgentsGetsACarAhead) {
    Ref<ScriptedAgent> rear = Agent("Rear", 10);
    Ref<ScriptedAgent> front = Agent("Front", 14);
    laneA->RegisterVehicle(*rear, nullptr);
    laneA->RegisterVehicle(*front, nullptr);
    laneA->RefreshOccupancy();
    EXPECT_EQ(rear->agentAhead, front);
    EXPECT_EQ(front->agentBehind, rear);
    EXPECT_FALSE(front->agentAhead);

    // Steady frames reuse the snapshot entries.
    const size_t entries = laneA->occupantSnapshot.size();
    laneA->RefreshOccupancy();
    EXPECT_EQ(laneA->occupantSnapshot.size(), entries);
}

TEST_F(LaneOccupancyTest, RegistrationKeepsOneEntryAndUnregistrationKeepsTheAgentsListsInStep) {
    Ref<ScriptedAgent> agent = Agent("Car", 10);
    laneA->RegisterVehicle(*agent, nullptr);
    laneA->RegisterVehicle(*agent, laneA->waypoints[3]);
    EXPECT_EQ(laneA->occupants.size(), 1u);
    ASSERT_EQ(agent->laneEntries.size(), 1u);
    // The null start waypoint was stored as the lane's first waypoint, and the second call neither
    // replaced it with waypoint 3 nor added an entry.
    EXPECT_EQ(agent->laneEntries[0].waypoint, laneA->waypoints[0]) << "the first start waypoint stays";

    laneB->RegisterVehicle(*agent, laneB->waypoints[1]);
    laneA->RefreshOccupancy();
    laneA->UnregisterVehicle(*agent);
    EXPECT_TRUE(laneA->occupants.empty());
    ASSERT_EQ(agent->laneEntries.size(), 1u);
    // The agent keeps its lanes in three lists that belong together, so leaving lane A has to
    // remove the matching item from each; otherwise a lane would be paired with another lane's
    // waypoint.
    EXPECT_EQ(agent->occupiedLanes, std::vector<Ref<TrafficLane>>{laneB});
    EXPECT_EQ(agent->laneEntryWaypoints, std::vector<Ref<TrafficWaypoint>>{laneB->waypoints[1]});
}

TEST_F(LaneOccupancyTest, ALaneWithoutOccupantsAssignsNothingAlthoughItsFollowingLaneIsBusy) {
    Ref<ScriptedAgent> first = Agent("First", 102);
    Ref<ScriptedAgent> second = Agent("Second", 105);
    laneB->RegisterVehicle(*first, nullptr);
    laneB->RegisterVehicle(*second, nullptr);
    Ref<ScriptedAgent> passer = Agent("Passer", 90);
    laneA->RegisterVehicle(*passer, nullptr);
    laneA->RefreshOccupancy();  // fills the snapshot
    laneA->UnregisterVehicle(*passer);
    // Cleared by hand, so a value found at the end can only come from the refresh that follows.
    first->agentAhead = nullptr;

    laneA->RefreshOccupancy();
    // Entries may stay in the snapshot for reuse, but none may still point to an agent. An empty
    // snapshot passes too.
    for (const LaneOccupant& entry : laneA->occupantSnapshot) EXPECT_FALSE(entry.vehicle);
    EXPECT_FALSE(first->agentAhead);
}

TEST_F(LaneOccupancyTest, DestroyedAgentsAreDropped) {
    Ref<ScriptedAgent> agent = Agent("Car", 10);
    laneA->RegisterVehicle(*agent, nullptr);
    laneA->RefreshOccupancy();
    // Destroyed without being unregistered, so the refresh itself has to notice and drop the
    // agent.
    Object::DestroyImmediate(agent->gameObject());
    laneA->RefreshOccupancy();
    EXPECT_TRUE(laneA->occupants.empty());
    EXPECT_TRUE(laneA->occupantSnapshot.empty());
}

// Lane C: ten waypoints 10 m apart; waypoint 2 forks onto lane B.
class LaneChangeTest : public LaneOccupancyTest {
protected:
    void SetUp() override {
        LaneOccupancyTest::SetUp();
        laneC = LaneNetworkBuilder::AddStraightLane(*group, 2, Vector3(0, 0, 50), Vector3::right, 10, 10.0f, "C");
        LaneNetworkBuilder::Link(laneC->waypoints[2], laneB->waypoints[0]);
        mover = LaneNetworkBuilder::AddAgent("Mover", Vector3(0, 0, 46), Vector3::right);
    }

    // Asks about a change to the waypoint's own position; the mover's own place counts as well, so
    // tests put it where they need it first.
    bool BlockedAt(int index) { return laneC->IsLaneChangeBlocked(*mover, laneC->waypoints[index]->position()); }

    Ref<TrafficLane> laneC;
    Ref<ScriptedAgent> mover;
};

TEST_F(LaneChangeTest, BlockedAtTheStartAtAForkAndNearTheEnd) {
    struct Case {
        int index;
        bool blocked;
    };
    // Waypoint 0 is the start and 2 the fork. Near the end the limit falls between 5, with 40 m of
    // lane left, and 6, with 30 m left.
    const Case cases[] = {{0, true}, {2, true}, {4, false}, {5, false}, {6, true}, {9, true}};
    for (const auto& c : cases) {
        // Puts the mover level with the probed waypoint and 4 m to the side, facing along the
        // lane.
        mover->Place(laneC->waypoints[c.index]->position() + Vector3(0, 0, -4), Vector3::right);
        EXPECT_EQ(BlockedAt(c.index), c.blocked) << c.index;
    }
}

TEST_F(LaneChangeTest, BlockedByAnAgentWhoseReachIsNearTheProbe) {
    mover->Place(Vector3(40, 0, 46), Vector3::right);
    Ref<ScriptedAgent> other = LaneNetworkBuilder::AddAgent("Other", Vector3(30, 0, 50), Vector3::right);
    // Waypoint 3 is at x = 30, exactly where the agent stands, so its distance along the lane is
    // 30.
    laneC->RegisterVehicle(*other, laneC->waypoints[3]);
    laneC->RefreshOccupancy();
    // Probe reach 40 - 4 + 10 = 46; the other's reach 30: within (5 + 5) x 4.
    EXPECT_TRUE(BlockedAt(4));
    other->Place(Vector3(90, 0, 50), Vector3::right);
    // Moving the agent does not update the lane's record, so it is refreshed before asking again.
    // The gap is now 90 - 46 = 44, beyond the limit of 40.
    laneC->RefreshOccupancy();
    EXPECT_FALSE(BlockedAt(4)) << "reach 90 lies 44 m from the probe's";
}

}  // namespace
}  // namespace longhaul
