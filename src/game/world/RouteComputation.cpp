/*
 * Searches the lane graph for a route between two positions and turns the result into a route line
 * and a map line. Compute runs the search, repeats it without the hinted lane if the result is
 * unusable, and then has BuildRoutePoints write the lines. The path is held goal end first, so its
 * front is the step at the goal and its back leaves the start, and both lines are written in that
 * same order. The search and the line helpers work on the one RouteOutcome, whose startLaneId is
 * input as well as output.
 */
#include "game/world/RouteComputation.h"

#include <algorithm>
#include <limits>

#include "game/core/HorizontalMath.h"
#include "game/world/LanePolyline.h"

namespace longhaul {
namespace {
const PathStep* AsStep(const SearchEdge<LaneRecord>* edge) { return dynamic_cast<const PathStep*>(edge); }
}  // namespace

RouteComputation::RouteComputation(const RoadGraphView& view, LaneSearchContext& context, const std::atomic<bool>* cancel)
    : view_(view), context_(context), cancel_(cancel) {
    context_.SetView(&view_);
    // The search gets the same flag by pointer, so the flag must outlive every search made with
    // this context.
    context_.scratch.cancel = cancel;
}

// The number of points by which a position on a lane may be moved back: with the nearest point at
// 14, a densely pointed lane starts at 4 and another at 12.
int RouteComputation::LaneLookBack(const LaneRecord& lane) const {
    return view_.HasNavLane(lane.id) && view_.DensePoints(lane.id) ? 10 : 2;
}

const RoadGraphNode* RouteComputation::FindNearestNode(const Vector3& position) const {
    const RoadGraph* graph = view_.graph();
    if (!graph) return nullptr;
    const RoadGraphNode* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const RoadGraphNode& node : graph->nodes) {
        // Measured to the node's rim, so a large node can beat a closer small one: 50 m away with
        // radius 30 scores 20 and wins over 25 m with radius 0. Inside the radius the score is
        // negative, and a tie keeps the earlier node.
        const float score = HorizontalMath::DistanceXZ(position, node.position) - node.radius;
        if (!best || score < bestScore) {
            best = &node;
            bestScore = score;
        }
    }
    return best;
}

void RouteComputation::Compute(const RouteRequest& request, RouteOutcome& out) {
    // RunSearch reads the hint from the outcome, so it has to be placed there first.
    out.startLaneId = request.startLaneId;
    RunSearch(request, out);
    if (Cancelled()) return void(out.cancelled = true);
    if (!IsPathUsable(out)) {
        // Dropping the hint lets the second search start from all lanes of the start node.
        out.startLaneId = -1;
        RunSearch(request, out);
        if (Cancelled()) return void(out.cancelled = true);
    }
    if (!out.path.empty()) {
        if (auto* first = dynamic_cast<PathStep*>(out.path.front())) {
            if (const std::vector<Vector3>* points = view_.Points(first->lane->id))
                first->exitPointIndex = polyline::NearestPointFrom(*points, first->entryPointIndex, request.goal);
        }
    }
    BuildRoutePoints(request, view_.GetLane(out.startLaneId), request.start, out);
    if (Cancelled()) out.cancelled = true;
}

void RouteComputation::RunSearch(const RouteRequest& request, RouteOutcome& out) {
    const bool mapFlag = request.mode == 1;
    const Vector3& start = request.start;
    const Vector3& goal = request.goal;
    // Gives back the nodes of an earlier search, so node pointers from it must not be used past
    // this point.
    context_.ReleaseAll();

    // Start candidates: the hinted lane when it leads anywhere, else every lane of the start node.
    std::vector<SearchNode<LaneRecord>*> starts;
    const RoadGraphNode* startNode = FindNearestNode(start);
    // The subtraction gives the index because FindNearestNode returns an element of this same
    // vector.
    out.startNodeId = startNode ? int(startNode - view_.graph()->nodes.data()) : -1;
    const LaneRecord* hint = view_.GetLane(out.startLaneId);
    if (!hint || hint->connections.empty()) {
        if (startNode)
            for (int id : startNode->laneIds)
                if (const LaneRecord* lane = view_.GetLane(id)) starts.push_back(MakeStartNode(mapFlag, *lane, start, goal, out));
    } else {
        starts.push_back(MakeStartNode(mapFlag, *hint, start, goal, out));
    }

    // Goal candidates: the goal node's lanes within 30 m (squared 900) of the nearest one.
    std::vector<SearchNode<LaneRecord>*> goals;
    const RoadGraphNode* goalNode = FindNearestNode(goal);
    out.goalNodeId = goalNode ? int(goalNode - view_.graph()->nodes.data()) : -1;
    if (goalNode) {
        std::vector<std::pair<const LaneRecord*, float>> measured;
        float dmin = std::numeric_limits<float>::max();
        for (int id : goalNode->laneIds) {
            const LaneRecord* lane = view_.GetLane(id);
            if (!lane) continue;
            const std::vector<Vector3>* points = view_.Points(id);
            const Vector3 near = points ? polyline::PointAt(*points, polyline::NearestPoint(*points, 1, goal)) : lane->endPoint;
            const float d = HorizontalMath::SqrDistanceXZ(goal, near);
            measured.emplace_back(lane, d);
            dmin = std::min(dmin, d);
        }
        for (const auto& [lane, d] : measured) {
            // The 900 is added to a squared distance, so the margin shrinks with range: with the
            // nearest lane at 0 m others pass below 30 m, with it at 40 m (1600) they pass below
            // 50 m (2500). The smallest distance must be known first, hence the separate pass.
            if (!(d < dmin + 900.0f)) continue;
            LaneSearchNode* node = context_.Make(lane, 0.0f, goal);
            const std::vector<Vector3>* points = view_.Points(lane->id);
            node->targetPointIndex = points ? polyline::NearestPoint(*points, 1, goal) : LaneSearchNode::kNoTargetIndex;
            goals.push_back(node);
        }
    }

    context_.FindPath(out.path, starts, goals, request.stepLimit, true);
    if (!out.path.empty())
        out.routeEntryLaneId = out.path.back()->to->payload->id;
    else if (!goals.empty())
        out.routeEntryLaneId = goals.front()->payload->id;
}

LaneSearchNode* RouteComputation::MakeStartNode(bool mapFlag, const LaneRecord& lane, const Vector3& start,
                                                const Vector3& goal, RouteOutcome& out) {
    int index = 0;
    if (const std::vector<Vector3>* points = view_.Points(lane.id))
        index = std::max(polyline::NearestPoint(*points, 1, start) - LaneLookBack(lane), 0);
    LaneSearchNode* node = context_.Make(&lane, 0.0f, goal);
    out.startLaneId = lane.id;
    node->direction = lane.endDirection;
    node->mapFlag = mapFlag;
    node->startPointIndex = index;
    // Measured from the start position itself, height included, not from the lane.
    node->estimate = Vector3::Distance(start, goal);
    return node;
}

bool RouteComputation::IsPathUsable(const RouteOutcome& out) const {
    // Only a single step from a lane to itself is refused. An empty path passes, so finding no
    // route does not cause a second search.
    if (out.path.size() != 1) return true;
    return out.path.front()->from->payload != out.path.front()->to->payload;
}

void RouteComputation::BuildRoutePoints(const RouteRequest& request, const LaneRecord* startLane, const Vector3& start,
                                        RouteOutcome& out) {
    // The helpers below reach the request and the outcome through these two pointers, which are
    // set only during this call; calling a helper outside it would dereference null.
    request_ = &request;
    out_ = &out;
    out.routePoints.clear();
    out.mapRoutePoints.clear();
    AddMapPoint(request.goal.x, request.goal.z);
    AddRoutePoint(request.goal.x, request.goal.z);
    if (!out.path.empty()) AddPathLanes();
    AddStartLane(startLane, start);
    AddMapPoint(start.x, start.z);
    AddRoutePoint(start.x, start.z);
    // A nominal length, not a measured one: 11 points at a spacing of 5 give 50. The goal is
    // always added to the emptied list, so the count is at least 1.
    out.routeLength = request.pointSpacing * float(int(out.routePoints.size()) - 1);
    request_ = nullptr;
    out_ = nullptr;
}

void RouteComputation::AddRoutePoint(float x, float z) {
    const Vector3 p(x, request_->routeLineHeight, z);
    // The limit is squared, so a point within about 3.9 m of the last one kept is dropped. This
    // can also drop the start point at the end.
    if (!out_->routePoints.empty() && HorizontalMath::SqrDistanceXZ(p, out_->routePoints.back()) <= 15.0f) return;
    out_->routePoints.push_back(p);
}

void RouteComputation::AddMapPoint(float x, float z) { out_->mapRoutePoints.emplace_back(x, request_->mapLineHeight, z); }

void RouteComputation::AddPathLanes() {
    const LaneRecord* previous = nullptr;
    const RoadGraphNode* goalNode = view_.GetNode(out_->goalNodeId);
    for (const SearchEdge<LaneRecord>* edge : out_->path) {
        if (Cancelled()) return;
        const PathStep* step = AsStep(edge);
        if (!step) break;
        // Here previous is the lane on the goal side of the current one; the first step has none
        // before it and takes its own target.
        if (!previous) previous = step->to->payload;
        const LaneRecord& lane = *step->lane;
        const RoadGraphNode* node = view_.GetNode(lane.nodeIndex);
        AddLaneSpan(previous, lane, *step, node);
        // Lanes of the goal node add no outline, so the map line runs straight from the goal to
        // the next node's lanes.
        if (!node || node != goalNode) AddMapOutline(lane);
        previous = &lane;
    }
}

void RouteComputation::AddLaneSpan(const LaneRecord* previous, const LaneRecord& lane, const PathStep& step,
                                   const RoadGraphNode* node) {
    if (view_.HasNavLane(lane.id)) {
        int exit = step.exitPointIndex;
        if (previous) exit = FindExitIndex(*previous, lane, exit, step.entryPointIndex);
        AddLaneSpanPoints(lane, step.entryPointIndex, exit);
    } else if (node) {
        AddRoutePoint(node->position.x, node->position.z);
    }
}

// A stored connection to the next lane wins if its exit is not before lowest: with exits at 3 and
// 12 and lowest 8, the result is 12. Failing that, it is the lane's last point, or the given exit
// when next is this lane or the lane has no points.
int RouteComputation::FindExitIndex(const LaneRecord& next, const LaneRecord& lane, int exit, int lowest) const {
    if (const std::vector<Vector3>* points = view_.Points(lane.id); points && next.id != lane.id)
        exit = int(points->size()) - 1;
    for (const LaneConnection& c : lane.connections)
        if (c.targetLaneId == next.id && c.exitPointIndex >= lowest) return c.exitPointIndex;
    return exit;
}

void RouteComputation::AddLaneSpanPoints(const LaneRecord& lane, int a, int b) {
    const std::vector<Vector3>* points = view_.Points(lane.id);
    if (!points || points->empty()) return;
    // The two indices may come in either order. On 50 points, 4 and 200 give 49 down to 4,
    // backwards because the line grows from the goal to the start.
    const int high = std::max(0, std::max(a, b));
    const int low = std::max(0, std::min(a, b));
    for (int i = std::min(high, int(points->size()) - 1); i >= low; --i) AddRoutePoint((*points)[size_t(i)].x, (*points)[size_t(i)].z);
}

void RouteComputation::AddMapOutline(const LaneRecord& lane) {
    if (!lane.mapPoints.empty()) {
        for (auto it = lane.mapPoints.rbegin(); it != lane.mapPoints.rend(); ++it) AddMapPoint(it->x, it->z);
    } else if (const RoadGraphNode* node = view_.GetNode(lane.nodeIndex)) {
        AddMapPoint(node->position.x, node->position.z);
    }
}

void RouteComputation::AddStartLane(const LaneRecord* startLane, const Vector3& start) {
    const LaneRecord* lane = startLane ? startLane : FindStartLaneFromPath(start);
    if (!lane) return;
    const std::vector<Vector3>* points = view_.Points(lane->id);
    if (!points || points->empty()) return;
    const int count = int(points->size());
    const int near = polyline::NearestPoint(*points, 1, start);
    const int lowest = near - LaneLookBack(*lane);
    // Without a path the lane is followed to its point nearest the goal; with one, to the exit for
    // the first lane entered. A negative lowest simply admits every exit.
    const int far = out_->path.empty() ? polyline::NearestPointFrom(*points, near, request_->goal)
                                       : FindExitIndex(*out_->path.back()->to->payload, *lane, 0, lowest);
    // An exit index beyond the polyline (a stale connection) is read as its last point.
    for (int i = std::min(far, count - 1); i > near; --i) {
        const Vector3& p = (*points)[size_t(i)];
        AddRoutePoint(p.x, p.z);
        // Thins the map line by index: from 34 down to 9 it takes points 30, 20 and 10.
        if (i % 10 == 0) AddMapPoint(p.x, p.z);
    }
}

// Stands in when no start lane is known: among the lanes connected to the one the path leaves, it
// takes the closest to the start. A lane without points is measured at the middle between its
// ends.
const LaneRecord* RouteComputation::FindStartLaneFromPath(const Vector3& start) const {
    if (out_->path.empty()) return nullptr;
    const LaneRecord* from = out_->path.back()->from->payload;
    const LaneRecord* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const LaneConnection& c : from->connections) {
        const LaneRecord* candidate = view_.GetLane(c.targetLaneId);
        if (!candidate) continue;
        const std::vector<Vector3>* points = view_.Points(candidate->id);
        const Vector3 near = points ? polyline::PointAt(*points, polyline::NearestPoint(*points, 1, start))
                                    : (candidate->startPoint + candidate->endPoint) * 0.5f;
        const float d = HorizontalMath::SqrDistanceXZ(start, near);
        if (!best || d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace longhaul
