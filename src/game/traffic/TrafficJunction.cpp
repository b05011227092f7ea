/*
 * Guides agents through one junction and decides which of them may go. AssignRoute registers an
 * arriving agent, reserves one movement for it and extends its waypoint queue, while
 * ReserveMovementsContaining gives the player all movements through a waypoint. UpdateRightOfWay
 * then holds or frees movements through the stop waypoint of their reserved agents, and
 * EnterJunction turns a reservation into a place inside. ReleaseAgent, RemoveAgent and
 * ReleasePlayer take agents out again. The registrations in agentMovements tie this together:
 * holding, freeing and entering skip an agent not registered here, so registration comes first.
 */
#include "game/traffic/TrafficJunction.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <typeinfo>

#include "game/traffic/JunctionArea.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/world/WorldManager.h"
#include "platform/math/Random.h"

namespace longhaul {

namespace {

// Compares the exact dynamic type, so an agent of a class derived from PlayerRoadAgent would not
// count as the player.
bool IsPlayer(const PathFollowerAgent& agent) { return typeid(agent) == typeid(PlayerRoadAgent); }

bool QueueHolds(const std::deque<Ref<TrafficWaypoint>>& queue, const TrafficWaypoint* waypoint) {
    return std::any_of(queue.begin(), queue.end(), [&](const auto& w) { return w.get() == waypoint; });
}

// Compares pointers, not contents: two movement objects with equal waypoints both get in.
void AddOnce(TrafficJunction::MovementList& list, const std::shared_ptr<JunctionMovement>& movement) {
    if (std::find(list.begin(), list.end(), movement) == list.end()) list.push_back(movement);
}

// Positions are single precision: a turn built at exactly the limit reads a few millionths of a
// degree off it, so the limit has this much slack.
constexpr double kAngleSlack = 1e-3;

// The angle between two vectors in degrees, in double precision.
double TurnDegrees(const Vector3& u, const Vector3& v) {
    // Cross product components; their length and the dot product go to atan2, which stays accurate
    // near 0 and 180 degrees, where acos loses digits. The result has no sign, so the caller must
    // find the side itself.
    const double cx = double(u.y) * v.z - double(u.z) * v.y;
    const double cy = double(u.z) * v.x - double(u.x) * v.z;
    const double cz = double(u.x) * v.y - double(u.y) * v.x;
    const double dot = double(u.x) * v.x + double(u.y) * v.y + double(u.z) * v.z;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot) * 180.0 / 3.14159265358979323846;
}

// Writes both fields, so passing null also wipes the memory of the last stop.
void SetStop(PathFollowerAgent& agent, const Ref<TrafficWaypoint>& waypoint) {
    agent.stopWaypoint = waypoint;
    agent.lastStopWaypoint = waypoint;
}

}  // namespace

TrafficJunction::TrafficJunction() { candidates.reserve(10); }

// The area on the same object lists this junction, whichever of the two woke first.
void TrafficJunction::Awake() {
    area = GetComponent<JunctionArea>();
    // Without an area the junction still works: UpdateRightOfWay then treats the signals as off
    // and goes by priority.
    if (!area) return;
    auto& listed = area->junctions;
    if (std::find(listed.begin(), listed.end(), this) == listed.end()) listed.push_back(MakeRef(this));
}

void TrafficJunction::Update() {
    // With nobody registered nothing is evaluated, so the stopped and lightWasGreen values of the
    // movements keep their last state until an agent arrives.
    if (!agentMovements.empty()) UpdateRightOfWay();
}

// The pointer leads into agentMovements: registering or unregistering an agent can invalidate it,
// so look it up again afterwards.
AgentMovements* TrafficJunction::FindAgent(const PathFollowerAgent* agent) {
    if (!agent) return nullptr;
    for (AgentMovements& entry : agentMovements) {
        if (entry.agent.get() == agent) return &entry;
    }
    return nullptr;
}

const AgentMovements* TrafficJunction::FindAgent(const PathFollowerAgent* agent) const {
    // The cast only lets both overloads share one search; the search changes nothing and the
    // result is const again.
    return const_cast<TrafficJunction*>(this)->FindAgent(agent);
}

void TrafficJunction::Unregister(const PathFollowerAgent* agent) {
    auto it = std::find_if(agentMovements.begin(), agentMovements.end(),
                           [&](const AgentMovements& e) { return e.agent.get() == agent; });
    if (it != agentMovements.end()) agentMovements.erase(it);
}

// Two movements may share both ends and differ between them; the first in list order is returned.
// A null end finds nothing, even where a movement has a null end itself.
std::shared_ptr<JunctionMovement> TrafficJunction::FindMovement(const TrafficWaypoint* from,
                                                                const TrafficWaypoint* to) const {
    for (const auto& movement : movements) {
        if (movement && movement->entry.get() == from && movement->exit.get() == to && from && to) return movement;
    }
    return nullptr;
}

const TrafficJunction::MovementList& TrafficJunction::FindMovementsContaining(const TrafficWaypoint* waypoint) {
    // The buffer is refilled on each call, so a caller that needs the result beyond the next call
    // must copy it.
    foundMovements.clear();
    for (const auto& movement : movements) {
        if (movement && movement->Contains(waypoint)) AddOnce(foundMovements, movement);
    }
    return foundMovements;
}

// Takes a copy: agents registered later do not show until the next call.
void TrafficJunction::RefreshAgentSnapshot() {
    agentCount = static_cast<int>(agentMovements.size());
    agentList.clear();
    for (const AgentMovements& entry : agentMovements) agentList.push_back(entry.agent);
}

// Appends what the queue lacks, in movement order. With A, B queued and a movement B, C, D the
// queue becomes A, B, C, D and lastPlannedWaypoint is D; when nothing is missing,
// lastPlannedWaypoint stays as it was.
void TrafficJunction::EnqueueMissing(PathFollowerAgent& agent, const JunctionMovement& movement) {
    for (const auto& waypoint : movement.waypoints) {
        if (QueueHolds(agent.path, waypoint.get())) continue;
        agent.path.push_back(waypoint);
        agent.lastPlannedWaypoint = waypoint;
    }
}

// Picks one enabled movement starting at the entry at random, reserves it for the agent and
// loads it into the agent's queue (after the queued waypoints of its current lane).
void TrafficJunction::AssignRoute(PathFollowerAgent& agent, const TrafficWaypoint* entry) {
    // A registered agent keeps its first choice; it can get a new route here only after it has
    // been released.
    if (IsRegistered(&agent)) return;
    candidates.clear();
    for (const auto& movement : movements) {
        if (!movement || movement->waypoints.empty() || !movement->isEnabled) continue;
        if (movement->waypoints.front().get() != entry) continue;
        // One missing or disabled waypoint rules out the whole movement, since the agent would
        // have to drive through it.
        const bool allEnabled = std::all_of(movement->waypoints.begin(), movement->waypoints.end(),
                                            [](const auto& w) { return w && w->isEnabled; });
        if (allEnabled) candidates.push_back(movement);
    }
    // With no usable movement the agent stays unregistered and its queue is left untouched, so a
    // later call can try again.
    if (candidates.empty()) return;
    std::shared_ptr<JunctionMovement> chosen = candidates[Random::Range(0, static_cast<int>(candidates.size()))];

    // Registration goes with the reservation: StopMovement and ReleaseMovement pass over reserved
    // agents that are not registered.
    agentMovements.push_back({MakeRef(&agent), {chosen}});
    chosen->AddReserved(MakeRef(&agent));

    auto& queue = agent.path;
    // Leftovers from other lanes go first, so that the movement's waypoints directly follow those
    // of the current lane.
    std::erase_if(queue, [&](const Ref<TrafficWaypoint>& w) { return !w || w->lane != agent.currentLane; });
    EnqueueMissing(agent, *chosen);

    if (queue.empty() || !queue.front() || !queue.back()) return;
    const Vector3 position = agent.position();
    const Vector3 u = queue.front()->position() - position;
    const Vector3 v = queue.back()->position() - position;
    // Compares the direction to the first queued waypoint with that to the last, both seen from
    // the agent. If the first lies dead ahead and the last 45 degrees to the right, the agent
    // signals right; at 6 degrees it does not signal.
    if (TurnDegrees(u, v) > 10.0 + kAngleSlack) {
        if (Vector3::Dot(agent.right(), v) > 0.0f) {
            agent.SignalTurnRight();
        } else {
            agent.SignalTurnLeft();
        }
    }
}

void TrafficJunction::EnterJunction(PathFollowerAgent& agent) {
    AgentMovements* entry = FindAgent(&agent);
    if (!entry) return;
    for (const auto& movement : entry->movements) {
        // Movements without a reservation are passed over, so a repeated call changes nothing for
        // an agent already inside.
        if (!movement->IsReserved(&agent)) continue;
        agent.inJunction = true;
        movement->RemoveReserved(&agent);
        if (movement->IsInside(&agent)) continue;
        movement->AddInside(MakeRef(&agent));
        // The player can hold several movements, but is listed once for the whole junction.
        if (std::find(agentsInside.begin(), agentsInside.end(), &agent) == agentsInside.end()) {
            agentsInside.push_back(MakeRef(&agent));
        }
    }
}

// The agent leaves the junction: its registration, its places inside and its reservations go.
// A reservation left behind would keep a released agent as the nearest waiting one of its
// movement and hand it this junction's stop waypoint while it drives elsewhere.
void TrafficJunction::ReleaseAgent(PathFollowerAgent& agent) {
    AgentMovements* entry = FindAgent(&agent);
    if (!entry) return;
    for (const auto& movement : entry->movements) {
        movement->RemoveInside(&agent);
        movement->RemoveReserved(&agent);
    }
    // Has to come after the loop: it erases the element that entry points to.
    Unregister(&agent);
    auto inside = std::find(agentsInside.begin(), agentsInside.end(), &agent);
    if (inside != agentsInside.end()) agentsInside.erase(inside);
}

// Gives up only the places inside, which stops the agent from blocking crossing movements. Its
// registration and its listing in agentsInside last until ReleaseAgent or RemoveAgent.
void TrafficJunction::ExitMovements(PathFollowerAgent& agent, const TrafficWaypoint* /*waypoint*/) {
    AgentMovements* entry = FindAgent(&agent);
    if (!entry) return;
    for (const auto& movement : entry->movements) movement->RemoveInside(&agent);
}

void TrafficJunction::RemoveAgent(PathFollowerAgent& agent) {
    ReleaseAgent(agent);
    // ReleaseAgent reaches only the movements in the agent's registration and does nothing for an
    // unregistered agent; this sweep over the whole list also clears traces outside it.
    for (const auto& movement : movements) {
        if (!movement) continue;
        movement->RemoveInside(&agent);
        movement->RemoveReserved(&agent);
    }
}

void TrafficJunction::ReserveMovementsContaining(PlayerRoadAgent& player, const TrafficWaypoint* waypoint) {
    // The player is registered before the search, so it has an entry, with an empty list, even if
    // no movement contains the waypoint.
    if (!IsRegistered(&player)) agentMovements.push_back({MakeRef<PathFollowerAgent>(&player), {}});
    candidates.clear();
    for (const auto& movement : movements) {
        if (movement && movement->Contains(waypoint)) AddOnce(candidates, movement);
    }
    if (candidates.empty()) return;
    for (const auto& movement : candidates) {
        if (!movement->IsReserved(&player)) {
            movement->AddReserved(MakeRef<PathFollowerAgent>(&player));
            AddOnce(FindAgent(&player)->movements, movement);
        }
        player.RememberMovement(movement);
        // Runs for movements reserved earlier too; waypoints already in the queue are skipped, so
        // repeated calls do not double them.
        EnqueueMissing(player, *movement);
    }
}

void TrafficJunction::ReleasePlayer(PlayerRoadAgent& player, const TrafficWaypoint* waypoint) {
    // On a junction waypoint that is not an entry the player is still crossing, so nothing is
    // released. A null waypoint passes this test and gives up all movements.
    if (waypoint && waypoint->junction && !waypoint->junctionEntry) return;
    if (AgentMovements* entry = FindAgent(&player)) {
        scratch.clear();
        for (const auto& movement : entry->movements) {
            const bool within = waypoint && waypoint != movement->entry.get() && waypoint != movement->exit.get();
            bool keep = false;
            if (movement->IsReserved(&player)) {
                if (within) {
                    keep = true;
                } else {
                    movement->RemoveReserved(&player);
                }
            }
            if (movement->IsInside(&player)) {
                if (within) {
                    keep = true;
                } else {
                    movement->RemoveInside(&player);
                }
            }
            // Collected first and erased after the loop, because erasing from entry->movements
            // here would invalidate the iteration.
            if (!keep) scratch.push_back(movement);
        }
        std::erase_if(entry->movements, [&](const auto& m) { return std::find(scratch.begin(), scratch.end(), m) != scratch.end(); });
        // With the last movement gone the registration goes too; entry must not be used after
        // Unregister.
        if (entry->movements.empty()) {
            Unregister(&player);
            auto inside = std::find(agentsInside.begin(), agentsInside.end(), &player);
            if (inside != agentsInside.end()) agentsInside.erase(inside);
        }
    }
    for (const auto& movement : movements) {
        if (movement) movement->RemoveReserved(&player);
    }
    auto listed = std::find(agentList.begin(), agentList.end(), &player);
    if (listed != agentList.end()) agentList.erase(listed);
}

void TrafficJunction::UpdateRightOfWay() {
    const bool signalsOn = area && area->trafficLights;
    // All movements are judged before anyone is let in. Evaluating one movement may stop another:
    // if that one comes later in the list, its own evaluation can lift the stop in the same frame.
    for (const auto& movement : movements) {
        if (!movement) continue;
        // At a junction with signals, a movement that has no light of its own still goes by
        // priority.
        if (signalsOn && movement->light) {
            usesSignals = true;
            EvaluateSignal(*movement);
        } else {
            EvaluatePriority(*movement);
        }
    }
    for (const auto& movement : movements) {
        if (!movement || movement->reservedAgents.empty() || movement->waypoints.empty()) continue;
        const TrafficWaypoint* entry = movement->waypoints.front().get();
        if (!entry) continue;
        const Vector3 entryPosition = entry->position();
        PathFollowerAgent* nearest = nullptr;
        float best = FLT_MAX;
        for (const auto& agent : movement->reservedAgents) {
            if (!agent) continue;
            const float d = Vector3::Distance(agent->position(), entryPosition);
            if (d < best) {
                best = d;
                nearest = agent.get();
            }
        }
        // Only the nearest reserved agent can enter, so a movement admits at most one per frame;
        // while that one is held, those behind it wait as well.
        if (!nearest || nearest->stopWaypoint) continue;
        TrafficJunction* entered = entry->junction.get();
        if (!entered) continue;
        // Other agents enter as soon as they are nearest and not held, at whatever distance. The
        // player must be within 3 units of the entry, and is not admitted here once usesSignals is
        // set.
        if (!IsPlayer(*nearest)) {
            entered->EnterJunction(*nearest);
        } else if (best < 3.0f && !usesSignals) {
            entered->EnterJunction(*nearest);
        }
    }
}

void TrafficJunction::EvaluatePriority(JunctionMovement& m) {
    // Makes StopMovement hold at the first waypoint rather than at the alternative one.
    m.lightWasGreen = false;
    bool go = true;
    for (const MovementConflict& conflict : m.conflicts) {
        std::shared_ptr<JunctionMovement> other = FindMovement(conflict.from.get(), conflict.to.get());
        if (!other) {
            Debug::Log("Junction conflict names no movement of " + name());
            continue;
        }
        JunctionMovement& o = *other;
        if (m.insideAgents.empty()) {
            // Nobody inside M: wait for O's agents that still have to pass the crossing, and
            // give way to a waiting O of higher precedence.
            const Vector3 point = WorldManager::ToLocal(conflict.point);
            for (const auto& agent : o.insideAgents) {
                if (!agent || IsPlayer(*agent)) continue;
                const Vector3 position = agent->position();
                // The crossing is taken at the agent's height, so a height difference cannot tip
                // the sign on a slope. An agent at z 5 driving towards +z still has a crossing at
                // z 8 ahead (3 > 0) and blocks M; at z 10 it has passed (-2).
                const Vector3 atHeight(point.x, position.y, point.z);
                if (Vector3::Dot(agent->forward(), atHeight - position) > 0.0f) go = false;
            }
            if (!o.reservedAgents.empty() && !m.reservedAgents.empty()) {
                // The lower number has precedence. With M at 2 and O at 1, both with waiting
                // agents, M waits unless O is itself stopped; with equal numbers O is held.
                if (o.priority < m.priority) {
                    if (!o.stopped) go = false;
                } else if (!o.stopped) {
                    StopMovement(o);
                }
            }
        } else {
            // A no here holds only M's waiting agents; those inside drive on, since StopMovement
            // touches reserved agents only.
            if (!o.reservedAgents.empty() && m.priority > o.priority) go = false;
            if (!o.insideAgents.empty()) go = false;
            // Hold O while the last of M's own agents inside has the crossing at or behind it
            // (forward coordinate in its own frame not above 0), or when only the player's agent
            // is inside. The stored crossing is absolute: it is brought into scene coordinates
            // first, as above, then into the agent's frame at the agent's height.
            const Vector3 point = WorldManager::ToLocal(conflict.point);
            bool examined = false;
            bool hold = false;
            bool playerInside = false;
            for (const auto& agent : m.insideAgents) {
                if (!agent) continue;
                if (IsPlayer(*agent)) {
                    playerInside = true;
                    continue;
                }
                const Vector3 local =
                    agent->transform()->InverseTransformPoint(Vector3(point.x, agent->position().y, point.z));
                examined = true;
                hold = local.z <= 0.0f;
            }
            if (examined ? hold : playerInside) StopMovement(o);
        }
    }
    if (go) {
        ReleaseMovement(m);
    } else {
        StopMovement(m);
    }
}

void TrafficJunction::EvaluateSignal(JunctionMovement& m) {
    const bool green = m.light && m.light->green;
    // Stored before the decision, because StopMovement picks the stop waypoint by it.
    m.lightWasGreen = green;
    bool go = true;
    for (const MovementConflict& conflict : m.conflicts) {
        std::shared_ptr<JunctionMovement> other = FindMovement(conflict.from.get(), conflict.to.get());
        if (!other) continue;
        JunctionMovement& o = *other;
        if (!green) {
            go = false;
            continue;
        }
        // A green movement nobody uses does not go and, by leaving the loop step here, does not
        // hold O either.
        if (m.insideAgents.empty() && m.reservedAgents.empty()) {
            go = false;
            continue;
        }
        if (!o.insideAgents.empty()) go = false;
        // With precedence over O, M holds O's waiting agents and skips the check of O's light;
        // agents of O already inside still block M through the line above.
        if (m.priority < o.priority) {
            StopMovement(o);
            continue;
        }
        if (o.light && (!o.reservedAgents.empty() || !o.insideAgents.empty()) && o.light->green) {
            // Two green movements of one precedence that cross would each wait for the other's
            // waiting cars for good, and the queues behind them with them: of such a pair the
            // one listed first goes, the other waits for its cars to clear.
            const bool tie = m.priority == o.priority && o.insideAgents.empty() && ListedBefore(m, o);
            if (!tie) go = false;
        }
    }
    if (go) {
        ReleaseMovement(m);
    } else {
        StopMovement(m);
    }
}

// Goes by address, so both must be the objects in the list, not copies.
bool TrafficJunction::ListedBefore(const JunctionMovement& a, const JunctionMovement& b) const {
    for (const auto& movement : movements) {
        if (movement.get() == &a) return true;
        if (movement.get() == &b) return false;
    }
    return false;
}

void TrafficJunction::StopMovement(JunctionMovement& m) {
    m.stopped = true;
    if (m.waypoints.empty()) return;
    const Ref<TrafficWaypoint>& stop =
        m.light && m.lightWasGreen && m.alternativeStopWaypoint ? m.alternativeStopWaypoint : m.waypoints.front();
    for (const auto& agent : m.reservedAgents) {
        // An existing stop waypoint is kept, so a second hold does not move the place where the
        // agent waits.
        if (!agent || agent->stopWaypoint || !IsRegistered(agent.get())) continue;
        SetStop(*agent, stop);
    }
}

void TrafficJunction::ReleaseMovement(JunctionMovement& m) {
    m.stopped = false;
    for (const auto& agent : m.reservedAgents) {
        // The stop waypoint belongs to the agent, not the movement: a player reserved on several
        // movements is freed when one of them is released, until another holds it again.
        if (!agent || !agent->stopWaypoint || !IsRegistered(agent.get())) continue;
        SetStop(*agent, nullptr);
    }
}

ENGINE_REFLECT_DEFINE(TrafficJunction, "TrafficJunction", Base<MonoBehaviour>(),
                      Field("movements", &TrafficJunction::movements));

}  // namespace longhaul
