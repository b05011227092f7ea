/*
 * Supplies the nodes and edges of a path search over lanes. The context hands both out from its
 * pools, and Expand turns each usable connection of a node's lane into a successor node with a
 * PathStep leading to it. Costs build up along the way in travelled, while score adds the
 * remaining distance and a lane bias for ranking.
 */
#include "game/world/LaneSearch.h"

namespace longhaul {

void LaneSearchContext::ReleaseAll() {
    // Nodes and edges point at each other, so both pools are released together.
    nodes_.ReleaseAll();
    edges_.ReleaseAll();
}

// Sets only these four fields; the caller must fill in the rest, as Make and Expand do.
LaneSearchNode* LaneSearchContext::Acquire(const LaneRecord* lane, float score, const Vector3& goal) {
    LaneSearchNode* node = nodes_.Take();
    node->payload = lane;
    node->score = score;
    node->goal = goal;
    node->context = this;
    return node;
}

LaneSearchNode* LaneSearchContext::Make(const LaneRecord* lane, float score, const Vector3& goal) {
    LaneSearchNode* node = Acquire(lane, score, goal);
    node->edges.clear();
    node->cameFrom = nullptr;
    node->estimate = 0.0f;
    node->direction = Vector3();
    node->travelled = 0.0f;
    node->startPointIndex = 0;
    node->targetPointIndex = 0;
    node->mapFlag = true;
    node->payload = lane;
    node->score = score;
    node->goal = goal;
    node->context = this;
    return node;
}

PathStep* LaneSearchContext::AcquireEdge() { return edges_.Take(); }

void LaneSearchNode::Expand() {
    edges.clear();
    const RoadGraphView& view = *context->view();
    const LaneRecord& lane = *payload;
    // The lanes reached lie far apart in a large table: all are asked for before the first is read.
    SearchScratch<LaneRecord>& search = context->scratch;
    for (const LaneConnection& c : lane.connections) {
        view.Prefetch(c.targetLaneId);
        search.PrefetchState(c.targetLaneId);
    }
    for (const LaneConnection& c : lane.connections) {
        // A connection that leaves the lane before the point where this node starts lies behind
        // it: from start 12, exit 8 is skipped and 12 is kept. A negative exit is exempt from the
        // test.
        if (c.exitPointIndex >= 0 && c.exitPointIndex < startPointIndex) continue;
        const LaneRecord* target = view.GetLane(c.targetLaneId);
        if (!target || !view.Enabled(target->id)) continue;
        const float t = lane.GetLaneTransitionCost(*target, startPointIndex, c.entryPointIndex);
        const float d = Vector3::Distance(target->startPoint, goal);
        // The bias only affects the ranking. With travelled 100, t 40, d 300 and bias 20 the score
        // is 460, but the successor carries travelled 140 and the step costs 40.
        const float score = t + d + travelled + view.CostBias(target->id);
        // A successor that the running search would leave out is not made.
        if (search.running && search.Dropped(target->id, c.entryPointIndex, score)) continue;
        // Its links are read if it is expanded, often soon after.
        __builtin_prefetch(target->connections.data());
        LaneSearchNode* next = context->Acquire(target, score, goal);
        next->cameFrom = nullptr;
        next->edges.clear();
        next->direction = target->endDirection;
        next->mapFlag = mapFlag;
        next->travelled = travelled + t;
        next->estimate = d;
        next->startPointIndex = c.entryPointIndex;
        // This is the exit point on the lane being left, while startPointIndex is the entry point
        // on the target lane.
        next->targetPointIndex = c.exitPointIndex;
        PathStep* step = context->AcquireEdge();
        step->cost = t;
        step->from = this;
        step->to = next;
        step->lane = target;
        step->entryPointIndex = c.entryPointIndex;
        step->exitPointIndex = c.exitPointIndex;
        edges.push_back(step);
    }
}

// Compares lane ids only, so two nodes entering one lane at different points are the same; a node
// without a lane matches none.
bool LaneSearchNode::IsSame(const SearchNode& other) const {
    return other.payload && payload && other.payload->id == payload->id;
}

// Checks the position along the lane, not the lane itself, which is the part IsSame covers. With
// the goal at point 10, entering at 6 reaches it and entering at 14 is already past it.
bool LaneSearchNode::IsGoalReached(const SearchNode& goal) const {
    const auto* g = dynamic_cast<const LaneSearchNode*>(&goal);
    return g && g->targetPointIndex >= startPointIndex;
}

}  // namespace longhaul
