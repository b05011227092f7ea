/*
 * Checks the step that drives an agent along its queue of waypoints, the planning that fills the
 * queue, entry into a junction and the links between leading and following agents. A test first
 * makes a lane, then places agents on it and either queues waypoints by hand or lets the agent
 * plan. It advances the frame clock before calling FollowPath, since the step length comes from
 * the frame time. In the tables of cases each agent is destroyed before the next is created, so
 * they don't meet on the lane.
 */
#include <gtest/gtest.h>

#include "game/traffic/PathFollowerAgent.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficWaypoint.h"
#include "support/LaneNetworkBuilder.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

using test::LaneNetworkBuilder;

// One lane along +x with waypoints at the given x, and a base agent on it.
class PathFollowerAgentTest : public engine::test::PlatformTest {
protected:
    // Must run before AgentAt and Queue, which both use the lane it stores. The junction test that
    // needs its own area sets the same members itself.
    void MakeLane(const std::vector<float>& xs) {
        area = LaneNetworkBuilder::AddArea("Area");
        group = LaneNetworkBuilder::AddGroup(*area, "Group");
        std::vector<Vector3> points;
        for (float x : xs) points.push_back(Vector3(x, 0, 0));
        lane = LaneNetworkBuilder::AddLane(*group, 0, points);
    }
    Ref<BasicPathAgent> AgentAt(float x, const Vector3& heading = Vector3(1, 0, 0)) {
        Ref<BasicPathAgent> agent = LaneNetworkBuilder::AddAgent<BasicPathAgent>("Agent", Vector3(x, 0, 0), heading);
        // The agent knows its lane but has no path yet; a test queues one or has it built.
        agent->currentLane = lane;
        return agent;
    }
    // The path holds the lane's waypoints from `first` on.
    void Queue(PathFollowerAgent& agent, int first) {
        agent.path.clear();
        for (size_t i = static_cast<size_t>(first); i < lane->waypoints.size(); ++i) agent.path.push_back(lane->waypoints[i]);
        // Planning continues from this waypoint, so it has to match the end of the path. `first`
        // must be a valid index, because back() on an empty path is undefined.
        agent.lastPlannedWaypoint = agent.path.back();
    }

    Ref<TrafficArea> area;
    Ref<TrafficLaneGroup> group;
    Ref<TrafficLane> lane;
};

TEST_F(PathFollowerAgentTest, TheFrameTimeIsClampedToTheAgentStep) {
    MakeLane({0, 50, 100});
    // The step is held between 0.01 and 0.07: a frame of 0.2 is cut to 0.07, one of 0.005 is
    // raised to 0.01, and 0.03 passes unchanged.
    const struct {
        double frame;
        float step;
    } cases[] = {{0.2, 0.07f}, {0.005, 0.01f}, {0.03, 0.03f}};
    for (const auto& c : cases) {
        Ref<BasicPathAgent> agent = AgentAt(10);
        Queue(*agent, 1);
        Frames(1, c.frame);
        agent->FollowPath();
        EXPECT_NEAR(agent->deltaTime, c.step, 1e-6f) << c.frame;
        Object::DestroyImmediate(agent->gameObject());
    }
}

TEST_F(PathFollowerAgentTest, TheSpeedEasesTowardTheTargetOnlyWithoutAnAgentAhead) {
    MakeLane({0, 50, 100});
    Ref<BasicPathAgent> leader = AgentAt(30);
    for (bool withLeader : {false, true}) {
        Ref<BasicPathAgent> agent = AgentAt(10);
        Queue(*agent, 1);
        // Both speeds are set so that the step starts from rest; after it the two must be equal
        // again.
        agent->speed = agent->previousSpeed = 0.0f;
        if (withLeader) agent->agentAhead = leader;
        Frames(1, 0.05);
        agent->FollowPath();
        // Without a leader one step of 0.05 brings the speed from 0 to 50 x 0.05 / 10 = 0.25. The
        // frame time lies within the clamp, so it enters unchanged. With a leader this easing is
        // skipped and the speed stays at 0.
        EXPECT_NEAR(agent->speed, withLeader ? 0.0f : 50.0f * 0.05f / 10.0f, 1e-4f) << withLeader;
        EXPECT_EQ(agent->previousSpeed, agent->speed);
        Object::DestroyImmediate(agent->gameObject());
    }
}

TEST_F(PathFollowerAgentTest, AStopWaypointBrakesToTheDistanceAndHoldsTheHead) {
    MakeLane({0, 50, 100});
    // The stop is at x = 50. From 6 m away the speed may be at most 6 after one step, although it
    // began at 30; from 1.5 m and 0.5 m it must be 0 at once.
    const struct {
        float x;
        float most;
    } cases[] = {{48.5f, 0.0f}, {44.0f, 6.0f}, {49.5f, 0.0f}};
    for (const auto& c : cases) {
        Ref<BasicPathAgent> agent = AgentAt(c.x);
        Queue(*agent, 1);
        agent->speed = agent->previousSpeed = 30.0f;
        agent->stopWaypoint = lane->waypoints[1];
        Frames(1);
        agent->FollowPath();
        EXPECT_LE(agent->speed, c.most) << c.x;
        // At 49.5 the waypoint is only 0.5 m ahead, near enough to be dropped as reached if it
        // were not the stop.
        EXPECT_EQ(agent->GetCurrentWaypoint(), lane->waypoints[1]) << "never advancing while a stop waypoint is set";
        Object::DestroyImmediate(agent->gameObject());
    }
}

TEST_F(PathFollowerAgentTest, ReachedAndPassedWaypointsAreDropped) {
    MakeLane({0, 10, 20, 30});
    // The head starts as waypoint 1 at x = 10. It gives way when nearly reached or already behind.
    // At 10.8 a single advance is enough, because waypoint 2 is still 9.2 m ahead.
    const struct {
        const char* what;
        float x;
        int head;  // the waypoint that is the head after one step
    } cases[] = {
        {"0.9 m ahead", 9.1f, 2},
        {"1.5 m behind", 11.5f, 2},
        {"0.8 m behind: advanced once, the next head lies ahead", 10.8f, 2},
        {"5 m ahead stays", 5.0f, 1},
    };
    for (const auto& c : cases) {
        Ref<BasicPathAgent> agent = AgentAt(c.x);
        Queue(*agent, 1);
        Frames(1);
        agent->FollowPath();
        EXPECT_EQ(agent->GetCurrentWaypoint(), lane->waypoints[c.head]) << c.what;
        Object::DestroyImmediate(agent->gameObject());
    }
}

TEST_F(PathFollowerAgentTest, BuildingAPathTakesTheNearestWaypointAheadAndNothingWhenAllAreBehind) {
    MakeLane({0, 10, 20, 30});
    // At x = 12 the waypoint at 10 is nearer than the one at 20 but lies behind, so the path
    // starts at 20 and runs to the end of the lane.
    Ref<BasicPathAgent> agent = AgentAt(12);
    agent->BuildPath();
    ASSERT_EQ(agent->path.size(), 2u);
    EXPECT_EQ(agent->path[0], lane->waypoints[2]);
    EXPECT_EQ(agent->path[1], lane->waypoints[3]);
    EXPECT_EQ(agent->lastPlannedWaypoint, lane->waypoints[3]);

    // Past the last waypoint at 30 and facing away from it, so there is nothing to start a path
    // with.
    Ref<BasicPathAgent> beyond = AgentAt(40);
    beyond->BuildPath();
    EXPECT_TRUE(beyond->path.empty());
}

TEST_F(PathFollowerAgentTest, PlanningAheadAppendsUntilTheLastWaypointIsTenMetresAway) {
    // From x = 0 the planner adds 9.95 and then 10.05, because the end of the path was still
    // nearer than 10 m each time. With 10.05 as the end it stops, so 10.2 is left out.
    MakeLane({9.9f, 9.95f, 10.05f, 10.2f});
    Ref<BasicPathAgent> agent = AgentAt(0);
    agent->path = {lane->waypoints[0]};
    agent->lastPlannedWaypoint = lane->waypoints[0];
    agent->PlanAhead();
    ASSERT_EQ(agent->path.size(), 3u);
    EXPECT_EQ(agent->lastPlannedWaypoint, lane->waypoints[2]);
}

TEST_F(PathFollowerAgentTest, PlanningEndsAtADeadEndWithAStopAndOnASelfLinkedWaypoint) {
    // Both waypoints lie within 10 m of the agent, so distance can't end the planning here and the
    // links have to.
    MakeLane({2, 4});
    Ref<BasicPathAgent> agent = AgentAt(0);
    agent->path = {lane->waypoints[0]};
    agent->lastPlannedWaypoint = lane->waypoints[0];
    agent->PlanAhead();
    EXPECT_EQ(agent->stopWaypoint, lane->waypoints[1]) << "the dead end plans a stop";

    // A waypoint that follows itself, and a loop of two within the horizon.
    LaneNetworkBuilder::Link(lane->waypoints[1], lane->waypoints[1]);
    // Clears the stop planned for the dead end, so the next planning run starts without it.
    agent->stopWaypoint = nullptr;
    agent->path = {lane->waypoints[0]};
    agent->lastPlannedWaypoint = lane->waypoints[0];
    agent->PlanAhead();
    // A self-link brings no progress in distance, so the number of steps must be bounded; the
    // extra one is the waypoint already in the path.
    EXPECT_LE(agent->path.size(), static_cast<size_t>(PathFollowerAgent::kMaxPlanSteps) + 1);
    EXPECT_EQ(agent->lastPlannedWaypoint, lane->waypoints[1]);

    // Replaces the self-link with a link back to waypoint 0, which makes the loop 0, 1, 0.
    lane->waypoints[1]->next = {lane->waypoints[0]};
    agent->path = {lane->waypoints[0]};
    agent->lastPlannedWaypoint = lane->waypoints[0];
    agent->PlanAhead();
    EXPECT_LE(agent->path.size(), 4u) << "a loop ends once a planned waypoint repeats";
}

TEST_F(PathFollowerAgentTest, AJunctionRegistersTheAgentOnlyNearerThanTwentyMetres) {
    MakeLane({0, 100});
    Ref<TrafficJunction> junction = GameObject::Create("Junction")->AddComponent<TrafficJunction>();
    lane->waypoints[1]->junction = junction;
    lane->waypoints[1]->junctionEntry = true;
    // The entry is at x = 100. At 80 the gap is exactly 20 m, which does not count as nearer; at
    // 80.1 it is 19.9 m and the agent registers.
    const struct {
        float x;
        bool registers;
    } cases[] = {{80.0f, false}, {80.1f, true}};
    for (const auto& c : cases) {
        Ref<BasicPathAgent> agent = AgentAt(c.x);
        agent->EnterJunction(lane->waypoints[1]);
        EXPECT_EQ(agent->inJunction, c.registers) << c.x;
        EXPECT_EQ(agent->currentJunction == junction, c.registers) << c.x;
        Object::DestroyImmediate(agent->gameObject());
    }
}

// A platoon passing a junction entry: every agent that reaches the entry without a stop waypoint
// is moved inside its movement at once, so none stands reserved inside the junction.
TEST_F(PathFollowerAgentTest, ReachingAJunctionEntryWithoutAStopWaypointAdmitsTheAgent) {
    area = LaneNetworkBuilder::AddArea<JunctionArea>("Junction");
    Ref<TrafficJunction> junction = area->gameObject()->AddComponent<TrafficJunction>();
    group = LaneNetworkBuilder::AddGroup(*area, "Lanes");
    lane = LaneNetworkBuilder::AddLane(*group, 0, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    lane->waypoints[1]->junctionEntry = true;
    lane->waypoints[1]->junction = junction;
    // Called once the lane and its entry waypoint are complete, since the movements come from
    // them. The check that follows guards the use of movements[0] below.
    junction->Build(0);
    ASSERT_FALSE(junction->movements.empty());
    std::vector<Ref<BasicPathAgent>> platoon;
    // The gaps to the entry at x = 10 are 0.5, 7 and 13 m, all under the 20 m limit, so each agent
    // can register from where it stands.
    for (float x : {9.5f, 3.0f, -3.0f}) {
        Ref<BasicPathAgent> agent = AgentAt(x);
        Queue(*agent, 1);
        agent->EnterJunction(lane->waypoints[1]);
        ASSERT_TRUE(junction->IsRegistered(agent.get()));
        platoon.push_back(agent);
    }
    for (const Ref<BasicPathAgent>& agent : platoon) {
        // Brings each agent in turn to 0.5 m before the entry, near enough for one step to reach
        // it, while those before it remain in the junction.
        agent->transform()->SetPosition(Vector3(9.5f, 0, 0));
        Frames(1);
        agent->FollowPath();
        EXPECT_TRUE(junction->movements[0]->IsInside(agent.get())) << agent->name();
        // Going inside has to use up the reservation; an agent must not hold both.
        EXPECT_FALSE(junction->movements[0]->IsReserved(agent.get()));
    }
}

TEST_F(PathFollowerAgentTest, FollowLinksKeepTheNearerFollowerAndDropOncomingLeaders) {
    MakeLane({0, 100});
    Ref<BasicPathAgent> leader = AgentAt(50);
    Ref<BasicPathAgent> first = AgentAt(40);
    // 10 m to the side of the leader, as far from it as `first` is behind it, which makes the tie.
    Ref<BasicPathAgent> tie = LaneNetworkBuilder::AddAgent<BasicPathAgent>("Tie", Vector3(50, 0, 10), Vector3(1, 0, 0));
    leader->SetAgentBehind(first);
    leader->SetAgentBehind(tie);
    EXPECT_EQ(leader->agentBehind, first) << "a tie keeps the current follower";

    Ref<BasicPathAgent> oncoming = AgentAt(60, Vector3(-1, 0, 0));
    // The agent ahead faces the opposite way, so the setter leaves the link empty instead of
    // following it.
    first->SetAgentAhead(oncoming);
    EXPECT_FALSE(first->agentAhead);
    // Same place and heading as the agent just refused, so the difference in outcome comes from
    // the type.
    Ref<PlayerRoadAgent> player = LaneNetworkBuilder::AddAgent<PlayerRoadAgent>("Player", Vector3(60, 0, 0), Vector3(-1, 0, 0));
    first->SetAgentAhead(player);
    EXPECT_EQ(first->agentAhead, player) << "the player's agent stays a leader whichever way it faces";
}

}  // namespace
}  // namespace longhaul
