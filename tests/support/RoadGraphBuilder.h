#pragma once
// Road graphs made in code, without scene objects: lane records with their connections, nodes,
// and the per-lane state of a graph view (enabled, cost bias, polyline).
#include <memory>
#include <vector>

#include "game/world/LaneSearch.h"
#include "game/world/RoadGraph.h"

namespace longhaul::test {

struct RoadGraphBuilder {
    std::shared_ptr<RoadGraph> tables = std::make_shared<RoadGraph>();
    std::vector<RoadGraphView::LaneState> states;

    int AddLane(const Vector3& start = Vector3(), int nodeIndex = -1) {
        LaneRecord lane(int(tables->lanes.size()));
        lane.startPoint = start;
        lane.nodeIndex = nodeIndex;
        tables->lanes.push_back(lane);
        states.push_back({});
        return lane.id;
    }
    void Connect(int from, int to, int exit, int entry) {
        tables->lanes[size_t(from)].connections.push_back({to, exit, entry});
    }
    void SetPoints(int lane, std::vector<Vector3> points, bool dense = false) {
        states[size_t(lane)].points = std::make_shared<const std::vector<Vector3>>(std::move(points));
        states[size_t(lane)].densePoints = dense;
    }
    int AddNode(const Vector3& position, std::vector<int> laneIds) {
        RoadGraphNode node;
        node.id = int(tables->nodes.size());
        node.position = position;
        node.laneIds = std::move(laneIds);
        tables->nodes.push_back(node);
        return node.id;
    }
    RoadGraphView View() const { return RoadGraphView::FromTables(tables, states); }
    const LaneRecord* Lane(int id) const { return &tables->lanes[size_t(id)]; }
};

// A start node on a lane, entered at the index; a goal node reached at or before the index.
inline LaneSearchNode* StartNode(LaneSearchContext& context, const LaneRecord* lane, int entry, const Vector3& goal,
                                 float estimate = 0.0f) {
    LaneSearchNode* node = context.Make(lane, 0.0f, goal);
    node->startPointIndex = entry;
    node->estimate = estimate;
    return node;
}
inline LaneSearchNode* GoalNode(LaneSearchContext& context, const LaneRecord* lane, int target, const Vector3& goal) {
    LaneSearchNode* node = context.Make(lane, 0.0f, goal);
    node->targetPointIndex = target;
    return node;
}

}  // namespace longhaul::test
