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
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/world/LaneSearch.h"
#include "game/world/RoadGraph.h"
#include "game/world/RouteComputation.h"
#include "platform/assets/TextAsset.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/LineRenderer.h"

namespace longhaul {

class NavLane;
class PlacedRecord;
class PlayerTruckTracker;
class TrafficArea;

// The distance still to drive along a found path (goal first): the steps' costs except the one
// leaving the truck's lane, what is left of that lane, and the way from its nearest point to the
// position. 0 while a search runs. A lane's steps count at its NavLane's point spacing.
struct RouteMath {
    static float RemainingDistance(const LanePath& path, const LaneRecord* lane, const Vector3& position,
                                   const Vector3& goal);
};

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
    // The stored tables (RoadGraphTables), read into `graph` when the manager wakes.
    Ref<TextAsset> tables;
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
    // The truck the guidance followed last (the Tab key re-routes it).
    Ref<PlayerTruckTracker> trackedAgent;
    // Neighbour lanes gathered by the lane choice.
    std::vector<const LaneRecord*> laneChoiceList;

    // The last search's result, goal first; its steps stay valid until the next request.
    LanePath path;
    const RoadGraphNode* startNode = nullptr;
    const RoadGraphNode* goalNode = nullptr;
    const LaneRecord* routeEntryLane = nullptr;

    // The world's root of relocation markers: it waits inactive until a navigation manager wakes
    // and wakes it, so that its ChildContainerRoot registers the markers with this manager (the
    // world loads before the manager's scene).
    static constexpr std::string_view kRelocationRootName = "Relocation Points";

    // The game scene that relocation reloads (the game starter's default game scene).
    static constexpr std::string_view kRelocationSceneName = "Game";
    // Ends the trip before the relocation's reload (GameManager::ClearTripFlag; the game manager
    // sets it when it wakes).
    static inline std::function<void()> relocationTripEnd;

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

    // Guidance, called by the player truck tracker every frame: the on-route check (trim the path,
    // re-route when the truck can no longer reach the next route lane, else rebuild the points),
    // the arrival check, and the tracked agent. Nothing while a search runs or the map line shows.
    // Until a search has produced a route entry lane, leaving the route does not re-route. A path
    // trimmed to nothing (the truck is on the goal lane) is followed without a re-route, so that
    // the goal lane does not start a new search every frame.
    static void UpdateGuidance(PlayerTruckTracker* agent);
    // The lane the truck is taken to be on: the lane or one of its neighbours by heading.
    static const LaneRecord* LaneAtTruck(PlayerTruckTracker* agent, const LaneRecord* lane, const Vector3& position);
    // A neighbour lane without a live NavLane is measured at the nearer of its two ends.
    static const LaneRecord* PickLaneByHeading(const LaneRecord* lane, const Vector3& position, const Vector3& forward,
                                               const Vector3& laneDirection);
    // Drops the path steps already driven: from the start end, the first step onto the lane and
    // every step after it.
    static void TrimPath(const LaneRecord* lane);
    // The lane of the path's last step (the start end); null without a path.
    static const LaneRecord* LastPathLane();
    static bool StillOnRoute(PlayerTruckTracker* agent, const LaneRecord* current, const LaneRecord* next,
                             PathStep* last);
    // A forced request from the agent's absolute position and current lane to the current goal.
    static void Reroute(PlayerTruckTracker* agent);
    static float GetRemainingDistance();
    // HUD command 4, then TruckEvents::OnRouteRecalculated.
    static void AnnounceRouteRefresh();
    // The announcement, only while the career has a player truck.
    static void RefreshFromPlayer();
    // The Tab key re-routes the tracked agent.
    void Update() override;

    // Stores the absolute form (WorldManager::ToWorld) of the scene position in the registered
    // manager's relocation points; throws the engine's missing-object error when no manager is
    // registered.
    static void AddPoint(const Vector3& position);
    // The nearest point in 3D to the absolute position, the first of equals; zero when none.
    static Vector3 NearestRelocationPoint(const Vector3& position);
    // Stores the relocation point nearest the truck as the current job's spawn pose and the truck
    // record's pose, blanks the main camera and reloads the game scene.
    static void RelocateTruckToRoute();
    // Records the node nearest the stored pose; the pose stays as it is (no route pose exists).
    static void SnapPoseToRoute(PlacedRecord& record);
    static bool TryGetRoutePose(Vector3& position, Quaternion& rotation);

    // Replaces the tables by the stored ones and links every NavLane and junction area already
    // loaded to its new entry (tiles may load before this manager's scene). A table that cannot
    // be read is refused with an error line, and the tables stay as they were.
    bool LoadTables(const std::string& text);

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
    // The lane the guidance last re-routed from.
    const LaneRecord* rerouteLane_ = nullptr;
};

ENGINE_REFLECT_DECLARE(NavigationManager);

}  // namespace longhaul
