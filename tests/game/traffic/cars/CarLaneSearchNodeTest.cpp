// The lane route search node: its children, their costs, the lane-change budget, the same-place
// rule and a search across a lane change.
#include <gtest/gtest.h>

#include "CarFixture.h"
#include "game/traffic/cars/CarLaneSearchNode.h"
#include "support/PlatformFixture.h"

namespace longhaul::cars::test {
namespace {

// Lanes are wired by hand through their group and nextLanes; no manager runs, so a node sees just
// the links a test has set.
class CarLaneSearchNodeTest : public engine::test::PlatformTest {
protected:
    // A group of `count` lanes of 100 m along +x, 3.5 m apart, starting at `origin`.
    std::vector<Ref<TrafficCarLane>> Group(const std::string& name, Vector3 origin, int count, bool noOvertaking) {
        Ref<TrafficCarLaneGroup> group = GameObject::Create(name)->AddComponent<TrafficCarLaneGroup>();
        group->laneCount = count;
        group->laneWidth = 3.5f;
        group->noOvertaking = noOvertaking;
        for (int i = 0; i < count; ++i) {
            // With lanes heading +x the right side is -z, so a higher index lies further right:
            // index 1 at z = -3.5, index 2 at z = -7.
            Ref<TrafficCarLane> lane =
                MakeLane(name + std::to_string(i), origin + Vector3(0, 0, -3.5f * float(i)), Vector3(1, 0, 0), 100);
            lane->group = group;
            lane->groupIndex = i;
            group->lanes.push_back(lane);
        }
        return group->lanes;
    }

    // Expands the node, then reads the target of each edge in edge order, so children[i] always
    // belongs to node.edges[i]; the cost checks rely on that pairing.
    static std::vector<CarLaneSearchNode*> Children(CarLaneSearchNode& node) {
        node.Expand();
        std::vector<CarLaneSearchNode*> out;
        for (auto* edge : node.edges) out.push_back(static_cast<CarLaneSearchNode*>(edge->to));
        return out;
    }

    // Hands out nodes as plain pointers that the tests never delete. After ReleaseAll they must be
    // made again before the next search.
    CarLaneSearchContext context;
};

TEST_F(CarLaneSearchNodeTest, FollowingLanesCostTheirLengthsAndTheWeightedGoalDistance) {
    auto a = Group("A", Vector3::zero, 1, false);
    Ref<TrafficCarLane> next = MakeLane("Next", Vector3(100, 0, 0), Vector3(1, 0, 0), 50);
    Ref<TrafficCarLane> closed = MakeLane("Closed", Vector3(100, 0, 0), Vector3(0, 0, 1), 50);
    closed->open = false;
    a[0]->nextLanes = {next, nullptr, closed};
    // The following lane ends at (150, 0, 0), which leaves exactly 40 m to the goal, all of it
    // along z.
    const Vector3 goal(150, 0, 40);
    CarLaneSearchNode* node = context.Make(*a[0], 7.0f, goal);
    const auto children = Children(*node);
    ASSERT_EQ(children.size(), 1u) << "a missing and a closed lane give no child";
    EXPECT_EQ(children[0]->payload, next.get());
    // 0.7 * 40 = 28 for the goal distance, 107 for the parent's length plus its starting score of
    // 7, and 50 for the child's own length: 185 in all.
    EXPECT_NEAR(children[0]->score, 0.7f * 40.0f + (100.0f + 7.0f) + 50.0f, 1e-3f);
    EXPECT_NEAR(children[0]->estimate, 40.0f, 1e-4f);
    EXPECT_EQ(children[0]->laneChangeStep, 0.0f);
    // The edge carries the length of the lane being left, 100 m, without the child's 50 m or the
    // goal distance.
    EXPECT_NEAR(node->edges[0]->cost, 100.0f, 1e-4f);
    EXPECT_EQ(node->edges[0]->from, node);
}

TEST_F(CarLaneSearchNodeTest, SidewaysChildrenFollowTheGroupAndTheBudget) {
    struct Case {
        bool noOvertaking;
        bool limit;
        int laneChanges;
        bool allowLaneChanges;
        size_t sideways;
    };
    // The start is lane 0 of three, so an allowed change offers both other lanes. The budget is
    // tested on the parent's count: with one change made, both children are still offered,
    // although the second arrives with three.
    const Case cases[] = {
        {false, false, 5, true, 2},  // no limit: the budget is not read
        {false, true, 1, true, 2},   // below the budget
        {false, true, 2, true, 0},   // at the budget
        {true, false, 0, true, 0},   // no overtaking on the group
        {false, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        auto lanes = Group("G", Vector3::zero, 3, c.noOvertaking);
        lanes[2]->open = true;
        CarLaneSearchNode* node = context.Make(*lanes[0], 3.0f, Vector3(500, 0, 0));
        node->limitLaneChanges = c.limit;
        node->laneChanges = c.laneChanges;
        node->allowLaneChanges = c.allowLaneChanges;
        const auto children = Children(*node);
        // Asserted rather than expected, because the loop below indexes lanes and edges by the
        // child's position.
        ASSERT_EQ(children.size(), c.sideways) << "no next lanes: only sideways children";
        for (size_t i = 0; i < children.size(); ++i) {
            const CarLaneSearchNode& child = *children[i];
            EXPECT_EQ(child.payload, lanes[i + 1].get());
            // A sideways child keeps the parent's score of 3 unchanged: neither a lane length nor
            // the goal distance is added, which matches the edge cost of 0 below.
            EXPECT_EQ(child.score, 3.0f);
            EXPECT_EQ(child.laneChangeStep, 1.0f);
            EXPECT_EQ(child.laneChanges, c.laneChanges + int(i) + 1) << "raised by the index difference";
            EXPECT_EQ(child.limitLaneChanges, c.limit);
            EXPECT_EQ(node->edges[i]->cost, 0.0f);
        }
    }
}

TEST_F(CarLaneSearchNodeTest, DeadEndOfATwoLaneNoOvertakingGroupMayTakeTheOtherLane) {
    for (bool allow : {false, true}) {
        // Neither lane has a next lane, and the group forbids overtaking, so allowOtherLaneAtEnd
        // alone decides whether the node has a child.
        auto lanes = Group("N", Vector3::zero, 2, true);
        CarLaneSearchNode* node = context.Make(*lanes[1], 0.0f, Vector3(100, 0, -100));
        node->allowOtherLaneAtEnd = allow;
        const auto children = Children(*node);
        ASSERT_EQ(children.size(), allow ? 1u : 0u);
        if (!allow) continue;
        EXPECT_EQ(children[0]->payload, lanes[0].get());
        EXPECT_EQ(children[0]->laneChanges, 1);
        EXPECT_TRUE(children[0]->allowOtherLaneAtEnd);
        // Unlike an ordinary sideways move, this one is charged in full. Lane 0 ends at (100, 0,
        // 0), 100 m from the goal, so the score is 70 + 100 for the lane left + 100 for the lane
        // taken = 270.
        EXPECT_NEAR(children[0]->score, 0.7f * 100.0f + 100.0f + 100.0f, 1e-3f);
    }
}

TEST_F(CarLaneSearchNodeTest, SamePlaceIsTheLaneItsGroupOrAMidpointWithin35Metres) {
    auto group = Group("G", Vector3::zero, 2, false);
    struct Case {
        Vector3 otherOrigin;
        bool grouped;
        bool same;
    };
    // All lanes here are 100 m long and head +x, so moving the origin moves the midpoint by the
    // same amount. The first row is far beyond 35 m and can match through the group alone.
    const Case cases[] = {
        {{0, 0, -500}, true, true},     // a lane of the same group, far away
        {{34.9f, 0, 0}, false, true},   // midpoints 34.9 m apart
        {{35.1f, 0, 0}, false, false},  // 35.1 m apart
    };
    CarLaneSearchNode* a = context.Make(*group[0], 0.0f, Vector3::zero);
    // Two separate nodes on one lane must match, so the rule compares lanes and not node
    // addresses.
    EXPECT_TRUE(a->IsSame(*context.Make(*group[0], 0.0f, Vector3::zero)));
    for (const Case& c : cases) {
        Ref<TrafficCarLane> lane = MakeLane("Other", c.otherOrigin, Vector3(1, 0, 0), 100);
        // Just the lane's own group pointer is set; the group's list of lanes doesn't contain it,
        // and the match must hold all the same.
        if (c.grouped) lane->group = group[0]->group;
        EXPECT_EQ(a->IsSame(*context.Make(*lane, 0.0f, Vector3::zero)), c.same) << c.otherOrigin.x;
    }
}

TEST_F(CarLaneSearchNodeTest, FindPathCrossesALaneChange) {
    // Only the right lane of the first group leads on; the search starts on the left one.
    auto first = Group("First", Vector3::zero, 2, false);
    // Starts where the right lane ends and runs 200 m to z = -203.5, where the goal lane begins.
    // The midpoints of these two lanes are 200 m apart, so the 35 m rule keeps them distinct
    // places.
    Ref<TrafficCarLane> exit = MakeLane("Exit", Vector3(100, 0, -3.5f), Vector3(0, 0, -1), 200);
    Ref<TrafficCarLane> goalLane = MakeLane("Goal", Vector3(100, 0, -203.5f), Vector3(0, 0, -1), 200);
    first[1]->nextLanes = {exit};
    exit->nextLanes = {goalLane};
    const Vector3 goal = goalLane->GetEndPoint();
    CarLaneSearchNode* start = context.Make(*first[0], 0.0f, goal);
    CarLaneSearchNode* target = context.Make(*goalLane, 0.0f, goal);
    CarLanePath path;
    context.FindPath(path, {start}, {target}, 100, false);
    // The path is stored backwards, from the goal to the start: path[0] enters the goal lane and
    // path[2] is the lane change. Code that drives along it has to read it from the end.
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0]->to->payload, goalLane.get());
    EXPECT_EQ(path[1]->to->payload, exit.get());
    EXPECT_EQ(path[2]->to->payload, first[1].get());
    EXPECT_EQ(path[2]->from->payload, first[0].get());
    EXPECT_EQ(static_cast<CarLaneSearchNode*>(path[2]->to)->laneChangeStep, 1.0f);

    // The second search needs fresh nodes, because the first pair was released here and was
    // expanded with the old links.
    context.ReleaseAll();
    first[1]->nextLanes.clear();
    start = context.Make(*first[0], 0.0f, goal);
    target = context.Make(*goalLane, 0.0f, goal);
    // The same path object still holds the three edges of the first search, so the check below
    // also shows that a failed search empties it.
    context.FindPath(path, {start}, {target}, 100, false);
    EXPECT_TRUE(path.empty()) << "no way on";
}

}  // namespace
}  // namespace longhaul::cars::test
