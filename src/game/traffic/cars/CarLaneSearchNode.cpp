/*
 * Expands a lane-level route search, one lane per node, and owns the memory it uses. Expand
 * creates the links of a node through Child, which asks the shared context for a node and an edge
 * and passes the lane-change settings on. The context hands out raw pointers and numbers the
 * lanes, so ReleaseAll may run only when no path or node from the search is still in use.
 */
#include "game/traffic/cars/CarLaneSearchNode.h"

#include <cstdlib>

namespace longhaul::cars {

// The child inherits the lane changes made so far; callers that move sideways raise the count
// afterwards. linkCost goes on the edge only, and score on the node only.
CarLaneSearchNode* CarLaneSearchNode::Child(const TrafficCarLane& lane, float score, float linkCost) {
    CarLaneSearchNode* child = context->Make(lane, score, goal);
    child->allowLaneChanges = allowLaneChanges;
    child->allowOtherLaneAtEnd = allowOtherLaneAtEnd;
    child->maxLaneChanges = maxLaneChanges;
    child->limitLaneChanges = limitLaneChanges;
    child->laneChanges = laneChanges;
    SearchEdge<TrafficCarLane>* edge = context->MakeEdge();
    edge->from = this;
    edge->to = child;
    edge->cost = linkCost;
    edges.push_back(edge);
    return child;
}

void CarLaneSearchNode::Expand() {
    edges.clear();
    const TrafficCarLane& lane = *payload;
    const float length = lane.path.GetLength();
    const auto follow = [&](const TrafficCarLane& next) {
        // With a lane of length 100 and score 10, a next lane of length 50 ending 200 from the
        // goal scores 0.7 * 200 + 110 + 50 = 300, over an edge that costs 100.
        const float d = Vector3::Distance(next.GetEndPoint(), goal);
        CarLaneSearchNode* child =
            Child(next, kDistanceWeight * d + (length + score) + next.path.GetLength(), length);
        child->estimate = d;
        child->laneChangeStep = 0.0f;
        return child;
    };
    for (const Ref<TrafficCarLane>& next : lane.nextLanes)
        if (next && next->open) follow(*next);

    const TrafficCarLaneGroup* group = lane.group.get();
    // A sideways move keeps the score and costs nothing on its edge, but uses up the budget by the
    // difference in lane index: from lane 0 to lane 2 adds 2.
    if (allowLaneChanges && (!limitLaneChanges || laneChanges < maxLaneChanges) && group && !group->noOvertaking) {
        for (const Ref<TrafficCarLane>& other : group->lanes) {
            if (!other || other.get() == &lane || !other->open) continue;
            CarLaneSearchNode* child = Child(*other, score, 0.0f);
            child->estimate = Vector3::Distance(other->GetEndPoint(), goal);
            child->laneChangeStep = 1.0f;
            child->laneChanges = laneChanges + std::abs(lane.groupIndex - other->groupIndex);
        }
    }

    // This move is charged like driving on to a next lane, not like a free sideways step. The size
    // check covers a laneCount that disagrees with the lanes list.
    if (lane.nextLanes.empty() && allowOtherLaneAtEnd && group && group->noOvertaking && group->laneCount == 2) {
        const size_t index = lane.groupIndex == 0 ? 1 : 0;
        if (index < group->lanes.size()) {
            const Ref<TrafficCarLane>& other = group->lanes[index];
            if (other && other->open) {
                CarLaneSearchNode* child = follow(*other);
                child->laneChanges = laneChanges + std::abs(lane.groupIndex - other->groupIndex);
            }
        }
    }
}

// Lanes of one group count as the same place, as do lanes of different groups whose midpoints are
// less than 35 apart.
bool CarLaneSearchNode::IsSame(const SearchNode& other) const {
    if (other.payload == payload) return true;
    if (!payload || !other.payload) return false;
    const TrafficCarLaneGroup* group = other.payload->group.get();
    if (group && group == payload->group.get()) return true;
    return Vector3::Distance(payload->GetMidpoint(), other.payload->GetMidpoint()) < kSamePlaceDistance;
}

int CarLaneSearchNode::PayloadIndex() const { return context->IndexOf(payload); }

CarLaneSearchNode* CarLaneSearchContext::Make(const TrafficCarLane& lane, float score, const Vector3& goal) {
    // Each node is allocated on its own, so pointers to it survive the growth of the vector.
    nodes_.push_back(std::make_unique<CarLaneSearchNode>());
    CarLaneSearchNode* node = nodes_.back().get();
    node->payload = &lane;
    node->score = score;
    node->goal = goal;
    node->context = this;
    return node;
}

SearchEdge<TrafficCarLane>* CarLaneSearchContext::MakeEdge() {
    edges_.push_back(std::make_unique<SearchEdge<TrafficCarLane>>());
    return edges_.back().get();
}

int CarLaneSearchContext::IndexOf(const TrafficCarLane* lane) {
    // A new lane gets the current map size, so the first is 0 and the second 1; a known lane keeps
    // its number.
    return indices_.try_emplace(lane, int(indices_.size())).first->second;
}

void CarLaneSearchContext::ReleaseAll() {
    nodes_.clear();
    edges_.clear();
    indices_.clear();
}

}  // namespace longhaul::cars
