/*
 * Answers where things are on one lane, a chain of waypoints in driving order: the point at a
 * distance, the nearest point or waypoint, the neighbouring lanes and the point an agent steers
 * for. Distance queries rely on the distance stored in each waypoint, which must grow along the
 * list. Neighbours are found through the lane group on the parent object, which GetGroup caches.
 */
#include "game/traffic/TrafficLane.h"

#include <cfloat>

#include "game/traffic/Geometry2D.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficWaypoint.h"
#include "platform/math/VectorMath.h"

namespace longhaul {

TrafficLane::TrafficLane() {
    occupants.reserve(20);
    occupantSnapshot.reserve(20);
}

Ref<TrafficLaneGroup> TrafficLane::GetGroup() {
    // Looked up on first use and then kept; while no group is found, each call tries again.
    if (!group && gameObject()) {
        Ref<Transform> parent = transform()->parent();
        if (parent) group = parent->GetComponent<TrafficLaneGroup>();
    }
    return group;
}

void TrafficLane::SetGroup(const Ref<TrafficLaneGroup>& value) {
    // Null is ignored, so a known group can be replaced but not cleared.
    if (value) group = value;
}

Ref<TrafficWaypoint> TrafficLane::GetLastWaypoint() const { return waypoints.empty() ? nullptr : waypoints.back(); }

float TrafficLane::GetLength() const { return waypoints.empty() ? 0.0f : waypoints.back()->distance; }

// Along the segment that brackets d (before the first waypoint on the first segment's line);
// the last position beyond the end; zero for an empty lane.
Vector3 TrafficLane::GetPositionAtDistance(float d) const {
    for (size_t i = 0; i + 1 < waypoints.size(); ++i) {
        // With waypoints at 0, 10 and 25, a d of 12 falls on the second segment and gives the
        // point 2 units past its start.
        if (d <= waypoints[i + 1]->distance) {
            return detail::MoveTowards(waypoints[i]->position(), waypoints[i + 1]->position(), d - waypoints[i]->distance);
        }
    }
    if (!waypoints.empty() && d >= waypoints.back()->distance) return waypoints.back()->position();
    return Vector3();
}

Ref<TrafficWaypoint> TrafficLane::GetNearestWaypoint(const Vector3& position) const {
    Ref<TrafficWaypoint> nearest;
    float best = FLT_MAX;
    for (const auto& waypoint : waypoints) {
        if (!waypoint) continue;
        const float d = Vector3::Distance(waypoint->position(), position);
        // Strictly less, so of two waypoints equally far away the earlier one wins.
        if (d < best) {
            best = d;
            nearest = waypoint;
        }
    }
    return nearest;
}

namespace {

bool AllPresentActive(const std::vector<Ref<TrafficWaypoint>>& list) {
    for (const auto& w : list) {
        // Missing links do not count against the waypoint, and an empty list passes.
        if (w && !w->isActive) return false;
    }
    return true;
}

}  // namespace

// The candidate on the segment before the nearest waypoint, unless it falls on a waypoint or
// is missing; then the point on the segment after it.
Vector3 TrafficLane::GetNearestPoint(const Vector3& position, Vector3& direction, bool activeOnly) const {
    direction = Vector3();
    const int count = static_cast<int>(waypoints.size());
    // Stays 0 if no waypoint passes the filter, so the search then goes on from the first one.
    int n = 0;
    float best = FLT_MAX;
    for (int i = 0; i < count; ++i) {
        const TrafficWaypoint* w = waypoints[i].get();
        if (!w) continue;
        if (activeOnly && !(w->isActive && AllPresentActive(w->previous) && AllPresentActive(w->next))) continue;
        const float d = (w->position() - position).sqrMagnitude();
        if (d < best) {
            best = d;
            n = i;
        }
    }
    Vector3 candidate;
    if (n >= 1) {
        const Vector3 a = waypoints[n - 1]->position();
        const Vector3 b = waypoints[n]->position();
        candidate = Geometry2D::ClosestPointOnSegmentXZ(a, b, position);
        direction = (b - a).normalized();
    }
    // At the last waypoint there is no segment after it, so the candidate stands even if it is the
    // waypoint itself. A lane with fewer than two waypoints also leaves here, with a zero point
    // and a zero direction.
    if (n >= count - 1) return candidate;
    if (candidate != Vector3() && candidate != waypoints[n > 0 ? n - 1 : 0]->position() &&
        candidate != waypoints[n]->position()) {
        return candidate;
    }
    const Vector3 after = waypoints[n + 1 < count ? n + 1 : count - 1]->position();
    const Vector3 at = waypoints[n]->position();
    // Replaces the direction of the segment before, so that it matches the point returned.
    direction = (after - at).normalized();
    return Geometry2D::ClosestPointOnSegmentXZ(after, at, position);
}

bool TrafficLane::IsFreeAt(float d, float clearance) const {
    for (const LaneOccupant& occupant : occupants) {
        // An occupant at 30 with a clearance of 8 blocks 37 but not 38.
        if (Mathf::Abs(occupant.distance - d) < clearance) return false;
    }
    return true;
}

Ref<TrafficLane> TrafficLane::FindInGroup(int wantedIndex) {
    Ref<TrafficLaneGroup> owner = GetGroup();
    if (!owner) return nullptr;
    for (const auto& lane : owner->lanes) {
        // Goes by laneIndex, not by place in the group's list, so the list may be in another
        // order.
        if (lane && lane->laneIndex == wantedIndex) return lane;
    }
    return nullptr;
}

// Lane 0 pairs with lane 1; a higher lane gets the one below it, so 1 gives 0 and 2 gives 1.
Ref<TrafficLane> TrafficLane::GetAdjacentLane() { return FindInGroup(laneIndex == 0 ? 1 : laneIndex - 1); }

Ref<TrafficLane> TrafficLane::GetUpperLane() {
    Ref<TrafficLaneGroup> owner = GetGroup();
    if (!owner || laneIndex + 1 >= static_cast<int>(owner->lanes.size())) return nullptr;
    return FindInGroup(laneIndex + 1);
}

Ref<TrafficLane> TrafficLane::GetLowerLane() { return laneIndex <= 0 ? nullptr : FindInGroup(laneIndex - 1); }

void TrafficLane::CollectWaypoints() {
    // The order returned here is taken as the order along the lane by the other methods.
    waypoints = GetComponentsInChildren<TrafficWaypoint>();
    Ref<TrafficLane> self = MakeRef(this);
    for (const auto& waypoint : waypoints) waypoint->lane = self;
}

// Walks the queue until the walked length passes the brake distance and aims at the point of the
// last segment where it equals it; beyond the last waypoint when the queue is shorter.
Vector3 TrafficLane::GetLookAheadPoint(const PathFollowerAgent& agent) {
    const Vector3 position = agent.position();
    const float brake = agent.brakeDistance;
    const TrafficWaypoint* front = nullptr;
    for (const auto& entry : agent.path) {
        if (entry) {
            front = entry.get();
            break;
        }
    }
    if (!front) return position;

    const Vector3 frontPosition = front->position();
    const float d0 = Vector3::Distance(position, frontPosition);
    // A first waypoint behind the agent counts as negative, so the walk reaches further along the
    // queue.
    float walked = Vector3::Dot(agent.forward(), frontPosition - position) < 0.0f ? -d0 : d0;
    Vector3 from = position;
    Vector3 to = frontPosition;
    bool first = true;
    Vector3 previous;
    for (const auto& entry : agent.path) {
        if (!entry) continue;
        const Vector3 here = entry->position();
        if (!first) walked += Vector3::Distance(previous, here);
        if (walked > brake) {
            from = first || previous == Vector3() ? position : previous;
            to = here;
            break;
        }
        first = false;
        previous = here;
        // Kept in case the queue ends here: the aim then lies on the line from the agent through
        // the last waypoint.
        from = position;
        to = here;
    }

    if (d0 > 5.0f && agent.changingLane) {
        Ref<TrafficWaypoint> before = front->GetPreviousInLane();
        // During a lane change the aim lies on the new waypoint's own lane, d0 - 10 back from it:
        // 15 units before it at a d0 of 25, 2 units past it at 8.
        if (before) return frontPosition + (before->position() - frontPosition).normalized() * (d0 - 10.0f);
    }
    // With a brake distance of 10, the first waypoint 4 ahead and the next 9 further on, walked is
    // 13, so the aim lies 10 - (13 - 9) = 6 past the first waypoint.
    return from + (to - from).normalized() * (brake - (walked - Vector3::Distance(from, to)));
}

ENGINE_REFLECT_DEFINE(TrafficLane, "TrafficLane", Base<MonoBehaviour>(), Field("debugLog", &TrafficLane::debugLog),
                      Field("laneIndex", &TrafficLane::laneIndex), Field("waypoints", &TrafficLane::waypoints),
                      Field("group", &TrafficLane::group), Field("enabled", &TrafficLane::isEnabled),
                      Field("hasEnabledWaypoint", &TrafficLane::hasEnabledWaypoint));

}  // namespace longhaul
