/*
 * Checks lanes by themselves: speed zones, geometry, occupancy, links to other lanes, and the
 * manager's list of watched lanes. Light fake cars stand in for controllers, and a pass or tick is
 * called by hand with a fixed step, so waiting times can be counted exactly. Tests that need links
 * or the watch list run one frame first, which lets the lanes go through Start. A lane and its
 * cars refer to each other from both sides, and several tests put the two sides at odds on
 * purpose.
 */
#include <gtest/gtest.h>

#include "CarFixture.h"
#include "platform/kits/BezierSpline.h"
#include "support/PlatformFixture.h"

namespace longhaul::cars::test {
namespace {

class TrafficCarLaneTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The manager's own worker stays stopped: these tests step the pass themselves.
        manager = GameObject::Create("Cars")->AddComponent<TrafficCarManager>();
        manager->StopWorker();
    }

    Ref<TrafficCarManager> manager;
};

TEST_F(TrafficCarLaneTest, SpeedZonesApplyOnlyStrictlyInside) {
    Ref<TrafficCarLane> lane = MakeLane("Lane", Vector3::zero, Vector3(1, 0, 0), 100);
    // The first two numbers are shares of the lane's length and the third is in km/h: on 100 m the
    // zone runs from 20 to 40 m at 30 / 3.6 = 8.33 m/s.
    lane->speedZones = {{0.2f, 0.4f, 30.0f}};
    const std::pair<float, float> cases[] = {{10, 50 * 0.2777778f}, {20, 50 * 0.2777778f}, {21, 8.333333f},
                                             {39, 8.333333f},       {40, 50 * 0.2777778f}, {60, 50 * 0.2777778f}};
    // At exactly 20 and 40 m the lane's own 50 km/h still holds, as both ends are exclusive.
    for (auto [distance, limit] : cases) EXPECT_NEAR(lane->GetSpeedLimitAt(distance), limit, 1e-3f) << distance;
}

TEST_F(TrafficCarLaneTest, ALaneWithoutPointsTakesItsEndsAndMiddleFromItsSourceSpline) {
    Ref<TrafficCarLane> lane = GameObject::Create("Lane")->AddComponent<TrafficCarLane>();
    // With neither points nor a spline the three queries return zero instead of failing.
    EXPECT_EQ(lane->GetStartPoint(), Vector3::zero);
    EXPECT_EQ(lane->GetMidpoint(), Vector3::zero);
    EXPECT_EQ(lane->GetEndPoint(), Vector3::zero);
    // Control points at 0, 10 and 30 m: the middle by distance lies at 15 m, past the middle
    // parameter's 10 m.
    Ref<engine::BezierSpline> spline = engine::BezierSpline::Create("Road", Vector3(100, 2, 50));
    for (float x : {0.0f, 10.0f, 30.0f}) spline->AddControlPoint({Vector3(x, 0, 0), {}, {}, true});
    lane->sourceSpline = spline;
    struct Case {
        Vector3 point;
        Vector3 expected;
    };
    // The spline's points are relative to its object at (100, 2, 50), so the middle at 15 m along
    // is expected at x 115. A result of 110 would mean the middle parameter had been used.
    for (const Case c : {Case{lane->GetStartPoint(), Vector3(100, 2, 50)}, Case{lane->GetMidpoint(), Vector3(115, 2, 50)},
                         Case{lane->GetEndPoint(), Vector3(130, 2, 50)}})
        EXPECT_LT(Vector3::Distance(c.point, c.expected), 0.05f) << c.expected.x;
    // Points of its own win over the spline.
    lane->path.points = {SplinePoint(0, 0, 0, 0, 0), SplinePoint(0, 0, 40, 40, 1)};
    // The lane's own points are not shifted by the spline's position, though the spline is still
    // assigned.
    EXPECT_EQ(lane->GetMidpoint(), Vector3(0, 0, 20));
    EXPECT_EQ(lane->GetEndPoint(), Vector3(0, 0, 40));
}

TEST_F(TrafficCarLaneTest, AStoppedLaneIsWatchedOnceAndLeavesWhenFreed) {
    Ref<TrafficCarLane> lane = MakeLane("Lane", Vector3::zero, Vector3(1, 0, 0), 100);
    Frames(1);
    // Repeated calls must not add the lane again, or it would be handled several times in a pass.
    for (int i = 0; i < 5; ++i) lane->SetStopFraction(0.5f);
    EXPECT_EQ(manager->WatchedLaneCount(), 1u);
    FakeCar car;
    lane->AddCar(&car);
    // A second AddCar for the same car changes nothing, so a single RemoveCar is enough to empty
    // the lane.
    lane->AddCar(&car);
    EXPECT_EQ(lane->OccupantCount(), 1u);
    // A lane is watched while it has a stop or an occupant. This lifts the stop, and the car alone
    // keeps it on the list until RemoveCar takes it off, with no pass in between.
    lane->SetStopFraction(1.0f);
    EXPECT_TRUE(manager->IsWatched(lane.get())) << "still occupied";
    lane->RemoveCar(&car);
    EXPECT_FALSE(manager->IsWatched(lane.get()));
}

TEST_F(TrafficCarLaneTest, OccupancyIsIgnoredWhileRedAndContinuationNeedsAnOpenLane) {
    Ref<TrafficCarLane> lane = MakeLane("Lane", Vector3::zero, Vector3(1, 0, 0), 100);
    Ref<TrafficCarLane> next = MakeLane("Next", Vector3(100, 0, 0), Vector3(1, 0, 0), 100);
    lane->nextLanes = {next};
    next->open = false;
    EXPECT_FALSE(lane->HasOpenContinuation());
    next->open = true;
    EXPECT_TRUE(lane->HasOpenContinuation());
    FakeCar car;
    lane->AddCar(&car);
    EXPECT_TRUE(lane->IsOccupied());
    // Red hides the occupant from IsOccupied although the car was never removed.
    lane->SetRed(true);
    EXPECT_FALSE(lane->IsOccupied());
}

TEST_F(TrafficCarLaneTest, TwoLanesWaitingOnEachOtherReleaseExactlyOneCarAfterSixSeconds) {
    // The lanes cross at the origin, 50 m along each. A stop at 0.3 holds cars at 30 m, 20 m
    // before the crossing.
    Ref<TrafficCarLane> a = MakeLane("A", Vector3(-50, 0, 0), Vector3(1, 0, 0), 100);
    Ref<TrafficCarLane> b = MakeLane("B", Vector3(0, 0, -50), Vector3(0, 0, 1), 100);
    a->conflictingLanes = {b};
    b->conflictingLanes = {a};
    Frames(1);
    a->SetStopFraction(0.3f);
    b->SetStopFraction(0.3f);
    for (int i = 0; i < 299; ++i) manager->RunPass(0.02f);  // 5.98 s
    EXPECT_FALSE(a->releaseNext);
    EXPECT_FALSE(b->releaseNext);
    // Pass 300 brings the wait to 6 s, and one more makes sure that rounding in the summed steps
    // cannot leave it just short.
    manager->RunPass(0.02f);
    manager->RunPass(0.02f);
    // Both flags set would send two cars into the crossing together, and none set would leave the
    // lanes waiting for ever. Unequal flags exclude both outcomes.
    EXPECT_NE(a->releaseNext, b->releaseNext) << "exactly one lane lets a car through";
}

TEST_F(TrafficCarLaneTest, TickDropsOccupantsThatLeftOrSwitchedOff) {
    Ref<TrafficCarLane> lane = MakeLane("Lane", Vector3::zero, Vector3(1, 0, 0), 100);
    Ref<TrafficCarLane> other = MakeLane("Other", Vector3(0, 0, 10), Vector3(1, 0, 0), 100);
    Frames(1);
    FakeCar staying, inactive, moved;
    for (FakeCar* car : {&staying, &inactive, &moved}) {
        // Both directions are set, the car's lane and the lane's list, because Tick drops an
        // occupant when its car no longer agrees.
        car->lane = lane.get();
        lane->AddCar(car);
    }
    inactive.active = false;
    // The car changes lanes without RemoveCar, so the old lane still lists it until the tick.
    moved.lane = other.get();
    lane->Tick(0.02f);
    EXPECT_EQ(lane->OccupantCount(), 1u);
    EXPECT_TRUE(lane->IsOccupied());
}

TEST_F(TrafficCarLaneTest, NeighboursComeFromTheGroupInStart) {
    Ref<TrafficCarLaneGroup> group = GameObject::Create("Group")->AddComponent<TrafficCarLaneGroup>();
    group->laneCount = 2;
    group->laneWidth = 3.5f;
    // Along +x the right is -z.
    Ref<TrafficCarLane> left = MakeLane("Left", Vector3(0, 0, 3.5f), Vector3(1, 0, 0), 100);
    Ref<TrafficCarLane> right = MakeLane("Right", Vector3::zero, Vector3(1, 0, 0), 100);
    group->lanes = {left, right};
    left->group = group;
    left->groupIndex = 0;
    right->group = group;
    right->groupIndex = 1;
    // The neighbour links are still unset here. Start derives them from the group and the index,
    // where 0 is the leftmost lane.
    Frames(1);
    EXPECT_TRUE(left->isLeftmost);
    EXPECT_EQ(left->rightNeighbour, right.get());
    EXPECT_EQ(left->leftNeighbour, nullptr);
    EXPECT_FALSE(right->isLeftmost);
    EXPECT_EQ(right->leftNeighbour, left.get());
}

TEST_F(TrafficCarLaneTest, ADestroyedLaneIsUnlinkedEverywhereAndItsCarsSwitchOff) {
    Ref<TrafficCarLane> lane = MakeLane("Lane", Vector3::zero, Vector3(1, 0, 0), 100);
    Ref<TrafficCarLane> gone = MakeLane("Gone", Vector3(100, 0, 0), Vector3(1, 0, 0), 100);
    lane->nextLanes = {gone};
    lane->conflictingLanes = {gone};
    // Start turns nextLanes and conflictingLanes into the plain pointers checked below, which
    // would dangle if the destroyed lane did not clear them.
    Frames(1);
    FakeCar car;
    car.lane = gone.get();
    TrafficCarManager::RegisterCar(&car);
    gone->SetStopFraction(0.5f);
    Object::DestroyImmediate(gone->gameObject());
    // The entry is set to null and keeps its place, so code that walks the links has to skip
    // nulls.
    EXPECT_EQ(lane->nextLinks[0], nullptr);
    EXPECT_EQ(lane->conflictLinks[0], nullptr);
    EXPECT_EQ(manager->WatchedLaneCount(), 0u);
    EXPECT_FALSE(car.active.load());
    EXPECT_EQ(manager->CarCount(), 0u);
    // The car was unregistered along with its lane, so this pass must not reach it and its count
    // stays at 0.
    manager->RunPass(0.02f);
    EXPECT_EQ(car.thinks.load(), 0);
}

}  // namespace
}  // namespace longhaul::cars::test
