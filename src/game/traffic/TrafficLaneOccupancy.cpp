// The lane's occupancy: registration of agents, the per-frame refresh of their distances and the
// car-ahead pass over the lane and its following lanes.
#include <algorithm>
#include <string>

#include "game/core/HorizontalMath.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficWaypoint.h"

namespace longhaul {

namespace {

// The distance from w by the agent's heading alone: w behind the agent adds, ahead subtracts.
float HeadingDistance(const PathFollowerAgent& agent, const TrafficWaypoint& w) {
    const Vector3 position = agent.position();
    const Vector3 point = w.position();
    // With w at 100 m, an agent 5 m past it is at 105 and one 5 m short of it at 95. The distance
    // is a straight line, so a sideways offset counts as well.
    const float s = Vector3::Distance(point, position);
    return Vector3::Dot(agent.forward(), point - position) < 0.0f ? w.distance + s : w.distance - s;
}

void LogOccupant(const TrafficLane& lane, const char* what, const LaneOccupant& occupant) {
    Debug::Log(std::string(what) + " " + (occupant.vehicle ? occupant.vehicle->name() : std::string("(none)")) + " at " +
                   std::to_string(occupant.distance),
               &lane);
}

}  // namespace

float LaneOccupant::GetRearLimit(float& withoutGap) const {
    // At distance 50 with length 8 and gap 2, withoutGap becomes 46 and the result is 44.
    withoutGap = distance - GetLength() * 0.5f;
    return withoutGap - GetGap();
}

float LaneOccupant::GetReachRearLimit(float& withoutGap) const {
    withoutGap = reach - GetLength() * 0.5f;
    return withoutGap - GetGap();
}

void LaneOccupant::UpdateDistance(const TrafficLane& lane, float fallback) {
    const LaneEntry* entry = vehicle ? vehicle->FindLaneEntry(&lane) : nullptr;
    distance = entry && entry->waypoint ? TrafficLane::OccupantDistance(*vehicle, *entry->waypoint) : fallback;
}

float TrafficLane::OccupantDistance(const PathFollowerAgent& agent, const TrafficWaypoint& w) {
    // The heading is not used to pick the sign here; the distance is added, so the result is never
    // below w.distance.
    if (agent.againstLaneDirection) return w.distance + Vector3::Distance(w.position(), agent.position());
    return HeadingDistance(agent, w);
}

// The agent's lane lists and the lane's occupants are checked separately, so a repeated call adds
// nothing and an agent that has only the lane entry still gets its occupant.
void TrafficLane::RegisterVehicle(PathFollowerAgent& agent, Ref<TrafficWaypoint> startWaypoint) {
    if (!agent.FindLaneEntry(this)) {
        if (!startWaypoint && !waypoints.empty()) startWaypoint = waypoints.front();
        agent.laneEntries.push_back({MakeRef(this), startWaypoint});
        agent.occupiedLanes.push_back(MakeRef(this));
        agent.RebuildLaneEntryWaypoints();
    }
    for (const LaneOccupant& occupant : occupants) {
        if (occupant.vehicle == &agent) return;
    }
    const LaneEntry* entry = agent.FindLaneEntry(this);
    // Without a waypoint there is nothing to measure from, so the agent does not join the
    // occupants.
    if (!entry || !entry->waypoint) return;
    LaneOccupant occupant;
    occupant.vehicle = MakeRef(&agent);
    occupant.distance = OccupantDistance(agent, *entry->waypoint);
    if (debugLog) LogOccupant(*this, "registered", occupant);
    occupants.push_back(occupant);
}

// Also rebuilds the agent's laneEntryWaypoints, so that its three lane lists keep describing one
// lane set (see LaneNetwork.h).
void TrafficLane::UnregisterVehicle(PathFollowerAgent& agent) {
    auto entry = std::find_if(agent.laneEntries.begin(), agent.laneEntries.end(),
                              [&](const LaneEntry& e) { return e.lane == this; });
    if (entry != agent.laneEntries.end()) {
        agent.laneEntries.erase(entry);
        auto lane = std::find(agent.occupiedLanes.begin(), agent.occupiedLanes.end(), this);
        if (lane != agent.occupiedLanes.end()) agent.occupiedLanes.erase(lane);
        agent.RebuildLaneEntryWaypoints();
    }
    // Runs even when the agent had no entry for this lane, so the lane's own lists drop it in
    // either case.
    auto removeFirst = [&](std::vector<LaneOccupant>& list, const char* what) {
        auto it = std::find_if(list.begin(), list.end(), [&](const LaneOccupant& o) { return o.vehicle == &agent; });
        if (it == list.end()) return;
        if (debugLog) LogOccupant(*this, what, *it);
        list.erase(it);
    };
    removeFirst(occupants, "unregistered");
    // The lane-change check reads the snapshot, so the agent must leave it now and not at the next
    // refresh.
    removeFirst(occupantSnapshot, "unregistered from the snapshot");
}

// Distances are updated first, then absent agents are dropped, and only then are the cars ahead
// assigned, as that pass copies the occupants. An empty lane just blanks its snapshot, since it
// has no agent that needs a car ahead.
void TrafficLane::RefreshOccupancy() {
    if (occupants.empty()) {
        for (LaneOccupant& entry : occupantSnapshot) entry.vehicle = nullptr;
        return;
    }
    for (size_t i = occupants.size(); i-- > 0;) {
        LaneOccupant& occupant = occupants[i];
        if (!occupant.vehicle) continue;
        const LaneEntry* entry = occupant.vehicle->FindLaneEntry(this);
        // An agent without a usable entry keeps its last distance.
        if (!entry || !entry->waypoint) continue;
        occupant.distance = OccupantDistance(*occupant.vehicle, *entry->waypoint);
    }
    auto purge = [&](std::vector<LaneOccupant>& list, const char* what) {
        // Walking backwards keeps the indexes still to be visited valid after an erase.
        for (size_t i = list.size(); i-- > 0;) {
            if (list[i].vehicle) continue;
            if (debugLog) LogOccupant(*this, what, list[i]);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
    };
    purge(occupants, "dropped a destroyed agent");
    purge(occupantSnapshot, "dropped a snapshot entry");
    AssignCarsAhead();
}

const FollowingLanes& TrafficLane::GetFollowingLanes() {
    // Once filled, the list is returned as it stands and later link changes do not show. While it
    // is empty, each call tries again.
    if (!followingLanes.empty()) return followingLanes;
    Ref<TrafficWaypoint> last = GetLastWaypoint();
    if (!last) return followingLanes;
    for (const auto& n : last->next) {
        if (!n || !n->lane) continue;
        const bool known = std::any_of(followingLanes.begin(), followingLanes.end(),
                                       [&](const auto& pair) { return pair.first == n->lane; });
        if (!known) followingLanes.emplace_back(n->lane, last);
    }
    return followingLanes;
}

LaneOccupant& TrafficLane::SnapshotEntry(size_t i) {
    // Grows by one entry at most, so callers must ask for indexes in sequence. Growing may move
    // the entries, so a reference from an earlier call must not be used afterwards.
    if (i >= occupantSnapshot.size()) occupantSnapshot.emplace_back();
    return occupantSnapshot[i];
}

void TrafficLane::AssignCarsAhead() {
    followingLanesView = &GetFollowingLanes();
    // All entries are blanked and then refilled from the front, which leaves the surplus ones
    // without an agent.
    for (LaneOccupant& entry : occupantSnapshot) entry.vehicle = nullptr;

    size_t k = 0;
    for (const LaneOccupant& occupant : occupants) {
        LaneOccupant& entry = SnapshotEntry(k++);
        entry.vehicle = occupant.vehicle;
        entry.distance = occupant.distance;
        entry.fromFollowingLane = false;
        if (debugLog) LogOccupant(*this, "snapshot", entry);
    }
    for (const auto& [lane, last] : *followingLanesView) {
        // A lane that leads back into itself is skipped, or its agents would appear twice.
        if (!lane || lane.get() == this || !last) continue;
        for (const LaneOccupant& occupant : lane->occupants) {
            if (!occupant.vehicle) continue;
            LaneOccupant& entry = SnapshotEntry(k++);
            entry.vehicle = occupant.vehicle;
            // Measured from this lane's last waypoint to continue its scale: with that waypoint at
            // 200 m, an agent 10 m past it is at 210.
            entry.distance = HeadingDistance(*occupant.vehicle, *last);
            entry.fromFollowingLane = true;
            if (debugLog) LogOccupant(*this, "snapshot from a following lane", entry);
        }
    }

    for (LaneOccupant& entry : occupantSnapshot) {
        if (!entry.vehicle) continue;
        entry.reach = entry.distance + entry.vehicle->GetOccupiedLength();
        entry.vehicle->distanceAlongLane = entry.distance;
    }

    for (const LaneOccupant& h : occupantSnapshot) {
        PathFollowerAgent* rear = h.vehicle.get();
        // Projected agents serve only as candidates to be ahead; they get no car ahead from this
        // pass. An agent changing lane gets none either.
        if (!rear || h.fromFollowingLane || rear->changingLane) continue;
        const float rearFront = h.reach + h.GetLength() * 0.5f + 1.0f;
        const Vector3 rearPosition = rear->position();
        for (const LaneOccupant& j : occupantSnapshot) {
            PathFollowerAgent* front = j.vehicle.get();
            if (!front || front == rear) continue;
            // Strictly less, so two agents at the same distance do not become each other's car
            // ahead.
            if (!(h.distance < j.distance)) continue;
            // With lengths of 8, a rear reach of 50 gives a front limit of 55. A front agent with
            // reach 60 and gap 2 has its rear limit at 54, so it counts as near.
            const bool near = rearFront > j.reach - j.GetLength() * 0.5f - j.GetGap() || rearFront > j.distance;
            if (!near) continue;
            // A car ahead that is already set gives way only to one strictly closer on the
            // horizontal plane; a tie keeps it.
            if (rear->agentAhead &&
                !(HorizontalMath::SqrDistanceXZ(rearPosition, rear->agentAhead->position()) > HorizontalMath::SqrDistanceXZ(rearPosition, front->position()))) {
                continue;
            }
            rear->SetAgentAhead(j.vehicle);
            // If the two name each other as ahead, the front one's link is dropped so that they do
            // not both follow one another.
            if (rear->agentBehind == front && front->agentAhead == rear) front->SetAgentAhead(nullptr);
        }
    }
}

// Answers true whenever the lane cannot be judged, so a change needs a clear result at each step.
bool TrafficLane::IsLaneChangeBlocked(const PathFollowerAgent& agent, const Vector3& position) const {
    Ref<TrafficWaypoint> nearest = GetNearestWaypoint(position);
    if (!nearest || nearest->index < 1 || nearest->next.size() > 1) return true;
    const TrafficWaypoint* reached = nearest.get();
    // Following first links, three more waypoints must exist and the third must have a link of its
    // own, which rules out positions close to a dead end.
    for (int link = 0; link <= 3; ++link) {
        if (reached->next.empty()) return true;
        if (link == 3) break;
        reached = reached->next[0].get();
        if (!reached) return true;
    }
    if (nearest->index >= static_cast<int>(waypoints.size()) || !waypoints[nearest->index]) return true;
    const TrafficWaypoint& w = *waypoints[nearest->index];
    const float s = Vector3::Distance(w.position(), agent.position());
    // The speed counts as at least 10 and at most 50: with w at 200 and 20 m away, speed 15 gives
    // 195 and speed 3 gives 190.
    const float probeReach = w.distance - s + Mathf::Clamp(Mathf::Max(agent.speed, agent.measuredSpeed), 10.0f, 50.0f);
    const float probeLength = agent.vehicleLength;
    for (const LaneOccupant& entry : occupantSnapshot) {
        if (!entry.vehicle || entry.vehicle == &agent) continue;
        // Two agents of length 8 need more than 64 m between their reaches, in front or behind:
        // with the probe at 195, reaches from 131 to 259 block.
        if (Mathf::Abs(entry.reach - probeReach) <= (probeLength + entry.GetLength()) * 4.0f) return true;
    }
    return false;
}

}  // namespace longhaul
