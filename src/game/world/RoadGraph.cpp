/*
 * Answers lookups on the lane and node tables and takes the per-request copy of the lane fields
 * that change at run time. RoadGraphView::Take reads each lane's NavLane into states_, then
 * derives the smaller search_ table from it; both are indexed by lane id, like the shared tables.
 * Points are shared by pointer, so a view keeps a lane's polyline alive even after its NavLane
 * lets go of it.
 */
#include "game/world/RoadGraph.h"

#include <algorithm>

#include "game/world/NavLane.h"

namespace longhaul {

void LaneRecord::SortConnections() {
    // Stable, so links with the same exit index keep their order.
    std::stable_sort(connections.begin(), connections.end(),
                     [](const LaneConnection& a, const LaneConnection& b) { return a.exitPointIndex < b.exitPointIndex; });
}

bool LaneRecord::HasConnectionTo(int laneId) const {
    if (laneId == id) return true;
    return std::any_of(connections.begin(), connections.end(), [&](const LaneConnection& c) { return c.targetLaneId == laneId; });
}

bool LaneRecord::TryGetConnection(int laneId, LaneConnection& out) const {
    for (const LaneConnection& c : connections)
        if (c.targetLaneId == laneId) {
            out = c;
            return true;
        }
    out = LaneConnection{};
    return false;
}

void RoadGraphNode::AddLaneId(int laneId) {
    if (std::find(laneIdList.begin(), laneIdList.end(), laneId) == laneIdList.end()) laneIdList.push_back(laneId);
}

bool RoadGraphNode::Equals(const RoadGraphNode* other) const {
    if (!other) return false;
    // An id decides when this node has one; a node still at -1 is matched by position, to within
    // 0.00001 m.
    if (id != -1) return other->id == id;
    return (other->position - position).sqrMagnitude() < 1e-10f;
}

const RoadGraphNode* RoadGraphView::GetNode(int index) const {
    if (!graph_ || index < 0 || index >= int(graph_->nodes.size())) return nullptr;
    return &graph_->nodes[size_t(index)];
}

RoadGraphView RoadGraphView::Take(std::shared_ptr<const RoadGraph> graph) {
    RoadGraphView view;
    if (graph) {
        view.states_.reserve(graph->lanes.size());
        for (const LaneRecord& lane : graph->lanes) {
            LaneState state{lane.enabled, lane.costBias, nullptr, false};
            if (NavLane* nav = lane.component.get()) {
                state.points = nav->sharedPoints();
                state.densePoints = nav->densePoints;
                // A live NavLane whose polyline was never built counts as one without points.
                if (!state.points) state.points = std::make_shared<const std::vector<Vector3>>();
            }
            view.states_.push_back(std::move(state));
        }
    }
    view.graph_ = std::move(graph);
    // search_ is filled from states_, so this has to come after the loop.
    view.TakeSearchStates();
    return view;
}

void RoadGraphView::TakeSearchStates() {
    search_.clear();
    search_.reserve(states_.size());
    for (const LaneState& state : states_) search_.push_back({state.costBias, state.enabled});
}

RoadGraphView RoadGraphView::FromTables(std::shared_ptr<const RoadGraph> graph, std::vector<LaneState> states) {
    RoadGraphView view;
    view.graph_ = std::move(graph);
    view.states_ = std::move(states);
    // A short list is filled up with default states and a long one is cut, so that each lane id of
    // the graph has an entry to index.
    view.states_.resize(size_t(view.laneCount()));
    view.TakeSearchStates();
    return view;
}

ENGINE_REFLECT_DEFINE_CLASS(LaneRecord, "LaneRecord", Field("id", &LaneRecord::id));

}  // namespace longhaul
