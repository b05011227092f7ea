/*
 * Turns the traffic lanes below one scene object into a lane of the road graph and answers
 * position queries on its centre line. At run time the source lanes are gathered first, then the
 * polyline is laid from them if none was stored, and last the lane's own record is exchanged for
 * the lane table's entry of the same id. A build run lays the polylines before the records,
 * because a connection is stored as point indices on both lanes it joins. The walks near the end
 * follow waypoint links from lane to lane, to find junctions and neighbours or to spread the
 * unusable mark.
 */
#include "game/world/NavLane.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>

#include "game/core/HorizontalMath.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/world/LanePolyline.h"
#include "game/world/NavigationManager.h"
#include "game/world/WorldManager.h"
#include "platform/io/Debug.h"

namespace longhaul {
namespace {
// One static empty vector, so that points() can hand out a reference while no polyline is set.
const std::vector<Vector3>& NoPoints() {
    static const std::vector<Vector3> none;
    return none;
}
}  // namespace

void NavLane::Start() {
    // Comes first because BuildPoints averages sourceLanes and the usability check in
    // LinkToLaneTable clears marks on the same list.
    CollectSourceLanes();
    // Scene files carry no polyline: it is laid along the source lanes as the tile comes.
    if (points().empty()) BuildPoints();
    LinkToLaneTable();
}

// The reference lives as long as the current shared vector. Code that must outlast a SetPoints
// call holds sharedPoints() instead.
const std::vector<Vector3>& NavLane::points() const { return points_ ? *points_ : NoPoints(); }

// Puts a new vector in place rather than editing the old one, so that holders of the earlier
// shared points keep a consistent polyline. The cached average length is measured on waypoints and
// is not affected.
void NavLane::SetPoints(std::vector<Vector3> points) {
    points_ = std::make_shared<const std::vector<Vector3>>(std::move(points));
}

int NavLane::GetNearestPoint(int stride, const Vector3& position) const {
    return polyline::NearestPoint(points(), stride, position);
}

Vector3 NavLane::GetNearestPointPosition(int stride, const Vector3& position) const {
    return polyline::PointAt(points(), GetNearestPoint(stride, position));
}

int NavLane::GetNearestPoint3D(int stride, const Vector3& position) const {
    return polyline::NearestPoint3D(points(), stride, position);
}

int NavLane::GetNearestPointFrom(int startIndex, const Vector3& position) const {
    return polyline::NearestPointFrom(points(), startIndex, position);
}

Vector3 NavLane::GetDirectionAt(int index) const { return polyline::DirectionAt(points(), index); }

Vector3 NavLane::GetNearestPointAndDirection(const Vector3& position) const {
    return GetDirectionAt(GetNearestPoint(1, position));
}

int NavLane::IndexAtDistance(float distance) const {
    return polyline::IndexAtDistance(points(), GetPointSpacing(), distance);
}

// Adds the straight distances between neighbouring waypoints and divides by the number of source
// lanes: lanes of 100 m and 110 m give 105. The value -1 means not yet computed, so
// InvalidateAverageLength has to follow a change of lanes or waypoints.
float NavLane::GetAverageLength() {
    if (averageLength_ != -1.0f) return averageLength_;
    float sum = 0.0f;
    for (const Ref<TrafficLane>& lane : sourceLanes) {
        if (!lane) continue;
        for (size_t i = 1; i < lane->waypoints.size(); ++i)
            if (lane->waypoints[i - 1] && lane->waypoints[i])
                sum += Vector3::Distance(lane->waypoints[i - 1]->position(), lane->waypoints[i]->position());
    }
    averageLength_ = sourceLanes.empty() ? 0.0f : sum / float(sourceLanes.size());
    return averageLength_;
}

// Null is ignored, so a container once found cannot be cleared through this setter.
void NavLane::SetContainer(const Ref<TrafficArea>& value) {
    if (value) container = value;
}

Ref<TrafficLane> NavLane::GetSecondSourceLane() const {
    if (sourceLanes.size() < 2) {
        Debug::LogWarning("NavLane: fewer than two source lanes", this);
        return nullptr;
    }
    return sourceLanes[1];
}

Ref<NavLane> NavLane::GetNextNavLane() const {
    if (sourceLanes.empty() || !sourceLanes[0]) return nullptr;
    Ref<TrafficWaypoint> last = sourceLanes[0]->GetLastWaypoint();
    if (!last || last->next.empty()) return nullptr;
    const Ref<TrafficWaypoint>& next = last->next[0];
    if (!next || !next->lane) return nullptr;
    return next->lane->navLane;
}

void NavLane::CollectSourceLanes() {
    container = gameObject()->GetComponentInParent<TrafficArea>(true);
    sourceLanes = gameObject()->GetComponentsInChildren<TrafficLane>(true);
    for (const Ref<TrafficLane>& lane : sourceLanes) {
        // The back link by which the link walks and BuildRecord get from a waypoint's lane to its
        // NavLane.
        lane->navLane = MakeRef(this);
        lane->CollectWaypoints();
    }
}

void NavLane::LinkToLaneTable() {
    // A lane with a nonzero groupKey stops here: it keeps its own record, and neither its usable
    // flag nor the record's enabled flag is touched.
    if (groupKey != 0) return;
    if (record) {
        // Null when there is no manager or the id is outside the table; the lane then goes on with
        // its own record. LoadTables calls this method again, which moves the lane from the old
        // graph's entry to the new one's.
        if (std::shared_ptr<LaneRecord> entry = NavigationManager::LaneEntry(record->id)) {
            record = std::move(entry);
            record->component = MakeRef(this);
        }
    }
    CheckUsable();
    if (record) {
        // The penalty of 3000 is given only where no bias is set, so a bias from the tables
        // survives. A lane already marked unusable stays disabled here, since CheckUsable can
        // lower the flag but not raise it.
        if (record->costBias == 0.0f && !usable) record->costBias = 3000.0f;
        record->enabled = usable;
    }
}

// One active waypoint is enough to leave the lane as it is. An object without any waypoint ends up
// unusable too.
void NavLane::CheckUsable() {
    for (const Ref<TrafficWaypoint>& w : gameObject()->GetComponentsInChildren<TrafficWaypoint>(true))
        if (w->isActive) return;
    usable = false;
    ClearVisitMarks();
}

void NavLane::ClearVisitMarks() {
    for (const Ref<TrafficLane>& lane : sourceLanes) {
        if (!lane) continue;
        // A usable lane's source lanes keep this mark; the call below is made for them either way.
        if (!usable) lane->visitMark = false;
        lane->ClearVisitMarks();
    }
}

// Point j is the mean of the positions at distance j times the spacing, taken over the lanes that
// reach that far. With spacing 10 and lanes of 25 m and 47 m, the first four points average both
// lanes and the last two come from the longer one alone.
void NavLane::BuildPoints() {
    const float spacing = GetPointSpacing();
    std::vector<Vector3> sums;
    std::vector<int> counts;
    // The offset once: looking the manager up per point costs a scene search each when there is none.
    const Vector3 toWorld = WorldManager::ToWorld(Vector3());
    for (const Ref<TrafficLane>& lane : sourceLanes) {
        if (!lane) continue;
        const float length = lane->GetLength();
        size_t j = 0;
        // Runs one spacing beyond the length, so that the last sample lies at or past the lane's
        // end: a 25 m lane at spacing 10 is sampled at 0, 10, 20 and 30.
        for (float s = 0.0f; s < length + spacing; s += spacing, ++j) {
            if (j == sums.size()) {
                sums.push_back(Vector3());
                counts.push_back(0);
            }
            sums[j] += lane->GetPositionAtDistance(s) + toWorld;  // absolute
            ++counts[j];
        }
    }
    // No count is zero, because an entry is created by the same sample that first counts it.
    for (size_t i = 0; i < sums.size(); ++i) sums[i] = sums[i] / float(counts[i]);
    // Drops inner points where the line turns by more than about 72 degrees (cosine below 0.3).
    // Going from back to front keeps the indices still to be visited valid after an erase, and
    // both ends stay. The size is cast to int first, since an unsigned size below 2 would wrap.
    for (int d = int(sums.size()) - 2; d >= 1; --d) {
        const Vector3 a = (sums[size_t(d)] - sums[size_t(d - 1)]).normalized();
        const Vector3 b = (sums[size_t(d + 1)] - sums[size_t(d)]).normalized();
        if (Vector3::Dot(b, a) < 0.3f) sums.erase(sums.begin() + d);
    }
    SetPoints(std::move(sums));
}

namespace {
// The graph node of a junction area: the one it linked, else the manager's of its id.
RoadGraphNode* JunctionNode(const JunctionArea& junction) {
    if (junction.graphNode) return junction.graphNode.get();
    Ref<NavigationManager> manager = NavigationManager::GetInstance();
    return manager ? manager->GetNode(junction.graphNodeId) : nullptr;
}

// Gives -1 without a manager or for a node outside its graph. The lookup compares addresses, so a
// copy of a table node is not found.
int NodeIndex(const RoadGraphNode* node) {
    Ref<NavigationManager> manager = NavigationManager::GetInstance();
    return manager ? manager->IndexOfNode(node) : -1;
}
}  // namespace

void NavLane::BuildRecord() {
    if (!record) record = std::make_shared<LaneRecord>();
    LaneRecord& own = *record;
    own.selfLinked = false;
    const std::vector<Ref<TrafficWaypoint>> below = gameObject()->GetComponentsInChildren<TrafficWaypoint>(true);
    std::vector<LaneConnection> connections;
    std::vector<int> nodeIds;
    // The waypoints of the hand-linked lanes are fetched once here, because the loops below
    // compare them with every waypoint of this lane. A linked lane without a record has no id to
    // connect to and is left out.
    std::vector<std::pair<NavLane*, std::vector<Ref<TrafficWaypoint>>>> linked;
    for (const Ref<NavLane>& lane : linkedNavLanes)
        if (lane && lane->record)
            linked.emplace_back(lane.get(), lane->gameObject()->GetComponentsInChildren<TrafficWaypoint>(true));

    // Pairs this lane's point nearest to the target waypoint with the target's point index at that
    // waypoint's distance, so both polylines must exist by now. Equal connections are kept once,
    // which matters because the same waypoints are examined again for each source lane.
    auto connect = [&](const NavLane& target, const TrafficWaypoint& at) {
        const LaneConnection c{target.record->id, GetNearestPoint3D(1, at.position()),
                               target.IndexAtDistance(at.distance)};
        if (std::find(connections.begin(), connections.end(), c) == connections.end()) connections.push_back(c);
    };
    auto examineLink = [&](const TrafficWaypoint& w, const Ref<TrafficWaypoint>& n, size_t position) {
        if (!n || !n->lane) {
            Debug::LogError("NavLane: link " + std::to_string(position) + " leads to no waypoint of a lane", &w);
            return;
        }
        NavLane* target = n->lane->navLane.get();
        if (!target || !target->record) return;
        // A link back into this lane makes no connection; it sets selfLinked if the waypoint is
        // marked as a loop link.
        if (target->record->id == own.id) {
            if (w.loopLink) own.selfLinked = true;
            return;
        }
        connect(*target, *n);
        auto* junction = dynamic_cast<JunctionArea*>(target->container.get());
        // Graph nodes come from densely sampled lanes inside a junction area; a link to another
        // lane ends with the connection made above.
        if (!target->densePoints || !junction) return;
        RoadGraphNode* node = JunctionNode(*junction);
        const int index = NodeIndex(node);
        if (index >= 0 && std::find(nodeIds.begin(), nodeIds.end(), index) == nodeIds.end()) nodeIds.push_back(index);
        // A lane leading in from outside is entered at the node, where PickNodeLaneByHeading later
        // chooses among the ids. A lane of the same junction area is not.
        if (node && container.get() != junction) node->AddLaneId(own.id);
    };

    // The sums over the source lanes, each lane's ends, directions and length.
    Vector3 startSum, endSum, startDirectionSum, endDirectionSum;
    float lengthSum = 0.0f;
    for (const Ref<TrafficLane>& lane : sourceLanes) {
        if (!lane || lane->waypoints.empty()) {
            Debug::LogError("NavLane: a source lane without waypoints in " +
                                (container ? container->name() : std::string("no container")),
                            this);
            continue;
        }
        const std::vector<Ref<TrafficWaypoint>>& ws = lane->waypoints;
        const Ref<TrafficWaypoint>& first = ws.front();
        const Ref<TrafficWaypoint>& last = ws.back();
        const Vector3 endPoint = last ? last->position() : Vector3();
        startSum += first ? first->position() : Vector3();
        endSum += endPoint;
        // The end direction points from the last waypoint to one beyond the lane. Without such a
        // waypoint the lane adds zero, and if the whole sum stays zero the line from start to end
        // point is used further down.
        if (Ref<TrafficWaypoint> next = last ? last->GetRandomNextWaypoint(false) : nullptr)
            endDirectionSum += (next->position() - endPoint).normalized();
        else if (last)
            endDirectionSum += endPoint - last->position();
        // A lane with a single waypoint, or with one of its first two missing, counts as facing
        // +z.
        startDirectionSum += ws.size() >= 2 && first && ws[1] ? (ws[1]->position() - first->position()).normalized()
                                                               : Vector3(0.0f, 0.0f, 1.0f);
        for (size_t k = 0; k < below.size(); ++k) {
            const TrafficWaypoint& w = *below[k];
            // The differences cancel out to the last waypoint's distance minus the first's. Two
            // source lanes with distances 0, 40, 90 and 0, 45, 95 add 95 in each pass, and 190
            // divided by 2 lanes gives a length of 95.
            if (k > 0) lengthSum += w.distance - below[k - 1]->distance;
            // Counts on through both link lists, so a position in the error log numbers the next
            // links first and the linked waypoints after them.
            size_t position = 0;
            for (const auto* links : {&w.next, &w.linkedWaypoints})
                for (const Ref<TrafficWaypoint>& n : *links) examineLink(w, n, position++);
            // Each waypoint here is joined to the linked lane's nearest one in plan, so the route
            // can change over along the lane and not just at its end.
            for (const auto& [target, targets] : linked) {
                const TrafficWaypoint* nearest = nullptr;
                float best = std::numeric_limits<float>::max();
                for (const Ref<TrafficWaypoint>& t : targets) {
                    const float d = HorizontalMath::SqrDistanceXZ(t->position(), w.position());
                    if (d < best) {
                        best = d;
                        nearest = t.get();
                    }
                }
                if (nearest) connect(*target, *nearest);
            }
        }
    }

    // A rebuild starts afresh, and a lane without source lanes keeps zero ends and length.
    const float lanes = float(std::max<size_t>(sourceLanes.size(), 1));
    own.startPoint = startSum / lanes;
    own.endPoint = endSum / lanes;
    own.length = lengthSum / lanes;
    own.startDirection = startDirectionSum.sqrMagnitude() > 0.0f ? startDirectionSum.normalized() : startDirectionSum;
    own.endDirection = endDirectionSum.sqrMagnitude() > 0.0f ? endDirectionSum.normalized()
                                                             : (own.endPoint - own.startPoint).normalized();

    // Cleared so that a rebuild does not list siblings twice. These are the lanes
    // PickLaneByHeading may choose in place of this one.
    own.siblingIds.clear();
    if (!container) {
        Debug::LogError("NavLane: no road container for the siblings", this);
    } else {
        for (const Ref<NavLane>& other : container->navLanes)
            if (other && other->groupKey == groupKey && other->record && other->record->id != own.id)
                own.siblingIds.push_back(other->record->id);
    }
    own.connections = std::move(connections);
    own.SortConnections();
    own.nodeIds = std::move(nodeIds);
    own.component = MakeRef(this);
    own.costBias = costBias;
    BuildMapPoints();
}

// A dense lane is reduced to its object's position. Other lanes keep every 20th point and the last
// one: 45 points give indices 0, 20, 40 and 44.
void NavLane::BuildMapPoints() {
    if (!record) return;
    record->mapPoints.clear();
    if (densePoints) {
        record->mapPoints.push_back(transform()->position());
        return;
    }
    const std::vector<Vector3>& p = points();
    for (size_t i = 0; i < p.size(); i += 20) record->mapPoints.push_back(p[i]);
    if (!p.empty()) record->mapPoints.push_back(p.back());
}

std::vector<Ref<TrafficArea>> NavLane::FindReachableJunctions() const {
    std::vector<Ref<TrafficArea>> result;
    std::unordered_set<const NavLane*> walked{this};
    std::vector<const NavLane*> pending{this};
    while (!pending.empty()) {
        const NavLane* lane = pending.back();
        pending.pop_back();
        for (const Ref<TrafficLane>& source : lane->sourceLanes) {
            if (!source) continue;
            Ref<TrafficWaypoint> last = source->GetLastWaypoint();
            if (!last) continue;
            for (const Ref<TrafficWaypoint>& next : last->next) {
                if (!next || !next->lane || !next->lane->navLane) continue;
                NavLane* reached = next->lane->navLane.get();
                Ref<TrafficArea> area = reached->container;
                // A junction ends its branch: the area is noted once and the lane inside it is not
                // followed. A lane without a container is walked on like a road.
                if (area && dynamic_cast<JunctionArea*>(area.get())) {
                    if (std::find(result.begin(), result.end(), area) == result.end()) result.push_back(area);
                } else if (walked.insert(reached).second) {
                    pending.push_back(reached);
                }
            }
        }
    }
    return result;
}

std::vector<Ref<TrafficWaypoint>> NavLane::GetLastWaypoints() const {
    std::vector<Ref<TrafficWaypoint>> result;
    for (const Ref<TrafficLane>& lane : sourceLanes)
        if (lane)
            if (Ref<TrafficWaypoint> last = lane->GetLastWaypoint()) result.push_back(last);
    return result;
}

// Repeats are kept: two source lanes that lead onto the same NavLane list it twice.
std::vector<Ref<NavLane>> NavLane::GetFollowingNavLanes() const {
    std::vector<Ref<NavLane>> result;
    for (const Ref<TrafficWaypoint>& last : GetLastWaypoints())
        for (const Ref<TrafficWaypoint>& next : last->next)
            if (next && next->lane && next->lane->navLane && next->lane->navLane.get() != this)
                result.push_back(next->lane->navLane);
    return result;
}

// The lane itself is in the result when its waypoints link on within it.
std::vector<Ref<NavLane>> NavLane::GetNeighbourNavLanes(const NavLane& lane) {
    std::vector<Ref<NavLane>> result;
    for (const Ref<TrafficWaypoint>& w : lane.gameObject()->GetComponentsInChildren<TrafficWaypoint>(true))
        for (const Ref<TrafficWaypoint>& next : w->next) {
            if (!next || !next->lane || !next->lane->navLane) continue;
            if (std::find(result.begin(), result.end(), next->lane->navLane) == result.end())
                result.push_back(next->lane->navLane);
        }
    return result;
}

void NavLane::PropagateUnusable(NavLane& lane, bool force) {
    // Depth first on an explicit stack, in the order of the recursive walk: each neighbour is
    // made unusable before the walk goes on from it, so every lane is entered once.
    struct Frame {
        std::vector<Ref<NavLane>> neighbours;
        size_t next = 0;
    };
    auto usableNeighbours = [](const NavLane& of, bool forced) {
        std::vector<Ref<NavLane>> usable;
        for (const Ref<NavLane>& n : GetNeighbourNavLanes(of))
            if (n->usable) usable.push_back(n);
        // With two or more usable neighbours the lane can still be driven another way, so the
        // spread ends here unless forced. A start lane that is still usable can count among its
        // own neighbours.
        if (usable.size() != 1 && !forced) usable.clear();
        return usable;
    };
    std::vector<Frame> stack;
    stack.push_back({usableNeighbours(lane, force)});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.neighbours.size()) {
            stack.pop_back();
            continue;
        }
        // Copied out of the frame, because the push_back below may move the stack's storage and
        // leave the frame reference dangling.
        Ref<NavLane> n = frame.neighbours[frame.next++];
        // Tested again, since a deeper frame may have made this neighbour unusable after the list
        // was drawn up.
        if (!n || !n->usable) continue;
        Debug::Log("NavLane: made unusable in " + (n->container ? n->container->name() : std::string("no container")),
                   n.get());
        n->usable = false;
        stack.push_back({usableNeighbours(*n, false)});
    }
}

bool NavLane::HasBrokenLinks() const {
    for (const Ref<TrafficWaypoint>& w : gameObject()->GetComponentsInChildren<TrafficWaypoint>(true))
        for (const Ref<TrafficWaypoint>& next : w->next)
            if (!next) {
                const Vector3 at = w->position();
                Debug::DrawLine(at, at + Vector3(0.0f, 2.0f, 0.0f), Color(1.0f, 0.0f, 0.0f), 2.0f);
                return true;
            }
    return false;
}

// The points go through the property, so a stored polyline arrives by way of SetPoints. The
// container and source lanes are not listed, as CollectSourceLanes finds them afresh.
ENGINE_REFLECT_DEFINE(NavLane, "NavLane", Base<MonoBehaviour>(), Field("groupKey", &NavLane::groupKey),
                      Field("densePoints", &NavLane::densePoints), Field("linkedNavLanes", &NavLane::linkedNavLanes),
                      Field("snapDistance", &NavLane::snapDistance), Field("costBias", &NavLane::costBias),
                      Field("usable", &NavLane::usable), Field("record", &NavLane::record),
                      Property("points", &NavLane::points, &NavLane::SetPoints));

}  // namespace longhaul
