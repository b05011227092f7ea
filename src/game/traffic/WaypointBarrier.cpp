/*
 * Serves agents at a lane waypoint in turn, with two flags as the state machine. RequestPass
 * starts PassRoutine when idle and queues the agent otherwise; busy covers the timed wait, and a
 * false ready covers the time the gate stands open for currentAgent. Update notices that this
 * agent has cleared the gate and calls OnAgentPassed, which resets the state and feeds the next
 * queued agent back into RequestPass. InitRoutine sets the starting state, and begins again when
 * the player's truck spawns.
 */
#include "game/traffic/WaypointBarrier.h"

#include <algorithm>
#include <cfloat>
#include <typeinfo>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/events/GameEvents.h"
#include "game/core/HorizontalMath.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/TrafficArea.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/world/WorldManager.h"
#include "platform/render/RenderTypes.h"

namespace longhaul {

namespace {

// Gives a null reference when there is no career, which callers treat the same as having no truck.
Ref<GameObject> TruckObject() {
    CareerState* career = CareerContext::Get();
    return career ? career->truckObject : Ref<GameObject>();
}

// Holds raw pointers, so a barrier has to take itself out in OnDisable before it goes away.
std::vector<WaypointBarrier*>& EnabledBarriers() {
    static std::vector<WaypointBarrier*> barriers;
    static ResetHook hook([] { barriers.clear(); });
    return barriers;
}

}  // namespace

// RestartInit starts and stops the routine by name, and this registration ties that name to the
// method.
void RegisterWaypointBarrierMessages() {
    Messages<WaypointBarrier>::Routine(std::string(WaypointBarrier::kInitRoutine), &WaypointBarrier::InitRoutine);
}

// An assigned waypoint skips both searches; the animator then comes from its own field or, failing
// that, from the direct parent alone.
void WaypointBarrier::Start() {
    if (!waypoint) {
        FindWaypoint();
        FindAnimator();
    }
    if (waypoint) waypoint->stopMarker = MakeRef<Object>(this);
    if (!animator && transform()->parent()) animator = transform()->parent()->GetComponent<Animator>();
    // Position 1 puts the gate at the end of the state, already open, where PlayOpen passes 0 to
    // run the movement from its beginning.
    if (animator) animator->Play(kOpenState, 0, 1.0f);
    RestartInit();
    // RestartInit does nothing while there is no truck, so when the truck appears after Start it
    // is this event that gets InitRoutine running.
    GameEvents::AddOnPlayerTruckSpawned(this, &WaypointBarrier::RestartInit);
}

void WaypointBarrier::OnEnable() {
    std::vector<WaypointBarrier*>& barriers = EnabledBarriers();
    if (std::find(barriers.begin(), barriers.end(), this) == barriers.end()) barriers.push_back(this);
}

void WaypointBarrier::OnDisable() {
    std::erase(EnabledBarriers(), this);
    GameEvents::RemoveOnPlayerTruckSpawned(this, &WaypointBarrier::RestartInit);
}

// The queue is purged before OnAgentPassed runs, since that call serves the front of the queue and
// could otherwise pick the agent that just left. An agent still in its timed wait is not yet
// currentAgent; PassRoutine checks for that case itself. The loop runs over a copy, so changes to
// the registry cannot upset it.
void WaypointBarrier::ForgetAgent(const PathFollowerAgent& agent) {
    for (WaypointBarrier* barrier : std::vector<WaypointBarrier*>(EnabledBarriers())) {
        std::erase_if(barrier->waitingAgents, [&](const Ref<PathFollowerAgent>& a) { return a.get() == &agent; });
        if (!barrier->ready && barrier->currentAgent.get() == &agent) barrier->OnAgentPassed();
    }
}

// Stopping first keeps a second spawn from leaving two routines that both wait for the player.
void WaypointBarrier::RestartInit() {
    if (!TruckObject()) return;
    StopCoroutine(kInitRoutine);
    StartCoroutine(kInitRoutine);
}

// Climbs from this object to the nearest TrafficArea, then takes the closest waypoint on the
// negative x side in the barrier's local space. For example, local (-3, 0, 4) with a square of 25
// beats (-6, 0, 0) with 36, while (2, 0, 0) is refused although it is nearer. Without an area or a
// match, waypoint keeps its value.
void WaypointBarrier::FindWaypoint() {
    Ref<TrafficArea> area;
    for (Ref<Transform> t = transform(); t && !area; t = t->parent()) area = t->GetComponent<TrafficArea>();
    if (!area) return;
    float best = FLT_MAX;
    for (const Ref<TrafficLaneGroup>& group : area->groups) {
        if (!group) continue;
        for (const Ref<TrafficLane>& lane : group->lanes) {
            if (!lane) continue;
            for (const Ref<TrafficWaypoint>& w : lane->waypoints) {
                if (!w) continue;
                const Vector3 local = transform()->InverseTransformPoint(w->position());
                if (!(local.x < 0.0f)) continue;
                if (local.sqrMagnitude() < best) {
                    best = local.sqrMagnitude();
                    waypoint = w;
                }
            }
        }
    }
}

void WaypointBarrier::FindAnimator() {
    for (Ref<Transform> t = transform(); t; t = t->parent()) {
        if (Ref<Animator> found = t->GetComponent<Animator>()) {
            animator = found;
            return;
        }
    }
}

// Setting busy before the routine starts sends a second agent that asks during the wait to the
// queue, which holds an agent at most once.
void WaypointBarrier::RequestPass(const Ref<PathFollowerAgent>& agent) {
    if (!agent) return;
    if (!busy && ready) {
        busy = true;
        StartCoroutine(PassRoutine(agent));
        return;
    }
    if (std::find(waitingAgents.begin(), waitingAgents.end(), agent) == waitingAgents.end()) waitingAgents.push_back(agent);
}

IEnumerator WaypointBarrier::PassRoutine(Ref<PathFollowerAgent> agent) {
    co_yield WaitForSeconds(waitTime);
    if (!agent || !agent->active) {
        // It left the road while it waited: the next one is served.
        busy = false;
        // With busy already cleared and ready set inside this call, the next agent's RequestPass
        // starts its wait instead of putting it back in the queue.
        OnAgentPassed();
        co_return;
    }
    // Compares the exact type, so a class derived from PlayerRoadAgent would not shift the origin.
    if (agent && typeid(*agent) == typeid(PlayerRoadAgent)) {
        if (Ref<WorldManager> world = WorldManager::GetInstance()) world->ShiftOrigin(agent->position());
    }
    // From here ready takes over from busy in holding back RequestPass, until OnAgentPassed sets
    // it again.
    ready = false;
    if (agent) {
        agent->stopWaypoint = nullptr;
        agent->lastStopWaypoint = nullptr;
    }
    busy = false;
    currentAgent = agent;
    PlayOpen();
}

void WaypointBarrier::PlayOpen() {
    if (animator) animator->Play(kOpenState, 0, 0.0f);
}

void WaypointBarrier::Update() {
    if (ready || !armed || !currentAgent) return;
    const Vector3 here = transform()->position();
    const Vector3 there = currentAgent->position();
    const Vector3 dir = (there - here).normalized();
    // The agent must be behind the barrier's forward direction and more than 2.5 vehicle lengths
    // away: a vehicle of length 6 has to be over 15 from it.
    if (Vector3::Dot(transform()->forward(), dir) < 0.0f && Vector3::Distance(here, there) > 2.5f * currentAgent->vehicleLength) {
        OnAgentPassed();
    }
}

// ready and currentAgent are reset before RequestPass, which would otherwise queue the agent
// again. With an empty queue the barrier is left closed and idle.
void WaypointBarrier::OnAgentPassed() {
    if (animator) animator->Play(kCloseState, 0, 0.0f);
    ready = true;
    currentAgent = nullptr;
    if (!waitingAgents.empty()) {
        Ref<PathFollowerAgent> next = waitingAgents.front();
        waitingAgents.pop_front();
        RequestPass(next);
    }
}

// Armed from the start: a player truck that never reaches a lane must not leave the barrier
// unable to close behind the first agent it lets through.
IEnumerator WaypointBarrier::InitRoutine() {
    armed = true;
    Ref<GameObject> truck = TruckObject();
    // Without a truck or its agent component player is null, and the wait for a first waypoint is
    // skipped.
    Ref<PathFollowerAgent> player = truck ? truck->GetComponent<PathFollowerAgent>() : Ref<PathFollowerAgent>();
    while (player && !player->GetCurrentWaypoint()) co_yield nullptr;
    Ref<TrafficLane> lane = waypoint ? waypoint->lane : Ref<TrafficLane>();
    if (player && lane && player->currentLane == lane) {
        currentAgent = player;
        Ref<TrafficManager> manager = TrafficManager::GetInstance();
        // Copied, so that despawning vehicles cannot disturb the loop if it changes the lane's
        // occupants.
        const std::vector<LaneOccupant> occupants = lane->occupants;
        for (const LaneOccupant& occupant : occupants) {
            if (occupant.vehicle && occupant.vehicle != player && manager) manager->DespawnVehicle(occupant.vehicle);
        }
    } else {
        // With the player elsewhere, an agent already at the gate is treated as let through; if
        // there is none, the gate is put straight into its closed pose.
        currentAgent = FindNearestWaitingAgent();
        if (!currentAgent && animator) animator->Play(kCloseState, 0, 1.0f);
    }
    if (currentAgent) ready = false;
}

// Only vehicles heading for the barrier's waypoint or the first one after it qualify. Height is
// ignored in the distance, and null means nobody is there.
Ref<PathFollowerAgent> WaypointBarrier::FindNearestWaitingAgent() const {
    if (!waypoint || !waypoint->lane) return nullptr;
    const Ref<TrafficWaypoint> after = waypoint->next.empty() ? Ref<TrafficWaypoint>() : waypoint->next.front();
    Ref<PathFollowerAgent> best;
    float bestDistance = FLT_MAX;
    for (const LaneOccupant& occupant : waypoint->lane->occupants) {
        if (!occupant.vehicle) continue;
        const Ref<TrafficWaypoint> current = occupant.vehicle->GetCurrentWaypoint();
        if (!current || (current != waypoint && current != after)) continue;
        const float d = HorizontalMath::SqrDistanceXZ(occupant.vehicle->position(), transform()->position());
        if (d < bestDistance) {
            bestDistance = d;
            best = occupant.vehicle;
        }
    }
    return best;
}

ENGINE_REFLECT_DEFINE(WaypointBarrier, "WaypointBarrier", Base<MonoBehaviour>(), Field("waitTime", &WaypointBarrier::waitTime),
                      Field("waypoint", &WaypointBarrier::waypoint), Field("animator", &WaypointBarrier::animator));

}  // namespace longhaul
