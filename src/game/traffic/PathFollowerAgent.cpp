#include "game/traffic/PathFollowerAgent.h"

#include "game/tools/HorizontalMath.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/TrafficLane.h"

namespace longhaul {

// Stores the leader; a leader facing the other way is dropped unless it is the player's agent.
// A kept leader takes this agent as its follower when it has none or a farther one.
void PathFollowerAgent::SetAgentAhead(const Ref<PathFollowerAgent>& other) {
    agentAhead = other;
    if (!other) return;
    const PathFollowerAgent& leader = *other;
    if (Vector3::Dot(forward(), other->forward()) <= 0.0f && typeid(leader) != typeid(PlayerRoadAgent)) {
        agentAhead = nullptr;
        return;
    }
    const Ref<PathFollowerAgent>& follower = other->agentBehind;
    const Vector3 leaderPosition = other->position();
    if (!follower || HorizontalMath::SqrDistanceXZ(follower->position(), leaderPosition) > HorizontalMath::SqrDistanceXZ(position(), leaderPosition)) {
        other->SetAgentBehind(MakeRef(this));
    }
}

// Takes a nearer follower: the replaced one drops its leader.
void PathFollowerAgent::SetAgentBehind(const Ref<PathFollowerAgent>& other) {
    if (agentBehind && other) {
        const Vector3 here = position();
        if (HorizontalMath::SqrDistanceXZ(agentBehind->position(), here) > HorizontalMath::SqrDistanceXZ(other->position(), here)) {
            Ref<PathFollowerAgent> replaced = agentBehind;
            agentBehind = other;
            if (replaced != other) replaced->SetAgentAhead(nullptr);
        }
        return;
    }
    agentBehind = other;
}

const LaneEntry* PathFollowerAgent::FindLaneEntry(const TrafficLane* lane) const {
    for (const LaneEntry& entry : laneEntries) {
        if (entry.lane.get() == lane && lane) return &entry;
    }
    return nullptr;
}

void PathFollowerAgent::RebuildLaneEntryWaypoints() {
    laneEntryWaypoints.clear();
    for (const LaneEntry& entry : laneEntries) laneEntryWaypoints.push_back(entry.waypoint);
}

ENGINE_REFLECT_DEFINE(PathFollowerAgent, "PathFollowerAgent", Base<MonoBehaviour>(),
                      Field("brakeDistance", &PathFollowerAgent::brakeDistance),
                      Field("vehicleLength", &PathFollowerAgent::vehicleLength));

}  // namespace longhaul
