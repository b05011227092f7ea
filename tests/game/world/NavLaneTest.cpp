/*
 * Checks how a NavLane finds points, builds its own centre line from traffic lanes, joins the
 * navigation manager's lane table and walks to the junctions it can reach. The fixture assembles
 * the object tree that the class works on: an area, a group in it, traffic lanes in the group and
 * the NavLane on the group's object. Tests of the lookups set the points directly, while tests of
 * the built line first collect the source lanes and then build, because the build samples what was
 * collected. The last test wires a large ring of lanes by hand to prove that the junction walk
 * ends.
 */
#include <gtest/gtest.h>

#include "game/traffic/RoadArea.h"
#include "game/world/NavLane.h"
#include "game/world/NavigationManager.h"
#include "support/LaneNetworkBuilder.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

class NavLaneTest : public engine::test::PlatformTest {
protected:
    // A road area with one group whose object carries a NavLane over the given lanes.
    Ref<NavLane> AddNavLane(const std::vector<std::vector<Vector3>>& lanes, const std::string& name = "road") {
        auto area = LaneNetworkBuilder::AddArea<RoadArea>(name);
        auto group = LaneNetworkBuilder::AddGroup(*area, name + "-group");
        // The loop index becomes the lane's index in its group, so the lanes keep the order of the
        // argument. An empty argument gives a NavLane without traffic lanes, which is enough for
        // tests that set the points themselves.
        for (size_t i = 0; i < lanes.size(); ++i) LaneNetworkBuilder::AddLane(*group, int(i), lanes[i]);
        auto nav = group->gameObject()->AddComponent<NavLane>();
        area->navLanes.push_back(nav);
        return nav;
    }

    static std::vector<Vector3> Straight(float length, float step) {
        std::vector<Vector3> points;
        // The small tolerance keeps the end point when repeated addition of the step lands a hair
        // beyond the length. Straight(100, 10) gives 11 points, from index 0 to index 10.
        for (float s = 0.0f; s <= length + 1e-3f; s += step) points.emplace_back(s, 0.0f, 0.0f);
        return points;
    }
};

TEST_F(NavLaneTest, TheNearestPointScanStepsByOneWithinTenMetresAndByTheStrideFarther) {
    auto nav = AddNavLane({});
    // With one point per metre from x = 0, a point's index equals its x, so the expected indices
    // can be read off the positions.
    nav->SetPoints(Straight(200.0f, 1.0f));
    struct Case {
        Vector3 position;
        int stride, index;
    } cases[] = {
        {{53.0f, 0.0f, 9.0f}, 10, 53},   // 9 m off: reached within 10 m, then point by point
        {{55.0f, 0.0f, 50.0f}, 10, 50},  // 50 m off: every tenth point only
        {{55.0f, 0.0f, 50.0f}, 1, 55},
    };
    // At x = 55 a stride of 10 sees points 50 and 60 at the same distance, and the lower index is
    // expected. At 9 m off, the same stride still finds 53, which a pure stride of 10 would step
    // over.
    for (const Case& c : cases) EXPECT_EQ(nav->GetNearestPoint(c.stride, c.position), c.index) << c.position.z;
    NavLane empty;
    // A lane without points answers with fixed values instead of failing: index -1, the zero
    // position and +z as its direction. Callers must test the index before they use it on the
    // points.
    EXPECT_EQ(empty.GetNearestPoint(1, Vector3()), -1);
    EXPECT_EQ(empty.GetNearestPointPosition(1, Vector3(5.0f, 0.0f, 5.0f)), Vector3());
    EXPECT_EQ(empty.GetDirectionAt(0), Vector3(0.0f, 0.0f, 1.0f));
}

TEST_F(NavLaneTest, IndexAtDistanceIsOnePastTheSpacingClampedToTheLastPoint) {
    auto nav = AddNavLane({});
    nav->SetPoints(Straight(100.0f, 10.0f));
    // The result is the whole number of 10 m spacings plus one: 35 m gives 3 + 1 = 4. At 500 m the
    // sum would be 51, which is held to 10, the last of the 11 points.
    EXPECT_EQ(nav->IndexAtDistance(0.0f), 1);
    EXPECT_EQ(nav->IndexAtDistance(35.0f), 4);
    EXPECT_EQ(nav->IndexAtDistance(500.0f), 10);
    nav->SetPoints({Vector3()});
    EXPECT_EQ(nav->IndexAtDistance(0.0f), 0) << "one point: its only index";
}

TEST_F(NavLaneTest, BuildPointsSamplesTheMeanOfTheSourceLanesAndDropsTurnBacks) {
    // A 25 m road lane: 0, 10, 20 and 30 m (the last clamped to its end).
    auto road = AddNavLane({{Vector3(0, 0, 0), Vector3(25, 0, 0)}}, "a");
    // The source lanes must be collected before the build, here and in the two cases below, since
    // the points are sampled from them.
    road->CollectSourceLanes();
    road->BuildPoints();
    EXPECT_EQ(road->points(), (std::vector<Vector3>{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {25, 0, 0}}));

    // Lanes of 20 m and 40 m, 4 m apart: the points beyond 20 m are the longer lane's alone.
    auto two = AddNavLane({{Vector3(0, 0, 0), Vector3(20, 0, 0)}, {Vector3(0, 0, 4), Vector3(40, 0, 4)}}, "b");
    two->CollectSourceLanes();
    two->BuildPoints();
    // The longer lane sets the number of samples: 0, 10, 20, 30 and 40 m make five points.
    ASSERT_EQ(two->points().size(), 5u);
    // At 10 m both lanes have a sample, so z is the mean of 0 and 4.
    EXPECT_EQ(two->points()[1], Vector3(10, 0, 2));
    EXPECT_EQ(two->points()[4], Vector3(40, 0, 4));

    // Nearly straight points stay; the point where the lane turns back (dot below 0.3) goes.
    auto bent = AddNavLane({{Vector3(0, 0, 0), Vector3(10, 0, 1), Vector3(20, 0, 0), Vector3(10, 0, 5)}}, "c");
    bent->CollectSourceLanes();
    bent->BuildPoints();
    std::vector<float> xs;
    for (const Vector3& q : bent->points()) xs.push_back(q.x);
    // The lane is about 31.3 m long, so it is sampled at 0, 10, 20, 30 and its end. Of these five
    // points the one near the bend is dropped and four remain.
    ASSERT_EQ(xs.size(), 4u);
    // The first stretch is about 10.05 m long and rises 1 m in z, so the sample at 10 m has z = 10
    // / 10.05, about 0.995.
    EXPECT_NEAR(bent->points()[1].z, 0.995f, 1e-3f) << "the nearly collinear point stays";
    for (float x : xs) EXPECT_LT(x, 15.0f) << "the turn-back point near x = 20 is removed";
}

TEST_F(NavLaneTest, LinkingTakesTheTableEntryAndDisablesAnUnusableLane) {
    auto manager = GameObject::Create("Navigation")->AddComponent<NavigationManager>();
    manager->graph->lanes = {LaneRecord(0), LaneRecord(1)};
    manager->graph->lanes[1].costBias = 7.0f;
    // An unusable lane is disabled in both cases, but its cost differs: a bias of 0 is raised to
    // 3000, while a bias already set, here 7, is kept.
    struct Case {
        int id;
        bool active;
        float bias;
        bool enabled;
    } cases[] = {{0, true, 0.0f, true}, {0, false, 3000.0f, false}, {1, false, 7.0f, false}};
    for (const Case& c : cases) {
        // Linking writes to the shared table entry, so the bias and the enabled flag are put back
        // before each case. Without this the second case would hand its changes on to a later one
        // with the same id.
        manager->graph->lanes[size_t(c.id)].costBias = c.id == 1 ? 7.0f : 0.0f;
        manager->graph->lanes[size_t(c.id)].enabled = true;
        auto nav = AddNavLane({{Vector3(0, 0, 0), Vector3(10, 0, 0)}});
        // The NavLane starts with a separate record that has only the id in common with the table.
        // The pointer comparison below proves that linking replaced it with the entry itself and
        // did not copy values.
        nav->record = std::make_shared<LaneRecord>(c.id);
        nav->CollectSourceLanes();
        for (auto& lane : nav->sourceLanes)
            for (auto& w : lane->waypoints) w->isActive = c.active;
        nav->LinkToLaneTable();
        const LaneRecord& entry = manager->graph->lanes[size_t(c.id)];
        EXPECT_EQ(nav->record.get(), &entry);
        EXPECT_EQ(entry.component, nav);
        EXPECT_EQ(entry.costBias, c.bias) << c.id << (c.active ? " usable" : " unusable");
        EXPECT_EQ(entry.enabled, c.enabled);
    }
}

TEST_F(NavLaneTest, TheSecondSourceLaneNeedsTwoLanes) {
    auto one = AddNavLane({{Vector3(0, 0, 0), Vector3(10, 0, 0)}}, "one");
    one->CollectSourceLanes();
    // The warnings are counted relative to this point, so that earlier ones from the setup do not
    // matter.
    const int before = CountLog(LogType::Warning);
    EXPECT_FALSE(one->GetSecondSourceLane());
    EXPECT_EQ(CountLog(LogType::Warning), before + 1);
    auto two = AddNavLane({{Vector3(0, 0, 0), Vector3(10, 0, 0)}, {Vector3(0, 0, 4), Vector3(10, 0, 4)}}, "two");
    two->CollectSourceLanes();
    EXPECT_EQ(two->GetSecondSourceLane(), two->sourceLanes[1]);
}

TEST_F(NavLaneTest, TheJunctionWalkEndsOnACycleOfRoadLanes) {
    // 20 000 road lanes in a ring, none in a junction; one also leads into a junction.
    constexpr int kLanes = 20000;
    auto area = LaneNetworkBuilder::AddArea<RoadArea>("ring");
    std::vector<Ref<NavLane>> navs;
    std::vector<Ref<TrafficLane>> lanes;
    // Each lane gets a group and a NavLane of its own. The source lanes, the container and the
    // link back from the traffic lane are set by hand, so no collecting step runs here.
    for (int i = 0; i < kLanes; ++i) {
        auto group = LaneNetworkBuilder::AddGroup(*area, "g");
        lanes.push_back(LaneNetworkBuilder::AddLane(*group, 0, {Vector3(float(i), 0, 0), Vector3(float(i) + 1, 0, 0)}));
        navs.push_back(group->gameObject()->AddComponent<NavLane>());
        navs.back()->sourceLanes = {lanes.back()};
        navs.back()->container = area;
        lanes.back()->navLane = navs.back();
    }
    // The remainder closes the ring: lane 19999 is joined to lane 0.
    for (int i = 0; i < kLanes; ++i) LaneNetworkBuilder::Join(*lanes[size_t(i)], *lanes[size_t((i + 1) % kLanes)]);
    auto junction = LaneNetworkBuilder::AddArea<JunctionArea>("junction");
    auto inside = LaneNetworkBuilder::AddLane(*LaneNetworkBuilder::AddGroup(*junction, "j"), 0, {Vector3(0, 0, 5), Vector3(1, 0, 5)});
    auto insideNav = inside->GetComponentInParent<TrafficLaneGroup>()->gameObject()->AddComponent<NavLane>();
    insideNav->container = junction;
    inside->navLane = insideNav;
    // The branch leaves from lane 10000, half way round, so the walk has to pass thousands of road
    // lanes before it meets the junction.
    LaneNetworkBuilder::Link(lanes[kLanes / 2]->waypoints.back(), inside->waypoints.front());

    // The walk has to remember the lanes it has visited, or the ring would keep it going for ever.
    // The junction is expected once in the result.
    const auto found = navs[0]->FindReachableJunctions();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], Ref<TrafficArea>(junction));
}

}  // namespace
}  // namespace longhaul::test
