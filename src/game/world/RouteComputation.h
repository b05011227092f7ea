#pragma once
// One route computation: start and goal candidates on the road graph, the lane search, and the
// assembly of the two point lists (the dense road line and the sparse map line, both absolute
// and goal first). It reads only its graph view, so the route worker runs it on a view taken when
// the request started; the guidance runs the point assembly on the main thread.
#include <atomic>
#include <vector>

#include "game/world/LaneSearch.h"
#include "game/world/RoadGraph.h"

namespace longhaul {

struct RouteRequest {
    int mode = 0;
    // -1: none.
    int startLaneId = -1;
    Vector3 start;
    // With y already the road line's height.
    Vector3 goal;
    float pointSpacing = 0.0f;
    float routeLineHeight = 10.0f;
    float mapLineHeight = 50.0f;
    int stepLimit = 10000;
};

// What a computation hands back. Lanes and nodes by id (-1: none); the path's steps live in the
// search context until its next ReleaseAll.
struct RouteOutcome {
    LanePath path;
    int startLaneId = -1;
    int startNodeId = -1;
    int goalNodeId = -1;
    // Kept when no search produced one.
    int routeEntryLaneId = -1;
    std::vector<Vector3> routePoints;
    std::vector<Vector3> mapRoutePoints;
    float routeLength = 0.0f;
    bool cancelled = false;
};

class RouteComputation {
public:
    RouteComputation(const RoadGraphView& view, LaneSearchContext& context, const std::atomic<bool>* cancel = nullptr);

    // The whole request: search (again without the start-lane hint when the path is a self-step),
    // the goal lane's end index, the points.
    void Compute(const RouteRequest& request, RouteOutcome& out);
    // Rebuilds the point lists and the length from the outcome's path.
    void BuildRoutePoints(const RouteRequest& request, const LaneRecord* startLane, const Vector3& start, RouteOutcome& out);

    const RoadGraphNode* FindNearestNode(const Vector3& position) const;
    // 10 for a lane with dense points, else 2.
    int LaneLookBack(const LaneRecord& lane) const;

private:
    void RunSearch(const RouteRequest& request, RouteOutcome& out);
    bool IsPathUsable(const RouteOutcome& out) const;
    LaneSearchNode* MakeStartNode(bool mapFlag, const LaneRecord& lane, const Vector3& start, const Vector3& goal, RouteOutcome& out);

    void AddRoutePoint(float x, float z);
    void AddMapPoint(float x, float z);
    void AddPathLanes();
    void AddLaneSpan(const LaneRecord* previous, const LaneRecord& lane, const PathStep& step, const RoadGraphNode* node);
    int FindExitIndex(const LaneRecord& next, const LaneRecord& lane, int exit, int lowest) const;
    void AddLaneSpanPoints(const LaneRecord& lane, int a, int b);
    void AddMapOutline(const LaneRecord& lane);
    void AddStartLane(const LaneRecord* startLane, const Vector3& start);
    const LaneRecord* FindStartLaneFromPath(const Vector3& start) const;
    bool Cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

    const RoadGraphView& view_;
    LaneSearchContext& context_;
    const std::atomic<bool>* cancel_;
    // The assembly in progress.
    const RouteRequest* request_ = nullptr;
    RouteOutcome* out_ = nullptr;
};

}  // namespace longhaul
