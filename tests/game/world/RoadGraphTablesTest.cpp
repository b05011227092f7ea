// The stored navigation tables: read into the lane and node tables, refused with the entry named
// when they do not hold together, and taken by the navigation manager, which links the lanes
// and junctions already loaded.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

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
    // Both arguments are pasted in as raw JSON, without quotes, so a caller can pass "1.5" to get
    // a fractional number or an empty string to get a lane with no connections.
    const auto lane = [](const std::string& id, const std::string& connections) {
        return R"({"id": )" + id + R"(, "startPoint": [0, 0, 0], "endPoint": [100, 0, 0], "startDirection": [1, 0, 0],
                  "endDirection": [1, 0, 0], "length": 100.5, "nodeIndex": -1, "nodeIds": [0], "siblingIds": [],
                  "selfLinked": false, "connections": [)" + connections + "]}";
    };
    // Each parameter spoils one place only: the target of lane 0's link, the second entry of the
    // node's laneIds, or the id stored at index 1. The node's laneIdList and transitions stay
    // fixed, so a refusal can be traced to the argument that was changed.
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
    // The fields are compared in the order target lane, exit point, entry point, so {1, 4, 0}
    // leaves lane 0 at point 4 and enters lane 1 at its start.
    EXPECT_EQ(graph.lanes[0].connections, (std::vector<LaneConnection>{{1, 4, 0}}));
    EXPECT_FLOAT_EQ(graph.lanes[1].length, 100.5f);
    EXPECT_EQ(graph.lanes[1].nodeIds, std::vector<int>{0});
    ASSERT_EQ(graph.nodes.size(), 1u);
    EXPECT_EQ(graph.nodes[0].laneIds, (std::vector<int>{0, 1}));
    EXPECT_EQ(graph.nodes[0].exits, std::vector<int>{1});
    EXPECT_FLOAT_EQ(graph.nodes[0].position.y, 2.0f);
    ASSERT_EQ(graph.nodes[0].transitions.size(), 1u);
    // The -1 comes through as an ordinary list entry; it is neither dropped nor refused as an
    // unknown lane, unlike a bad id in laneIds.
    EXPECT_EQ(graph.nodes[0].transitions[0].viaLaneIds, std::vector<int>{-1});
}

TEST(RoadGraphTablesTest, TablesThatDoNotHoldTogetherAreRefusedNamingTheEntry) {
    // The texts fail at successive depths: the syntax, a missing table, then single entries. With
    // two lanes the valid ids are 0 and 1, so target 7 and node lane 9 lead nowhere, id 5 sits at
    // index 1, and 1.5 is not a whole number.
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
        // A marker lane that no text contains. If the reader cleared or filled the caller's graph
        // before it had accepted the whole text, the size or the id 42 checked below would change.
        graph.lanes.emplace_back(42);
        std::string error;
        EXPECT_FALSE(RoadGraphTables::Read(c.text, graph, error)) << c.text;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        // Asserted rather than expected, because the next line indexes the first lane and must not
        // run on an empty table.
        ASSERT_EQ(graph.lanes.size(), 1u) << "a refused text leaves the tables as they were";
        EXPECT_EQ(graph.lanes[0].id, 42);
    }
}

// The committed world's tables, damaged one way at a time: each damage is refused with a line
// naming the entry, where the undamaged tables read.
TEST(RoadGraphTablesTest, DamagedLinksOfTheWorldsTablesAreRefusedNamingTheEntry) {
    using json = nlohmann::json;
    // If the file cannot be opened the text stays empty and json::parse throws, so the test fails
    // here instead of passing with nothing checked.
    std::ifstream in(std::string(LONGHAUL_ASSETS_DIR) + "/world/Navigation.tables.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const json world = json::parse(text.str());
    {
        // The baseline for the cases below: a refusal says something about the damage only if the
        // same tables read without it.
        RoadGraph graph;
        std::string error;
        ASSERT_TRUE(RoadGraphTables::Read(text.str(), graph, error)) << error;
    }
    // Turns a change to one link into a damage to the whole document, handing over the owning lane
    // too so that a link can be set from its lane's id. The change is captured by value because
    // the returned function outlives the argument it was built from.
    const auto everyLink = [](const std::function<void(json& lane, json& link)>& change) {
        return [change](json& tables) {
            for (json& lane : tables["lanes"])
                for (json& link : lane["connections"]) change(lane, link);
        };
    };
    struct Case {
        const char* what;
        std::function<void(json&)> damage;
        // A fragment the error must contain, not the whole message, so a case can leave out the
        // values that depend on the world's data.
        const char* named;
    };
    // The indices rely on the stored tables having at least six lanes, four nodes and a link on
    // lane 0. On a mutable array, json's operator[] fills in missing entries instead of failing,
    // so with smaller tables a case would damage something other than what it names.
    const Case cases[] = {
        {"every lane linked to itself", everyLink([](json& lane, json& link) { link["targetLaneId"] = lane["id"]; }),
         "lanes[0].connections[0]: leads the lane into itself"},
        {"every link to lane 0",
         everyLink([](json& lane, json& link) {
             // Lane 0 is left alone because a link from it to itself would be a self-link, the
             // damage of the case before, and not a link to a distant lane.
             if (lane["id"] != 0) link["targetLaneId"] = 0;
         }),
         "m away"},
        {"every link emptied", [](json& t) { for (json& lane : t["lanes"]) lane["connections"] = json::array(); },
         "leads to no lane"},
        {"a negative lane length", [](json& t) { t["lanes"][5]["length"] = -750.0; }, "lanes[5].length: negative"},
        {"a negative node radius", [](json& t) { t["nodes"][3]["radius"] = -26.0; }, "nodes[3].radius: negative"},
        {"an exit point past the lane's end", [](json& t) { t["lanes"][0]["connections"][0]["exitPointIndex"] = 100000; },
         "lanes[0].connections[0]: exit point 100000"},
        {"an exit point below any", [](json& t) { t["lanes"][0]["connections"][0]["exitPointIndex"] = -7; },
         "lanes[0].connections[0]: exit point -7"},
        {"an entry point past the target's end", [](json& t) { t["lanes"][0]["connections"][0]["entryPointIndex"] = 100000; },
         "lanes[0].connections[0]: entry point 100000"},
        {"a negative entry point", [](json& t) { t["lanes"][0]["connections"][0]["entryPointIndex"] = -1; },
         "lanes[0].connections[0]: entry point -1"},
        {"a zero start direction", [](json& t) { t["lanes"][2]["startDirection"] = json::array({0, 0, 0}); },
         "lanes[2].startDirection"},
        {"a zero end direction", [](json& t) { t["lanes"][2]["endDirection"] = json::array({0, 0, 0}); },
         "lanes[2].endDirection"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so the damages do not add up and the error can only
        // come from this one.
        json damaged = world;
        c.damage(damaged);
        RoadGraph graph;
        graph.lanes.emplace_back(42);
        std::string error;
        // The damaged document is written back to text so that it goes through the same entry
        // point as a stored file.
        EXPECT_FALSE(RoadGraphTables::Read(damaged.dump(), graph, error)) << c.what;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
        // However many links a case damages, the message must stay on a single line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
        EXPECT_EQ(graph.lanes.size(), 1u) << c.what << ": a refused text leaves the tables as they were";
    }
}

using NavigationTablesTest = NavigationTest;

// The fixture's four lanes linked at their start; the stored tables replace them and relink the
// live lanes and junctions to the new entries.
TEST_F(NavigationTablesTest, LoadedTablesReplaceTheOldAndRelinkWhatIsAlreadyLoaded) {
    auto junction = LaneNetworkBuilder::AddArea<JunctionArea>("Junction");
    // The id has to be set before the tables are loaded, since it is what ties this junction to
    // node 0 when the load links the junctions.
    junction->graphNodeId = 0;
    const Ref<NavLane> lane = tiles[1]->GetComponentInChildren<NavLane>();
    ASSERT_TRUE(lane);
    // Makes sure the lane is linked to entry 1 of the old tables beforehand, so that the check
    // after the load shows a link that was renewed and not one made for the first time.
    ASSERT_EQ(lane->record.get(), navigation->GetLane(1));
    ASSERT_TRUE(navigation->LoadTables(Tables()));
    // The fixture starts with four lanes and the text holds two, so the size shows that the tables
    // were replaced and not merged.
    ASSERT_EQ(navigation->graph->lanes.size(), 2u);
    EXPECT_EQ(lane->record.get(), navigation->GetLane(1)) << "relinked to the new entry";
    // The link runs both ways: the live lane points at its table entry and the entry points back
    // at the live lane, so a reload has to renew both ends.
    EXPECT_EQ(navigation->GetLane(1)->component, lane);
    EXPECT_EQ(junction->graphNode.get(), navigation->GetNode(0));
    EXPECT_EQ(navigation->GetNode(0)->area, junction);

    // Keeps the graph handle itself, so the comparison below also fails if a refused load swaps in
    // another graph with equal contents.
    const auto before = navigation->graph;
    // The text holds lanes 0 and 1 only, so a link to lane 3 is refused.
    EXPECT_FALSE(navigation->LoadTables(Tables("3")));
    EXPECT_EQ(navigation->graph, before) << "a refused table keeps the loaded one";
}

}  // namespace
}  // namespace longhaul::test
