/*
 * Checks how a traffic area works out its box, switches off the lanes below it, reports unlinked
 * waypoints and keeps its groups and agents. The fixture builds an area with one group and a
 * three-waypoint lane, and the tests alter that small network by hand before they call the area
 * again. The box is cached on the area, so a moved waypoint shows only after a refresh or an
 * origin shift.
 */
#include <gtest/gtest.h>

#include "game/traffic/TrafficManager.h"
#include "game/world/WorldManager.h"
#include "support/LaneNetworkBuilder.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

using test::LaneNetworkBuilder;
using test::ScriptedAgent;

// An area at the origin drawn by a 40 x 2 x 40 box, with one lane whose waypoints leave it.
class TrafficAreaTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        area = LaneNetworkBuilder::AddArea("Area");
        LaneNetworkBuilder::AddBoxRenderer(*area->gameObject(), "Ground", Vector3(0, 0, 0), Vector3(40, 2, 40));
        // Taller than the ground but only 1 x 1 across. Were it picked as the area's renderer, x
        // and z would start from 4.5..5.5 instead of -20..20.
        LaneNetworkBuilder::AddBoxRenderer(*area->gameObject(), "Sign", Vector3(5, 0, 5), Vector3(1, 30, 1));
        group = LaneNetworkBuilder::AddGroup(*area, "Group");
        // The second waypoint passes the ground's x 20, the third its z -20 and the raised y 6, so
        // leaving either out changes the expected box.
        lane = LaneNetworkBuilder::AddLane(*group, 0, {{0, 0, 0}, {30, 0, 0}, {0, 8, -25}});
    }

    static void ExpectBox(const Bounds& box, const Vector3& min, const Vector3& max) {
        EXPECT_EQ(box.min(), min);
        EXPECT_EQ(box.max(), max);
    }

    Ref<TrafficArea> area;
    Ref<TrafficLaneGroup> group;
    Ref<TrafficLane> lane;
};

TEST_F(TrafficAreaTest, TheBoxIsTheRendererRaisedGrownToEveryWaypointWithAMetreMargin) {
    // Renderer: y -1..1 raised to -6..6; waypoints reach x 30, y 8 and z -25.
    ExpectBox(area->GetBounds(), Vector3(-21, -7, -26), Vector3(31, 9, 21));
    EXPECT_EQ(area->areaRenderer->name(), "Ground") << "the largest horizontal size wins, not the tallest";
    EXPECT_EQ(CountLog(LogType::Warning), 0);
}

// The moved waypoint must stay unseen until RefreshBounds: the cached box ends at x 31, the new
// one at 50 plus the metre of margin.
TEST_F(TrafficAreaTest, GetBoundsComputesOnceAndRefreshRecomputes) {
    const Bounds first = area->GetBounds();
    lane->waypoints[1]->transform()->SetPosition(Vector3(50, 0, 0));
    EXPECT_EQ(area->GetBounds(), first);
    area->RefreshBounds();
    EXPECT_EQ(area->GetBounds().max().x, 51.0f);
}

TEST_F(TrafficAreaTest, AnOriginShiftRecomputesEveryRegisteredBoxAtTheShiftedPositions) {
    Ref<GameObject> world = GameObject::Create(std::string(WorldManager::kObjectName));
    world->AddComponent<WorldManager>();
    Ref<TrafficManager> traffic = world->AddComponent<TrafficManager>();
    Ref<TrafficArea> other = LaneNetworkBuilder::AddArea("Other", Vector3(200, 0, 0));
    LaneNetworkBuilder::AddLane(*LaneNetworkBuilder::AddGroup(*other, "Other group"), 0, {{200, 0, 0}, {210, 0, 10}});
    // The empty reference at the end makes the shift cope with a null entry among the registered
    // areas.
    traffic->areasByScene.TryAdd(0, Array<Ref<TrafficArea>>({area, other, Ref<TrafficArea>()}));
    // Fills both caches with the positions before the shift, so a box that is not recomputed would
    // still hold the old numbers.
    area->GetBounds();
    other->GetBounds();

    WorldManager::GetInstance()->ShiftOrigin(Vector3(100, 0, 50));
    // Reads the stored field rather than GetBounds, so the shift itself must have done the work.
    // The offset is subtracted: min x is -21 - 100 = -121, min z is -26 - 50 = -76.
    ExpectBox(area->bounds, Vector3(-121, -7, -76), Vector3(-69, 9, -29));
    ExpectBox(other->bounds, Vector3(99, -6, -51), Vector3(111, 6, -39));
}

// The waypoint heights 0..2 become -6..8: five metres more each way, then the margin. The box is
// computed by GetBounds and again by RefreshBounds, yet the log may hold a single warning.
TEST_F(TrafficAreaTest, AnAreaWithoutARendererTakesTheWaypointBoxAndWarnsOnce) {
    Ref<TrafficArea> bare = LaneNetworkBuilder::AddArea("Bare");
    LaneNetworkBuilder::AddLane(*LaneNetworkBuilder::AddGroup(*bare, "Bare group"), 0, {{0, 0, 0}, {10, 2, 20}});
    ExpectBox(bare->GetBounds(), Vector3(-1, -6, -1), Vector3(11, 8, 21));
    bare->RefreshBounds();
    EXPECT_EQ(CountLog(LogType::Warning), 1);
}

TEST_F(TrafficAreaTest, DisablingTheAreaSwitchesOffEverythingBelowAndNothingIsSetBack) {
    Ref<TrafficLaneGroup> second = LaneNetworkBuilder::AddGroup(*area, "Second");
    Ref<TrafficLane> secondLane = LaneNetworkBuilder::AddLane(*second, 0, {{0, 0, 5}, {10, 0, 5}});
    secondLane->isEnabled = false;
    // The area is still enabled here, so the call has to reach the one disabled lane below it and
    // leave the first group as it was.
    area->PropagateDisabled();
    EXPECT_TRUE(group->isEnabled);
    EXPECT_TRUE(lane->waypoints[0]->isActive);
    EXPECT_FALSE(secondLane->waypoints[1]->isActive) << "a disabled lane deactivates its waypoints";

    area->isEnabled = false;
    area->PropagateDisabled();
    for (const auto& g : {group, second}) {
        EXPECT_FALSE(g->isEnabled);
        for (const auto& l : g->lanes) {
            EXPECT_FALSE(l->isEnabled);
            for (const auto& w : l->waypoints) EXPECT_FALSE(w->isActive);
        }
    }
    area->isEnabled = true;
    area->PropagateDisabled();
    EXPECT_FALSE(group->isEnabled) << "flags are only ever cleared";
}

TEST_F(TrafficAreaTest, TheAuthoringCheckMarksWaypointsWithoutOrWithNullNextWaypoints) {
    Debug::ClearDrawnLines();
    EXPECT_TRUE(area->HasBrokenWaypoints()) << "the lane's last waypoint has no next";
    auto lines = Debug::drawnLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].start, Vector3(0, 8, -25));
    EXPECT_EQ(lines[0].end, Vector3(0, 508, -25));
    EXPECT_EQ(lines[0].color, Color::yellow);
    EXPECT_EQ(lines[0].duration, 2.0f);

    Debug::ClearDrawnLines();
    // Closing the lane into a loop mends its last waypoint, while the middle one gets a null
    // beside its valid link. One bad entry is enough, and only the blue line remains.
    lane->waypoints[2]->next = {lane->waypoints[0]};
    lane->waypoints[1]->next.push_back(nullptr);
    EXPECT_TRUE(group->HasBrokenWaypoints());
    lines = Debug::drawnLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].color, Color::blue);
    EXPECT_EQ(lines[0].start, Vector3(30, 0, 0));

    lane->waypoints[1]->next.pop_back();
    EXPECT_FALSE(area->HasBrokenWaypoints());
}

TEST_F(TrafficAreaTest, GroupsAgentsAndTheStartOfAGroup) {
    Ref<TrafficLaneGroup> second = LaneNetworkBuilder::AddGroup(*area, "Second");
    EXPECT_EQ(area->GetOtherGroup(group), second);
    EXPECT_EQ(area->GetOtherGroup(second), group);
    EXPECT_FALSE(LaneNetworkBuilder::AddArea("Empty")->GetOtherGroup(group));

    Ref<ScriptedAgent> agent = LaneNetworkBuilder::AddAgent("Car", Vector3(), Vector3::forward);
    area->AddAgent(agent);
    area->AddAgent(agent);
    EXPECT_EQ(area->agents.size(), 1u);
    area->RemoveAgent(agent);
    EXPECT_TRUE(area->agents.empty());

    // At start a group collects its lanes and their waypoints; one without any active waypoint
    // disables itself.
    Ref<TrafficLane> dead = LaneNetworkBuilder::AddLane(*second, 0, {{0, 0, 9}, {5, 0, 9}});
    // Has to come before the lists are cleared, since the loop finds the waypoints through the
    // lane. The lists are then emptied so that their contents after the frame can only come from
    // the collecting at start.
    for (const auto& w : dead->waypoints) w->isActive = false;
    second->lanes.clear();
    dead->waypoints.clear();
    group->lanes.clear();
    Frames(1);
    ASSERT_EQ(second->lanes.size(), 1u);
    ASSERT_EQ(dead->waypoints.size(), 2u);
    EXPECT_EQ(second->GetArea(), area);
    EXPECT_FALSE(second->isEnabled);
    EXPECT_FALSE(dead->isEnabled);
    EXPECT_EQ(group->lanes.size(), 1u);
    EXPECT_TRUE(group->isEnabled);

    Ref<JunctionArea> junctionArea = LaneNetworkBuilder::AddArea<JunctionArea>("Junction");
    Ref<TrafficJunction> junction = junctionArea->gameObject()->AddComponent<TrafficJunction>();
    // Adding the component links area and junction in both directions, with no frame run in
    // between.
    EXPECT_EQ(junctionArea->junctions, std::vector<Ref<TrafficJunction>>{junction});
    EXPECT_EQ(junction->area, junctionArea);
}

}  // namespace
}  // namespace longhaul
