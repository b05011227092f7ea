#pragma once
// A junction of the road network: the component on the junction object that knows every movement
// through it and, while traffic drives through, hands each arriving agent a movement and decides
// each frame which movements may go, by priority or by the traffic lights.
//
// The build operations (Build, ComputeConflicts, BuildPreviousLinks) are authoring tools: the
// running game loads their results and never rebuilds them.
#include <memory>
#include <vector>

#include "game/Platform.h"
#include "game/traffic/JunctionMovement.h"
#include "game/traffic/LaneNetwork.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// The movements one registered agent holds (reserved or inside).
struct AgentMovements {
    Ref<PathFollowerAgent> agent;
    std::vector<std::shared_ptr<JunctionMovement>> movements;
};

class TrafficJunction : public MonoBehaviour {
public:
    TrafficJunction();

    using MovementList = std::vector<std::shared_ptr<JunctionMovement>>;

    MovementList movements;
    // Each registered agent once, with its movements.
    std::vector<AgentMovements> agentMovements;
    std::vector<Ref<PathFollowerAgent>> agentsInside;
    // Inspection snapshot of the registered agents (RefreshAgentSnapshot).
    int agentCount = 0;
    std::vector<Ref<PathFollowerAgent>> agentList;
    // Set once a movement has been evaluated under signal control; never reset.
    bool usesSignals = false;
    Ref<JunctionArea> area;
    MovementList foundMovements;
    MovementList candidates;
    MovementList scratch;

    void Awake() override;
    void Update() override;

    // Authoring: fills movements from the waypoints below the junction object. Mode 0 builds full
    // movements from the entry waypoints, mode 1 three-waypoint movements at bends; other modes
    // only refresh the previous lists. Never removes a movement.
    void Build(int mode);
    // Authoring: rebuilds every movement's conflicts and sets its junction.
    void ComputeConflicts();
    void AddMovement(const std::shared_ptr<JunctionMovement>& movement);
    bool IsDuplicate(const JunctionMovement& movement) const;
    std::shared_ptr<JunctionMovement> FindMovement(const TrafficWaypoint* from, const TrafficWaypoint* to) const;
    // Every movement that contains the waypoint, in list order; the same list object each call.
    const MovementList& FindMovementsContaining(const TrafficWaypoint* waypoint);
    void RefreshAgentSnapshot();

    // Agents.
    void AssignRoute(PathFollowerAgent& agent, const TrafficWaypoint* entry);
    void EnterJunction(PathFollowerAgent& agent);
    void ReleaseAgent(PathFollowerAgent& agent);
    void ExitMovements(PathFollowerAgent& agent, const TrafficWaypoint* waypoint);
    void RemoveAgent(PathFollowerAgent& agent);
    void ReserveMovementsContaining(PlayerRoadAgent& player, const TrafficWaypoint* waypoint);
    void ReleasePlayer(PlayerRoadAgent& player, const TrafficWaypoint* waypoint);
    bool IsRegistered(const PathFollowerAgent* agent) const { return FindAgent(agent) != nullptr; }
    // The movements the agent holds here (reserved or inside); null when it is not registered.
    const MovementList* MovementsOf(const PathFollowerAgent* agent) const {
        const AgentMovements* entry = FindAgent(agent);
        return entry ? &entry->movements : nullptr;
    }

    // Right of way, each frame while an agent is registered.
    void UpdateRightOfWay();
    void EvaluatePriority(JunctionMovement& movement);
    void EvaluateSignal(JunctionMovement& movement);
    // Hold or release a movement: its reserved agents that are registered here get or lose
    // their stop waypoint.
    void StopMovement(JunctionMovement& movement);
    void ReleaseMovement(JunctionMovement& movement);

private:
    // Whether `a` comes before `b` in the movement list.
    bool ListedBefore(const JunctionMovement& a, const JunctionMovement& b) const;
    AgentMovements* FindAgent(const PathFollowerAgent* agent);
    const AgentMovements* FindAgent(const PathFollowerAgent* agent) const;
    void Unregister(const PathFollowerAgent* agent);
    void EnqueueMissing(PathFollowerAgent& agent, const JunctionMovement& movement);
    void EntryBuild(const Ref<TrafficWaypoint>& waypoint);
    void BendBuild(TrafficWaypoint& waypoint);
};

ENGINE_REFLECT_DECLARE(TrafficJunction);

}  // namespace longhaul
