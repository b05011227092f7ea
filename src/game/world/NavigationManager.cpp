#include "game/world/NavigationManager.h"

#include <limits>
#include <thread>

#include "game/core/ChildContainerRoot.h"
#include "game/core/SceneSingleton.h"
#include "game/core/SettingsStore.h"
#include "game/events/GameEvents.h"
#include "game/tools/HorizontalMath.h"
#include "game/traffic/TrafficArea.h"
#include "game/traffic/TrafficManager.h"
#include "game/world/NavLane.h"
#include "game/world/RouteMarker.h"
#include "game/world/WorldManager.h"
#include "platform/core/Reset.h"

namespace longhaul {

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

    void Run() {
        RouteComputation computation(view, context, &cancel);
        computation.Compute(request, outcome);
        searchRunning.store(false, std::memory_order_release);
    }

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
    });
    return true;
}();
}  // namespace

NavigationManager::NavigationManager() : worker_(std::make_unique<Worker>()) {}

NavigationManager::~NavigationManager() { worker_->Stop(); }

Ref<NavigationManager>& NavigationManager::Registered() { return StaticInstanceSlot<NavigationManager>(); }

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

void NavigationManager::StopRegisteredWorker() {
    if (Ref<NavigationManager> manager = Registered()) manager->StopWorker();
}

void NavigationManager::StopWorker() { worker_->Stop(); }

// Lookups.

LaneRecord* NavigationManager::GetLane(int index) const {
    if (!graph || index < 0 || index >= int(graph->lanes.size())) return nullptr;
    return &graph->lanes[size_t(index)];
}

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
    return lane ? std::shared_ptr<LaneRecord>(manager->graph, lane) : nullptr;
}

std::shared_ptr<RoadGraphNode> NavigationManager::NodeEntry(int index) {
    Ref<NavigationManager> manager = GetInstance();
    RoadGraphNode* node = manager ? manager->GetNode(index) : nullptr;
    return node ? std::shared_ptr<RoadGraphNode>(manager->graph, node) : nullptr;
}

const LaneRecord* NavigationManager::FindNearestLane(const std::vector<const LaneRecord*>* candidates, int denseStride,
                                                     int sparseStride, const LaneRecord* current,
                                                     const Vector3& position) const {
    std::vector<const LaneRecord*> all;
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
        const float score = HorizontalMath::DistanceXZ(position, node.position) - node.radius;
        if (!best || score < bestScore) {
            best = &node;
            bestScore = score;
        }
    }
    return best;
}

const LaneRecord* NavigationManager::PickNodeLaneByHeading(const RoadGraphNode* node, const Vector3& direction) {
    Ref<NavigationManager> manager = GetInstance();
    if (!manager || !node) return nullptr;
    const LaneRecord* best = nullptr;
    float bestScore = std::numeric_limits<float>::lowest();
    for (int id : node->laneIds) {
        const LaneRecord* lane = manager->GetLane(id);
        if (!lane || lane->connections.empty()) continue;
        Vector3 heading = lane->endDirection;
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
    if (searchRunning.load(std::memory_order_acquire)) return result;
    NavLane* nav = lane.component.get();
    const int from = nav ? nav->GetNearestPoint3D(1, position) : 0;
    for (const LaneConnection& c : lane.connections) {
        if (c.exitPointIndex < from) continue;
        const LaneRecord* target = GetLane(c.targetLaneId);
        if (target && target->enabled) result.push_back(target);
    }
    return result;
}

void NavigationManager::RefreshNavigationEnabled() { navigationEnabled = SettingsStore::GetNavigationEnabled() != 0; }

// Requests.

RouteRequest NavigationManager::MakeRequest() const {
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
    arrivalDistance = arrival;
    lastRequest = RouteRequestRecord{mode, force, start, goal, pointSpacing, arrival};
    Ref<NavigationManager> manager = GetInstance();
    if (!manager) return;
    if (searchRunning.load(std::memory_order_acquire) && !force) return;
    // Forced, or the last worker is done: it has ended before anything below changes.
    manager->StopWorker();
    manager->SortConnectionsOnce();  // a request before the first frame

    manager->routePoints.clear();
    manager->mapRoutePoints.clear();
    manager->path.clear();
    if (routeListsResetProbe) routeListsResetProbe();
    SetRouteLineMode(mode);

    manager->routeGoal = Vector3(goal.x, manager->routeLineHeight, goal.z);
    manager->routeStart = start;
    manager->pointSpacing = pointSpacing;
    manager->lineMode = mode;
    manager->startLane = startLane;

    if (manager->routeCoroutine) manager->StopCoroutine(manager->routeCoroutine);
    const unsigned generation = ++manager->generation_;

    Worker& worker = *manager->worker_;
    worker.cancel.store(false, std::memory_order_relaxed);
    g_cancelSignal.store(false, std::memory_order_relaxed);
    worker.view = RoadGraphView::Take(manager->graph);
    worker.request = manager->MakeRequest();
    worker.outcome = RouteOutcome{};
    worker.context.scratch.stepHook = searchStepProbe;
    worker.outcome.routeEntryLaneId = manager->routeEntryLane ? manager->routeEntryLane->id : -1;
    searchRunning.store(true, std::memory_order_release);
    worker.thread = std::thread(&Worker::Run, &worker);
    manager->routeCoroutine = manager->StartCoroutine(manager->WaitForRoute(generation));
}

void NavigationManager::RouteToEndMarker(const LaneRecord* startLane, const Vector3& start, float spacing) {
    Ref<NavigationManager> manager = GetInstance();
    if (!manager) return;
    Vector3 goal = manager->routeGoal;
    if (Ref<RouteEndMarker> marker = RouteEndMarker::GetInstance()) goal = WorldManager::ToWorld(marker->transform()->position());
    goal.y = 0.0f;
    StartRouteSearch(0, startLane, true, start, goal, spacing, 50.0f);
}

IEnumerator NavigationManager::WaitForRoute(unsigned generation) {
    while (searchRunning.load(std::memory_order_acquire)) co_yield nullptr;
    if (generation != generation_) co_return;
    TakeOverOutcome();
    routeReady = true;
    BuildRouteLine();
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnRouteTargetChanged(int(routeLength));
}

void NavigationManager::TakeOverOutcome() {
    Worker& worker = *worker_;
    if (worker.thread.joinable()) worker.thread.join();
    RouteOutcome& out = worker.outcome;
    path = out.path;
    routePoints = out.routePoints;
    mapRoutePoints = out.mapRoutePoints;
    routeLength = out.routeLength;
    startLane = GetLane(out.startLaneId);
    startNode = GetNode(out.startNodeId);
    goalNode = GetNode(out.goalNodeId);
    routeEntryLane = GetLane(out.routeEntryLaneId);
}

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

void NavigationManager::SetRouteLineZoom(float zoom) {
    if (activeRouteLine) activeRouteLine->widthMultiplier = zoom / 10.0f;
}

void NavigationManager::BuildRouteLine() {
    if (!navigationEnabled && lineMode == 0) {
        HideRouteLine();
        return;
    }
    if (!activeRouteLine) return;
    activeRouteLine->SetEnabled(true);
    activeRouteLine->widthMultiplier = lineMode == 0 ? drivingLineWidth : mapLineWidth;
    const std::vector<Vector3>& points = lineMode == 0 ? routePoints : mapRoutePoints;
    if (points.empty()) return;
    activeRouteLine->SetPositionCount(int(points.size()));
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
    ++manager->generation_;
    manager->StopWorker();
    manager->routeReady = false;
    manager->routeLength = 0.0f;
    manager->HideRouteLine();
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnRouteTargetChanged(0);
}

// Relocation points and the life cycle.

void NavigationManager::AddPoint(const Vector3& position) { Registered()->relocationPoints.push_back(position); }

void NavigationManager::Awake() {
    ChildContainerRoot::SetPointSink(&NavigationManager::AddPoint);
    if (!Registered()) {
        Registered() = MakeRef(this);
    } else if (Registered().get() != this) {
        Destroy(gameObject());
    }
}

void NavigationManager::OnEnable() {
    if (!Registered()) Registered() = MakeRef(this);
    SettingsStore::AddChanged(this, &NavigationManager::RefreshNavigationEnabled);
    RefreshNavigationEnabled();
}

void NavigationManager::Start() { SortConnectionsOnce(); }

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

ENGINE_REFLECT_DEFINE(NavigationManager, "NavigationManager", Base<MonoBehaviour>(),
                      Field("drivingLineWidth", &NavigationManager::drivingLineWidth),
                      Field("mapLineWidth", &NavigationManager::mapLineWidth),
                      Field("routeLineHeight", &NavigationManager::routeLineHeight),
                      Field("mapLineHeight", &NavigationManager::mapLineHeight),
                      Field("relocationPoints", &NavigationManager::relocationPoints),
                      Field("drivingRouteLine", &NavigationManager::drivingRouteLine),
                      Field("mapRouteLine", &NavigationManager::mapRouteLine));

}  // namespace longhaul
