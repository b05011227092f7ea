/*
 * Builds lane records from hand-made traffic lanes and checks the data that routing reads from
 * them. Each NavLane first collects its traffic lanes, then builds its points, then writes its
 * record with ends, connections, siblings and map points. The records are then copied into the
 * manager's table, where graph nodes look lanes up by index to list transitions. The tests also
 * change links or flags after a build to see how broken links, loops and unusable lanes are
 * handled. The last one loads a tile from a scene file and checks that its NavLane finds its table
 * entry by the authored id.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/traffic/JunctionArea.h"
#include "game/traffic/RoadArea.h"
#include "game/world/NavLane.h"
#include "game/world/NavigationManager.h"
#include "platform/scene/SceneManager.h"
#include "support/LaneNetworkBuilder.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// Two roads joined by a junction (node 0), one NavLane each way on each piece, built with the
// build operations:
//   road A, lane 0 (two traffic lanes, x 0..200) -> junction lane 1 (x 205..215) -> road B lane 2
//   (x 220..520); back: road B lane 5 -> junction lane 4 -> road A lane 3 (x 200..0).
// Lane 0's second traffic lane has a side link at 50 m to lane 3 (a turn back).
class NavLaneBuildTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        navigation = GameObject::Create("Navigation")->AddComponent<NavigationManager>();
        RoadGraphNode node;
        node.id = 0;
        // The node's id has to equal the junction's graphNodeId below, as that is how a lane
        // entering the junction finds its node.
        navigation->graph->nodes = {node};

        auto roadA = LaneNetworkBuilder::AddArea<RoadArea>("RoadA");
        auto junction = LaneNetworkBuilder::AddArea<JunctionArea>("Junction");
        junction->graphNodeId = 0;
        auto roadB = LaneNetworkBuilder::AddArea<RoadArea>("RoadB");
        const Vector3 x(1, 0, 0);
        // Sized before the first Group call, which uses the id as index and takes an empty slot to
        // mean that the lane has not been made yet.
        navs.resize(6);
        // Both calls give the same group, so one NavLane covers two traffic lanes. Five waypoints
        // 50 m apart reach from x = 0 to 200.
        std::vector<Ref<TrafficLane>> a0 = {
            LaneNetworkBuilder::AddStraightLane(*Group(*roadA, 0, "A0"), 0, Vector3(0, 0, 0), x, 5, 50.0f),
            LaneNetworkBuilder::AddStraightLane(*Group(*roadA, 0, "A0"), 1, Vector3(0, 0, 1), x, 5, 50.0f)};
        // Only the first call for an id uses the position. It is the point this junction lane
        // later shows on the map.
        auto j1Group = Group(*junction, 1, "J1", Vector3(210, 0, 0));
        auto j1 = LaneNetworkBuilder::AddStraightLane(*j1Group, 0, Vector3(205, 0, 0), x, 3, 5.0f);
        auto b2 = LaneNetworkBuilder::AddStraightLane(*Group(*roadB, 2, "B2"), 0, Vector3(220, 0, 0), x, 7, 50.0f);
        auto a3 = LaneNetworkBuilder::AddStraightLane(*Group(*roadA, 3, "A3"), 0, Vector3(200, 0, 4), -x, 5, 50.0f);
        auto j4 = LaneNetworkBuilder::AddStraightLane(*Group(*junction, 4, "J4"), 0, Vector3(215, 0, 4), -x, 3, 5.0f);
        auto b5 = LaneNetworkBuilder::AddStraightLane(*Group(*roadB, 5, "B5"), 0, Vector3(520, 0, 4), -x, 7, 50.0f);
        for (const auto& lane : a0) LaneNetworkBuilder::Join(*lane, *j1);
        LaneNetworkBuilder::Join(*j1, *b2);
        LaneNetworkBuilder::Join(*b5, *j4);
        LaneNetworkBuilder::Join(*j4, *a3);
        // A side link, kept apart from the forward links in next. It leaves at x = 50 and enters
        // lane 3 at its fourth waypoint, 200 - 3 * 50 = 50, so both ends are level.
        a0[1]->waypoints[1]->linkedWaypoints.push_back(a3->waypoints[3]);
        // Has to be set before Build. The dense lanes get a point each metre and the others one
        // each 10 m, which the exit numbers in the tests show.
        navs[1]->densePoints = navs[4]->densePoints = true;
    }

    // The group holding the NavLane of the record id (the first call for an id makes both).
    Ref<TrafficLaneGroup> Group(TrafficArea& area, int id, const std::string& name, const Vector3& at = Vector3()) {
        // Returns the group made earlier and ignores the name and position, so further traffic
        // lanes join the same NavLane.
        if (navs[size_t(id)]) return navs[size_t(id)]->GetComponent<TrafficLaneGroup>();
        auto group = LaneNetworkBuilder::AddGroup(area, name);
        group->transform()->SetPosition(at);
        auto nav = group->gameObject()->AddComponent<NavLane>();
        nav->record = std::make_shared<LaneRecord>(id);
        area.navLanes.push_back(nav);
        navs[size_t(id)] = nav;
        return group;
    }

    // Each pass runs over all lanes before the next begins, so a record that refers to another
    // lane, such as lane 0 to lane 3, finds that lane's points already built.
    void Build() {
        for (auto& nav : navs) nav->CollectSourceLanes();
        for (auto& nav : navs) nav->BuildPoints();
        for (auto& nav : navs) nav->BuildRecord();
    }

    // The built records copied into the table, each NavLane linked to its entry.
    void FillTable() {
        // Copied in id order, so an entry's index equals its id. Linking waits for the second loop
        // because NavLanes point into the table, and a later push_back could move the entries.
        for (auto& nav : navs) navigation->graph->lanes.push_back(*nav->record);
        for (auto& nav : navs) nav->LinkToLaneTable();
    }

    const LaneRecord& Record(int id) const { return *navs[size_t(id)]->record; }

    Ref<NavigationManager> navigation;
    std::vector<Ref<NavLane>> navs;
};

TEST_F(NavLaneBuildTest, TheRecordsHoldTheirEndsConnectionsSiblingsNodesAndMapPoints) {
    Build();
    const LaneRecord& a0 = Record(0);
    // The traffic lanes start at z = 0 and z = 1, which gives 0.5.
    EXPECT_EQ(a0.startPoint, Vector3(0, 0, 0.5f)) << "the mean of the two traffic lanes";
    EXPECT_EQ(a0.endPoint, Vector3(200, 0, 0.5f));
    EXPECT_FLOAT_EQ(a0.length, 200.0f);
    EXPECT_EQ(a0.startDirection, Vector3(1, 0, 0));
    // Not exactly 1, since the line from (200, 0, 0.5) to the junction lane's start at (205, 0, 0)
    // turns slightly aside: 5 / 5.02 is about 0.995.
    EXPECT_GT(a0.endDirection.x, 0.99f) << "towards the junction lane";
    // The turn back at 50 m (exit 5, entering lane 3 150 m along it) sorts before the junction.
    EXPECT_EQ(a0.connections, (std::vector<LaneConnection>{{3, 5, 16}, {1, 20, 1}}));
    // A connection holds the lane id, the exit point on this lane and the entry point on the next.
    // This lane is 10 m long with a point each metre, so its exit is 10; a link to the first
    // waypoint enters at 1. Lane 5 below has 300 m at 10 m a point, so its exit is 30.
    EXPECT_EQ(Record(1).connections, (std::vector<LaneConnection>{{2, 10, 1}}));
    EXPECT_TRUE(Record(2).connections.empty());
    EXPECT_EQ(Record(5).connections, (std::vector<LaneConnection>{{4, 30, 1}}));

    // Siblings are the other lanes of the same area, whatever their direction; the lane itself is
    // left out.
    EXPECT_EQ(a0.siblingIds, (std::vector<int>{3}));
    EXPECT_EQ(Record(3).siblingIds, (std::vector<int>{0}));
    EXPECT_EQ(Record(1).siblingIds, (std::vector<int>{4}));
    // Only links into a dense junction lane name the node; the junction's own lanes are not
    // added to it.
    EXPECT_EQ(a0.nodeIds, (std::vector<int>{0}));
    EXPECT_EQ(Record(5).nodeIds, (std::vector<int>{0}));
    EXPECT_TRUE(Record(1).nodeIds.empty());
    EXPECT_TRUE(Record(2).nodeIds.empty());
    // The build also writes to the node, adding each lane that leads into its junction.
    EXPECT_EQ(navigation->graph->nodes[0].laneIdList, (std::vector<int>{0, 5}));

    // Every 20th point and the last; a junction lane: its object's position.
    EXPECT_EQ(Record(2).mapPoints, (std::vector<Vector3>{{220, 0, 0}, {420, 0, 0}, {520, 0, 0}}));
    EXPECT_EQ(Record(1).mapPoints, (std::vector<Vector3>{{210, 0, 0}}));
    for (int id = 0; id < 6; ++id) {
        EXPECT_EQ(Record(id).component, navs[size_t(id)]);
        EXPECT_FALSE(Record(id).selfLinked);
    }
}

TEST_F(NavLaneBuildTest, ARebuildGivesTheSameRecordAndALaneWithoutTrafficLanesStaysAtZero) {
    Build();
    const LaneRecord first = Record(0);
    // Only the last pass is repeated. Its results have to replace the old ones, or the connections
    // would be listed twice.
    navs[0]->BuildRecord();
    EXPECT_EQ(Record(0).startPoint, first.startPoint);
    EXPECT_EQ(Record(0).endPoint, first.endPoint);
    EXPECT_EQ(Record(0).length, first.length);
    EXPECT_EQ(Record(0).connections, first.connections);

    // This NavLane belongs to no area and has no traffic lanes, so its ends and length stay zero
    // and the one error comes from the search for siblings.
    auto empty = GameObject::Create("Empty")->AddComponent<NavLane>();
    const int errors = CountLog(LogType::Error);
    empty->BuildRecord();
    EXPECT_EQ(empty->record->startPoint, Vector3());
    EXPECT_EQ(empty->record->length, 0.0f);
    EXPECT_EQ(CountLog(LogType::Error), errors + 1) << "no container for the siblings";
}

TEST_F(NavLaneBuildTest, ALoopLinkMarksTheRecordAndABrokenLinkIsLoggedAndFound) {
    Build();
    const Ref<TrafficLane>& b2 = navs[2]->sourceLanes[0];
    // A link from the fifth waypoint back to the second of the same lane. It is valid, so
    // HasBrokenLinks must not report it.
    b2->waypoints[4]->loopLink = true;
    b2->waypoints[4]->next.push_back(b2->waypoints[1]);
    EXPECT_FALSE(navs[2]->HasBrokenLinks());
    // An empty entry among the forward links is what counts as broken. BuildRecord logs it and
    // goes on; HasBrokenLinks reports it and draws a line at the waypoint that holds it.
    b2->waypoints[2]->next.push_back(nullptr);
    const int errors = CountLog(LogType::Error);
    navs[2]->BuildRecord();
    EXPECT_TRUE(Record(2).selfLinked);
    EXPECT_TRUE(Record(2).connections.empty()) << "a link into the own lane is no connection";
    EXPECT_EQ(CountLog(LogType::Error), errors + 1);
    Debug::ClearDrawnLines();
    EXPECT_TRUE(navs[2]->HasBrokenLinks());
    ASSERT_EQ(Debug::drawnLines().size(), 1u);
    EXPECT_EQ(Debug::drawnLines()[0].start, b2->waypoints[2]->position());
    EXPECT_EQ(Debug::drawnLines()[0].duration, 2.0f);

    // The link itself stays and only its flag is cleared, so the flag is what marks the record.
    // The rebuild also has to reset the mark from before.
    b2->waypoints[4]->loopLink = false;
    navs[2]->BuildRecord();
    EXPECT_FALSE(Record(2).selfLinked) << "rebuilt without the loop";
}

TEST_F(NavLaneBuildTest, TheNetworkToolsFollowTheWaypointLinks) {
    Build();
    EXPECT_EQ(navs[0]->GetNextNavLane(), navs[1]);
    EXPECT_EQ(navs[1]->GetNextNavLane(), navs[2]);
    EXPECT_FALSE(navs[2]->GetNextNavLane()) << "the road ends";
    EXPECT_FALSE(GameObject::Create("None")->AddComponent<NavLane>()->GetNextNavLane());

    EXPECT_EQ(navs[0]->GetLastWaypoints(),
              (std::vector<Ref<TrafficWaypoint>>{navs[0]->sourceLanes[0]->waypoints.back(),
                                                 navs[0]->sourceLanes[1]->waypoints.back()}));
    // One entry for each traffic lane's end, so the junction lane appears twice. The neighbours
    // below are listed once each and include the lane itself, because links between its own
    // waypoints count.
    EXPECT_EQ(navs[0]->GetFollowingNavLanes(), (std::vector<Ref<NavLane>>{navs[1], navs[1]}));
    EXPECT_TRUE(navs[2]->GetFollowingNavLanes().empty());
    // Side links are not followed; the lane's own links count.
    EXPECT_EQ(NavLane::GetNeighbourNavLanes(*navs[0]), (std::vector<Ref<NavLane>>{navs[0], navs[1]}));

    // Starts on road B's way back and finds the junction through lane 4, the first lane after it.
    const auto junctions = navs[5]->FindReachableJunctions();
    ASSERT_EQ(junctions.size(), 1u);
    EXPECT_EQ(junctions[0], Ref<TrafficArea>(navs[4]->container));
}

TEST_F(NavLaneBuildTest, AnUnusableLaneMakesASoleUsableSuccessorUnusableDownTheChain) {
    Build();
    navs[0]->usable = false;
    const int lines = CountLog(LogType::Log);
    // Lane 0 is already unusable, which leaves lane 1 as its only usable neighbour. Lane 1 is
    // switched off, then lane 2 in the same way, which makes two log lines. Lane 3 stays usable
    // because only a side link leads to it.
    NavLane::PropagateUnusable(*navs[0], false);
    std::vector<bool> usable;
    for (auto& nav : navs) usable.push_back(nav->usable);
    EXPECT_EQ(usable, (std::vector<bool>{false, false, false, true, true, true}));
    EXPECT_EQ(CountLog(LogType::Log), lines + 2) << "each lane made unusable is logged";

    // A usable lane with its own and a following lane: two neighbours, so only force acts.
    NavLane::PropagateUnusable(*navs[4], false);
    EXPECT_TRUE(navs[3]->usable);
    // With force, the number of usable neighbours no longer matters. Lane 4 is its own neighbour,
    // so it is switched off along with lane 3.
    NavLane::PropagateUnusable(*navs[4], true);
    EXPECT_FALSE(navs[3]->usable);
    EXPECT_FALSE(navs[4]->usable);
}

TEST_F(NavLaneBuildTest, TransitionsListTheLanesPassedFromEachNodeLaneToEachExit) {
    Build();
    FillTable();
    RoadGraphNode& node = navigation->graph->nodes[0];
    // The build filled the node's list with lanes 0 and 5, so there are four pairs with these
    // exits. Lane 0 to 3 and lane 5 to 2 each stay on one road and are left out, which leaves two
    // transitions, each logged.
    node.exits = {2, 3};
    const int lines = CountLog(LogType::Log);
    node.BuildTransitions();
    ASSERT_EQ(node.transitions.size(), 2u);
    // Lane 0 reaches lane 2 through itself and the junction lane; lane 5 shares lane 2's road.
    EXPECT_EQ(node.transitions[0].fromLaneId, 0);
    EXPECT_EQ(node.transitions[0].toLaneId, 2);
    EXPECT_EQ(node.transitions[0].viaLaneIds, (std::vector<int>{0, 1}));
    EXPECT_EQ(node.transitions[1].fromLaneId, 5);
    EXPECT_EQ(node.transitions[1].toLaneId, 3);
    EXPECT_EQ(node.transitions[1].viaLaneIds, (std::vector<int>{5, 4}));
    EXPECT_EQ(CountLog(LogType::Log), lines + 2);

    node.exits.clear();
    node.BuildTransitions();
    EXPECT_TRUE(node.transitions.empty()) << "cleared first";
}

TEST_F(NavLaneBuildTest, TheNodeLanesTurnFromIndicesToTableEntriesAndBack) {
    Build();
    FillTable();
    RoadGraphNode& node = navigation->graph->nodes[0];
    // The table has six entries, so index 9 has none and resolves to null. It is stored back as
    // -1, which means the original number is lost.
    node.laneIndices = {2, 0, 9};
    node.ResolveLaneRefs();
    EXPECT_EQ(node.laneRefs, (std::vector<const LaneRecord*>{navigation->GetLane(2), navigation->GetLane(0), nullptr}));
    EXPECT_TRUE(node.laneIndices.empty());
    // The indices were cleared by the first call, so a second one must leave the resolved entries
    // alone and not empty them.
    node.ResolveLaneRefs();
    EXPECT_EQ(node.laneRefs.size(), 3u) << "nothing to resolve";
    node.StoreLaneRefs();
    EXPECT_EQ(node.laneIndices, (std::vector<int>{2, 0, -1}));
    EXPECT_TRUE(node.laneRefs.empty());

    RoadGraphNode unmanaged;
    unmanaged.laneIndices = {1};
    // Without a manager there is no table to look in. The indices have to survive, so that they
    // can still be resolved later.
    Object::DestroyImmediate(navigation->gameObject());
    unmanaged.ResolveLaneRefs();
    EXPECT_EQ(unmanaged.laneIndices, (std::vector<int>{1})) << "no manager: the indices are kept";
}

// Has a fixture of its own because the lanes come from a scene file and not from the network built
// by hand.
class NavLaneContentTest : public engine::test::PlatformTest {};

TEST_F(NavLaneContentTest, ATileAuthorsTheRecordIdThatItsNavLaneLinksTo) {
    auto navigation = GameObject::Create("Navigation")->AddComponent<NavigationManager>();
    // Three entries with ids only, so the tile's id 2 has wrong neighbours it could be linked to
    // by mistake.
    navigation->graph->lanes = {LaneRecord(0), LaneRecord(1), LaneRecord(2)};
    Application::SetStreamingAssetsPath((dataDir() / "pack").string());
    std::filesystem::create_directories(dataDir() / "pack" / "scenes");
    // The build list below names the scene relative to the streaming assets folder, so the file
    // has to lie under pack/scenes.
    std::ofstream(dataDir() / "pack" / "scenes" / "Tile.scene.json") << R"({ "objects": [
        { "name": "Road", "components": [ { "type": "RoadArea" } ],
          "children": [ { "name": "Lanes",
                          "components": [ { "type": "TrafficLaneGroup" },
                                          { "type": "NavLane", "fields": { "record": { "id": 2 } } } ],
                          "children": [ { "name": "Lane", "components": [ { "type": "TrafficLane" } ],
                                          "children": [
                              { "name": "A", "position": [0, 0, 0],
                                "components": [ { "type": "TrafficWaypoint" } ] },
                              { "name": "B", "position": [0, 0, 40],
                                "components": [ { "type": "TrafficWaypoint" } ] } ] } ] } ] } ] })";
    SceneManager::SetBuildList({{"Tile", "scenes/Tile.scene.json", {}}});
    ASSERT_TRUE(SceneManager::LoadScene("Tile", LoadSceneMode::Additive));
    Frames(1);
    Ref<NavLane> nav = GameObject::Find("Road/Lanes")->GetComponent<NavLane>();
    ASSERT_TRUE(nav);
    // The same object and not an equal copy: after linking, the NavLane's record is the table
    // entry, and the entry points back to the NavLane.
    EXPECT_EQ(nav->record.get(), navigation->GetLane(2));
    EXPECT_EQ(navigation->GetLane(2)->component, nav);
    EXPECT_FALSE(navigation->GetLane(1)->component);
}

}  // namespace
}  // namespace longhaul::test
