/*
 * Checks the decisions and spreads that run over waypoint links: the random choice of a next
 * waypoint, the multi-lane test, the search from a lane to a target group, and the walks that
 * switch waypoints off. The tests build small networks, set flags such as isEnabled, isActive,
 * primary or keepActive by hand, run an operation and read flags or output lists back. The random
 * choice is made repeatable by searching for a seed with the wanted draw. The last test repeats
 * the spreads and the search at sizes where one nested call per waypoint or lane would go too
 * deep.
 */
#include <gtest/gtest.h>

#include "platform/math/Random.h"
#include "support/LaneNetworkBuilder.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

using test::LaneNetworkBuilder;

// A component whose first integer value the multi-lane test reads.
class RoadProfile : public MonoBehaviour {
public:
    float width = 3.5f;
    int lanes = 0;
    // Not 0, and registered after `lanes`: if this field were read in its place, the case with
    // `lanes` at 0 would come out true.
    int spare = 7;
};

// A component without integer values.
class RoadLabel : public MonoBehaviour {
public:
    float width = 3.5f;
};

// The order of the fields matters. `width` comes first but is a float, so `lanes` is the first
// integer; registering `spare` ahead of it would change what the multi-lane test reads.
ENGINE_REFLECT(RoadProfile, "Tests.RoadProfile", Base<MonoBehaviour>(), Field("width", &RoadProfile::width),
               Field("lanes", &RoadProfile::lanes), Field("spare", &RoadProfile::spare));
ENGINE_REFLECT(RoadLabel, "Tests.RoadLabel", Base<MonoBehaviour>(), Field("width", &RoadLabel::width));

class LaneNetworkFlagsTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        engine::RegisterTypes<RoadProfile, RoadLabel>();
        area = LaneNetworkBuilder::AddArea("Road");
        group = LaneNetworkBuilder::AddGroup(*area, "Group");
    }

    Ref<TrafficLane> Lane(TrafficLaneGroup& owner, int index, float z, int count = 3) {
        return LaneNetworkBuilder::AddStraightLane(owner, index, Vector3(0, 0, z), Vector3::right, count, 10.0f);
    }

    // The draw c that the generator gives next for Range(0, count), found by replaying a seed.
    static int SeedFor(int wanted, int count) {
        // The loop has no upper bound, so `wanted` must be a value that Range(0, count) can give,
        // or it never ends. The search leaves the generator past its draw, so callers must call
        // InitState with the returned seed before the code under test.
        for (int seed = 1;; ++seed) {
            Random::InitState(seed);
            if (Random::Range(0, count) == wanted) return seed;
        }
    }

    Ref<TrafficArea> area;
    Ref<TrafficLaneGroup> group;
};

TEST_F(LaneNetworkFlagsTest, RandomNextWaypointPrefersTheLastEnabledEntryUpToTheDraw) {
    Ref<TrafficLane> from = Lane(*group, 0, 0, 1);
    Ref<TrafficWaypoint> a = Lane(*group, 1, 10, 1)->waypoints[0];
    Ref<TrafficWaypoint> b = Lane(*group, 2, 20, 1)->waypoints[0];
    Ref<TrafficWaypoint> c = Lane(*group, 3, 30, 1)->waypoints[0];
    Ref<TrafficWaypoint> fork = from->waypoints[0];
    fork->next = {a, b, c};
    // This seed makes the draw among three entries come out as 1, the index of `b`.
    const int seed = SeedFor(1, 3);

    struct Case {
        bool aOn, bOn, cOn;
        Ref<TrafficWaypoint> expected;
    };
    // With the draw at 1, `b` is taken when enabled. With `b` off the choice falls back to `a`,
    // the last enabled entry up to index 1. With both off it moves on to `c`, past the draw. With
    // none enabled it is `a`, the first entry, rather than null.
    const Case cases[] = {{true, true, true, b}, {true, false, true, a}, {false, false, true, c}, {false, false, false, a}};
    for (const auto& k : cases) {
        a->isEnabled = k.aOn;
        b->isEnabled = k.bOn;
        c->isEnabled = k.cOn;
        // Seeded again for each case, because a call uses up a draw and the next case would
        // otherwise get another number.
        Random::InitState(seed);
        EXPECT_EQ(fork->GetRandomNextWaypoint(false), k.expected) << k.aOn << k.bOn << k.cOn;
    }
    fork->next.clear();
    // No links at all is the case that gives null.
    EXPECT_FALSE(fork->GetRandomNextWaypoint(false));
}

TEST_F(LaneNetworkFlagsTest, MultiLaneTestOnRoadAreasReadsTheLinkedComponentsFirstInteger) {
    Ref<RoadArea> road = LaneNetworkBuilder::AddArea<RoadArea>("Motorway");
    Ref<TrafficLaneGroup> roadGroup = LaneNetworkBuilder::AddGroup(*road, "Carriageway");
    Ref<TrafficWaypoint> onRoad = Lane(*roadGroup, 0, 0)->waypoints[0];
    Ref<RoadProfile> profile = road->gameObject()->AddComponent<RoadProfile>();
    Ref<RoadLabel> label = road->gameObject()->AddComponent<RoadLabel>();

    struct Case {
        int laneCount;
        Ref<Component> linked;
        int firstInt;
        bool expected;
    };
    // Only the third row has all that is needed: an area lane count of 2, a linked component and a
    // first integer of 2. The fourth lacks the lane count, and the last links a component that has
    // a float but no integer.
    const Case cases[] = {
        {2, nullptr, 0, false}, {2, profile, 0, false}, {2, profile, 2, true},
        {1, profile, 2, false}, {2, label, 0, false},
    };
    for (const auto& c : cases) {
        road->laneCount = c.laneCount;
        road->linkedComponent = c.linked;
        // Written in every case, even when the profile is not the linked component, so no value
        // carries over from the row before.
        profile->lanes = c.firstInt;
        EXPECT_EQ(onRoad->IsOnMultiLaneRoad(), c.expected) << c.laneCount << " " << c.firstInt;
    }

    // Other areas: the group's lane count.
    Ref<TrafficWaypoint> plain = Lane(*group, 0, 0)->waypoints[0];
    EXPECT_FALSE(plain->IsOnMultiLaneRoad());
    // The second lane in the group turns the answer for the same waypoint from false to true, so
    // the count has to be current at the time of the call.
    Lane(*group, 1, 5);
    EXPECT_TRUE(plain->IsOnMultiLaneRoad());
}

// start -> middle (group M) -> target group T; a side branch through a non-primary group.
TEST_F(LaneNetworkFlagsTest, ConnectivitySearchFillsThePathAndStopsAtNonPrimaryGroups) {
    Ref<TrafficLaneGroup> target = LaneNetworkBuilder::AddGroup(*area, "Target");
    Ref<TrafficLane> start = Lane(*group, 0, 0);
    Ref<TrafficLane> goal = Lane(*target, 0, 50);
    LaneNetworkBuilder::Join(*start, *goal);

    // Both lists are passed by reference and filled by the search. They are emptied before each
    // further search so that the path checks see the result of one search alone.
    std::vector<Ref<TrafficLaneGroup>> path;
    std::vector<Ref<TrafficLane>> visited;
    EXPECT_TRUE(start->IsConnectedTo(target.get(), path, visited));
    // The path names the group that was passed through and leaves out the target itself.
    EXPECT_EQ(path, std::vector<Ref<TrafficLaneGroup>>{group});

    // Two lanes on, through a middle group: the path lists the groups back to the start.
    Ref<TrafficLaneGroup> middle = LaneNetworkBuilder::AddGroup(*area, "Middle");
    Ref<TrafficLane> first = Lane(*group, 1, 100);
    Ref<TrafficLane> through = Lane(*middle, 0, 110);
    LaneNetworkBuilder::Join(*first, *through);
    LaneNetworkBuilder::Join(*through, *goal);
    path.clear();
    visited.clear();
    EXPECT_TRUE(first->IsConnectedTo(target.get(), path, visited));
    // The order runs from the target back to the start, so the group next to the target comes
    // first.
    EXPECT_EQ(path, (std::vector<Ref<TrafficLaneGroup>>{middle, group}));

    // A non-primary group met first ends the search from that waypoint.
    Ref<TrafficLaneGroup> side = LaneNetworkBuilder::AddGroup(*area, "Side");
    side->primary = false;
    Ref<TrafficLane> blocked = Lane(*group, 2, 200);
    Ref<TrafficLane> sideLane = Lane(*side, 0, 210);
    // The side lane is linked first and the goal second. The goal is one link away, yet the search
    // fails, because meeting the non-primary group ends it before the second link counts. Swapping
    // the two entries would no longer test this.
    blocked->waypoints.back()->next = {sideLane->waypoints[0], goal->waypoints[0]};
    path.clear();
    visited.clear();
    EXPECT_FALSE(blocked->IsConnectedTo(target.get(), path, visited));
    EXPECT_TRUE(path.empty());
}

// A chain of waypoints; walking from a deactivated one deactivates the chain both ways.
TEST_F(LaneNetworkFlagsTest, WalkConnectedDeactivatesTheChainUpToAStop) {
    Ref<TrafficLane> chain = Lane(*group, 0, 0, 9);
    auto& w = chain->waypoints;
    // Waypoint 1 has another active neighbour ahead of it (a merge onto 1 from elsewhere).
    Ref<TrafficLaneGroup> kept = LaneNetworkBuilder::AddGroup(*area, "Kept");
    kept->keepActive = true;
    Ref<TrafficLane> keptLane = Lane(*kept, 0, 30, 1);
    LaneNetworkBuilder::Link(w[1], keptLane->waypoints[0]);   // w[1] keeps an active next
    LaneNetworkBuilder::Link(keptLane->waypoints[0], w[7]);   // the kept group reaches w[7]
    // Waypoint 6 is where the forward walk has to halt, although nothing in its own flags says so.
    WaypointSet exclude{w[6].get()};

    // The caller switches the starting waypoint off itself; the walk then spreads from it to its
    // neighbours.
    w[4]->isActive = false;
    w[4]->WalkConnected(&exclude);

    // Backwards from 4 the walk takes 3 and 2 and stops at 1, which still has an active next in
    // the kept group. Forwards it takes 5 and stops at the excluded 6, so 7 and 8 are not reached.
    const bool expected[] = {true, true, false, false, false, false, true, true, true};
    for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i]->isActive, expected[i]) << i;
    EXPECT_TRUE(keptLane->waypoints[0]->isActive);

    // From the end: back over 7 and 6 (the kept group's link into 7 is never entered), and
    // never into the kept group's waypoint beyond the end.
    Ref<TrafficLane> tail = Lane(*kept, 1, 40, 1);
    LaneNetworkBuilder::Link(w[8], tail->waypoints[0]);
    w[8]->isActive = false;
    // Without an exclude set waypoint 6 can go off this time; 5 beyond it is inactive already.
    w[8]->WalkConnected(nullptr);
    EXPECT_FALSE(w[7]->isActive);
    EXPECT_FALSE(w[6]->isActive);
    EXPECT_TRUE(tail->waypoints[0]->isActive);
    EXPECT_TRUE(keptLane->waypoints[0]->isActive);
}

TEST_F(LaneNetworkFlagsTest, SpreadDisabledAndTheStaticHelpers) {
    Ref<TrafficLane> chain = Lane(*group, 0, 0, 5);
    auto& w = chain->waypoints;
    w[2]->isEnabled = false;
    // Started in the middle, so the spread has to follow links both forwards and backwards to
    // reach the ends.
    w[2]->SpreadDisabled(nullptr);
    for (const auto& waypoint : w) EXPECT_FALSE(waypoint->isEnabled);

    EXPECT_TRUE(TrafficWaypoint::NoneEnabled({nullptr, w[0]}));
    // Waypoint 0 is disabled by now but still active: the two flags are separate, and the spread
    // touched just one. The null entry is passed over in both helpers.
    EXPECT_TRUE(TrafficWaypoint::AllActiveEqual({nullptr, w[0]}, true));
    chain->RefreshHasEnabledWaypoint();
    EXPECT_FALSE(chain->hasEnabledWaypoint);
    chain->SetWaypointsEnabled(true);
    // The flag on the lane is a stored result, so it is refreshed after the waypoints change and
    // before it is read.
    chain->RefreshHasEnabledWaypoint();
    EXPECT_TRUE(chain->hasEnabledWaypoint);
}

TEST_F(LaneNetworkFlagsTest, ClearVisitMarksLeavesLockedLanes) {
    Ref<TrafficLane> open = Lane(*group, 0, 0);
    Ref<TrafficLaneGroup> kept = LaneNetworkBuilder::AddGroup(*area, "Kept");
    kept->keepActive = true;
    Ref<TrafficLane> locked = Lane(*kept, 0, 10);
    for (const auto& lane : {open, locked}) {
        // Both lanes get the same marks, so the difference afterwards comes from keepActive on the
        // group of the second.
        lane->visitMark = true;
        for (const auto& waypoint : lane->waypoints) waypoint->visited = true;
        lane->ClearVisitMarks();
    }
    EXPECT_FALSE(open->visitMark);
    EXPECT_FALSE(open->waypoints[1]->visited);
    EXPECT_TRUE(locked->visitMark);
    EXPECT_TRUE(locked->waypoints[1]->visited);
}

TEST_F(LaneNetworkFlagsTest, ALongChainIsWalkedWithoutExhaustingTheStack) {
    // Plain waypoint objects, linked as one lane's chain.
    Ref<GameObject> root = GameObject::Create("Chain");
    std::vector<Ref<TrafficWaypoint>> chain;
    // A walk that called itself once per waypoint would nest tens of thousands of calls deep here,
    // so the spreads have to keep their own list of pending work.
    constexpr int kCount = 100000;
    chain.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        Ref<TrafficWaypoint> waypoint = root->AddComponent<TrafficWaypoint>();
        if (i > 0) LaneNetworkBuilder::Link(chain.back(), waypoint);
        chain.push_back(waypoint);
    }
    // From the middle, about 50000 waypoints lie on either side, so both directions are tried at
    // depth.
    chain[kCount / 2]->isActive = false;
    chain[kCount / 2]->WalkConnected(nullptr);
    EXPECT_FALSE(chain.front()->isActive);
    EXPECT_FALSE(chain.back()->isActive);

    chain[kCount / 2]->isEnabled = false;
    chain[kCount / 2]->SpreadDisabled(nullptr);
    EXPECT_FALSE(chain.front()->isEnabled);
    EXPECT_FALSE(chain.back()->isEnabled);

    // The connectivity search over a chain of lanes.
    Ref<TrafficLaneGroup> target = LaneNetworkBuilder::AddGroup(*area, "Target");
    std::vector<Ref<TrafficLane>> lanes;
    for (int i = 0; i < 20000; ++i) {
        Ref<GameObject> object = GameObject::Create("Lane");
        Ref<TrafficLane> lane = object->AddComponent<TrafficLane>();
        lane->SetGroup(group);
        Ref<TrafficWaypoint> waypoint = object->AddComponent<TrafficWaypoint>();
        // Built by hand, the lane and its waypoint must each refer to the other: the search gets
        // from a linked waypoint to its lane and from there to that lane's waypoints.
        waypoint->lane = lane;
        lane->waypoints = {waypoint};
        if (i > 0) LaneNetworkBuilder::Link(lanes.back()->waypoints[0], waypoint);
        lanes.push_back(lane);
    }
    Ref<TrafficLane> goal = Lane(*target, 0, 0, 1);
    LaneNetworkBuilder::Link(lanes.back()->waypoints[0], goal->waypoints[0]);
    std::vector<Ref<TrafficLaneGroup>> path;
    std::vector<Ref<TrafficLane>> visited;
    EXPECT_TRUE(lanes.front()->IsConnectedTo(target.get(), path, visited));
    // The 20000 lanes share one group, yet the path holds 20000 entries: repeats are kept, not
    // merged.
    EXPECT_EQ(path.size(), lanes.size()) << "one group entry per lane passed";
}

}  // namespace
}  // namespace longhaul
