#pragma once
// The GPS navigation of the game scene: the road graph (lane and node tables), the lookups on
// it, the route requests with their worker thread, and the route line.
//
// Route requests and the worker. A request takes a view of the graph on the main thread (the
// shared tables plus, per lane, its enabled flag, cost bias and polyline as they are now) and
// starts one worker thread on it. The worker reads that view only and writes only its own
// outcome; it raises nothing. searchRunning is set before the worker starts and stored clear with
// release as the worker's last action; main-thread readers load it with acquire and leave the
// route state alone while it is set. The route coroutine then takes the outcome over on the main
// thread, draws the line and announces the length. A forced request, ClearRoute and the
// manager's destruction set the worker's cancel flag, which the search tests at every step and
// the point assembly at every lane, and join it. Every request carries a generation; the outcome
// of an older one is never taken over.
//
// Names given twice: StartRouteSearch's second argument is the start lane (callers that know no
// lane pass null); routePoints was `route`; GameEvents::OnRouteTargetChanged is the hub's
// OnRouteLengthChanged.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "game/Platform.h"
#include "game/world/LaneSearch.h"
#include "game/world/RoadGraph.h"
#include "game/world/RouteComputation.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/LineRenderer.h"

namespace longhaul {

class NavLane;
class TrafficArea;

class NavigationManager : public MonoBehaviour {
public:
    NavigationManager();
    ~NavigationManager() override;

    float drivingLineWidth = 3.0f;
    float mapLineWidth = 10.0f;
    float routeLineHeight = 10.0f;
    float mapLineHeight = 50.0f;
    // Positions registered by the scene (scene positions of marker objects).
    std::vector<Vector3> relocationPoints;
    bool routeReady = false;
    float routeLength = 0.0f;
    // The lane and node tables; their shape never changes at run time.
    std::shared_ptr<RoadGraph> graph = std::make_shared<RoadGraph>();
    Ref<LineRenderer> activeRouteLine;
    Ref<LineRenderer> drivingRouteLine;
    Ref<LineRenderer> mapRouteLine;
    const LaneRecord* startLane = nullptr;
    // Absolute points of the driving line and of the map line, goal first.
    std::vector<Vector3> routePoints;
    std::vector<Vector3> mapRoutePoints;
    Vector3 routeStart;
    Vector3 routeGoal;
    float pointSpacing = 0.0f;
    Coroutine routeCoroutine;
    std::vector<const LaneRecord*> candidateLanes;
    std::vector<Ref<TrafficArea>> trafficAreas;
    // Set by the pose snapping only.
    const RoadGraphNode* snappedNode = nullptr;
    bool arrived = false;
    int lineMode = 0;

    // The last search's result, goal first; its steps stay valid until the next request.
    LanePath path;
    const RoadGraphNode* startNode = nullptr;
    const RoadGraphNode* goalNode = nullptr;
    const LaneRecord* routeEntryLane = nullptr;

    static inline float arrivalDistance = 50.0f;
    static inline bool navigationEnabled = true;
    static std::atomic<bool> searchRunning;

    // The last route request, as it was asked for.
    struct RouteRequestRecord {
        int mode = 0;
        bool force = false;
        Vector3 start;
        Vector3 goal;
        float pointSpacing = 0.0f;
        float arrivalDistance = 0.0f;
    };
    static inline std::optional<RouteRequestRecord> lastRequest;

    // Test probes: called on the worker at every search step, and on the main thread when a
    // request resets the route lists.
    static inline std::function<void()> searchStepProbe;
    static inline std::function<void()> routeListsResetProbe;
    // True once a worker was asked to stop, until the next request (for the step probe).
    static bool SearchCancelRequested();

    static Ref<NavigationManager> GetInstance();
    static bool HasInstance();
    // int(x x 50), truncated, while the registered manager holds its snapped node; 0 otherwise and
    // without a manager.
    static int ScaleByRouteFlag(float x);

    LaneRecord* GetLane(int index) const;
    int IndexOfLane(const LaneRecord* lane) const;
    RoadGraphNode* GetNode(int index) const;
    int IndexOfNode(const RoadGraphNode* node) const;
    // The registered manager's table entry, sharing the table's life; null without one.
    static std::shared_ptr<LaneRecord> LaneEntry(int index);
    static std::shared_ptr<RoadGraphNode> NodeEntry(int index);

    const LaneRecord* FindNearestLane(const std::vector<const LaneRecord*>* candidates, int denseStride, int sparseStride,
                                      const LaneRecord* current, const Vector3& position) const;
    const LaneRecord* FindNearestTrafficLane(int denseStride, int sparseStride, const LaneRecord* current,
                                             const Vector3& position);
    static const RoadGraphNode* FindNearestNode(const Vector3& position);
    static const LaneRecord* PickNodeLaneByHeading(const RoadGraphNode* node, const Vector3& direction);
    void RefreshNavigationEnabled();

    static void StartRouteSearch(int mode, const LaneRecord* startLane, bool force, const Vector3& start,
                                 const Vector3& goal, float pointSpacing, float arrivalDistance);
    static void RouteToEndMarker(const LaneRecord* startLane, const Vector3& start, float pointSpacing);
    // The enabled lanes the lane's connections lead to at or beyond its point nearest the
    // position; empty while a search runs.
    std::vector<const LaneRecord*>& GetConnectedLanes(const LaneRecord& lane, std::vector<const LaneRecord*>& result,
                                                      const Vector3& position) const;

    // The route line.
    static void SetRouteLineMode(int mode);
    static void ShowMapRouteLine() { SetRouteLineMode(1); }
    static void ShowDrivingRouteLine() { SetRouteLineMode(0); }
    void SetRouteLineZoom(float zoom);
    void BuildRouteLine();
    void HideRouteLine();
    // Forgets the route and hides its line; a search under way is cancelled and its result
    // dropped. The points stay until the next request.
    static void ClearRoute();
    // Rebuilds the point lists from the current path (main thread, nothing while a search runs).
    void BuildRoutePoints(const LaneRecord* startLane, const Vector3& start);

    // Appends the position to the registered manager's relocation points; throws the engine's
    // missing-object error when no manager is registered.
    static void AddPoint(const Vector3& position);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Cancels and joins the worker of the registered manager (before objects are cleared).
    static void StopRegisteredWorker();

private:
    struct Worker;

    static Ref<NavigationManager>& Registered();
    IEnumerator WaitForRoute(unsigned generation);
    void StopWorker();
    void SortConnectionsOnce();
    void TakeOverOutcome();
    RouteRequest MakeRequest() const;

    std::unique_ptr<Worker> worker_;
    unsigned generation_ = 0;
    bool connectionsSorted_ = false;
};

ENGINE_REFLECT_DECLARE(NavigationManager);

}  // namespace longhaul
