/*
 * Keeps the data of one path through a junction: its ends and priority, derived from the waypoint
 * chain, and the lists of agents that reserved it or are inside it. Refresh must run after the
 * waypoints change, since entry, exit and priority are stored copies. The two agent lists are
 * independent: adding to one does not remove from the other.
 */
#include "game/traffic/JunctionMovement.h"

#include <algorithm>

#include "game/traffic/PathFollowerAgent.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/TrafficWaypoint.h"

namespace longhaul {

namespace {

// Agents are compared by identity, through the raw pointer.
bool Holds(const std::vector<Ref<PathFollowerAgent>>& list, const PathFollowerAgent* agent) {
    return std::any_of(list.begin(), list.end(), [&](const auto& a) { return a.get() == agent; });
}

void Drop(std::vector<Ref<PathFollowerAgent>>& list, int& count, const PathFollowerAgent* agent) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.get() == agent; });
    if (it == list.end()) return;
    // Erasing the first match is enough, because the Add methods refuse an agent that is already
    // listed.
    list.erase(it);
    count = static_cast<int>(list.size());
}

}  // namespace

bool JunctionMovement::Contains(const TrafficWaypoint* waypoint) const {
    return std::any_of(waypoints.begin(), waypoints.end(), [&](const auto& w) { return w.get() == waypoint; });
}

void JunctionMovement::Refresh() {
    // A chain of one waypoint has the same entry and exit; an empty one has neither, and priority
    // 0.
    entry = waypoints.empty() ? nullptr : waypoints.front();
    exit = waypoints.empty() ? nullptr : waypoints.back();
    priority = CountLaneChanges();
}

// Lanes A, A, B, A give 2: returning to an earlier lane counts again.
int JunctionMovement::CountLaneChanges() const {
    int changes = 0;
    for (size_t i = 1; i < waypoints.size(); ++i) {
        // A null waypoint counts as having no lane, so A, null, A also gives 2, while two
        // neighbours without a lane give no change.
        const TrafficLane* before = waypoints[i - 1] ? waypoints[i - 1]->lane.get() : nullptr;
        const TrafficLane* here = waypoints[i] ? waypoints[i]->lane.get() : nullptr;
        if (here != before) ++changes;
    }
    return changes;
}

bool JunctionMovement::IsReserved(const PathFollowerAgent* agent) const { return Holds(reservedAgents, agent); }
bool JunctionMovement::IsInside(const PathFollowerAgent* agent) const { return Holds(insideAgents, agent); }

void JunctionMovement::AddReserved(const Ref<PathFollowerAgent>& agent) {
    if (IsReserved(agent.get())) return;
    reservedAgents.push_back(agent);
    // The count is taken from the list size rather than incremented, so the two cannot drift apart
    // here.
    reservedCount = static_cast<int>(reservedAgents.size());
}

void JunctionMovement::RemoveReserved(const PathFollowerAgent* agent) { Drop(reservedAgents, reservedCount, agent); }

void JunctionMovement::AddInside(const Ref<PathFollowerAgent>& agent) {
    if (IsInside(agent.get())) return;
    insideAgents.push_back(agent);
    insideCount = static_cast<int>(insideAgents.size());
}

void JunctionMovement::RemoveInside(const PathFollowerAgent* agent) { Drop(insideAgents, insideCount, agent); }

ENGINE_REFLECT_DEFINE(MovementConflict, "MovementConflict", Field("from", &MovementConflict::from),
                      Field("to", &MovementConflict::to), Field("point", &MovementConflict::point),
                      Field("priority", &MovementConflict::priority));

// The agent lists, their counts and the stopped and light flags are left out of the registered
// fields: they are run-time state.
ENGINE_REFLECT_DEFINE_CLASS(JunctionMovement, "JunctionMovement", Field("junction", &JunctionMovement::junction),
                            Field("light", &JunctionMovement::light), Field("waypoints", &JunctionMovement::waypoints),
                            Field("entry", &JunctionMovement::entry), Field("exit", &JunctionMovement::exit),
                            Field("alternativeStopWaypoint", &JunctionMovement::alternativeStopWaypoint),
                            Field("priority", &JunctionMovement::priority), Field("enabled", &JunctionMovement::isEnabled),
                            Field("conflicts", &JunctionMovement::conflicts));

}  // namespace longhaul
