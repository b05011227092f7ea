// The stored navigation tables: read into the lane and node tables, refused with the entry named
// when they do not hold together, and taken by the navigation manager, which links the lanes
// and junctions already loaded.
#include <gtest/gtest.h>

#include <string>

#include "game/traffic/JunctionArea.h"
#include "game/traffic/RoadArea.h"
#include "game/world/RoadGraphTables.h"
#include "support/LaneNetworkBuilder.h"
#include "support/NavigationFixture.h"

namespace longhaul::test {
namespace {

// Two lanes, the first leading into the second at its point 4, and one node holding both.
std::string Tables(const std::string& connectionTarget = "1", const std::string& nodeLane = "1",
                   const std::string& secondId = "1") {
    const auto lane = [](const std::string& id, const std::string& connections) {
        return R"({"id": )" + id + R"(, "startPoint": [0, 0, 0], "endPoint": [100, 0, 0], "startDirection": [1, 0, 0],
                  "endDirection": [1, 0, 0], "length": 100.5, "nodeIndex": -1, "nodeIds": [0], "siblingIds": [],
                  "selfLinked": false, "connections": [)" + connections + "]}";
    };
    return R"({"lanes": [)" + lane("0", R"({"targetLaneId": )" + connectionTarget + R"(, "exitPointIndex": 4, "entryPointIndex": 0})") +
           ", " + lane(secondId, "") + R"(],
              "nodes": [{"id": 0, "position": [100, 2, 0], "radius": 26, "laneIds": [0, )" + nodeLane +
           R"(], "laneIdList": [0, 1], "exits": [1], "transitions": [{"fromLaneId": 0, "toLaneId": 1, "viaLaneIds": [-1]}]}]})";
}

TEST(RoadGraphTablesTest, TheTablesAreReadAsStored) {
    RoadGraph graph;
    std::string error;
    ASSERT_TRUE(RoadGraphTables::Read(Tables(), graph, error)) << error;
    ASSERT_EQ(graph.lanes.size(), 2u);
    EXPECT_EQ(graph.lanes[0].connections, (std::vector<LaneConnection>{{1, 4, 0}}));
    EXPECT_FLOAT_EQ(graph.lanes[1].length, 100.5f);
    EXPECT_EQ(graph.lanes[1].nodeIds, std::vector<int>{0});
    ASSERT_EQ(graph.nodes.size(), 1u);
    EXPECT_EQ(graph.nodes[0].laneIds, (std::vector<int>{0, 1}));
    EXPECT_EQ(graph.nodes[0].exits, std::vector<int>{1});
    EXPECT_FLOAT_EQ(graph.nodes[0].position.y, 2.0f);
    ASSERT_EQ(graph.nodes[0].transitions.size(), 1u);
    EXPECT_EQ(graph.nodes[0].transitions[0].viaLaneIds, std::vector<int>{-1});
}

TEST(RoadGraphTablesTest, TablesThatDoNotHoldTogetherAreRefusedNamingTheEntry) {
    struct Case {
        std::string text;
        std::string named;
    } cases[] = {
        {"{not json", "not JSON"},
        {R"({"lanes": []})", "\"nodes\""},
        {Tables("7"), "lanes[0].connections[0]"},
        {Tables("1", "9"), "nodes[0].laneIds"},
        {Tables("1", "1", "5"), "lanes[1]: id 5 is not its index"},
        {Tables("1.5"), "lanes[0].connections[0]"},
    };
    for (const Case& c : cases) {
        RoadGraph graph;
        graph.lanes.emplace_back(42);
        std::string error;
        EXPECT_FALSE(RoadGraphTables::Read(c.text, graph, error)) << c.text;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        ASSERT_EQ(graph.lanes.size(), 1u) << "a refused text leaves the tables as they were";
        EXPECT_EQ(graph.lanes[0].id, 42);
    }
}

using NavigationTablesTest = NavigationTest;

// The fixture's four lanes linked at their start; the stored tables replace them and relink the
// live lanes and junctions to the new entries.
TEST_F(NavigationTablesTest, LoadedTablesReplaceTheOldAndRelinkWhatIsAlreadyLoaded) {
    auto junction = LaneNetworkBuilder::AddArea<JunctionArea>("Junction");
    junction->graphNodeId = 0;
    const Ref<NavLane> lane = tiles[1]->GetComponentInChildren<NavLane>();
    ASSERT_TRUE(lane);
    ASSERT_EQ(lane->record.get(), navigation->GetLane(1));
    ASSERT_TRUE(navigation->LoadTables(Tables()));
    ASSERT_EQ(navigation->graph->lanes.size(), 2u);
    EXPECT_EQ(lane->record.get(), navigation->GetLane(1)) << "relinked to the new entry";
    EXPECT_EQ(navigation->GetLane(1)->component, lane);
    EXPECT_EQ(junction->graphNode.get(), navigation->GetNode(0));
    EXPECT_EQ(navigation->GetNode(0)->area, junction);

    const auto before = navigation->graph;
    EXPECT_FALSE(navigation->LoadTables(Tables("3")));
    EXPECT_EQ(navigation->graph, before) << "a refused table keeps the loaded one";
}

}  // namespace
}  // namespace longhaul::test
