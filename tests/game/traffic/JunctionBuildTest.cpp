/*
 * Builds small lane graphs by hand and checks what a junction derives from them: movements,
 * priorities, the rebuilt `previous` lists and the conflicts between movements. Three tests flag
 * entry waypoints and let Build(0) follow `next` from them, one lets Build(1) find a bend without
 * any flag, and one adds movements directly and calls ComputeConflicts. Flags and links have to be
 * in place before Build walks the graph.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/LaneNetworkBuilder.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

using test::LaneNetworkBuilder;

using Waypoints = std::vector<Ref<TrafficWaypoint>>;

// A junction object (area and junction) whose lanes lie in one kind-0 group below it.
class JunctionBuildTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        area = LaneNetworkBuilder::AddArea<JunctionArea>("Junction");
        junction = area->gameObject()->AddComponent<TrafficJunction>();
        group = LaneNetworkBuilder::AddGroup(*area, "Connectors");
    }

    Ref<TrafficLane> Lane(const std::vector<Vector3>& points) {
        return LaneNetworkBuilder::AddLane(*group, static_cast<int>(group->lanes.size()), points);
    }

    // Returns the movement whether or not the junction kept it: AddMovement turns down a repeated
    // waypoint list, so the result need not be in `junction->movements`.
    std::shared_ptr<JunctionMovement> Movement(Waypoints waypoints) {
        auto movement = std::make_shared<JunctionMovement>();
        movement->waypoints = std::move(waypoints);
        junction->AddMovement(movement);
        return movement;
    }

    Ref<JunctionArea> area;
    Ref<TrafficJunction> junction;
    Ref<TrafficLaneGroup> group;
};

TEST_F(JunctionBuildTest, EntriesWithoutNextGiveOneSingleWaypointMovementEach) {
    Ref<TrafficWaypoint> north = Lane({{0, 0, 10}})->waypoints[0];
    Ref<TrafficWaypoint> south = Lane({{0, 0, -10}})->waypoints[0];
    north->junctionEntry = south->junctionEntry = true;
    junction->Build(0);
    junction->Build(0);
    ASSERT_EQ(junction->movements.size(), 2u) << "building twice adds nothing";
    EXPECT_EQ(junction->movements[0]->waypoints, Waypoints{north});
    EXPECT_EQ(junction->movements[1]->waypoints, Waypoints{south});
    // A path of one waypoint has the same waypoint as entry and exit.
    EXPECT_EQ(junction->movements[0]->entry, north);
    EXPECT_EQ(junction->movements[0]->exit, north);
}

TEST_F(JunctionBuildTest, PathsBranchAtForksEndAtCyclesAndCountTheirLaneChanges) {
    Ref<TrafficLane> in = Lane({{0, 0, -20}, {0, 0, -10}});
    Ref<TrafficLane> connector = Lane({{0, 0, -5}});
    Ref<TrafficLane> left = Lane({{-10, 0, 0}, {-20, 0, 0}});
    Ref<TrafficLane> loop = Lane({{10, 0, 0}, {20, 0, 0}, {20, 0, 10}});
    Ref<TrafficWaypoint> entry = in->waypoints[0];
    entry->junctionEntry = true;
    // The lane tails are cleared so that the links set below are the only ones leaving them. Links
    // inside a lane, such as in[0] to in[1], come from Lane(). The tail of `left` stays without a
    // successor, which ends that path.
    for (const auto& w : {in->waypoints[1], connector->waypoints[0], left->waypoints[1], loop->waypoints[2]}) w->next.clear();
    in->waypoints[1]->next = {connector->waypoints[0]};
    // The null between the two branches has to be skipped: the fork still gives just two
    // movements, in the order of this list.
    connector->waypoints[0]->next = {left->waypoints[0], nullptr, loop->waypoints[0]};
    loop->waypoints[2]->next = {loop->waypoints[1]};  // a cycle inside the junction

    // A straight movement along one lane.
    Ref<TrafficLane> straight = Lane({{30, 0, -20}, {30, 0, 0}, {30, 0, 20}});
    straight->waypoints[0]->junctionEntry = true;

    junction->Build(0);
    ASSERT_EQ(junction->movements.size(), 3u);
    const auto& toLeft = *junction->movements[0];
    const auto& toLoop = *junction->movements[1];
    EXPECT_EQ(toLeft.waypoints, (Waypoints{entry, in->waypoints[1], connector->waypoints[0], left->waypoints[0],
                                           left->waypoints[1]}));
    EXPECT_EQ(toLoop.waypoints, (Waypoints{entry, in->waypoints[1], connector->waypoints[0], loop->waypoints[0],
                                           loop->waypoints[1], loop->waypoints[2]}))
        << "the cycle ends at the waypoint that would repeat";
    // Priority counts the changes of lane along the path: in to connector to left makes 2, while
    // the straight movement stays on one lane and gets 0.
    EXPECT_EQ(toLeft.priority, 2);
    EXPECT_EQ(toLoop.priority, 2);
    EXPECT_EQ(junction->movements[2]->priority, 0);
    EXPECT_EQ(toLoop.exit, loop->waypoints[2]);

    // The previous lists are rebuilt, sorted by id.
    EXPECT_EQ(connector->waypoints[0]->previous, Waypoints{in->waypoints[1]});
    // Both links into loop[1] count, including the one that closes the cycle.
    EXPECT_EQ(loop->waypoints[1]->previous, (Waypoints{loop->waypoints[0], loop->waypoints[2]}));
}

TEST_F(JunctionBuildTest, AnEntryWithManyBranchesGivesOneMovementPerBranch) {
    // Each branch beyond the first adds a movement while the first is still being extended.
    Ref<TrafficWaypoint> entry = Lane({{0, 0, -10}})->waypoints[0];
    entry->junctionEntry = true;
    Waypoints exits;
    // Nine exits in a row at z = 10, from x = -20 to x = 20 in steps of 5.
    for (int i = 0; i < 9; ++i) {
        exits.push_back(Lane({{static_cast<float>(i - 4) * 5.0f, 0, 10}})->waypoints[0]);
        LaneNetworkBuilder::Link(entry, exits.back());
    }
    junction->Build(0);
    ASSERT_EQ(junction->movements.size(), exits.size());
    // Movements come out in the order the branches were linked, so index i pairs each one with its
    // exit.
    for (size_t i = 0; i < exits.size(); ++i) {
        EXPECT_EQ(junction->movements[i]->waypoints, (Waypoints{entry, exits[i]})) << i;
    }
}

TEST_F(JunctionBuildTest, ConflictsAtCrossingsAndTouchesButNotOnParallelsOrSharedEntries) {
    Ref<TrafficLane> a = Lane({{0, 0, 0}, {10, 0, 0}});
    Ref<TrafficLane> b = Lane({{10, 1, -5}, {10, 1, 5}});
    Ref<TrafficLane> c = Lane({{0, 0, 3}, {10, 0, 3}});
    Ref<TrafficLane> x = Lane({{5, 0, 5}, {5, 0, -5}});
    auto ma = Movement({a->waypoints[0], a->waypoints[1]});
    auto mb = Movement({b->waypoints[0], b->waypoints[1]});
    auto mc = Movement({c->waypoints[0], c->waypoints[1]});
    // In (x, z) this path runs from (0, 0) to (5, 5) and down to (5, -5), so it meets a's segment
    // again at (5, 0).
    auto md = Movement({a->waypoints[0], x->waypoints[0], x->waypoints[1]});  // crosses a, same entry
    Movement({a->waypoints[0], a->waypoints[1]});                              // a duplicate
    ASSERT_EQ(junction->movements.size(), 4u);

    junction->ComputeConflicts();
    ASSERT_EQ(ma->conflicts.size(), 1u) << "b only: c is parallel, d shares the entry";
    // A conflict names the segment of the other movement, not the one it is stored on.
    EXPECT_EQ(ma->conflicts[0].from, b->waypoints[0]);
    EXPECT_EQ(ma->conflicts[0].to, b->waypoints[1]);
    EXPECT_EQ(ma->conflicts[0].point, Vector3(10, 1, 0)) << "an end-point touch, at the height of b's entry";
    EXPECT_EQ(ma->conflicts[0].priority, mb->priority);
    EXPECT_EQ(ma->junction, junction);
    // b touches the end of a at (10, 0) and the end of c at (10, 3) in (x, z), recorded in the
    // order the movements were added; d never gets as far as x = 10.
    ASSERT_EQ(mb->conflicts.size(), 2u);
    EXPECT_EQ(mb->conflicts[1].from, c->waypoints[0]);
    // d meets c twice, at (3, 3) and (5, 3) in (x, z), but the total of 2 leaves a single record
    // for it.
    EXPECT_EQ(mc->conflicts.size(), 2u) << "b, and d's crossing segment";
    for (const auto& conflict : md->conflicts) EXPECT_NE(conflict.from, a->waypoints[0]);
}

TEST_F(JunctionBuildTest, BendsSharperThanTheThresholdBecomeMovements) {
    struct Case {
        float degrees;
        size_t movements;
    };
    for (const Case c : {Case{20.0f, 0u}, Case{30.0f, 1u}}) {
        // Both cases share one test, so the fixture is torn down and set up again to give each its
        // own junction without movements. The calls stay balanced: the framework's SetUp comes
        // before the first TearDown here, and its TearDown follows the last SetUp.
        PlatformTest::TearDown();
        SetUp();
        const float r = c.degrees * Mathf::Deg2Rad;
        Ref<TrafficLane> from = Lane({{0, 0, 0}});
        // The first leg runs along z to (0, 0, 10) and the second leaves it at the case's angle,
        // so the bend at to[0] is exactly that angle. For 30 degrees the end lies near (5, 0,
        // 18.7).
        Ref<TrafficLane> to = Lane({{0, 0, 10}, {10 * std::sin(r), 0, 10 + 10 * std::cos(r)}});
        from->waypoints[0]->next = {to->waypoints[0]};
        // No waypoint is flagged as an entry here. The movement expected for the bend starts one
        // waypoint before it and ends one after it.
        junction->Build(1);
        EXPECT_EQ(junction->movements.size(), c.movements) << c.degrees;
        if (c.movements == 1) {
            EXPECT_EQ(junction->movements[0]->waypoints, (Waypoints{from->waypoints[0], to->waypoints[0], to->waypoints[1]}));
        }
    }
}

}  // namespace
}  // namespace longhaul
