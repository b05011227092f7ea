/*
 * Checks the operations that edit a lane's waypoint list and its links, then the debug lines drawn
 * for lanes and waypoints. The fixture builds an area with one group afresh for each test; the
 * tests add lanes to it through the builder, change the list or the links by hand and compare the
 * outcome by waypoint identity. Where a test clears or reorders the list, it records the expected
 * order beforehand. The gizmo tests read the line buffer behind the static Debug functions, so
 * they start from an empty buffer before the drawing they measure.
 */
#include <gtest/gtest.h>

#include "game/career/SpeedLimitAsset.h"
#include "platform/io/Debug.h"
#include "support/LaneNetworkBuilder.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

using test::LaneNetworkBuilder;

class LaneAuthoringTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        area = LaneNetworkBuilder::AddArea("Road");
        group = LaneNetworkBuilder::AddGroup(*area, "Group");
    }

    // With no points the lane starts without waypoints, so the waypoints and children a test
    // counts come from its own AddWaypoint calls.
    Ref<TrafficLane> EmptyLane(const std::string& name) { return LaneNetworkBuilder::AddLane(*group, 0, {}, name); }

    // Turns the references into plain pointers so that two lists can be compared by identity and
    // order in one step. The pointers own nothing, so they are of use only while the waypoints
    // exist.
    static std::vector<TrafficWaypoint*> Raw(const std::vector<Ref<TrafficWaypoint>>& list) {
        std::vector<TrafficWaypoint*> out;
        for (const auto& w : list) out.push_back(w.get());
        return out;
    }

    Ref<TrafficArea> area;
    Ref<TrafficLaneGroup> group;
};

TEST_F(LaneAuthoringTest, AddWaypointCreatesNumberedChildrenAndDestroyRemovesThem) {
    Ref<TrafficLane> lane = EmptyLane("Lane");
    Ref<TrafficWaypoint> first = lane->AddWaypoint(Vector3(1, 0, 2));
    Ref<TrafficWaypoint> second = lane->AddWaypoint(Vector3(5, 0, 2));
    ASSERT_EQ(lane->waypoints.size(), 2u);
    EXPECT_EQ(second->index, 1);
    EXPECT_EQ(second->lane, lane);
    EXPECT_EQ(second->transform()->parent(), lane->transform());
    EXPECT_EQ(second->position(), Vector3(5, 0, 2));
    EXPECT_NE(first->gameObject()->name(), second->gameObject()->name());
    EXPECT_EQ(lane->transform()->childCount(), 2);

    lane->DestroyWaypoints();
    EXPECT_TRUE(lane->waypoints.empty());
    EXPECT_EQ(lane->transform()->childCount(), 0);
    // The test still holds this reference, yet it reads as null once the waypoint is destroyed.
    EXPECT_FALSE(first);
}

TEST_F(LaneAuthoringTest, LinkSequentialClearAndRemoveNulls) {
    Ref<TrafficLane> single = LaneNetworkBuilder::AddLane(*group, 0, {{0, 0, 0}});
    // A link to itself, planted by hand: a lone waypoint has no successor, so its list ends up
    // empty only if LinkSequential also drops old links.
    single->waypoints[0]->next.push_back(single->waypoints[0]);
    single->LinkSequential();
    EXPECT_TRUE(single->waypoints[0]->next.empty());

    Ref<TrafficLane> lane = LaneNetworkBuilder::AddStraightLane(*group, 1, Vector3(), Vector3::right, 3, 10);
    // Empties the links first, so that the checks further down see what LinkSequential made and
    // not links left from building the lane.
    lane->ClearNextLinks();
    for (const auto& w : lane->waypoints) EXPECT_TRUE(w->next.empty());
    lane->LinkSequential();
    EXPECT_EQ(Raw(lane->waypoints[0]->next), std::vector<TrafficWaypoint*>{lane->waypoints[1].get()});
    EXPECT_EQ(Raw(lane->waypoints[1]->next), std::vector<TrafficWaypoint*>{lane->waypoints[2].get()});
    EXPECT_TRUE(lane->waypoints[2]->next.empty());

    auto& next = lane->waypoints[0]->next;
    // Nulls stand at the front and in the middle, and the valid links are in the order 2, 1. The
    // result must keep that order, so the removal may not sort by index.
    next = {nullptr, lane->waypoints[2], nullptr, lane->waypoints[1]};
    lane->RemoveNullLinks();
    EXPECT_EQ(Raw(next), (std::vector<TrafficWaypoint*>{lane->waypoints[2].get(), lane->waypoints[1].get()}));
}

TEST_F(LaneAuthoringTest, RebuildFindsTheWaypointEnteredFromAnotherLaneAndSiblingOrderFollows) {
    Ref<TrafficLane> before = LaneNetworkBuilder::AddStraightLane(*group, 0, Vector3(-20, 0, 0), Vector3::right, 2, 10);
    Ref<TrafficLane> lane = LaneNetworkBuilder::AddStraightLane(*group, 1, Vector3(), Vector3::right, 3, 10);
    LaneNetworkBuilder::Join(*before, *lane);
    // Recorded before the shuffle. Moving children 0, 1 and 2 to the front in turn leaves them as
    // 2, 1, 0, so a rebuild that just copied the child order would fail.
    const std::vector<TrafficWaypoint*> expected = Raw(lane->waypoints);
    // Children in reverse order, no flags: only the first waypoint has its previous elsewhere.
    for (int i = 0; i < 3; ++i) lane->waypoints[i]->transform()->SetSiblingIndex(0);
    // With the list empty, the order has to come from the children and their links.
    lane->waypoints.clear();

    lane->RebuildFromChildren();
    EXPECT_EQ(Raw(lane->waypoints), expected);
    lane->ApplySiblingOrder();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lane->transform()->GetChild(i), expected[i]->transform()) << i;
}

TEST_F(LaneAuthoringTest, RebuildWithoutAFirstWaypointLogsAndKeepsTheList) {
    Ref<TrafficLane> loop = LaneNetworkBuilder::AddStraightLane(*group, 0, Vector3(), Vector3::right, 3, 10);
    // Joins the last waypoint back to the first, so every waypoint has its previous one in this
    // lane and none stands out as the start.
    LaneNetworkBuilder::Join(*loop, *loop);
    const std::vector<TrafficWaypoint*> kept = Raw(loop->waypoints);
    LogCapture capture;
    loop->RebuildFromChildren();
    EXPECT_EQ(capture.Count(LogType::Error), 1);
    // The failed rebuild must leave the old list in place, not an empty or half-filled one.
    EXPECT_EQ(Raw(loop->waypoints), kept);

    // A start flag settles it.
    loop->waypoints[1]->laneStart = true;
    loop->RebuildFromChildren();
    // From the flagged waypoint 1 the links lead to 2 and, over the joining link, to 0, where the
    // list ends instead of taking 1 a second time.
    EXPECT_EQ(Raw(loop->waypoints), (std::vector<TrafficWaypoint*>{kept[1], kept[2], kept[0]}));
}

TEST_F(LaneAuthoringTest, CollectChainStaysInTheLaneAndCollectsALoopOnce) {
    Ref<TrafficLane> lane = LaneNetworkBuilder::AddStraightLane(*group, 0, Vector3(), Vector3::right, 3, 10);
    Ref<TrafficLane> other = LaneNetworkBuilder::AddStraightLane(*group, 1, Vector3(0, 0, 5), Vector3::right, 2, 10);
    // The closing link from the last waypoint to the first would keep a walk without a repeat
    // check going for ever.
    LaneNetworkBuilder::Join(*lane, *lane);
    // A fork from the first waypoint into the other lane comes before the lane's own link.
    lane->waypoints[0]->next.insert(lane->waypoints[0]->next.begin(), other->waypoints[0]);
    const std::vector<TrafficWaypoint*> expected = Raw(lane->waypoints);
    lane->waypoints.clear();
    // Waypoint 0 now links to {other 0, own 1}. Blindly taking the first link would leave the
    // lane, so the walk has to pick the link whose waypoint belongs here.
    lane->CollectChain(MakeRef(expected[0]));
    EXPECT_EQ(Raw(lane->waypoints), expected);
}

TEST_F(LaneAuthoringTest, ConnectToLanesLinksNearestPairsBothWaysOnce) {
    Ref<TrafficLane> lane = LaneNetworkBuilder::AddStraightLane(*group, 0, Vector3(), Vector3::right, 2, 10);
    // Shifted 1 m along and 4 m across, so waypoints of equal index are the nearest pairs: about
    // 4.1 m apart, against more than 9.8 m for the crossed ones.
    Ref<TrafficLane> other = LaneNetworkBuilder::AddStraightLane(*group, 1, Vector3(1, 0, 4), Vector3::right, 2, 10);
    lane->ClearNextLinks();
    other->ClearNextLinks();
    // The second round repeats the call on lanes that are already joined; a duplicate link would
    // break the one-entry lists.
    for (int round = 0; round < 2; ++round) {
        // The list holds the lane itself and a null: neither may yield a link or keep the
        // remaining lane from being joined.
        lane->ConnectToLanes({lane, other, nullptr});
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Raw(lane->waypoints[i]->next), std::vector<TrafficWaypoint*>{other->waypoints[i].get()}) << round;
            EXPECT_EQ(Raw(other->waypoints[i]->next), std::vector<TrafficWaypoint*>{lane->waypoints[i].get()}) << round;
        }
    }
}

class LaneGizmoTest : public LaneAuthoringTest {
protected:
    void SetUp() override {
        LaneAuthoringTest::SetUp();
        // Emptied after the base set-up, so a test counts just the lines of its own calls.
        Debug::ClearDrawnLines();
    }
    Vector3 camera{0, 50, 0};
};

TEST_F(LaneGizmoTest, BodyColourBySpeedLimitAssetEnabledAndActive) {
    Ref<TrafficLane> lane = LaneNetworkBuilder::AddStraightLane(*group, 0, Vector3(), Vector3::right, 1, 10);
    Ref<TrafficWaypoint> w = lane->waypoints[0];
    struct Case {
        const char* what;
        bool enabled;
        bool active;
        bool asset;
        Color colour;
        size_t lines;
    };
    // Each row puts the same waypoint in one state. With maxSpeed at 25 the body is red, unless an
    // asset is set, which then decides instead. A disabled waypoint is blue even with the asset
    // present. An inactive one keeps its speed colour but adds a thirteenth line to the usual
    // twelve.
    const Case cases[] = {
        {"red by maxSpeed", true, true, false, Color(0.5f, 0, 0, 1), 12},
        {"green by the asset", true, true, true, Color(0, 0.5f, 0, 1), 12},
        {"blue when disabled", false, true, true, Color::blue, 12},
        {"inactive", true, false, false, Color(0.5f, 0, 0, 1), 13},
    };
    for (const Case& c : cases) {
        Debug::ClearDrawnLines();
        w->maxSpeed = 25.0f;
        w->isEnabled = c.enabled;
        w->isActive = c.active;
        // The cases share one waypoint, so an asset left by the case before has to be taken off
        // again.
        w->speedLimitAsset = nullptr;
        if (c.asset) {
            w->speedLimitAsset = ScriptableObject::CreateInstance<SpeedLimitAsset>();
            w->speedLimitAsset->speedKmh = 90.0f;
        }
        w->DrawBodyGizmo(&camera);
        const std::vector<DebugLine> lines = Debug::drawnLines();
        ASSERT_EQ(lines.size(), c.lines) << c.what;
        for (const DebugLine& line : lines) {
            EXPECT_NEAR(line.color.r, c.colour.r, 1e-6f) << c.what;
            EXPECT_NEAR(line.color.g, c.colour.g, 1e-6f) << c.what;
            EXPECT_NEAR(line.color.b, c.colour.b, 1e-6f) << c.what;
        }
        // The marker of an inactive waypoint is drawn after the body, so it is the last line in
        // the buffer.
        if (!c.active) {
            EXPECT_EQ(lines.back().start, w->position());
            EXPECT_EQ(lines.back().end, w->position() + Vector3(0, 500, 0));
        }
    }
    // No camera, or one 1000 m away: nothing.
    Debug::ClearDrawnLines();
    w->DrawBodyGizmo(nullptr);
    const Vector3 far(1000, 0, 0);
    w->DrawBodyGizmo(&far);
    EXPECT_TRUE(Debug::drawnLines().empty());
}

TEST_F(LaneGizmoTest, LinksAreArrowsInKindOneGroupsAndLinesElsewhere) {
    // The third argument ends up in `kind`, which the checks below use to choose between three
    // lines and one.
    Ref<TrafficLaneGroup> arrows = LaneNetworkBuilder::AddGroup(*area, "Arrows", 1);
    for (const auto& g : {group, arrows}) {
        Ref<TrafficLane> lane = LaneNetworkBuilder::AddStraightLane(*g, 0, Vector3(), Vector3::right, 2, 10);
        Debug::ClearDrawnLines();
        lane->waypoints[0]->DrawLinkGizmo();
        const std::vector<DebugLine> lines = Debug::drawnLines();
        ASSERT_EQ(lines.size(), g->kind == 1 ? 3u : 1u) << g->kind;
        // Links are drawn 5 m above the waypoints, which lie at height 0.
        EXPECT_EQ(lines[0].start, Vector3(0, 5, 0));
        EXPECT_EQ(lines[0].end, Vector3(10, 5, 0));
        EXPECT_EQ(lines[0].color, Color::blue);
        if (g->kind == 1) {
            // The head lines leave the tip backwards, one to each side.
            for (int i : {1, 2}) {
                EXPECT_EQ(lines[i].start, Vector3(10, 5, 0));
                EXPECT_NEAR(Vector3::Distance(lines[i].start, lines[i].end), 1.0f, 1e-5f);
                EXPECT_LT(lines[i].end.x, 10.0f);
            }
            // Opposite signs of z make the product negative, so this fails if both head lines fall
            // on the same side or lie on the shaft.
            EXPECT_LT(lines[1].end.z * lines[2].end.z, 0.0f);
        }
    }
}

TEST_F(LaneGizmoTest, LaneLineIsBlackAboveItsWaypoints) {
    Ref<TrafficLane> lane = LaneNetworkBuilder::AddStraightLane(*group, 0, Vector3(), Vector3::right, 3, 10);
    lane->DrawGizmo();
    const std::vector<DebugLine> lines = Debug::drawnLines();
    // Three waypoints give two segments, each raised by 0.2 m; the second runs from waypoint 1 to
    // waypoint 2.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].start, Vector3(10, 0.2f, 0));
    EXPECT_EQ(lines[1].end, Vector3(20, 0.2f, 0));
    EXPECT_EQ(lines[1].color, Color::black);
}

}  // namespace
}  // namespace longhaul
