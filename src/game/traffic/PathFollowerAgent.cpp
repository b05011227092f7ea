/*
 * Moves an agent along a queue of waypoints whose front is the next one to reach and whose back is
 * the last one planned. BuildPath seeds the queue from the current lane, PlanAhead lengthens it,
 * and FollowPath consumes it while working out speed, target point and desired velocity. On the
 * way the agent keeps its lane registration, junction membership and leader and follower links in
 * step with its position. A set stopWaypoint brakes the agent and keeps FollowPath from advancing.
 * ResetAgent withdraws the agent from these shared structures.
 */
#include "game/traffic/PathFollowerAgent.h"

#include <algorithm>
#include <cfloat>

#include "game/events/GameEvents.h"
#include "game/core/HorizontalMath.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/TrafficCarDriver.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/traffic/WaypointBarrier.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/RenderTypes.h"

namespace longhaul {

void PathFollowerAgent::OnEnable() {
    StartPath();
    // Subscribed here and removed in OnDisable with the same pair of object and method, so a
    // disabled agent gets no night events.
    GameEvents::AddOnNightStarted(this, &PathFollowerAgent::OnNightStarted);
    GameEvents::AddOnNightEnded(this, &PathFollowerAgent::OnNightEnded);
}

void PathFollowerAgent::OnDisable() {
    GameEvents::RemoveOnNightStarted(this, &PathFollowerAgent::OnNightStarted);
    GameEvents::RemoveOnNightEnded(this, &PathFollowerAgent::OnNightEnded);
}

void PathFollowerAgent::OnNightStarted() {
    if (dayObject) dayObject->SetActive(false);
}

void PathFollowerAgent::OnNightEnded() {
    if (dayObject) dayObject->SetActive(true);
}

float PathFollowerAgent::GetCurrentSpeed() const { return driver ? driver->currentSpeed : 0.0f; }

float PathFollowerAgent::GetTargetSpeed() const { return driver ? driver->targetSpeed : 50.0f; }

void PathFollowerAgent::StartPath() {
    // A path that survived a disable is continued; only an empty one is planned anew.
    if (path.empty()) BuildPath();
    stopWaypoint = nullptr;
    lastStopWaypoint = nullptr;
    // Registers the agent with the lane of its first waypoint, so the path has to exist by now.
    UpdateLane(true);
}

void PathFollowerAgent::ResetAgent() {
    active = false;
    // A link is cut on both sides, and only when the other agent points back here; a neighbour
    // that has since taken another leader keeps it.
    if (agentBehind && agentBehind->agentAhead == this) {
        agentBehind->agentAhead = nullptr;
        agentBehind = nullptr;
    }
    if (agentAhead && agentAhead->agentBehind == this) {
        agentAhead->agentBehind = nullptr;
        agentAhead = nullptr;
    }
    if (currentJunction) {
        inJunction = false;
        currentJunction->ReleaseAgent(*this);
    }
    // Unregistering works on the agent's lane entries, so it comes before those lists are cleared.
    if (currentLane) currentLane->UnregisterVehicle(*this);
    WaypointBarrier::ForgetAgent(*this);
    lastPlannedWaypoint = nullptr;
    previousWaypoint = nullptr;
    currentWaypoint = nullptr;
    path.clear();
    laneEntries.clear();
    occupiedLanes.clear();
    laneEntryWaypoints.clear();
    isHeld = false;
    stopPassed = false;
    playerInPath = false;
    stopWaypoint = nullptr;
    lastStopWaypoint = nullptr;
    if (driver && driver->body) {
        driver->body->SetVelocity(Vector3::zero);
        driver->body->SetAngularVelocity(Vector3::zero);
        driver->ResetState();
    }
    // Reservations can exist in junctions other than the current one, so the agent is removed from
    // each junction of the manager's areas.
    if (Ref<TrafficManager> manager = TrafficManager::GetInstance()) {
        for (const Ref<JunctionArea>& area : manager->junctionAreas) {
            if (!area) continue;
            for (const Ref<TrafficJunction>& junction : area->junctions) {
                if (junction) junction->RemoveAgent(*this);
            }
        }
    }
}

void PathFollowerAgent::FollowPath() {
    if (!active) return;
    deltaTime = ClampStep(Time::deltaTime());
    UpdateLane(false);
    // Speed creeps towards the target: from 10 to 50 with a step of 0.02 it becomes 10 + 40 *
    // 0.002 = 10.08. With an agent ahead the value is left as it stands.
    if (!agentAhead) speed = Mathf::Lerp(previousSpeed, GetTargetSpeed(), deltaTime / 10.0f);
    previousSpeed = speed;

    Ref<TrafficWaypoint> head = GetCurrentWaypoint();
    if (!head) return;
    waypointDistance = Vector3::Distance(position(), head->position());
    if (waypointDistance < brakeDistance && stopWaypoint) {
        // The remaining distance serves as the speed limit: 8 away allows at most 8, and below 2
        // the agent halts.
        speed = Mathf::Min(speed, waypointDistance);
        if (waypointDistance < 2.0f) speed = 0.0f;
    }
    if (waypointDistance < 1.0f && !stopWaypoint) AdvanceWaypoint();

    // Read again, because advancing may have changed the front of the path.
    head = GetCurrentWaypoint();
    if (!head) return;
    const Vector3 toWaypoint = head->position() - position();
    // The waypoint lies behind the agent and was missed, so it is skipped rather than turned back
    // to. The new target is left to the next call.
    if (Vector3::Dot(forward(), toWaypoint) < 0.0f && toWaypoint.magnitude() > 1.0f && !stopWaypoint) {
        AdvanceWaypoint();
        return;
    }

    targetPoint = TrafficLane::GetLookAheadPoint(*this);
    speed = Mathf::Clamp(speed, 0.0f, head->GetMaxSpeed());
    // The target speed is capped by the current one: target 50 and speed 12 give 12.
    const float v = Mathf::Clamp(GetTargetSpeed(), 0.0f, speed);
    desiredVelocity = (targetPoint - position()).normalized() * v;
    driveSpeed = Mathf::Clamp(v, 0.0f, head->GetMaxSpeed());
    currentWaypoint = head;
}

void PathFollowerAgent::SetLaneEntryWaypoint(const Ref<TrafficWaypoint>& waypoint) {
    if (!waypoint) return;
    // Only lanes that already have an entry are updated; none is added here.
    for (LaneEntry& entry : laneEntries) {
        if (entry.lane && entry.lane == waypoint->lane) entry.waypoint = waypoint;
    }
}

// Starts the path at the nearest waypoint of the current lane that lies strictly ahead, then plans
// one more. If no waypoint lies ahead, the path stays empty.
void PathFollowerAgent::BuildPath() {
    if (!currentLane) return;
    path.clear();
    const Vector3 here = position();
    const Vector3 ahead = forward();
    Ref<TrafficWaypoint> best;
    float bestDistance = FLT_MAX;
    for (const Ref<TrafficWaypoint>& w : currentLane->waypoints) {
        if (!w) continue;
        const Vector3 to = w->position() - here;
        // A waypoint exactly beside the agent gives 0 and is passed over too.
        if (Vector3::Dot(ahead, to) <= 0.0f) continue;
        const float d = to.magnitude();
        if (d < bestDistance) {
            bestDistance = d;
            best = w;
        }
    }
    if (!best) return;
    path.push_back(best);
    SetLaneEntryWaypoint(best);
    RebuildLaneEntryWaypoints();
    lastPlannedWaypoint = best->GetRandomNextWaypoint(false);
    // A null result is queued as well, which is why readers of the path check its front for null.
    path.push_back(lastPlannedWaypoint);
    if (debugLog) Debug::Log(name() + " plans " + (lastPlannedWaypoint ? lastPlannedWaypoint->name() : std::string("nothing")), this);
    // The second waypoint may already belong to a junction, so the route is requested here and not
    // left to PlanAhead.
    if (lastPlannedWaypoint && lastPlannedWaypoint->junction) {
        EnterJunction(lastPlannedWaypoint);
        laneChangeAllowed = false;
    } else if (!lastPlannedWaypoint) {
        Debug::LogWarning("No waypoint follows the path of " + name(), this);
    }
}

// Reaching a junction entry without a stop waypoint moves the agent inside its movement: the
// only callers advance without one, so an admission that waited for a stop waypoint would never
// come and leave the agent standing reserved inside the junction.
void PathFollowerAgent::AdvanceWaypoint() {
    if (!active || path.empty()) return;
    previousWaypoint = path.front();
    path.pop_front();
    // The waypoint just reached becomes the entry of its lane, and the derived list is rebuilt to
    // match.
    SetLaneEntryWaypoint(previousWaypoint);
    RebuildLaneEntryWaypoints();
    if (previousWaypoint && previousWaypoint->junction) {
        if (previousWaypoint->junctionEntry && !stopWaypoint) previousWaypoint->junction->EnterJunction(*this);
        if (previousWaypoint->junctionExit) ExitJunction(previousWaypoint);
    }
    // Plans one waypoint so that the queue has a front again; at a dead end it stays empty.
    if (path.empty()) {
        if (!previousWaypoint || previousWaypoint->next.empty()) return;
        lastPlannedWaypoint = previousWaypoint->GetRandomNextWaypoint(towsTrailer);
        path.push_back(lastPlannedWaypoint);
    }
    Ref<TrafficWaypoint> head = path.front();
    if (!head) return;
    // The barrier is asked for passage only once its waypoint is next in line; until stopWaypoint
    // is cleared, FollowPath brakes for it.
    if (Ref<WaypointBarrier> barrier = BarrierAt(*head)) {
        stopWaypoint = head;
        lastStopWaypoint = head;
        barrier->RequestPass(MakeRef(this));
    }
    SetLaneEntryWaypoint(head);
}

bool PathFollowerAgent::HeldAtJunctionFor(const PathFollowerAgent* player) const {
    if (!stopWaypoint || !player) return false;
    // The junction of the stop waypoint takes precedence; the current one is used only when that
    // waypoint belongs to none.
    const Ref<TrafficJunction>& junction = stopWaypoint->junction ? stopWaypoint->junction : currentJunction;
    return junction && junction->IsRegistered(player);
}

// Iterates where the plan is "plan one more and look again": a self-linked waypoint or a loop of
// waypoints within the horizon ends the walk once a planned waypoint repeats, and no call plans
// more than kMaxPlanSteps waypoints.
void PathFollowerAgent::PlanAhead() {
    std::vector<const TrafficWaypoint*> planned;
    for (int step = 0; step < kMaxPlanSteps; ++step) {
        if (!lastPlannedWaypoint) return;
        // The horizon is the straight distance from the agent to the last planned waypoint, not
        // the length of the path.
        if (Vector3::Distance(lastPlannedWaypoint->position(), position()) >= lookAheadDistance) return;
        if (std::find(planned.begin(), planned.end(), lastPlannedWaypoint.get()) != planned.end()) return;
        planned.push_back(lastPlannedWaypoint.get());
        if (lastPlannedWaypoint->junction && lastPlannedWaypoint->junctionEntry) EnterJunction(lastPlannedWaypoint);
        // This only marks the stop; the request to pass is made in AdvanceWaypoint.
        if (BarrierAt(*lastPlannedWaypoint)) {
            stopWaypoint = lastPlannedWaypoint;
            lastStopWaypoint = lastPlannedWaypoint;
        }
        // A dead end is a place to stop, and returning here keeps a null waypoint from being
        // queued.
        if (lastPlannedWaypoint->next.empty()) {
            stopWaypoint = lastPlannedWaypoint;
            lastStopWaypoint = lastPlannedWaypoint;
            return;
        }
        ExtendPath();
    }
}

void PathFollowerAgent::ExtendPath() {
    if (!lastPlannedWaypoint) return;
    lastPlannedWaypoint = lastPlannedWaypoint->GetRandomNextWaypoint(towsTrailer);
    path.push_back(lastPlannedWaypoint);
}

Ref<TrafficWaypoint> PathFollowerAgent::PeekOrBuildWaypoint() {
    if (path.empty()) BuildPath();
    return GetCurrentWaypoint();
}

void PathFollowerAgent::EnterJunction(const Ref<TrafficWaypoint>& waypoint) {
    if (!waypoint || !waypoint->junction) return;
    // Only a waypoint nearer than 20 is taken up. The negated comparison also refuses a distance
    // that is not a number.
    if (!(Vector3::Distance(position(), waypoint->position()) < 20.0f)) return;
    inJunction = true;
    // The route in the new junction is assigned before the previous junction is released, and
    // currentJunction changes last because the release needs its old value.
    waypoint->junction->AssignRoute(*this, waypoint.get());
    if (currentJunction && currentJunction != waypoint->junction) currentJunction->ReleaseAgent(*this);
    currentJunction = waypoint->junction;
}

void PathFollowerAgent::ExitJunction(const Ref<TrafficWaypoint>& waypoint) {
    if (waypoint && waypoint->junction) {
        waypoint->junction->ReleaseAgent(*this);
        // The agent may already have entered another junction; its state must then survive leaving
        // this one.
        if (waypoint->junction == currentJunction) {
            inJunction = false;
            currentJunction = nullptr;
        }
    }
    OnSignalsOffHook();
}

// Moves the lane registration to the lane of the next waypoint. The argument is unnamed and has no
// effect.
void PathFollowerAgent::UpdateLane(bool) {
    Ref<TrafficWaypoint> head = GetCurrentWaypoint();
    if (!head) return;
    // After a merge the agent leaves all lanes that lead into the waypoint behind it. That can
    // include the lane it is on, so the registration further down has to come afterwards.
    if (previousWaypoint && previousWaypoint->previous.size() > 1) {
        for (const Ref<TrafficWaypoint>& linked : previousWaypoint->previous) {
            if (!linked || !linked->lane) {
                Debug::LogError("A linked waypoint without a lane on the path of " + name(), this);
                continue;
            }
            linked->lane->UnregisterVehicle(*this);
        }
    }
    // After a fork it leaves the branches it may have been registered on, except its current lane.
    if (previousWaypoint && previousWaypoint->next.size() > 1) {
        for (const Ref<TrafficWaypoint>& n : previousWaypoint->next) {
            if (!n) {
                Debug::LogError("A destroyed next waypoint on the path of " + name(), this);
                continue;
            }
            if (n->lane && n->lane != currentLane) n->lane->UnregisterVehicle(*this);
        }
    }
    if (head->lane != currentLane && currentLane) currentLane->UnregisterVehicle(*this);
    if (head->lane) head->lane->RegisterVehicle(*this, nullptr);
    // A waypoint without a lane leaves the agent with no current lane.
    currentLane = head->lane;
}

Ref<WaypointBarrier> PathFollowerAgent::BarrierAt(const TrafficWaypoint& waypoint) {
    return RefCast<WaypointBarrier>(waypoint.stopMarker);
}

// Stores the leader; a leader facing the other way is dropped unless it is the player's agent.
// A kept leader takes this agent as its follower when it has none or a farther one.
void PathFollowerAgent::SetAgentAhead(const Ref<PathFollowerAgent>& other) {
    agentAhead = other;
    // Passing null clears this side only; the former leader is not told.
    if (!other) return;
    const PathFollowerAgent& leader = *other;
    // The type must be exactly PlayerRoadAgent: a class derived from it is treated like other
    // agents. A leader at a right angle gives 0 and is dropped too.
    if (Vector3::Dot(forward(), other->forward()) <= 0.0f && typeid(leader) != typeid(PlayerRoadAgent)) {
        agentAhead = nullptr;
        return;
    }
    const Ref<PathFollowerAgent>& follower = other->agentBehind;
    const Vector3 leaderPosition = other->position();
    // Squared distances order the same way as distances: 9 against 4 means 3 against 2. An agent
    // that already is the follower compares equal and is not set again.
    if (!follower || HorizontalMath::SqrDistanceXZ(follower->position(), leaderPosition) > HorizontalMath::SqrDistanceXZ(position(), leaderPosition)) {
        other->SetAgentBehind(MakeRef(this));
    }
}

// Takes a nearer follower: the replaced one drops its leader.
void PathFollowerAgent::SetAgentBehind(const Ref<PathFollowerAgent>& other) {
    // With a follower present, a new one must be strictly nearer; at equal distance the present
    // one stays.
    if (agentBehind && other) {
        const Vector3 here = position();
        if (HorizontalMath::SqrDistanceXZ(agentBehind->position(), here) > HorizontalMath::SqrDistanceXZ(other->position(), here)) {
            // This copy keeps the old follower reachable after the field is overwritten. Clearing
            // its leader returns at once, so the two setters do not call each other endlessly.
            Ref<PathFollowerAgent> replaced = agentBehind;
            agentBehind = other;
            if (replaced != other) replaced->SetAgentAhead(nullptr);
        }
        return;
    }
    // Reached when there is no follower yet, or when null is passed to clear it.
    agentBehind = other;
}

const LaneEntry* PathFollowerAgent::FindLaneEntry(const TrafficLane* lane) const {
    for (const LaneEntry& entry : laneEntries) {
        // A null lane matches nothing, even an entry whose lane is null. The returned pointer
        // holds only until laneEntries changes.
        if (entry.lane.get() == lane && lane) return &entry;
    }
    return nullptr;
}

void PathFollowerAgent::RebuildLaneEntryWaypoints() {
    laneEntryWaypoints.clear();
    // Entries without a waypoint are copied too, so both lists keep the same indices.
    for (const LaneEntry& entry : laneEntries) laneEntryWaypoints.push_back(entry.waypoint);
}

// The path, the lane bookkeeping and the links to other agents are not registered: they are built
// while the agent runs.
ENGINE_REFLECT_DEFINE(PathFollowerAgent, "PathFollowerAgent", Base<MonoBehaviour>(),
                      Field("renderers", &PathFollowerAgent::renderers),
                      Field("active", &PathFollowerAgent::active),
                      Field("towsTrailer", &PathFollowerAgent::towsTrailer),
                      Field("lookAheadDistance", &PathFollowerAgent::lookAheadDistance),
                      Field("debugLog", &PathFollowerAgent::debugLog),
                      Field("isHeld", &PathFollowerAgent::isHeld),
                      Field("driver", &PathFollowerAgent::driver),
                      Field("vehicleLength", &PathFollowerAgent::vehicleLength),
                      Field("speed", &PathFollowerAgent::speed),
                      Field("speedCap", &PathFollowerAgent::speedCap),
                      Field("brakeDistance", &PathFollowerAgent::brakeDistance),
                      Field("dayObject", &PathFollowerAgent::dayObject));

ENGINE_REFLECT_DEFINE(BasicPathAgent, "BasicPathAgent", Base<PathFollowerAgent>());

}  // namespace longhaul
