/*
 * Reads the lane and node tables from JSON text and refuses them as a whole at the first value
 * that breaks a rule. Small typed readers (Member, Int, Float, Vec, Ids, List) check one value
 * each and throw a TableError that carries the path to it; Read catches it and turns it into the
 * error text. Lanes are read first, then their links are checked against the complete lane table,
 * then nodes are read, whose transitions look back at the lanes. The caller's graph is replaced
 * only after everything has passed.
 */
#include "game/world/RoadGraphTables.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

namespace longhaul {
namespace {

using json = nlohmann::json;

// A refusal naming where it happened.
struct TableError {
    // The path and the complaint joined, for example "lanes[3].length: negative".
    std::string what;
};

[[noreturn]] void Refuse(const std::string& where, const std::string& what) { throw TableError{where + ": " + what}; }

// The result refers into the parsed document and is valid only as long as that document lives. The
// object test comes first because a lookup by name makes sense only on an object.
const json& Member(const json& object, const char* name, const std::string& where) {
    if (!object.is_object()) Refuse(where, "not an object");
    const auto it = object.find(name);
    if (it == object.end()) Refuse(where, std::string("no \"") + name + "\"");
    return *it;
}

int Int(const json& value, const std::string& where) {
    // A number written with a fraction, even 7.0, is not an integer to the JSON library and is
    // refused.
    if (!value.is_number_integer()) Refuse(where, "not a whole number");
    // Read wide and narrowed only after the range test, so 3000000000 is refused instead of
    // wrapping into some other int.
    const auto n = value.get<long long>();
    if (n < -1000000000LL || n > 1000000000LL) Refuse(where, "out of range");
    return int(n);
}

float Float(const json& value, const std::string& where) {
    if (!value.is_number()) Refuse(where, "not a number");
    const float f = value.get<float>();
    // Checked after the narrowing to float, since a number can fit a double and still be beyond
    // the range of a float.
    if (!std::isfinite(f)) Refuse(where, "not finite");
    return f;
}

Vector3 Vec(const json& value, const std::string& where) {
    if (!value.is_array() || value.size() != 3) Refuse(where, "not three numbers");
    return Vector3(Float(value[0], where), Float(value[1], where), Float(value[2], where));
}

// Ids into a table of `count` entries; -1 is allowed where `allowNone`.
std::vector<int> Ids(const json& value, size_t count, bool allowNone, const std::string& where) {
    if (!value.is_array()) Refuse(where, "not a list");
    std::vector<int> ids;
    ids.reserve(value.size());
    for (const json& item : value) {
        const int id = Int(item, where);
        // With a count of 5 the ids 0 to 4 pass and 5 is refused. The test for negative ids comes
        // before the cast to size_t, which would turn them into huge numbers.
        if (!(allowNone && id == -1) && (id < 0 || size_t(id) >= count)) Refuse(where, "id " + std::to_string(id) + " is outside the table");
        ids.push_back(id);
    }
    return ids;
}

// The world tool stores each lane's end directions normalised.
void CheckDirection(const Vector3& direction, const std::string& where) {
    // Lengths from about 0.99 to 1.01 pass, which leaves room for rounding in the stored digits; a
    // zero vector is refused.
    if (std::fabs(direction.magnitude() - 1.0f) > 0.01f) Refuse(where, "not a unit direction");
}

// The highest point index a lane's polyline can have: its points lie a point step apart along
// the longest of its traffic lanes, which in a bend runs somewhat longer than their mean length.
int HighestPointIndex(const LaneRecord& lane) {
    // A lane of 100 m outside a junction has a spacing of 10 m: 100 * 1.5 / 10 = 15, plus 2 gives
    // 17. Inside a junction 12 m at 1 m spacing gives 18 + 2 = 20. The cap at 1e9 is applied
    // before the cast, so a huge length cannot overflow the int. The spacing depends on nodeIndex,
    // which must be set by then.
    return int(std::min(1e9, std::ceil(double(lane.length) * 1.5 / double(lane.PointSpacing())) + 2.0));
}

// How far a link may reach from the point it leaves to the point it enters.
constexpr float kLinkReach = 100.0f;

// A link leaves a point of its lane and enters a point of the target lane close by: both points
// exist, and the two lanes lie within reach of each other.
void CheckLink(const LaneRecord& lane, const LaneRecord& target, const LaneConnection& link, const std::string& where) {
    // A negative exit index means "anywhere on the lane"; -1 is how the tables write it.
    if (link.exitPointIndex < -1 || link.exitPointIndex > HighestPointIndex(lane))
        Refuse(where, "exit point " + std::to_string(link.exitPointIndex) + " is not a point of the lane");
    // Unlike the exit, the entry has no "anywhere" value: -1 is refused here.
    if (link.entryPointIndex < 0 || link.entryPointIndex > HighestPointIndex(target))
        Refuse(where, "entry point " + std::to_string(link.entryPointIndex) + " is not a point of lane " +
                          std::to_string(target.id));
    // Only the start points are compared, so the limit allows for the link leaving at the far end
    // of one lane and entering at the far end of the other. Lanes of 200 m and 300 m may start up
    // to 200 + 300 + 100 = 600 m apart.
    const float apart = Vector3::Distance(lane.startPoint, target.startPoint);
    if (apart > lane.length + target.length + kLinkReach)
        Refuse(where, "lane " + std::to_string(target.id) + " lies " + std::to_string(int(apart)) + " m away");
}

// Returns a list that may be empty; an absent member is refused by Member, so a lane without links
// still has to write an empty list.
const json& List(const json& object, const char* name, const std::string& where) {
    const json& value = Member(object, name, where);
    if (!value.is_array()) Refuse(where + "." + name, "not a list");
    return value;
}

}  // namespace

// Returns true with the graph in out and error untouched, or false with the reason in error and
// out as it was.
bool RoadGraphTables::Read(std::string_view text, RoadGraph& out, std::string& error) {
    // With exceptions switched off, broken text gives a discarded value instead of a throw, so it
    // is handled before the try block.
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        error = "the navigation tables are not JSON";
        return false;
    }
    try {
        const json& lanes = List(root, "lanes", "tables");
        const json& nodes = List(root, "nodes", "tables");
        RoadGraph graph;
        // The list sizes in the document serve as the table sizes for the id checks below, because
        // neither table is complete while lanes are being read.
        graph.lanes.reserve(lanes.size());
        for (size_t i = 0; i < lanes.size(); ++i) {
            const json& l = lanes[i];
            const std::string at = "lanes[" + std::to_string(i) + "]";
            // Fields that are not read here keep their defaults: the lane is enabled, has no cost
            // bias and has no scene component until a NavLane links itself.
            LaneRecord lane(Int(Member(l, "id", at), at + ".id"));
            // Code that holds a lane id uses it directly as an index into the table, so a gap or a
            // swapped entry would lead to the wrong lane.
            if (lane.id != int(i)) Refuse(at, "id " + std::to_string(lane.id) + " is not its index");
            lane.startPoint = Vec(Member(l, "startPoint", at), at + ".startPoint");
            lane.endPoint = Vec(Member(l, "endPoint", at), at + ".endPoint");
            lane.startDirection = Vec(Member(l, "startDirection", at), at + ".startDirection");
            lane.endDirection = Vec(Member(l, "endDirection", at), at + ".endDirection");
            lane.length = Float(Member(l, "length", at), at + ".length");
            if (lane.length < 0.0f) Refuse(at + ".length", "negative");
            CheckDirection(lane.startDirection, at + ".startDirection");
            CheckDirection(lane.endDirection, at + ".endDirection");
            lane.nodeIndex = Int(Member(l, "nodeIndex", at), at + ".nodeIndex");
            // -1 stands for a lane outside any junction node and also selects the 10 m point
            // spacing. With 4 nodes the values -1 to 3 pass.
            if (lane.nodeIndex < -1 || (lane.nodeIndex >= 0 && size_t(lane.nodeIndex) >= nodes.size()))
                Refuse(at + ".nodeIndex", "node " + std::to_string(lane.nodeIndex) + " is outside the table");
            lane.nodeIds = Ids(Member(l, "nodeIds", at), nodes.size(), false, at + ".nodeIds");
            lane.siblingIds = Ids(Member(l, "siblingIds", at), lanes.size(), false, at + ".siblingIds");
            const json& selfLinked = Member(l, "selfLinked", at);
            if (!selfLinked.is_boolean()) Refuse(at + ".selfLinked", "not true or false");
            lane.selfLinked = selfLinked.get<bool>();
            const json& connections = List(l, "connections", at);
            for (size_t c = 0; c < connections.size(); ++c) {
                const std::string cat = at + ".connections[" + std::to_string(c) + "]";
                const json& cj = connections[c];
                LaneConnection connection;
                connection.targetLaneId = Int(Member(cj, "targetLaneId", cat), cat);
                if (connection.targetLaneId < 0 || size_t(connection.targetLaneId) >= lanes.size())
                    Refuse(cat, "lane " + std::to_string(connection.targetLaneId) + " is outside the table");
                // HasConnectionTo already answers true for a lane's own id, without a link in the
                // list.
                if (connection.targetLaneId == lane.id) Refuse(cat, "leads the lane into itself");
                connection.exitPointIndex = Int(Member(cj, "exitPointIndex", cat), cat);
                connection.entryPointIndex = Int(Member(cj, "entryPointIndex", cat), cat);
                lane.connections.push_back(connection);
            }
            graph.lanes.push_back(std::move(lane));
        }
        // The links against the lanes at both of their ends.
        for (const LaneRecord& lane : graph.lanes) {
            for (size_t c = 0; c < lane.connections.size(); ++c) {
                const std::string cat = "lanes[" + std::to_string(lane.id) + "].connections[" + std::to_string(c) + "]";
                const LaneConnection& connection = lane.connections[c];
                // A link may name a lane further down the list, whose length and start point are
                // known only once the first loop is done. The index is in range because that loop
                // checked it.
                const LaneRecord& target = graph.lanes[size_t(connection.targetLaneId)];
                CheckLink(lane, target, connection, cat);
            }
        }
        graph.nodes.reserve(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            const json& n = nodes[i];
            const std::string at = "nodes[" + std::to_string(i) + "]";
            RoadGraphNode node;
            node.id = Int(Member(n, "id", at), at + ".id");
            // The same rule as for lanes: a node's id is its place in the table.
            if (node.id != int(i)) Refuse(at, "id " + std::to_string(node.id) + " is not its index");
            node.position = Vec(Member(n, "position", at), at + ".position");
            node.radius = Float(Member(n, "radius", at), at + ".radius");
            if (node.radius < 0.0f) Refuse(at + ".radius", "negative");
            node.laneIds = Ids(Member(n, "laneIds", at), lanes.size(), false, at + ".laneIds");
            node.laneIdList = Ids(Member(n, "laneIdList", at), lanes.size(), false, at + ".laneIdList");
            node.exits = Ids(Member(n, "exits", at), lanes.size(), false, at + ".exits");
            const json& transitions = List(n, "transitions", at);
            for (size_t t = 0; t < transitions.size(); ++t) {
                const std::string tat = at + ".transitions[" + std::to_string(t) + "]";
                const json& tj = transitions[t];
                RoadGraphTransition transition;
                // The single id is wrapped in a list of one so that Ids applies its range check;
                // the result then has exactly one entry to take.
                transition.fromLaneId = Ids(json::array({Member(tj, "fromLaneId", tat)}), lanes.size(), false, tat + ".fromLaneId")[0];
                transition.toLaneId = Ids(json::array({Member(tj, "toLaneId", tat)}), lanes.size(), false, tat + ".toLaneId")[0];
                // Here -1 is accepted as an entry, so code that walks the via lanes has to expect
                // it before indexing the table.
                transition.viaLaneIds = Ids(Member(tj, "viaLaneIds", tat), lanes.size(), true, tat + ".viaLaneIds");
                // A transition runs from its lane on through the links: that lane leads somewhere.
                if (graph.lanes[size_t(transition.fromLaneId)].connections.empty())
                    Refuse(tat + ".fromLaneId", "lane " + std::to_string(transition.fromLaneId) + " leads to no lane");
                node.transitions.push_back(std::move(transition));
            }
            graph.nodes.push_back(std::move(node));
        }
        // The last step, so that a refusal anywhere above leaves the caller's graph alone.
        out = std::move(graph);
        return true;
    } catch (const TableError& e) {
        error = "the navigation tables: " + e.what;
        return false;
    } catch (const json::exception& e) {
        // Errors raised by the JSON library itself end the same way as the checks' own refusals,
        // so neither kind leaves this function as an exception.
        error = std::string("the navigation tables: ") + e.what();
        return false;
    }
}

}  // namespace longhaul
