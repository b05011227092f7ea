#pragma once
// The navigation lane of one road piece: the component on a lane group's object that groups its
// traffic lanes running the same way, holds their common centre polyline and owns the piece's
// LaneRecord. At start it collects its traffic lanes and links itself to the navigation
// manager's lane table; at run time it answers the polyline queries. The build operations run
// in the world tool.
//
// The polyline never changes once built: it is held as shared immutable points, so that a route
// request can keep it beyond the life of the component.
#include <memory>
#include <vector>

#include "game/Platform.h"
#include "game/traffic/TrafficArea.h"
#include "game/traffic/TrafficLane.h"
#include "game/world/RoadGraph.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class NavLane : public MonoBehaviour {
public:
    static constexpr float fineSpacing = 1.0f;
    static constexpr float coarseSpacing = 10.0f;

    int groupKey = 0;
    // Junction lanes: sampled every fineSpacing instead of coarseSpacing.
    bool densePoints = false;
    // The road or junction area among the parents.
    Ref<TrafficArea> container;
    std::vector<Ref<TrafficLane>> sourceLanes;
    std::vector<Ref<NavLane>> linkedNavLanes;
    float snapDistance = 100.0f;
    float costBias = 0.0f;
    bool usable = true;
    // The lane's record: the lane table's entry once linked.
    std::shared_ptr<LaneRecord> record = std::make_shared<LaneRecord>();

    void Start() override;

    // The polyline (absolute positions); empty before it is built.
    const std::vector<Vector3>& points() const;
    const LanePoints& sharedPoints() const { return points_; }
    void SetPoints(std::vector<Vector3> points);

    float GetPointSpacing() const { return densePoints ? fineSpacing : coarseSpacing; }
    int GetNearestPoint(int stride, const Vector3& position) const;
    Vector3 GetNearestPointPosition(int stride, const Vector3& position) const;
    int GetNearestPoint3D(int stride, const Vector3& position) const;
    int GetNearestPointFrom(int startIndex, const Vector3& position) const;
    Vector3 GetDirectionAt(int index) const;
    Vector3 GetNearestPointAndDirection(const Vector3& position) const;
    int IndexAtDistance(float distance) const;
    float GetAverageLength();
    void InvalidateAverageLength() { averageLength_ = -1.0f; }
    Ref<TrafficArea> GetContainer() const { return container; }
    void SetContainer(const Ref<TrafficArea>& value);
    // The second source lane; null with one log line when there are fewer than two.
    Ref<TrafficLane> GetSecondSourceLane() const;
    // The NavLane of the first next waypoint of the first source lane's last waypoint; null when
    // any of them is missing.
    Ref<NavLane> GetNextNavLane() const;

    // Start-up: the container, the traffic lanes below (each owned by this lane, its waypoints
    // collected), then the link to the table entry of the record's id.
    void CollectSourceLanes();
    void LinkToLaneTable();
    void CheckUsable();
    void ClearVisitMarks();

    // Build operations. BuildRecord runs after BuildPoints of this lane and of every lane it
    // links to; it fills the record from the traffic lanes (ends, directions, length), their
    // links (connections, node ids, the junction nodes' lane ids) and the container (siblings).
    void BuildPoints();
    void BuildRecord();
    void BuildMapPoints();

    // Network tools of the build.
    // The last waypoint of each source lane.
    std::vector<Ref<TrafficWaypoint>> GetLastWaypoints() const;
    // The NavLanes of the next waypoints of the last waypoints, except this one.
    std::vector<Ref<NavLane>> GetFollowingNavLanes() const;
    // The distinct NavLanes of the next waypoints of every waypoint below the lane.
    static std::vector<Ref<NavLane>> GetNeighbourNavLanes(const NavLane& lane);
    // The junction areas reachable from this lane's ends through lanes outside junctions; a
    // lane met twice is walked once.
    std::vector<Ref<TrafficArea>> FindReachableJunctions() const;
    // When the lane has exactly one usable neighbour, or with force, each usable neighbour is
    // logged, made unusable and propagated further without force.
    static void PropagateUnusable(NavLane& lane, bool force);
    // True at the first waypoint below this object with a missing next waypoint (marked with a
    // short debug line for 2 s).
    bool HasBrokenLinks() const;

private:
    LanePoints points_;
    float averageLength_ = -1.0f;
};

ENGINE_REFLECT_DECLARE(NavLane);

}  // namespace longhaul
