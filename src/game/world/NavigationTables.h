#pragma once
// The navigation tables of the content pack (the world tool writes them beside the tiles): the
// lane table and the node table, read into a road graph.
//
//   { "lanes": [ { "id", "startPoint", "endPoint", "startDirection", "endDirection", "length",
//                  "nodeIndex", "nodeIds", "siblingIds", "selfLinked",
//                  "connections": [ { "targetLaneId", "exitPointIndex", "entryPointIndex" } ] } ],
//     "nodes": [ { "id", "position", "radius", "laneIds", "laneIdList", "exits",
//                  "transitions": [ { "fromLaneId", "toLaneId", "viaLaneIds" } ] } ] }
//
// A lane's id is its place in the lane table and a node's id its place in the node table; the
// reader refuses tables where they are not, and ids out of range anywhere.
#include <filesystem>
#include <string>
#include <string_view>

namespace longhaul {

struct RoadGraph;

// Reads the tables into `graph` (replacing what it held); false, with `error` naming the table,
// the entry and the field, when they do not read. `graph` is left untouched then.
bool ReadNavigationTables(std::string_view text, RoadGraph& graph, std::string& error);
// The same from a file.
bool LoadNavigationTables(const std::filesystem::path& file, RoadGraph& graph, std::string& error);

}  // namespace longhaul
