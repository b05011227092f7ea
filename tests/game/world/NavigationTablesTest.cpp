// The navigation tables: the content pack's read into a graph whose ids are their places, bad
// tables refused naming the entry and the field, and the manager reading its file only from
// inside the streaming assets.
#include <gtest/gtest.h>

#include <string>

#include "game/world/NavigationManager.h"
#include "game/world/NavigationTables.h"
#include "game/world/RoadGraph.h"
#include "platform/io/Application.h"
#include "platform/io/Debug.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// The path is put together from a directory macro set by the build, so the test reads the real
// content pack and does not depend on the working directory.
const std::string kTables = std::string(LONGHAUL_ASSETS_DIR) + "/world/Navigation.tables.json";

TEST(NavigationTablesTest, TheContentPacksTablesReadWithEveryReferenceInRange) {
    RoadGraph graph;
    std::string error;
    ASSERT_TRUE(LoadNavigationTables(kTables, graph, error)) << error;
    ASSERT_GT(graph.lanes.size(), 100u);
    ASSERT_GT(graph.nodes.size(), 10u);
    int connections = 0;
    for (size_t i = 0; i < graph.lanes.size(); ++i) {
        const LaneRecord& lane = graph.lanes[i];
        // Lanes are looked up by using an id as an index, so every lane must stand at the place
        // its id names.
        EXPECT_EQ(lane.id, int(i));
        EXPECT_GT(lane.length, 0.0f) << "lane " << i;
        // Neighbouring connections are compared from the second one on. Equal exit points are
        // allowed, a step backwards is not.
        for (size_t k = 1; k < lane.connections.size(); ++k)
            EXPECT_LE(lane.connections[k - 1].exitPointIndex, lane.connections[k].exitPointIndex) << "sorted";
        connections += int(lane.connections.size());
    }
    // A loose lower bound: it catches a read that succeeds but loses the connections, without
    // tying the test to the exact content.
    EXPECT_GT(connections, int(graph.lanes.size()) / 2);
    for (const RoadGraphNode& node : graph.nodes) {
        EXPECT_FALSE(node.laneIndices.empty()) << "node " << node.id << " keeps its lanes in the stored form";
        EXPECT_EQ(node.laneIndices, node.laneIdList);
    }
}

TEST(NavigationTablesTest, BadTablesAreRefusedNamingTheEntryAndTheField) {
    // A complete, valid lane without connections. The cases below reuse it, so that each text
    // breaks one rule and the expected message can only come from that.
    const std::string lane =
        R"({ "id": 0, "startPoint": [0, 0, 0], "endPoint": [10, 0, 0], "startDirection": [1, 0, 0],
             "endDirection": [1, 0, 0], "length": 10, "nodeIndex": -1, "nodeIds": [], "siblingIds": [],
             "selfLinked": false, "connections": [] })";
    // The same lane twice puts id 0 at index 1, which breaks the rule that ids are places. In the
    // connection case rfind cuts the text at its last empty list, the connections, and adds one
    // that leads to lane 4 of a table with one lane. The node case names lane 3 in the same way.
    struct Case {
        std::string text;
        const char* names;
    } cases[] = {
        {"not json", "not JSON"},
        {R"({ "lanes": [] })", "no field nodes"},
        {R"({ "lanes": [ { "id": 0 } ], "nodes": [] })", "lanes[0]: no field startPoint"},
        {R"({ "lanes": [ )" + lane + ", " + lane + R"( ], "nodes": [] })", "lanes[1].id"},
        {R"({ "lanes": [ )" + lane.substr(0, lane.rfind("[]")) +
             R"([ { "targetLaneId": 4, "exitPointIndex": 0, "entryPointIndex": 0 } ] } ], "nodes": [] })",
         "lanes[0].connections[0].targetLaneId"},
        {R"({ "lanes": [ )" + lane + R"( ], "nodes": [ { "id": 0, "position": [0, 0, 0], "radius": 5,
             "laneIds": [3], "laneIdList": [0], "exits": [], "transitions": [] } ] })",
         "nodes[0].laneIds"},
    };
    for (const Case& c : cases) {
        RoadGraph graph;
        // A lane with id 7 stands in the graph beforehand. If a failed read cleared the graph or
        // filled it in part, the count or the id below would differ.
        graph.lanes.emplace_back(7);
        std::string error;
        EXPECT_FALSE(ReadNavigationTables(c.text, graph, error)) << c.names;
        EXPECT_NE(error.find(c.names), std::string::npos) << error;
        ASSERT_EQ(graph.lanes.size(), 1u) << "the graph is left as it was";
        EXPECT_EQ(graph.lanes[0].id, 7);
    }
}

using NavigationManagerTablesTest = engine::test::PlatformTest;

TEST_F(NavigationManagerTablesTest, TheManagerReadsItsTablesFileOnlyFromInsideTheStreamingAssets) {
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    Ref<NavigationManager> manager = GameObject::Create("Navigation")->AddComponent<NavigationManager>();
    // The three paths leave the directory in different ways: upwards at once, by an absolute path,
    // and from a subfolder inside it. The last climbs two levels after going down one, so a check
    // of its beginning alone would let it pass.
    for (const char* outside : {"../worlds/default.json", "/etc/passwd", "world/../../x.json"}) {
        manager->tablesFile = outside;
        // Errors are counted relative to this point, because each refused path adds exactly one to
        // the same log.
        const int errors = log().Count(LogType::Error);
        EXPECT_FALSE(manager->LoadTables()) << outside;
        EXPECT_EQ(log().Count(LogType::Error), errors + 1) << outside;
        EXPECT_TRUE(manager->graph->lanes.empty()) << outside;
    }
    // The same manager loads a good path after three refusals, so a failed load leaves nothing
    // behind that blocks the next.
    manager->tablesFile = "world/Navigation.tables.json";
    ASSERT_TRUE(manager->LoadTables());
    EXPECT_GT(manager->graph->lanes.size(), 100u);
    ASSERT_TRUE(NavigationManager::LaneEntry(0));
    EXPECT_EQ(NavigationManager::LaneEntry(0)->id, 0);
    ASSERT_FALSE(manager->graph->nodes.empty());
    EXPECT_FALSE(manager->graph->nodes[0].laneRefs.empty()) << "the node's lanes resolved to the table's entries";
}

}  // namespace
}  // namespace longhaul::test
