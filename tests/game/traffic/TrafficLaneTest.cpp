/*
 * Checks the geometry and bookkeeping of traffic lanes on a small network built in code: position
 * by distance, nearest point, look-ahead target, occupancy, neighbours and waypoint collection.
 * SetUp builds the lanes afresh for each test, so one test can register an agent or deactivate
 * waypoints without disturbing the next. Expected values follow from the waypoint coordinates, so
 * moving a waypoint in SetUp means working them out again.
 */
#include <gtest/gtest.h>

#include "support/LaneNetworkBuilder.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

using test::LaneNetworkBuilder;
using test::ScriptedAgent;

// One area with a group of three parallel lanes along +x; lane 1 has a bend up a slope.
class TrafficLaneTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        area = LaneNetworkBuilder::AddArea("Road");
        group = LaneNetworkBuilder::AddGroup(*area, "Group");
        lane0 = LaneNetworkBuilder::AddLane(*group, 0, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
        lane1 = LaneNetworkBuilder::AddLane(*group, 1, {{0, 0, 4}, {10, 2, 4}, {20, 2, 4}});
        lane2 = LaneNetworkBuilder::AddLane(*group, 2, {{0, 0, 8}, {20, 0, 8}});
    }

    Ref<TrafficArea> area;
    Ref<TrafficLaneGroup> group;
    Ref<TrafficLane> lane0, lane1, lane2;
};

TEST_F(TrafficLaneTest, AnEmptyLaneAnswersNothing) {
    Ref<TrafficLane> empty = LaneNetworkBuilder::AddLane(*group, 3, {});
    EXPECT_EQ(empty->GetLength(), 0.0f);
    EXPECT_FALSE(empty->GetLastWaypoint());
    EXPECT_FALSE(empty->GetNearestWaypoint(Vector3(1, 2, 3)));
    EXPECT_EQ(empty->GetPositionAtDistance(5), Vector3());
    // Starts non-zero so that the check below proves the call resets the direction, not merely
    // that it leaves it alone.
    Vector3 direction(1, 1, 1);
    EXPECT_EQ(empty->GetNearestPoint(Vector3(1, 2, 3), direction, false), Vector3());
    EXPECT_EQ(direction, Vector3());
    EXPECT_TRUE(empty->IsFreeAt(0, 100));
}

TEST_F(TrafficLaneTest, PositionAtDistance) {
    struct Case {
        float d;
        Vector3 expected;
    };
    // The two ends differ: 35 is past the 20 m lane and stops at its last waypoint, while -4 runs
    // on backwards along the first segment to x = -4.
    const Case cases[] = {{10, {10, 0, 0}}, {15, {15, 0, 0}}, {0, {0, 0, 0}}, {35, {20, 0, 0}}, {-4, {-4, 0, 0}}};
    for (const auto& c : cases) EXPECT_EQ(lane0->GetPositionAtDistance(c.d), c.expected) << c.d;
    EXPECT_EQ(lane0->GetLength(), 20.0f);
}

TEST_F(TrafficLaneTest, FreeAtTreatsAnOccupantExactlyTheClearanceAwayAsFree) {
    Ref<ScriptedAgent> agent = LaneNetworkBuilder::AddAgent("Car", Vector3(8, 0, 0), Vector3::right);
    lane0->RegisterVehicle(*agent, lane0->waypoints[1]);
    ASSERT_EQ(lane0->occupants.size(), 1u);
    ASSERT_FLOAT_EQ(lane0->occupants[0].distance, 8.0f);
    // The occupant sits at 8 m and the clearance is 5. At 13 the gap is exactly 5 and passes, at
    // 12.9 it is 4.9 and fails. The gap also counts behind the occupant: 3.5 is 4.5 m away.
    EXPECT_TRUE(lane0->IsFreeAt(13, 5));
    EXPECT_FALSE(lane0->IsFreeAt(12.9f, 5));
    EXPECT_FALSE(lane0->IsFreeAt(3.5f, 5));
}

TEST_F(TrafficLaneTest, NeighbourLanesWithinTheGroup) {
    // The outer lanes have one neighbour each, so both answer the middle lane, whether it lies
    // above or below them.
    EXPECT_EQ(lane0->GetAdjacentLane(), lane1);
    EXPECT_EQ(lane2->GetAdjacentLane(), lane1);
    EXPECT_EQ(lane1->GetUpperLane(), lane2);
    EXPECT_FALSE(lane2->GetUpperLane());
    EXPECT_EQ(lane1->GetLowerLane(), lane0);
    EXPECT_FALSE(lane0->GetLowerLane());
}

TEST_F(TrafficLaneTest, NearestPointIsTheHorizontalFootAtTheInterpolatedHeight) {
    Vector3 direction;
    // Beside the middle of lane 1's first segment (rising 2 m over 10 m), nearer waypoint 1.
    Vector3 point = lane1->GetNearestPoint(Vector3(7, 9, 6), direction, false);
    // The query's height of 9 plays no part: x = 7 is 0.7 of the way along the segment, so y is
    // 0.7 * 2 = 1.4. A foot taken in three dimensions would land elsewhere on the slope.
    EXPECT_NEAR(point.x, 7.0f, 1e-5f);
    EXPECT_NEAR(point.y, 1.4f, 1e-5f);
    EXPECT_NEAR(point.z, 4.0f, 1e-5f);
    EXPECT_EQ(direction, Vector3(10, 2, 0).normalized());

    // Nearest the first waypoint: answered on the first segment.
    point = lane0->GetNearestPoint(Vector3(2, 0, 1), direction, false);
    EXPECT_EQ(point, Vector3(2, 0, 0));
    EXPECT_EQ(direction, Vector3::right);

    // activeOnly without a qualifying waypoint behaves as index 0.
    for (const auto& w : lane0->waypoints) w->isActive = false;
    // The foot of x = 17 would lie on the second segment, so an answer of 10 shows that the search
    // stayed on the first.
    point = lane0->GetNearestPoint(Vector3(17, 0, 1), direction, true);
    EXPECT_EQ(point, Vector3(10, 0, 0)) << "the first segment, clamped to its end";
    EXPECT_EQ(direction, Vector3::right);
}

TEST_F(TrafficLaneTest, LookAheadPointOfAShortQueueAimsBeyondItsLastWaypoint) {
    Ref<ScriptedAgent> agent = LaneNetworkBuilder::AddAgent("Car", Vector3(5, 0, 0), Vector3::right);
    agent->path = {lane0->waypoints[1]};  // 5 m ahead, brake distance 10
    // The waypoint uses up 5 of the 10 m, and the other 5 continue past it, from x = 10 to 15.
    EXPECT_EQ(TrafficLane::GetLookAheadPoint(*agent), Vector3(15, 0, 0));

    agent->path = {lane0->waypoints[1], lane0->waypoints[2]};  // 15 m of queue: on its last segment
    // The same point by another route: 5 m to the first waypoint, then 5 m into the segment that
    // follows.
    EXPECT_EQ(TrafficLane::GetLookAheadPoint(*agent), Vector3(15, 0, 0));

    agent->Place(Vector3(-2, 0, 3), Vector3::right);
    agent->path = {lane0->waypoints[0]};
    const Vector3 target = TrafficLane::GetLookAheadPoint(*agent);
    // The agent stands off the lane, about 3.6 m from its only waypoint, so the aim is 10 m from
    // the agent on that diagonal and not along the lane.
    const Vector3 expected = Vector3(-2, 0, 3) + Vector3(2, 0, -3).normalized() * 10.0f;
    EXPECT_NEAR((target - expected).magnitude(), 0.0f, 1e-4f) << "along the line to the last waypoint";
}

TEST_F(TrafficLaneTest, PreviousInLaneAndCollectedWaypoints) {
    EXPECT_FALSE(lane0->waypoints[0]->GetPreviousInLane());
    EXPECT_EQ(lane0->waypoints[2]->GetPreviousInLane(), lane0->waypoints[1]);

    lane0->waypoints[1]->gameObject()->SetActive(false);
    lane0->CollectWaypoints();
    // Must stop the test on failure, since the next line indexes the rebuilt list.
    ASSERT_EQ(lane0->waypoints.size(), 2u) << "waypoints on inactive objects are left out";
    EXPECT_EQ(lane0->waypoints[1]->lane, lane0);
}

}  // namespace
}  // namespace longhaul
