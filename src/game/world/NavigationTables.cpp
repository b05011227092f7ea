/*
 * Turns JSON text into a road graph, checking the type of what it takes and the range of the ids
 * as it goes. Small helpers fetch one value each and throw a message that carries the path to the
 * bad value. The walk over the tables uses them for the lanes first and then the nodes, and the
 * public reader turns a throw into a false return with that message. The graph is built in a local
 * and moved to the caller only when the walk has ended. The file variant adds reading the bytes
 * and puts the file's path before the message.
 */
#include "game/world/NavigationTables.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/world/RoadGraph.h"

namespace longhaul {
namespace {

using json = nlohmann::json;

// 64 shifted left by 20 is 67,108,864 bytes. A text of exactly that size still passes, because the
// reader refuses only larger ones.
constexpr std::size_t kMaxTableBytes = 64u << 20;

// Thrown by the helpers and caught in ReadNavigationTables. It does not derive from
// std::exception, so a handler for that type would not catch it.
struct Bad {
    std::string what;
};

// The result refers into `j`, so the parsed document must outlive it. Testing first turns a
// missing field, or a value that is no object, into a Bad with its path instead of an exception of
// the JSON library.
const json& At(const json& j, const char* field, const std::string& where) {
    if (!j.is_object() || !j.contains(field)) throw Bad{where + ": no field " + field};
    return j.at(field);
}

float Number(const json& j, const char* field, const std::string& where) {
    const json& v = At(j, field, where);
    // Whole numbers pass here too: 12 is read as readily as 12.5.
    if (!v.is_number() || !std::isfinite(v.get<double>())) throw Bad{where + "." + field + ": not a finite number"};
    return v.get<float>();
}

int Integer(const json& j, const char* field, const std::string& where) {
    const json& v = At(j, field, where);
    // A literal with a fraction part is refused even when the fraction is zero: 3 passes, 3.0 does
    // not.
    if (!v.is_number_integer()) throw Bad{where + "." + field + ": not a whole number"};
    return v.get<int>();
}

Vector3 Vec(const json& j, const char* field, const std::string& where) {
    const json& v = At(j, field, where);
    if (!v.is_array() || v.size() != 3) throw Bad{where + "." + field + ": not three numbers"};
    Vector3 out;
    // The pointers let the loop fill x, y and z by index, so all three share one check.
    float* parts[3] = {&out.x, &out.y, &out.z};
    for (size_t i = 0; i < 3; ++i) {
        if (!v[i].is_number() || !std::isfinite(v[i].get<double>())) throw Bad{where + "." + field + ": not three numbers"};
        *parts[i] = v[i].get<float>();
    }
    return out;
}

// Ids below `limit`; -1 passes only with `allowNone`.
std::vector<int> Ids(const json& j, const char* field, const std::string& where, int limit, bool allowNone = false) {
    const json& v = At(j, field, where);
    if (!v.is_array()) throw Bad{where + "." + field + ": not a list"};
    std::vector<int> out;
    out.reserve(v.size());
    for (const json& e : v) {
        if (!e.is_number_integer()) throw Bad{where + "." + field + ": not a list of whole numbers"};
        const int id = e.get<int>();
        // With a limit of 3 the ids 0, 1 and 2 pass and 3 is refused. With a limit of 0 only an
        // empty list gets through.
        if ((id < 0 && !(allowNone && id == -1)) || id >= limit) throw Bad{where + "." + field + ": id " + std::to_string(id) + " out of range"};
        out.push_back(id);
    }
    return out;
}

// Appends to `graph`, which must come in empty: the id checks compare with the loop index, and
// that equals the place in the vector only when nothing was there before.
void Read(const json& doc, RoadGraph& graph) {
    const json& lanes = At(doc, "lanes", "tables");
    const json& nodes = At(doc, "nodes", "tables");
    if (!lanes.is_array() || !nodes.is_array()) throw Bad{"tables: lanes and nodes must be lists"};
    // Both counts are taken before either table is walked, so a lane may name a node or a later
    // lane that has not been read yet.
    const int laneCount = int(lanes.size());
    const int nodeCount = int(nodes.size());
    for (int i = 0; i < laneCount; ++i) {
        const json& l = lanes[size_t(i)];
        const std::string where = "lanes[" + std::to_string(i) + "]";
        LaneRecord& lane = graph.lanes.emplace_back(Integer(l, "id", where));
        if (lane.id != i) throw Bad{where + ".id: " + std::to_string(lane.id) + " is not its place in the table"};
        lane.startPoint = Vec(l, "startPoint", where);
        lane.endPoint = Vec(l, "endPoint", where);
        lane.startDirection = Vec(l, "startDirection", where);
        lane.endDirection = Vec(l, "endDirection", where);
        lane.length = Number(l, "length", where);
        lane.nodeIndex = Integer(l, "nodeIndex", where);
        // -1 is accepted besides real indices: with 5 nodes, -1 to 4 pass.
        if (lane.nodeIndex < -1 || lane.nodeIndex >= nodeCount) throw Bad{where + ".nodeIndex: out of range"};
        lane.nodeIds = Ids(l, "nodeIds", where, nodeCount);
        lane.siblingIds = Ids(l, "siblingIds", where, laneCount);
        const json& selfLinked = At(l, "selfLinked", where);
        if (!selfLinked.is_boolean()) throw Bad{where + ".selfLinked: not true or false"};
        lane.selfLinked = selfLinked.get<bool>();
        const json& connections = At(l, "connections", where);
        if (!connections.is_array()) throw Bad{where + ".connections: not a list"};
        for (size_t k = 0; k < connections.size(); ++k) {
            const std::string at = where + ".connections[" + std::to_string(k) + "]";
            LaneConnection c;
            c.targetLaneId = Integer(connections[k], "targetLaneId", at);
            if (c.targetLaneId < 0 || c.targetLaneId >= laneCount) throw Bad{at + ".targetLaneId: out of range"};
            c.exitPointIndex = Integer(connections[k], "exitPointIndex", at);
            c.entryPointIndex = Integer(connections[k], "entryPointIndex", at);
            lane.connections.push_back(c);
        }
        // Sorting waits until the last connection is in; one added afterwards would not be in
        // order.
        lane.SortConnections();
    }
    for (int i = 0; i < nodeCount; ++i) {
        const json& n = nodes[size_t(i)];
        const std::string where = "nodes[" + std::to_string(i) + "]";
        RoadGraphNode& node = graph.nodes.emplace_back();
        node.id = Integer(n, "id", where);
        if (node.id != i) throw Bad{where + ".id: " + std::to_string(node.id) + " is not its place in the table"};
        node.position = Vec(n, "position", where);
        node.radius = Number(n, "radius", where);
        node.laneIds = Ids(n, "laneIds", where, laneCount);
        node.laneIdList = Ids(n, "laneIdList", where, laneCount);
        node.exits = Ids(n, "exits", where, laneCount);
        // Stored form: the node's lanes as table indices (a lane's id is its index).
        node.laneIndices = node.laneIdList;
        const json& transitions = At(n, "transitions", where);
        if (!transitions.is_array()) throw Bad{where + ".transitions: not a list"};
        for (size_t k = 0; k < transitions.size(); ++k) {
            const std::string at = where + ".transitions[" + std::to_string(k) + "]";
            RoadGraphTransition t;
            t.fromLaneId = Integer(transitions[k], "fromLaneId", at);
            t.toLaneId = Integer(transitions[k], "toLaneId", at);
            if (t.fromLaneId < 0 || t.fromLaneId >= laneCount || t.toLaneId < 0 || t.toLaneId >= laneCount)
                throw Bad{at + ": lane out of range"};
            // The only list in these tables in which -1 may stand among the lane ids.
            t.viaLaneIds = Ids(transitions[k], "viaLaneIds", at, laneCount, true);
            node.transitions.push_back(std::move(t));
        }
    }
}

}  // namespace

bool ReadNavigationTables(std::string_view text, RoadGraph& graph, std::string& error) {
    if (text.size() > kMaxTableBytes) {
        error = "tables: larger than " + std::to_string(kMaxTableBytes >> 20) + " MB";
        return false;
    }
    // The last argument turns parse exceptions off. Malformed text comes back as a discarded
    // value, which the next test looks for.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "tables: not JSON";
        return false;
    }
    RoadGraph read;
    try {
        Read(doc, read);
    } catch (const Bad& bad) {
        error = bad.what;
        return false;
    }
    graph = std::move(read);
    return true;
}

bool LoadNavigationTables(const std::filesystem::path& file, RoadGraph& graph, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!ReadNavigationTables(text.str(), graph, error)) {
        // Puts the path before the reader's message, as in "<path>: lanes[3].length: not a finite
        // number".
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

}  // namespace longhaul
