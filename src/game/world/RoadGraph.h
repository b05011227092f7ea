#pragma once
// The navigation graph: lanes (LaneRecord) joined by their connections (LaneConnection), and the
// graph nodes (RoadGraphNode) of the junctions where route starts and goals are looked up. A
// lane's and a node's id is its index in its table.
//
// The tables (RoadGraph) are built by the world tool and never change shape at run time. Only
// three fields of a lane change, on the main thread, when a tile's NavLane links itself to the
// table: component, costBias and enabled. The route worker never reads them from the records: it
// reads the per-request copy in a RoadGraphView.
#include <memory>
#include <vector>

#include "game/Platform.h"
#include "game/traffic/LaneNetwork.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

struct LaneConnection {
    int targetLaneId = 0;
    // On the own lane's polyline; negative = anywhere.
    int exitPointIndex = 0;
    // On the target lane's polyline.
    int entryPointIndex = 0;

    bool operator==(const LaneConnection&) const = default;
};

// What a search step reads of a lane comes first, in one cache line: the record is aligned to
// one, and a search over a large table misses the cache on nearly every lane it reaches.
struct alignas(64) LaneRecord {
    LaneRecord() = default;
    explicit LaneRecord(int laneId) : id(laneId) {}

    int id = 0;
    Vector3 startPoint;
    Vector3 endDirection;
    int nodeIndex = -1;
    // Sorted ascending by exitPointIndex (SortConnections).
    std::vector<LaneConnection> connections;
    float length = 0.0f;
    Vector3 endPoint;
    float costBias = 0.0f;
    std::vector<int> nodeIds;
    std::vector<int> siblingIds;
    // The lane's scene component; may be missing or destroyed. Main thread only.
    Ref<NavLane> component;
    Vector3 startDirection;
    bool selfLinked = false;
    bool enabled = true;
    std::vector<Vector3> mapPoints;

    // The point spacing of the lane: 1 m inside a junction node, 10 m otherwise.
    float PointSpacing() const { return nodeIndex == -1 ? 10.0f : 1.0f; }
    float LaneSpanCost(int fromIndex, int toIndex) const { return float(toIndex - fromIndex) * PointSpacing(); }
    // The length driven on this lane from startIndex to where it leaves for the target (entering
    // it at targetEntry, -1 = any); 0 when it does not lead there or startIndex is below 1.
    float GetLaneTransitionCost(const LaneRecord& target, int startIndex, int targetEntry) const {
        if (startIndex < 1) return 0.0f;
        for (const LaneConnection& c : connections)
            if (c.targetLaneId == target.id && (targetEntry == -1 || c.entryPointIndex == targetEntry) &&
                c.exitPointIndex >= startIndex)
                return LaneSpanCost(startIndex, c.exitPointIndex);
        for (const LaneConnection& c : connections)
            if (c.targetLaneId == target.id) return LaneSpanCost(startIndex, c.exitPointIndex);
        return 0.0f;
    }
    void SortConnections();
    bool HasConnectionTo(int laneId) const;
    bool TryGetConnection(int laneId, LaneConnection& out) const;
    bool Equals(const LaneRecord* other) const { return other && other->id != -1 && other->id == id; }
};

// Content authors a NavLane's record by its id alone: "record": { "id": 7 }.
ENGINE_REFLECT_DECLARE_CLASS(LaneRecord);

struct RoadGraphTransition {
    int fromLaneId = 0;
    int toLaneId = 0;
    std::vector<int> viaLaneIds;
};

struct RoadGraphNode {
    // The node's lanes in its two forms: table indices while the node is stored, table entries
    // while it is in use (ResolveLaneRefs and StoreLaneRefs turn one into the other).
    std::vector<int> laneIndices;
    std::vector<const LaneRecord*> laneRefs;
    std::vector<int> laneIdList;
    std::vector<int> exits;
    Vector3 position;
    int id = -1;
    float radius = 0.0f;
    // The lanes offered as route start and goal candidates.
    std::vector<int> laneIds;
    std::vector<RoadGraphTransition> transitions;
    // The junction area standing for the node (JunctionArea::LinkGraphNode). Main thread only.
    Ref<JunctionArea> area;

    void AddLaneId(int laneId);
    bool Equals(const RoadGraphNode* other) const;
    // Through the registered navigation manager's lane table; nothing without one. Resolving
    // runs when there are fewer references than indices, storing when there are more.
    void ResolveLaneRefs();
    void StoreLaneRefs();
    // Build time: for each lane touching the node and each exit, the transition through the
    // lanes the traffic network passes from the one to the other (first traffic lane that
    // reaches the exit's lane group).
    void BuildTransitions();
};

// The lane and node tables, shared by the manager, the NavLanes and the route worker.
struct RoadGraph {
    std::vector<LaneRecord> lanes;
    std::vector<RoadGraphNode> nodes;
};

// A lane's polyline as its NavLane holds it: immutable once built, shared with every snapshot.
using LanePoints = std::shared_ptr<const std::vector<Vector3>>;

// What a search and the route point assembly read of the graph: the shared tables, and per lane
// the fields that change at run time, as they were when the view was taken.
class RoadGraphView {
public:
    struct LaneState {
        bool enabled = true;
        float costBias = 0.0f;
        // Null when the lane had no live NavLane.
        LanePoints points;
        bool densePoints = false;
    };

    RoadGraphView() = default;
    // Copies the changing fields of every lane; reads the NavLanes, so main thread only.
    static RoadGraphView Take(std::shared_ptr<const RoadGraph> graph);

    const RoadGraph* graph() const { return graph_.get(); }
    int laneCount() const { return graph_ ? int(graph_->lanes.size()) : 0; }
    const LaneRecord* GetLane(int index) const {
        if (!graph_ || index < 0 || index >= int(graph_->lanes.size())) return nullptr;
        return &graph_->lanes[size_t(index)];
    }
    const RoadGraphNode* GetNode(int index) const;
    // Asks the cache for the lane's record and search fields ahead of their use.
    void Prefetch(int index) const {
        if (!graph_ || index < 0 || index >= int(graph_->lanes.size())) return;
        __builtin_prefetch(&graph_->lanes[size_t(index)]);
        __builtin_prefetch(&search_[size_t(index)]);
    }
    bool Enabled(int laneId) const { return search_[size_t(laneId)].enabled; }
    float CostBias(int laneId) const { return search_[size_t(laneId)].costBias; }
    // The lane's points, null when it had no live NavLane.
    const std::vector<Vector3>* Points(int laneId) const { return states_[size_t(laneId)].points.get(); }
    bool HasNavLane(int laneId) const { return states_[size_t(laneId)].points != nullptr; }
    bool DensePoints(int laneId) const { return states_[size_t(laneId)].densePoints; }

    // For graphs made without scene objects (the benchmark, tests): every lane enabled with its
    // record's bias and the given points.
    static RoadGraphView FromTables(std::shared_ptr<const RoadGraph> graph, std::vector<LaneState> states);

private:
    // The two fields a search step reads, apart from the rest, so that they pack densely.
    struct SearchState {
        float costBias = 0.0f;
        bool enabled = true;
    };
    void TakeSearchStates();

    std::shared_ptr<const RoadGraph> graph_;
    std::vector<LaneState> states_;
    std::vector<SearchState> search_;
};

}  // namespace longhaul
