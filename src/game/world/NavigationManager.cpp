/*
 * Holds the road graph and carries a route request through to the drawn line. StartRouteSearch
 * ends the previous worker, clears the old route, gives a new thread a view of the graph with a
 * copy of the request, and starts a coroutine that waits for the shared running flag to fall. The
 * coroutine then takes over the outcome, turning lane and node ids back into pointers, and draws
 * the line. UpdateGuidance works on the finished path: it trims the lanes already driven, asks for
 * a new route when the truck has left it, and watches for arrival. Further parts look up lanes and
 * nodes, measure the remaining distance, relocate the truck and load the tables.
 */
#include "game/world/NavigationManager.h"

#include <algorithm>
#include <limits>
#include <thread>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlacedRecord.h"
#include "game/core/ChildContainerRoot.h"
#include "game/core/FrameStepping.h"
#include "game/core/SceneSingleton.h"
#include "game/core/SettingsStore.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/core/HorizontalMath.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/TrafficArea.h"
#include "game/traffic/TrafficManager.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/world/NavLane.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/RoadGraphTables.h"
#include "game/world/RouteMarker.h"
#include "game/world/WorldManager.h"
#include "platform/core/Reset.h"
#include "platform/input/Input.h"
#include "platform/io/Debug.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {

// Raised just before a worker starts and lowered as that worker's last step. The release store
// there pairs with the acquire loads here, so whoever reads false also sees the finished outcome.
std::atomic<bool> NavigationManager::searchRunning{false};

namespace {
// Raised with the cancel flag of whichever worker is stopped; read by the step probe.
std::atomic<bool> g_cancelSignal{false};
}  // namespace

// One request's thread with what it reads (the view) and writes (the outcome). The search
// context lives on from request to request, so that its pools stay warm.
struct NavigationManager::Worker {
    std::thread thread;
    std::atomic<bool> cancel{false};
    LaneSearchContext context;
    RoadGraphView view;
    RouteRequest request;
    RouteOutcome outcome;

    // Runs on the worker's thread. The flag falls after the outcome is written, and also when the
    // computation returns early on a cancel, so it is down once the thread has been joined.
    void Run() {
        RouteComputation computation(view, context, &cancel);
        computation.Compute(request, outcome);
        searchRunning.store(false, std::memory_order_release);
    }

    // Raises the flags before the join, since the join blocks the caller until the computation
    // returns. Without a thread there is nothing to wait for. Both flags stay up until
    // StartRouteSearch lowers them.
    void Stop() {
        cancel.store(true, std::memory_order_relaxed);
        g_cancelSignal.store(true, std::memory_order_relaxed);
        if (thread.joinable()) thread.join();
    }
};

namespace {
// The worker is stopped before the registry clears the objects it came from (which runs no
// destroy messages), and the static state starts afresh.
const bool kHooks = [] {
    engine::RegisterBeforeClear([] { NavigationManager::StopRegisteredWorker(); });
    engine::RegisterReset([] {
        NavigationManager::searchRunning.store(false);
        NavigationManager::arrivalDistance = 50.0f;
        NavigationManager::navigationEnabled = true;
        NavigationManager::lastRequest.reset();
        NavigationManager::searchStepProbe = nullptr;
        NavigationManager::routeListsResetProbe = nullptr;
        NavigationManager::relocationTripEnd = nullptr;
    });
    return true;
}();
}  // namespace

NavigationManager::NavigationManager() : worker_(std::make_unique<Worker>()) {}

// Destroying a std::thread that is still joinable would end the program.
NavigationManager::~NavigationManager() { worker_->Stop(); }

Ref<NavigationManager>& NavigationManager::Registered() { return StaticInstanceSlot<NavigationManager>(); }

// While no manager exists, each call searches the scene again, as a null result is not remembered.
// HasInstance looks at the slot alone.
Ref<NavigationManager> NavigationManager::GetInstance() {
    Ref<NavigationManager>& slot = Registered();
    if (!slot) slot = Object::FindObjectOfType<NavigationManager>();
    return slot;
}

bool NavigationManager::HasInstance() { return bool(Registered()); }

int NavigationManager::ScaleByRouteFlag(float x) {
    const Ref<NavigationManager> manager = Registered();
    if (!manager || !manager->snappedNode) return 0;
    return static_cast<int>(x * 50.0f);
}

bool NavigationManager::SearchCancelRequested() { return g_cancelSignal.load(std::memory_order_relaxed); }

// Reads the slot directly, because GetInstance would search the scene for a manager when the slot
// is empty.
void NavigationManager::StopRegisteredWorker() {
    if (Ref<NavigationManager> manager = Registered()) manager->StopWorker();
}

void NavigationManager::StopWorker() { worker_->Stop(); }

// Lookups.

LaneRecord* NavigationManager::GetLane(int index) const {
    // An index out of range gives null, so the -1 that requests and outcomes use for no lane turns
    // back into a null pointer. The pointer returned is good until LoadTables replaces the graph.
    if (!graph || index < 0 || index >= int(graph->lanes.size())) return nullptr;
    return &graph->lanes[size_t(index)];
}

// Walks the table comparing addresses: the cost grows with the graph, and a copy of a record gives
// -1.
int NavigationManager::IndexOfLane(const LaneRecord* lane) const {
    if (!graph || !lane) return -1;
    for (size_t i = 0; i < graph->lanes.size(); ++i)
        if (&graph->lanes[i] == lane) return int(i);
    return -1;
}

RoadGraphNode* NavigationManager::GetNode(int index) const {
    if (!graph || index < 0 || index >= int(graph->nodes.size())) return nullptr;
    return &graph->nodes[size_t(index)];
}

int NavigationManager::IndexOfNode(const RoadGraphNode* node) const {
    if (!graph || !node) return -1;
    for (size_t i = 0; i < graph->nodes.size(); ++i)
        if (&graph->nodes[i] == node) return int(i);
    return -1;
}

std::shared_ptr<LaneRecord> NavigationManager::LaneEntry(int index) {
    Ref<NavigationManager> manager = GetInstance();
    LaneRecord* lane = manager ? manager->GetLane(index) : nullptr;
    // Points at one lane but shares ownership of the whole graph, so a NavLane holding the entry
    // keeps the old graph alive until it is linked again.
    return lane ? std::shared_ptr<LaneRecord>(manager->graph, lane) : nullptr;
}

std::shared_ptr<RoadGraphNode> NavigationManager::NodeEntry(int index) {
    Ref<NavigationManager> manager = GetInstance();
    RoadGraphNode* node = manager ? manager->GetNode(index) : nullptr;
    return node ? std::shared_ptr<RoadGraphNode>(manager->graph, node) : nullptr;
}

// The lowest score wins: the squared distance to the lane's nearest point, less 2 for each source
// lane and less 1 for the current lane. With one source lane each, another lane 3 m away scores 9
// - 2 = 7, while the current lane at 3.1 m scores 9.61 - 3 = 6.61 and is kept. Lanes that are
// disabled or have no live component cannot win, and null comes back when none is left.
const LaneRecord* NavigationManager::FindNearestLane(const std::vector<const LaneRecord*>* candidates, int denseStride,
                                                     int sparseStride, const LaneRecord* current,
                                                     const Vector3& position) const {
    std::vector<const LaneRecord*> all;
    // An empty list means the whole graph, just as null does, so FindNearestTrafficLane falls back
    // to all lanes when the traffic areas offer none.
    if (!candidates || candidates->empty()) {
        for (const LaneRecord& lane : graph->lanes) all.push_back(&lane);
        candidates = &all;
    }
    const int currentId = current ? current->id : -1;
    const LaneRecord* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const LaneRecord* lane : *candidates) {
        if (!lane || !lane->enabled) continue;
        NavLane* nav = lane->component.get();
        if (!nav) continue;
        const Vector3 near = nav->GetNearestPointPosition(nav->densePoints ? denseStride : sparseStride, position);
        float score = HorizontalMath::SqrDistance(position, near);
        if (!nav->sourceLanes.empty()) score -= 2.0f * float(nav->sourceLanes.size());
        if (lane->id == currentId) score -= 1.0f;
        if (score < bestScore) {
            bestScore = score;
            best = lane;
        }
    }
    return best;
}

const LaneRecord* NavigationManager::FindNearestTrafficLane(int denseStride, int sparseStride, const LaneRecord* current,
                                                            const Vector3& position) {
    Ref<TrafficManager> traffic = TrafficManager::GetInstance();
    if (!traffic) return FindNearestLane(nullptr, denseStride, sparseStride, current, position);
    candidateLanes.clear();
    trafficAreas.clear();
    traffic->GetAllAreas(&trafficAreas);
    for (const Ref<TrafficArea>& area : trafficAreas) {
        if (!area || !area->isEnabled) continue;
        for (const Ref<NavLane>& nav : area->navLanes)
            if (nav && nav->record) candidateLanes.push_back(nav->record.get());
    }
    return FindNearestLane(&candidateLanes, denseStride, sparseStride, current, position);
}

const RoadGraphNode* NavigationManager::FindNearestNode(const Vector3& position) {
    Ref<NavigationManager> manager = GetInstance();
    if (!manager) return nullptr;
    const RoadGraphNode* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const RoadGraphNode& node : manager->graph->nodes) {
        // Measured to the node's rim, so the score is negative inside it: 30 m from the centre of
        // a node with radius 50 gives -20 and beats a node 5 m away with radius 10, which gives
        // -5.
        const float score = HorizontalMath::DistanceXZ(position, node.position) - node.radius;
        if (!best || score < bestScore) {
            best = &node;
            bestScore = score;
        }
    }
    return best;
}

// Picks the lane whose end direction has the largest dot product with the given one. The score
// starts at the lowest float, so a lone candidate is returned even if it points the other way.
// Lanes without connections are passed over.
const LaneRecord* NavigationManager::PickNodeLaneByHeading(const RoadGraphNode* node, const Vector3& direction) {
    Ref<NavigationManager> manager = GetInstance();
    if (!manager || !node) return nullptr;
    const LaneRecord* best = nullptr;
    float bestScore = std::numeric_limits<float>::lowest();
    for (int id : node->laneIds) {
        const LaneRecord* lane = manager->GetLane(id);
        if (!lane || lane->connections.empty()) continue;
        Vector3 heading = lane->endDirection;
        // BuildRecord can leave the end direction at zero; the line from start to end point then
        // stands in for it.
        if (heading.sqrMagnitude() < 0.1f) heading = (lane->endPoint - lane->startPoint).normalized();
        const float score = Vector3::Dot(heading, direction);
        if (score > bestScore) {
            bestScore = score;
            best = lane;
        }
    }
    return best;
}

std::vector<const LaneRecord*>& NavigationManager::GetConnectedLanes(const LaneRecord& lane,
                                                                     std::vector<const LaneRecord*>& result,
                                                                     const Vector3& position) const {
    result.clear();
    // Callers get an empty list while a search runs, which looks the same to them as a lane with
    // no way on.
    if (searchRunning.load(std::memory_order_acquire)) return result;
    NavLane* nav = lane.component.get();
    const int from = nav ? nav->GetNearestPoint3D(1, position) : 0;
    for (const LaneConnection& c : lane.connections) {
        // Connections that leave the lane behind the position are passed already: at point 12, one
        // that leaves at 8 is dropped and one at 12 is kept. Without a live NavLane the limit is
        // 0.
        if (c.exitPointIndex < from) continue;
        const LaneRecord* target = GetLane(c.targetLaneId);
        if (target && target->enabled) result.push_back(target);
    }
    return result;
}

void NavigationManager::RefreshNavigationEnabled() { navigationEnabled = SettingsStore::GetNavigationEnabled() != 0; }

// Requests.

RouteRequest NavigationManager::MakeRequest() const {
    // Carries values and the lane's id instead of a reference to the manager, whose fields may
    // change while the worker reads its request.
    RouteRequest request;
    request.mode = lineMode;
    request.startLaneId = startLane ? startLane->id : -1;
    request.start = routeStart;
    request.goal = routeGoal;
    request.pointSpacing = pointSpacing;
    request.routeLineHeight = routeLineHeight;
    request.mapLineHeight = mapLineHeight;
    return request;
}

void NavigationManager::StartRouteSearch(int mode, const LaneRecord* startLane, bool force, const Vector3& start,
                                         const Vector3& goal, float pointSpacing, float arrival) {
    // The arrival distance and the last request are recorded even when the call is turned away
    // below, for want of a manager or because a search is running.
    arrivalDistance = arrival;
    lastRequest = RouteRequestRecord{mode, force, start, goal, pointSpacing, arrival};
    Ref<NavigationManager> manager = GetInstance();
    if (!manager) return;
    if (searchRunning.load(std::memory_order_acquire) && !force) return;
    // Forced, or the last worker is done: it has ended before anything below changes.
    manager->StopWorker();
    manager->SortConnectionsOnce();  // a request before the first frame

    // The path's steps lie in the worker's pools, which the coming search uses again, so the path
    // must be emptied before the thread starts.
    manager->routePoints.clear();
    manager->mapRoutePoints.clear();
    manager->path.clear();
    if (routeListsResetProbe) routeListsResetProbe();
    SetRouteLineMode(mode);

    // The goal's own height is replaced by the height of the route line.
    manager->routeGoal = Vector3(goal.x, manager->routeLineHeight, goal.z);
    manager->routeStart = start;
    manager->pointSpacing = pointSpacing;
    manager->lineMode = mode;
    manager->startLane = startLane;
    // A new search lifts the block on asking again from the same lane; UpdateGuidance puts it back
    // after its own reroutes.
    manager->rerouteLane_ = nullptr;

    if (manager->routeCoroutine) manager->StopCoroutine(manager->routeCoroutine);
    // A coroutine still waiting for an earlier request finds a different number and ends without
    // touching the new outcome.
    const unsigned generation = ++manager->generation_;

    Worker& worker = *manager->worker_;
    // Lowered here, after the old worker has ended; lowered any sooner, the cancel could be
    // missed.
    worker.cancel.store(false, std::memory_order_relaxed);
    g_cancelSignal.store(false, std::memory_order_relaxed);
    worker.view = RoadGraphView::Take(manager->graph);
    worker.request = manager->MakeRequest();
    worker.outcome = RouteOutcome{};
    worker.context.scratch.stepHook = searchStepProbe;
    // Starts from the present entry lane, so that it survives the takeover unless the computation
    // names another.
    worker.outcome.routeEntryLaneId = manager->routeEntryLane ? manager->routeEntryLane->id : -1;
    // Must precede the thread. Raised afterwards, it could overwrite the false of a worker that is
    // already done, and the waiting coroutine would not end.
    searchRunning.store(true, std::memory_order_release);
    // Assigning to a std::thread that is still joinable would end the program; the StopWorker call
    // above has joined the old one.
    worker.thread = std::thread(&Worker::Run, &worker);
    manager->routeCoroutine = manager->StartCoroutine(manager->WaitForRoute(generation));
}

void NavigationManager::RouteToEndMarker(const LaneRecord* startLane, const Vector3& start, float spacing) {
    Ref<NavigationManager> manager = GetInstance();
    if (!manager) return;
    // Without an end marker the goal of the last route is used again.
    Vector3 goal = manager->routeGoal;
    if (Ref<RouteEndMarker> marker = RouteEndMarker::GetInstance()) goal = WorldManager::ToWorld(marker->transform()->position());
    goal.y = 0.0f;
    StartRouteSearch(0, startLane, true, start, goal, spacing, 50.0f);
}

IEnumerator NavigationManager::WaitForRoute(unsigned generation) {
    // When stepping frames, the coroutine yields once and then joins, so the route arrives after
    // the same number of frames however fast the worker is.
    if (FrameStepping::On()) {
        co_yield nullptr;
        // Checked before the worker is touched, because by now it may be busy with a newer
        // request.
        if (generation != generation_) co_return;
        if (worker_->thread.joinable()) worker_->thread.join();
    }
    while (searchRunning.load(std::memory_order_acquire)) co_yield nullptr;
    if (generation != generation_) co_return;
    TakeOverOutcome();
    routeReady = true;
    BuildRouteLine();
    // The length is announced in whole units, cut rather than rounded: 1234.9 is sent as 1234.
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnRouteTargetChanged(int(routeLength));
}

void NavigationManager::TakeOverOutcome() {
    Worker& worker = *worker_;
    if (worker.thread.joinable()) worker.thread.join();
    RouteOutcome& out = worker.outcome;
    // Copies pointers to the steps, not the steps. They stay in the worker's context and hold
    // until its pools are released.
    path = out.path;
    routePoints = out.routePoints;
    mapRoutePoints = out.mapRoutePoints;
    routeLength = out.routeLength;
    startLane = GetLane(out.startLaneId);
    startNode = GetNode(out.startNodeId);
    goalNode = GetNode(out.goalNodeId);
    routeEntryLane = GetLane(out.routeEntryLaneId);
}

// Lays the points of the present path again from a new start, on the calling thread and without a
// search. It borrows the worker's context, so it leaves everything as it is while a search runs.
void NavigationManager::BuildRoutePoints(const LaneRecord* lane, const Vector3& start) {
    if (searchRunning.load(std::memory_order_acquire)) return;
    RoadGraphView view = RoadGraphView::Take(graph);
    RouteComputation computation(view, worker_->context);
    RouteOutcome out;
    out.path = path;
    out.goalNodeId = IndexOfNode(goalNode);
    computation.BuildRoutePoints(MakeRequest(), lane ? view.GetLane(lane->id) : nullptr, start, out);
    routePoints = std::move(out.routePoints);
    mapRoutePoints = std::move(out.mapRoutePoints);
    routeLength = out.routeLength;
}

// The route line.

void NavigationManager::SetRouteLineMode(int mode) {
    Ref<NavigationManager> manager = GetInstance();
    // Before the first route is ready no renderer is switched; StartRouteSearch stores the mode
    // itself.
    if (!manager || !manager->routeReady) return;
    Ref<LineRenderer> off = mode == 1 ? manager->drivingRouteLine : manager->mapRouteLine;
    Ref<LineRenderer> on = mode == 1 ? manager->mapRouteLine : manager->drivingRouteLine;
    if (off) off->gameObject()->SetActive(false);
    if (on) {
        on->SetEnabled(true);
        on->gameObject()->SetActive(true);
        on->widthMultiplier = mode == 1 ? manager->mapLineWidth : manager->drivingLineWidth;
    }
    manager->activeRouteLine = on;
    manager->lineMode = mode;
    manager->BuildRouteLine();
}

// A zoom of 25 gives a width of 2.5. It lasts until the next BuildRouteLine, which sets the mode's
// own width again.
void NavigationManager::SetRouteLineZoom(float zoom) {
    if (activeRouteLine) activeRouteLine->widthMultiplier = zoom / 10.0f;
}

void NavigationManager::BuildRouteLine() {
    // The navigation setting hides the driving line alone; the map line is still drawn with
    // navigation off.
    if (!navigationEnabled && lineMode == 0) {
        HideRouteLine();
        return;
    }
    if (!activeRouteLine) return;
    activeRouteLine->SetEnabled(true);
    activeRouteLine->widthMultiplier = lineMode == 0 ? drivingLineWidth : mapLineWidth;
    const std::vector<Vector3>& points = lineMode == 0 ? routePoints : mapRoutePoints;
    // An empty list leaves the renderer's earlier positions in place, so the old line can stay in
    // view during a new search. HideRouteLine is what removes them.
    if (points.empty()) return;
    activeRouteLine->SetPositionCount(int(points.size()));
    // Route points are absolute, while the renderer takes local positions. The conversion happens
    // at drawing time, so the stored lists do not depend on the present origin.
    for (size_t i = 0; i < points.size(); ++i) activeRouteLine->SetPosition(int(i), WorldManager::ToLocal(points[i]));
}

void NavigationManager::HideRouteLine() {
    if (!activeRouteLine) return;
    activeRouteLine->SetEnabled(false);
    activeRouteLine->SetPositionCount(0);
}

void NavigationManager::ClearRoute() {
    Ref<NavigationManager> manager = GetInstance();
    if (!manager) return;
    // A search under way belongs to the route being cleared: stop it and drop its result.
    if (manager->routeCoroutine) manager->StopCoroutine(manager->routeCoroutine);
    manager->routeCoroutine = Coroutine();
    // Moved on as well, so that a waiter which still resumes finds its number outdated and takes
    // nothing over.
    ++manager->generation_;
    manager->StopWorker();
    manager->routeReady = false;
    manager->routeLength = 0.0f;
    manager->HideRouteLine();
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnRouteTargetChanged(0);
}

// Guidance.

namespace {

bool SearchRunning() { return NavigationManager::searchRunning.load(std::memory_order_acquire); }

NavLane* LiveNavLane(const LaneRecord* lane) { return lane && lane->component ? lane->component.get() : nullptr; }

// The lane's look-back in points: 10 for dense lanes, else 2.
int LookBack(const LaneRecord& lane) {
    NavLane* nav = LiveNavLane(&lane);
    return nav && nav->densePoints ? 10 : 2;
}

Vector3 AgentAbsolutePosition(PlayerTruckTracker& agent) { return WorldManager::ToWorld(agent.transform()->position()); }

}  // namespace

// Handles a finished driving route in a fixed order: find the truck's lane, trim the path, then
// either ask for a new route or redraw the line from the truck, and last test the arrival. With
// the map line active or a search running, it just notes the agent.
void NavigationManager::UpdateGuidance(PlayerTruckTracker* agent) {
    Ref<NavigationManager> manager = GetInstance();
    if (!manager || !agent) return;
    const Vector3 truck = PlayerTruckTracker::GetPosition();
    if (manager->routeReady && !SearchRunning() && manager->lineMode == 0) {
        bool rerouted = false;
        const LaneRecord* current = agent->currentLane;
        if (!manager->arrived && current && current->startPoint != current->endPoint && !manager->path.empty()) {
            const LaneRecord* lane = LaneAtTruck(agent, current, truck);
            TrimPath(lane);
            // Trimmed to nothing: the truck is on the goal lane, which is on the route.
            if (manager->path.empty()) rerouted = true;
            const LaneRecord* next = LastPathLane();
            PathStep* last = manager->path.empty() ? nullptr : dynamic_cast<PathStep*>(manager->path.back());
            const bool onRoute = next && StillOnRoute(agent, lane, next, last);
            // Until a search has produced an entry lane there is nothing to compare with.
            // A route searched from this very lane that still does not lead on from it (it
            // starts on another lane near the truck) is not asked for again until the lane changes.
            const bool askedHere = manager->rerouteLane_ && lane && manager->rerouteLane_->id == lane->id;
            if (!rerouted && !onRoute && !askedHere && manager->routeEntryLane && lane &&
                manager->routeEntryLane->id != lane->id) {
                Reroute(agent);
                // Set after Reroute, because StartRouteSearch clears it.
                manager->rerouteLane_ = lane;
                rerouted = true;
            }
            if (!rerouted && !manager->path.empty() && !SearchRunning()) {
                manager->BuildRoutePoints(lane, truck);
                manager->BuildRouteLine();
            }
        }
        const Vector3 goal(manager->routeGoal.x, 0.0f, manager->routeGoal.z);
        const float d = HorizontalMath::DistanceXZ(truck, goal);
        // With a distance of 50, the line is hidden once at 49 m from the goal, and driving out to
        // 51 m asks for a new route. While arrived is set, the path work above is skipped.
        if (d < arrivalDistance) {
            if (!manager->arrived) manager->HideRouteLine();
            manager->arrived = true;
        } else {
            if (manager->arrived) Reroute(agent);
            manager->arrived = false;
        }
    }
    // Noted even without a route, since the Tab key and GetRemainingDistance use this agent.
    manager->trackedAgent = MakeRef(agent);
}

const LaneRecord* NavigationManager::LaneAtTruck(PlayerTruckTracker*, const LaneRecord* lane, const Vector3& position) {
    if (!lane) return nullptr;
    NavLane* nav = LiveNavLane(lane);
    const Vector3 direction = nav ? nav->GetNearestPointAndDirection(position) : Vector3(0.0f, 0.0f, 1.0f);
    return PickLaneByHeading(lane, PlayerTruckTracker::GetPosition(), PlayerTruckTracker::GetForward(), direction);
}

// Decides whether the truck is on the given lane or on one of its siblings. A truck facing along a
// lane that leads on keeps that lane. While a search runs no lane appears to lead on, so the given
// lane comes back.
const LaneRecord* NavigationManager::PickLaneByHeading(const LaneRecord* lane, const Vector3& position,
                                                       const Vector3& forward, const Vector3& laneDirection) {
    Ref<NavigationManager> manager = GetInstance();
    if (!manager || !lane) return lane;
    std::vector<const LaneRecord*>& ahead = manager->GetConnectedLanes(*lane, manager->laneChoiceList, position);
    const float own = Vector3::Dot(forward, laneDirection);
    if (own >= 0.0f && !ahead.empty()) return lane;
    // A lane with no way on starts at -1 whatever its heading, so that a sibling which does lead
    // on wins easily.
    float bestScore = ahead.empty() ? -1.0f : own;
    const LaneRecord* best = lane;
    std::vector<const LaneRecord*> onward;
    for (int id : lane->siblingIds) {
        const LaneRecord* neighbour = manager->GetLane(id);
        if (!neighbour) continue;
        if (manager->GetConnectedLanes(*neighbour, onward, position).empty()) continue;
        NavLane* nav = LiveNavLane(neighbour);
        Vector3 direction;
        Vector3 near;
        if (nav) {
            direction = nav->GetNearestPointAndDirection(position);
            near = nav->GetNearestPointPosition(1, position);
        } else {
            direction = (neighbour->endPoint - position).normalized();
            // No polyline: the nearer of the lane's two ends.
            near = HorizontalMath::DistanceXZ(position, neighbour->startPoint) <=
                           HorizontalMath::DistanceXZ(position, neighbour->endPoint)
                       ? neighbour->startPoint
                       : neighbour->endPoint;
        }
        // Heading counts first and distance a little: a sibling in line with the truck and 8 m
        // away scores 1 - 0.08 = 0.92. At 100 m the distance costs a full point.
        const float score = Vector3::Dot(direction, forward) - HorizontalMath::DistanceXZ(near, position) / 100.0f;
        if (score > bestScore) {
            bestScore = score;
            best = neighbour;
        }
    }
    return best;
}

void NavigationManager::TrimPath(const LaneRecord* lane) {
    Ref<NavigationManager> manager = GetInstance();
    if (!manager || !lane) return;
    LanePath& path = manager->path;
    // The path is stored from the goal back, so its last step is the next one to drive. Reaching a
    // lane removes its step and those behind it: with steps to D, C and B and the truck on C, only
    // D stays. A lane that is not on the path changes nothing.
    for (size_t k = path.size(); k-- > 0;) {
        const SearchEdge<LaneRecord>* step = path[k];
        if (step && step->to && lane->Equals(step->to->payload)) {
            path.erase(path.begin() + std::ptrdiff_t(k), path.end());
            return;
        }
    }
}

const LaneRecord* NavigationManager::LastPathLane() {
    Ref<NavigationManager> manager = GetInstance();
    if (!manager || manager->path.empty()) return nullptr;
    const SearchEdge<LaneRecord>* step = manager->path.back();
    return step && step->to ? step->to->payload : nullptr;
}

bool NavigationManager::StillOnRoute(PlayerTruckTracker* agent, const LaneRecord* current, const LaneRecord* next,
                                     PathStep* last) {
    if (!current || !next) return false;
    // The lowest exit point that still counts lies a little behind the truck, so a connection just
    // passed does not trigger a new search. At point 30 the limit is 28 on a coarse lane and 20 on
    // a dense one.
    int lowest = 0;
    if (NavLane* nav = LiveNavLane(current); nav && agent)
        lowest = std::max(nav->GetNearestPoint(1, AgentAbsolutePosition(*agent)) - LookBack(*current), 0);
    if (current->id == next->id) return true;
    for (const LaneConnection& c : current->connections) {
        if (c.targetLaneId != next->id || c.exitPointIndex < lowest) continue;
        // The step takes the indices of the connection found, but they are raised and not lowered,
        // so the redrawn line does not fall back to an earlier exit.
        if (last) {
            last->entryPointIndex = std::max(last->entryPointIndex, c.entryPointIndex);
            last->exitPointIndex = std::max(last->exitPointIndex, c.exitPointIndex);
        }
        return true;
    }
    return false;
}

void NavigationManager::Reroute(PlayerTruckTracker* agent) {
    Ref<NavigationManager> manager = GetInstance();
    if (!manager || !agent || !WorldManager::GetInstance()) return;
    // Keeps the goal, spacing and arrival distance of the present route. It is forced, so a search
    // under way is stopped and joined first.
    StartRouteSearch(0, agent->currentLane, true, AgentAbsolutePosition(*agent), manager->routeGoal,
                     manager->pointSpacing, arrivalDistance);
}

float NavigationManager::GetRemainingDistance() {
    Ref<NavigationManager> manager = GetInstance();
    if (!manager || manager->path.empty()) return 0.0f;
    PlayerTruckTracker* agent = manager->trackedAgent.get();
    // Without an agent there is no lane to measure from, and the sum covers the path's later steps
    // alone.
    if (!agent) return RouteMath::RemainingDistance(manager->path, nullptr, Vector3(), manager->routeGoal);
    const Vector3 position = WorldManager::ToWorld(agent->transform()->position());
    const LaneRecord* lane = agent->currentLane ? LaneAtTruck(agent, agent->currentLane, position) : nullptr;
    return RouteMath::RemainingDistance(manager->path, lane, position, manager->routeGoal);
}

namespace {

// Metres per point step on the lane as its NavLane lays the points, over the step the costs count
// with. The costs count 1 m only on lanes the tables place in a node, while a NavLane samples
// every junction lane densely: such a lane's steps would count ten times their length.
float SpanScale(const LaneRecord* lane) {
    NavLane* nav = LiveNavLane(lane);
    // A lane sampled every metre whose costs count 10 m steps gets 0.1, so a cost of 300 stands
    // for 30 m. Without a live NavLane costs are taken as they are.
    return nav ? nav->GetPointSpacing() / lane->PointSpacing() : 1.0f;
}

}  // namespace

float RouteMath::RemainingDistance(const LanePath& path, const LaneRecord* lane, const Vector3& position,
                                   const Vector3& goal) {
    // While a search runs the worker may be reusing the steps, so they are not read and the
    // distance is given as 0.
    if (path.empty() || SearchRunning()) return 0.0f;
    float sum = 0.0f;
    // The last step is left out: it leads off the lane the truck is on, and that part is measured
    // from the truck further down.
    for (size_t k = 0; k + 1 < path.size(); ++k)
        if (path[k]) sum += path[k]->cost * (path[k]->from ? SpanScale(path[k]->from->payload) : 1.0f);
    if (!lane) return sum;
    NavLane* nav = LiveNavLane(lane);
    if (!nav) return sum + lane->length;
    // For index 0 the code below takes the transition from point 1 and adds the span from 0 to 1.
    // At index 5 the added span runs from 5 to 5.
    const int i = nav->GetNearestPoint(1, position);
    const SearchEdge<LaneRecord>* last = path.back();
    float h = 0.0f;
    if (last && last->to && last->to->payload)
        // The transition cost counts nothing from a lane's first point, where routes never enter
        // a lane but the truck stands as it turns onto one: what is left of the lane still counts.
        h = lane->GetLaneTransitionCost(*last->to->payload, std::max(i, 1), -1) + lane->LaneSpanCost(i, std::max(i, 1));
    else
        h = lane->LaneSpanCost(i, nav->GetNearestPoint(1, goal));
    const std::vector<Vector3>& points = nav->points();
    const Vector3 p = size_t(i) < points.size() ? points[size_t(i)] : nav->transform()->position();
    // The straight way from the truck to its nearest lane point is added unscaled, as it is
    // already a distance.
    return sum + h * SpanScale(lane) + Vector3::Distance(p, position);
}

void NavigationManager::AnnounceRouteRefresh() {
    if (Ref<UIEvents> ui = UIEvents::GetInstance()) ui->RaiseOnHudCommand(GearCommand::RelocationNotice);
    if (Ref<TruckEvents> truck = TruckEvents::GetInstance()) truck->RaiseOnRouteRecalculated();
}

void NavigationManager::RefreshFromPlayer() {
    CareerState* career = CareerContext::Get();
    if (career && career->playerTruck) AnnounceRouteRefresh();
}

void NavigationManager::Update() {
    // Until UpdateGuidance has noted an agent, the key does nothing.
    if (Input::GetKeyDown(KeyCode::Tab) && trackedAgent) Reroute(trackedAgent.get());
}

// Relocation points and pose snapping.

void NavigationManager::AddPoint(const Vector3& position) {
    // Kept absolute, so that origin shifts after the registration leave the points where they are.
    Registered()->relocationPoints.push_back(WorldManager::ToWorld(position));
}

// Expects an absolute position, as the points are stored that way. Of two points equally far the
// earlier one is kept, and without points the result is the zero vector, so callers test the list
// first.
Vector3 NavigationManager::NearestRelocationPoint(const Vector3& position) {
    Ref<NavigationManager> manager = GetInstance();
    if (!manager || manager->relocationPoints.empty()) return Vector3();
    Vector3 best = manager->relocationPoints.front();
    float bestDistance = Vector3::Distance(best, position);
    for (const Vector3& point : manager->relocationPoints) {
        const float d = Vector3::Distance(point, position);
        if (d < bestDistance) {
            best = point;
            bestDistance = d;
        }
    }
    return best;
}

void NavigationManager::RelocateTruckToRoute() {
    Ref<NavigationManager> manager = GetInstance();
    // Leaves before anything is changed: without points there is no place to go.
    if (!manager || manager->relocationPoints.empty()) return;
    CareerState* career = CareerContext::Get();
    Vector3 truck = PlayerTruckTracker::GetPosition();
    if (career && career->playerTruck) truck = WorldManager::ToWorld(career->playerTruck->transform()->position());
    const Vector3 point = NearestRelocationPoint(truck);
    // Clears to black and draws no layer, so the old scene is out of sight while the next one
    // loads.
    if (Ref<Camera> camera = Camera::main()) {
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
        camera->cullingMask = 0;
    }
    AnnounceRouteRefresh();
    // The new pose is written into the job before the load below, because the single-mode load
    // takes the present scene's objects away.
    if (career && career->profile && career->profile->currentJob && career->truckObject) {
        const Quaternion rotation = career->truckObject->transform()->rotation();
        DeliveryJob& job = *career->profile->currentJob;
        job.spawnPosition = point;
        job.spawnRotation = rotation;
        // The scene start places the truck from its record: it goes there too.
        if (career->currentTruck) {
            career->currentTruck->SetPosition(point);
            career->currentTruck->SetRotation(rotation);
        }
    }
    if (relocationTripEnd) relocationTripEnd();
    SceneManager::LoadSceneAsync(kRelocationSceneName, LoadSceneMode::Single);
}

void NavigationManager::SnapPoseToRoute(PlacedRecord& record) {
    // Said at every spawn of the player truck, so it is a note and not an error.
    Debug::Log("Snapping a stored pose to the route: no route pose is kept; the pose stays as stored");
    Ref<NavigationManager> manager = GetInstance();
    if (!manager) return;
    // The lasting effect of this call: ScaleByRouteFlag gives values other than 0 once a node is
    // kept here. The record stays as it was, since TryGetRoutePose returns false.
    manager->snappedNode = FindNearestNode(record.GetPosition());
    Vector3 position;
    Quaternion rotation;
    if (TryGetRoutePose(position, rotation)) {
        record.SetPosition(position);
        record.SetRotation(rotation);
    }
}

// Sets both outputs to neutral values and returns false, so a caller must test the result before
// using them.
bool NavigationManager::TryGetRoutePose(Vector3& position, Quaternion& rotation) {
    Debug::Log("No route pose is available");
    position = Vector3();
    rotation = Quaternion::identity;
    return false;
}

// The life cycle.

void NavigationManager::Awake() {
    // AddPoint writes through the registered slot and takes it to be filled, so the slot is set
    // before the relocation roots are switched on below.
    ChildContainerRoot::SetPointSink(&NavigationManager::AddPoint);
    if (!Registered()) {
        Registered() = MakeRef(this);
    } else if (Registered().get() != this) {
        // A second manager removes its own object and returns before it loads tables.
        Destroy(gameObject());
        return;
    }
    if (tables) LoadTables(tables->text());
    for (const Ref<ChildContainerRoot>& root : FindObjectsOfType<ChildContainerRoot>(true)) {
        if (root && root->gameObject()->name() == kRelocationRootName && !root->gameObject()->activeSelf())
            root->gameObject()->SetActive(true);
    }
}

bool NavigationManager::LoadTables(const std::string& text) {
    // Read into a local graph first, so that text which cannot be read leaves the present graph
    // and route as they are.
    RoadGraph loaded;
    std::string error;
    if (!RoadGraphTables::Read(text, loaded, error)) {
        Debug::LogError(error, this);
        return false;
    }
    // The worker must end before the graph it searches is exchanged.
    StopWorker();
    // A new object rather than an overwritten one: NavLanes still share the old graph and keep it
    // alive until they are linked again below.
    graph = std::make_shared<RoadGraph>(std::move(loaded));
    connectionsSorted_ = false;
    // From here on, what points into the old graph is dropped: path nodes refer to its lanes, and
    // the lane and node pointers below carry no ownership.
    path.clear();
    startLane = routeEntryLane = nullptr;
    startNode = goalNode = snappedNode = nullptr;
    candidateLanes.clear();
    laneChoiceList.clear();
    rerouteLane_ = nullptr;
    // Linking goes through GetInstance, so it makes sense just for the registered manager; another
    // one would link the lanes to the wrong graph.
    if (Registered().get() == this) {
        for (const Ref<NavLane>& lane : FindObjectsOfType<NavLane>(true))
            if (lane) lane->LinkToLaneTable();
        for (const Ref<JunctionArea>& area : FindObjectsOfType<JunctionArea>(true))
            if (area) area->LinkGraphNode();
    }
    return true;
}

void NavigationManager::OnEnable() {
    if (!Registered()) Registered() = MakeRef(this);
    SettingsStore::AddChanged(this, &NavigationManager::RefreshNavigationEnabled);
    // Read once at once, because the subscription reports later changes and not the present value.
    RefreshNavigationEnabled();
}

void NavigationManager::Start() { SortConnectionsOnce(); }

// Called from Start and from StartRouteSearch, whichever comes first; LoadTables lowers the flag
// so that a new graph is sorted again.
void NavigationManager::SortConnectionsOnce() {
    // The tables are shared with a running worker: they change only while none runs.
    if (connectionsSorted_ || searchRunning.load(std::memory_order_acquire)) return;
    for (LaneRecord& lane : graph->lanes) lane.SortConnections();
    connectionsSorted_ = true;
}

void NavigationManager::OnDisable() { SettingsStore::RemoveChanged(this, &NavigationManager::RefreshNavigationEnabled); }

void NavigationManager::OnDestroy() {
    StopWorker();
    Registered().reset();
}

// Lists settings, stored points and scene references. The path and the chosen lanes and nodes are
// pointers into pools and graph, so they are left out and found anew by a search.
ENGINE_REFLECT_DEFINE(NavigationManager, "NavigationManager", Base<MonoBehaviour>(),
                      Field("drivingLineWidth", &NavigationManager::drivingLineWidth),
                      Field("mapLineWidth", &NavigationManager::mapLineWidth),
                      Field("routeLineHeight", &NavigationManager::routeLineHeight),
                      Field("mapLineHeight", &NavigationManager::mapLineHeight),
                      Field("relocationPoints", &NavigationManager::relocationPoints),
                      Field("tables", &NavigationManager::tables),
                      Field("drivingRouteLine", &NavigationManager::drivingRouteLine),
                      Field("mapRouteLine", &NavigationManager::mapRouteLine));

}  // namespace longhaul
