/*
 * Each Tick shifts the origin if needed, matches the truck onto the lane network, then copies the
 * body's speed into the agent and checks it against the limit. Matching gathers waypoints near the
 * truck and trailer, turns them into lane registrations, and picks one waypoint ahead that drives
 * the path, the speed limit and the junction look-ahead. Junction state hangs on approachJunction:
 * the look-ahead and EnterJunction set it and reserve movements, and ExitPassedMovements drops
 * them at the end of the update. The scratch lists are members cleared at the start of an update,
 * so their contents hold only until the next one.
 */
#include "game/traffic/PlayerRoadAgent.h"

#include <algorithm>
#include <limits>

#include "game/core/SettingsStore.h"
#include "game/career/SpeedLimitAsset.h"
#include "game/events/TruckEvents.h"
#include "game/traffic/Geometry2D.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/JunctionMovement.h"
#include "game/traffic/TrafficArea.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/traffic/WaypointBarrier.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TrailerRig.h"
#include "game/world/WorldManager.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {
namespace {

// Keeps the order of first insertion, which matters for matchedWaypoints: the first waypoint found
// on a lane is the one the lane is registered with.
template <class T>
void AddOnce(std::vector<T>& list, const T& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

template <class T>
bool Holds(const std::vector<T>& list, const T& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Null when there is no successor; the front entry itself may also be null, so callers test the
// result.
Ref<TrafficWaypoint> FirstNext(const TrafficWaypoint& waypoint) {
    return waypoint.next.empty() ? Ref<TrafficWaypoint>() : waypoint.next.front();
}

// Null as soon as the lane, its group or the group's area is missing. Two lanes without an area
// therefore compare as being in the same one.
Ref<TrafficArea> AreaOf(const Ref<TrafficLane>& lane) {
    if (!lane) return {};
    Ref<TrafficLaneGroup> group = lane->GetGroup();
    return group ? group->GetArea() : Ref<TrafficArea>();
}

// A light showing stop counts only while this holds; at a junction without an area or its
// trafficLights, stop lamps are ignored.
bool ControllerActive(const TrafficJunction& junction) { return junction.area && junction.area->trafficLights; }

}  // namespace

void PlayerRoadAgent::RememberMovement(const std::shared_ptr<JunctionMovement>& movement) {
    if (std::find(movements.begin(), movements.end(), movement) == movements.end()) movements.push_back(movement);
}

float PlayerRoadAgent::GetCurrentSpeed() const { return body ? body->velocity().magnitude() : 0.0f; }

// Replaces the base's speed-based length, so a truck without a trailer claims nothing in front of
// it, however fast it drives. The coupling is fetched in Start; until then the result is 0.
float PlayerRoadAgent::GetOccupiedLength() const {
    return coupling && coupling->trailer ? kTrailerOccupiedLength : 0.0f;
}

// The subscriptions must mirror those removed in OnDisable. ownDriver is looked up here because
// UpdateNetworkPosition does nothing while the object carries a driver.
void PlayerRoadAgent::OnEnable() {
    TruckEvents::AddOnTeleportRequested(this, &PlayerRoadAgent::UnregisterOnTeleport);
    TruckEvents::AddOnClearTraffic(this, &PlayerRoadAgent::UnregisterFromLanes);
    ownDriver = GetComponent<TrafficCarDriver>();
    body = GetComponent<Rigidbody>();
}

void PlayerRoadAgent::OnDisable() {
    TruckEvents::RemoveOnTeleportRequested(this, &PlayerRoadAgent::UnregisterOnTeleport);
    TruckEvents::RemoveOnClearTraffic(this, &PlayerRoadAgent::UnregisterFromLanes);
}

// The coupling has to be known before the first matching, or a trailer already attached would be
// left out of it.
void PlayerRoadAgent::Start() {
    coupling = GetComponent<PlayerTruckController>();
    UpdateNetworkPosition();
}

void PlayerRoadAgent::Tick() {
    // The origin shift comes before FollowPath, which reads the transform afresh, so the matching
    // works with positions after the shift.
    const Vector3 scenePosition = transform()->position();
    if (scenePosition.magnitude() > kOriginShiftDistance) {
        if (Ref<WorldManager> world = WorldManager::GetInstance()) world->ShiftOrigin(scenePosition);
    }
    FollowPath();
    const float current = GetCurrentSpeed();
    speed = current;
    measuredSpeed = current;
    // The limit is in m/s and the margin is about 10 km/h: with a limit of 13.9 the offence needs
    // more than 16.67. It also needs a speed check near the player, and is raised again on each
    // tick that meets both conditions.
    if (currentWaypoint && current > currentWaypoint->GetSpeedLimit() + kSpeedingMargin) {
        Ref<TrafficManager> traffic = TrafficManager::GetInstance();
        if (traffic && traffic->IsPlayerNearSpeedCheck()) {
            if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnTrafficRuleOffence();
        }
    }
    lastSpeed = current;
}

float PlayerRoadAgent::GetSpeedLimitForDisplay() const {
    if (!currentWaypoint) return 0.0f;
    const float limit = currentWaypoint->GetSpeedLimit();
    // Tested before the conversion, because 50 stands for the default limit and is shown
    // unconverted; as a speed in m/s it would come out as 180 km/h.
    if (limit == kDefaultSpeedLimit) return kDefaultSpeedLimit;
    return SettingsStore::GetDistanceUnit() != 0 ? SpeedUnits::MetresPerSecondToMph(limit)
                                                 : SpeedUnits::MetresPerSecondToKmh(limit);
}

// Measures metres along the truck's heading, not distance. A point 0.8 m in front is not yet
// ahead, so a waypoint counts as passed slightly before the truck's position reaches it.
bool PlayerRoadAgent::Ahead(const Vector3& point, const Vector3& from) const {
    return Vector3::Dot(transform()->forward(), point - from) > kAheadThreshold;
}

// Runs in fixed stages: collect candidates, check the signal, register matched lanes, handle the
// waypoint ahead, leave lanes out of range. If no area contains the truck, all of these are
// skipped and registrations, path and currentWaypoint stay as they were; only ExitPassedMovements
// still runs.
void PlayerRoadAgent::UpdateNetworkPosition() {
    Ref<TrafficManager> traffic = TrafficManager::GetInstance();
    if (!traffic || ownDriver) return;
    const Vector3 truck = transform()->position();
    const Vector3 forwardAxis = transform()->forward();
    candidateAreas.clear();
    matchedWaypoints.clear();
    lanesInRange.clear();
    lanesToLeave.clear();
    probePoints.clear();
    // One probe 3 m in front of the truck's position and one 3 m behind it, so lanes under either
    // end are found while the truck stands across them.
    probePoints.push_back(truck + forwardAxis * kProbeOffset);
    probePoints.push_back(truck - forwardAxis * kProbeOffset);

    for (const Ref<TrafficArea>& area : traffic->GetAllAreas())
        if (area && area->GetBounds().Contains(truck)) candidateAreas.push_back(area);

    Ref<TrafficWaypoint> ahead;
    Ref<TrafficWaypoint> signal;
    if (!candidateAreas.empty()) {
        float bestAhead = std::numeric_limits<float>::max();
        float bestSignal = std::numeric_limits<float>::max();
        Ref<GameObject> trailer = coupling ? coupling->trailer : Ref<GameObject>();
        Ref<TrailerRig> rig = trailer ? trailer->GetComponent<TrailerRig>() : Ref<TrailerRig>();
        const bool withTrailer = bool(trailer);
        // The rear end falls back from the trailer's rear reference to the trailer's position, and
        // to the truck itself when nothing is coupled.
        const Vector3 rear = rig && rig->rearReference ? rig->rearReference->position()
                                                       : (trailer ? trailer->transform()->position() : truck);
        int k = -1;
        for (const Ref<TrafficArea>& area : candidateAreas) {
            // Compares the exact type, so a class derived from JunctionArea would be treated as an
            // ordinary area. In a junction area every waypoint is tested; elsewhere only a small
            // index window is.
            const bool junctionArea = typeid(*area) == typeid(JunctionArea);
            if (!junctionArea) {
                float nearest = std::numeric_limits<float>::max();
                for (const Ref<TrafficLaneGroup>& group : area->groups) {
                    if (!group || group->kind != 0) continue;
                    for (const Ref<TrafficLane>& lane : group->lanes) {
                        if (!lane) continue;
                        for (size_t i = 0; i < lane->waypoints.size(); ++i) {
                            const Ref<TrafficWaypoint>& w = lane->waypoints[i];
                            if (!w) continue;
                            const float d = Vector3::Distance(w->position(), truck);
                            // Finds the index of the waypoint nearest to the truck over all kind 0
                            // lanes of the area. That one index centres the window on each lane,
                            // which relies on parallel lanes having roughly matching indices.
                            if (d < nearest) {
                                nearest = d;
                                k = int(i);
                            }
                        }
                    }
                }
            }
            for (const Ref<TrafficLaneGroup>& group : area->groups) {
                if (!group || group->kind != 0) continue;
                for (const Ref<TrafficLane>& lane : group->lanes) {
                    if (!lane) continue;
                    const int count = int(lane->waypoints.size());
                    // The upper bound is exclusive: with k = 5 and at least 7 waypoints the window
                    // covers indices 3 to 6. Both ends are clamped to the lane.
                    const int from = junctionArea ? 0 : std::max(0, k - kIndexWindow);
                    const int to = junctionArea ? count : std::min(count, k + kIndexWindow);
                    for (int index = from; index < to; ++index) {
                        const Ref<TrafficWaypoint>& j = lane->waypoints[size_t(index)];
                        if (!j || j->next.empty()) continue;
                        const Vector3 jp = j->position();
                        // Gives the other end of the segment to measure against: the previous
                        // waypoint, or the first successor when there is no previous one or it
                        // still lies ahead of the truck.
                        auto segmentStart = [&]() {
                            Ref<TrafficWaypoint> r = j->GetPreviousInLane();
                            if (!r || Ahead(r->position(), truck)) r = FirstNext(*j);
                            return r;
                        };
                        for (const Vector3& p : probePoints) {
                            Ref<TrafficWaypoint> r = segmentStart();
                            if (!r) continue;
                            Vector3 q = Geometry2D::ClosestPointOnSegmentXZKeepY(r->position(), jp, p);
                            // The segment's mean height replaces the point's own, and the distance
                            // below is three-dimensional. A road whose mean height is 6 m off the
                            // probe is thus rejected, even when it runs directly above or below.
                            q.y = (r->position().y + jp.y) * 0.5f;
                            const float d = Vector3::Distance(q, p);
                            if (d > kCandidateRadius) continue;
                            // Two radii apply: up to 2.7 m the waypoint claims its lane, while up
                            // to 5.4 m it may still become the waypoint ahead or the signal. At d
                            // = 4 the lane is not matched, but the waypoint can still be chosen.
                            if (d <= kMatchRadius) AddOnce(matchedWaypoints, j);
                            if (Ahead(jp, truck)) {
                                if (d < bestAhead) {
                                    bestAhead = d;
                                    ahead = j;
                                }
                            } else if (j->junctionEntry && j->junction && j->signalValue == 0.0f &&
                                       j->junction != lastOffenceJunction) {
                                // Reached only for a junction entry that is no longer ahead.
                                // Excluding lastOffenceJunction keeps one crossing from raising
                                // the offence on every update. The waypoint must be within 3 m of
                                // the probe, but candidates are ranked by distance to the segment.
                                if (Vector3::Distance(jp, p) < kSignalRadius && d < bestSignal) {
                                    bestSignal = d;
                                    signal = j;
                                }
                            }
                        }
                        if (withTrailer) {
                            Ref<TrafficWaypoint> nextOfJ = FirstNext(*j);
                            if (!nextOfJ) return;  // the next update tries again
                            Vector2 crossing;
                            // Matches lanes that the line from truck to trailer rear cuts across,
                            // which the probes near the truck can miss when a long trailer swings
                            // through a turn.
                            if (Geometry2D::IntersectSegmentsXZ(truck, rear, jp, nextOfJ->position(), crossing))
                                AddOnce(matchedWaypoints, j);
                            if (Ahead(jp, rear)) {
                                Ref<TrafficWaypoint> r = segmentStart();
                                if (r) {
                                    // A second trailer test, matching lanes within 2.7 m of the
                                    // rear end. It can add a lane the truck itself has already
                                    // left, which keeps that lane registered until the trailer is
                                    // off it.
                                    roadPoint = Geometry2D::ClosestPointOnSegmentXZKeepY(r->position(), jp, rear);
                                    if (Vector3::Distance(roadPoint, rear) <= kMatchRadius) AddOnce(matchedWaypoints, j);
                                }
                            }
                        }
                    }
                }
            }
        }

        if (signal) CheckStopSignal(signal);

        occupiedLanes.clear();
        for (const Ref<TrafficWaypoint>& m : matchedWaypoints) {
            Ref<TrafficLane> lane = m->lane;
            // Only the first matched waypoint of each lane is used; later ones on the same lane
            // are skipped here.
            if (!lane || Holds(lanesInRange, lane)) continue;
            lanesInRange.push_back(lane);
            occupiedLanes.push_back(lane);
            if (!FindLaneEntry(lane.get())) {
                lane->RegisterVehicle(*this, m);
                LookAheadForJunction(m);
            }
            // A lane already held keeps its entry and only moves to the new waypoint. The derived
            // waypoint list is rebuilt straight after, so the two stay in step.
            for (LaneEntry& entry : laneEntries)
                if (entry.lane == lane) entry.waypoint = m;
            RebuildLaneEntryWaypoints();
        }

        if (ahead) {
            Ref<TrafficLane> aheadLane = ahead->lane;
            // Keeps the lane ahead out of the leaving pass below, even when it was not close
            // enough to be matched.
            if (aheadLane) AddOnce(lanesInRange, aheadLane);
            currentWaypoint = ahead;
            // A barrier at the waypoint lets the truck through as it lets a traffic car: asked
            // once as the waypoint comes ahead, not again every update while the truck waits.
            if (ahead != lastMatchedWaypoint)
                if (Ref<WaypointBarrier> barrier = BarrierAt(*ahead)) barrier->RequestPass(MakeRef(this));
            // Within one area currentLane stays at the lane first taken; it changes only when the
            // area changes, further down.
            if (!currentLane) currentLane = aheadLane;
            if (aheadLane && FindLaneEntry(aheadLane.get())) {
                if (currentLane && !FindLaneEntry(currentLane.get())) currentLane->RegisterVehicle(*this, ahead);
            } else if (aheadLane) {
                aheadLane->RegisterVehicle(*this, ahead);
            }
            // The path holds just the waypoint ahead. The junction look-ahead runs here only when
            // that waypoint changes, not on every update.
            if (path.empty() || path.front() != ahead) {
                path.clear();
                path.push_back(ahead);
                LookAheadForJunction(ahead);
            }
            Ref<TrafficWaypoint> following = FirstNext(*ahead);
            nextWaypointBehind = following && !Ahead(following->position(), truck);
            if (AreaOf(aheadLane) != AreaOf(currentLane)) {
                currentLane = aheadLane;
                Ref<TrafficLaneGroup> group = aheadLane ? aheadLane->GetGroup() : Ref<TrafficLaneGroup>();
                if (!inJunction && group && group->junction) EnterJunction(ahead);
            }
        } else {
            path.clear();
            // A neighbour's link is cleared only if it still points at this agent, since it may
            // have been linked to another one meanwhile. currentWaypoint is kept, so the last
            // known speed limit stays readable.
            if (agentAhead && agentAhead->agentBehind.get() == this) agentAhead->agentBehind = nullptr;
            if (agentBehind && agentBehind->agentAhead.get() == this) agentBehind->agentAhead = nullptr;
            agentAhead = nullptr;
            agentBehind = nullptr;
        }

        onSeveralLanes = lanesInRange.size() > 1;
        // Lanes are collected first and unregistered in a second loop, so no UnregisterVehicle
        // call runs while laneEntries is being iterated.
        for (const LaneEntry& entry : laneEntries) {
            if (!entry.lane || Holds(lanesInRange, entry.lane)) continue;
            if (!inJunction) LeaveLaneEndJunction(entry.lane);
            lanesToLeave.push_back(entry.lane);
        }
        for (const Ref<TrafficLane>& lane : lanesToLeave) {
            lane->UnregisterVehicle(*this);
            std::erase(occupiedLanes, lane);
        }
        // Set last, because the barrier request above compares against the previous update's
        // value. Losing the waypoint stores null, so meeting the same one again asks its barrier
        // anew.
        lastMatchedWaypoint = ahead;
    }
    ExitPassedMovements();
}

// Requires a waypoint with a junction, which the candidate test ensures. Any one movement through
// it whose light shows stop is enough, and the loop ends there so that one crossing raises one
// offence.
void PlayerRoadAgent::CheckStopSignal(const Ref<TrafficWaypoint>& signal) {
    Ref<TrafficJunction> junction = signal->junction;
    signalEntries = junction->FindMovementsContaining(signal.get());
    for (const std::shared_ptr<JunctionMovement>& movement : signalEntries) {
        if (!movement || !movement->light) continue;
        if (ControllerActive(*junction) && movement->light->ShowsStop()) {
            lastOffenceJunction = junction;
            if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnTrafficVehicleOffence();
            break;
        }
    }
}

// A movement is left once its exit waypoint lies behind the truck; the junction is left when the
// agent holds none of its movements any more.
void PlayerRoadAgent::ExitPassedMovements() {
    if (!approachJunction) return;
    // Set even for a movement released in this same pass, so the junction itself is left on the
    // next call, when none is held any more.
    bool listed = false;
    const Vector3 truck = transform()->position();
    for (const std::shared_ptr<JunctionMovement>& movement : approachJunction->movements) {
        if (!movement || !(movement->IsReserved(this) || movement->IsInside(this))) continue;
        listed = true;
        // Without an exit the direction has no length and the test below does not pass, so such a
        // movement is kept.
        const Vector3 point = movement->exit ? movement->exit->position() : truck;
        if (Vector3::Dot(transform()->forward(), (point - truck).normalized()) < 0.0f) {
            movement->RemoveReserved(this);
            movement->RemoveInside(this);
        }
    }
    if (!listed) {
        Ref<TrafficJunction> junction = approachJunction;
        LeaveJunction(junction);
        approachJunction = nullptr;
    }
}

// Reserving and entering are separate steps. The movements are reserved in any case, but the
// junction is entered only if the first one has no light, the lights are not in operation, or its
// light does not show stop.
void PlayerRoadAgent::EnterJunction(const Ref<TrafficWaypoint>& waypoint) {
    if (!waypoint || !waypoint->junction) return;
    Ref<TrafficJunction> junction = waypoint->junction;
    if (approachJunction && approachJunction != junction) LeaveJunction(approachJunction);
    approachJunction = junction;
    junction->ReserveMovementsContaining(*this, waypoint.get());
    signalEntries = junction->FindMovementsContaining(waypoint.get());
    if (signalEntries.empty()) return;
    const std::shared_ptr<JunctionMovement>& first = signalEntries.front();
    if (!first) return;
    if (!first->light || !ControllerActive(*junction) || !first->light->ShowsStop()) junction->EnterJunction(*this);
}

void PlayerRoadAgent::ExitJunction(const Ref<TrafficWaypoint>& waypoint) {
    if (!waypoint) return;
    Ref<TrafficArea> area = AreaOf(waypoint->lane);
    Debug::Log("Player leaves the junction " + (area ? area->gameObject()->name() : std::string("?")), this);
    if (waypoint->junction) waypoint->junction->ReleasePlayer(*this, nullptr);
    inJunction = false;
}

// Leaves approachJunction as it is; callers replace or clear it right afterwards.
void PlayerRoadAgent::LeaveJunction(const Ref<TrafficJunction>& junction) {
    if (!junction) return;
    junction->ReleasePlayer(*this, nullptr);
    inJunction = false;
}

// The waypoint must have a junction; both call sites check that. Only one junction is approached
// at a time, so the former one is released before the new reservation.
void PlayerRoadAgent::Approach(const Ref<TrafficWaypoint>& q) {
    if (approachJunction && approachJunction != q->junction) LeaveJunction(approachJunction);
    approachJunction = q->junction;
    q->junction->ReserveMovementsContaining(*this, q.get());
}

void PlayerRoadAgent::LookAheadForJunction(const Ref<TrafficWaypoint>& waypoint) {
    if (!waypoint) return;
    const Vector3 truck = transform()->position();
    const Vector3 forwardAxis = transform()->forward();
    const Vector3 wp = waypoint->position();
    // The starting waypoint needs its own test, because the loop below steps to the successor
    // before testing anything. It must lie within 40 m and in the half-plane in front of the
    // truck.
    if (waypoint->junction && waypoint->junctionEntry && Vector3::Distance(wp, truck) <= kLookAheadDistance &&
        Vector3::Dot(forwardAxis, (wp - truck).normalized()) > 0.0f)
        Approach(waypoint);  // approached, so that its movements are left once their exits pass
    Ref<TrafficWaypoint> q = waypoint;
    // Follows first successors for at most four steps; at a dead end the same waypoint is tested
    // again.
    for (int step = 0; step < kLookAheadDepth; ++step) {
        if (Ref<TrafficWaypoint> next = FirstNext(*q)) q = next;
        lookAheadWaypoint = q;
        if (!q) return;
        Ref<TrafficLaneGroup> group = q->lane ? q->lane->GetGroup() : Ref<TrafficLaneGroup>();
        const bool junctionGroup = group && group->junction;
        const bool qualifies = junctionGroup && q->junction && q->junctionEntry;
        // The first waypoint beyond 40 m is still examined before the search ends. With waypoints
        // at 15, 30 and 45 m, starting from the first, a junction entry at 45 m is still
        // approached, and only in this branch is approachWaypoint set.
        if (Vector3::Distance(q->position(), truck) > kLookAheadDistance) {
            if (qualifies) {
                Approach(q);
                approachWaypoint = q;
            } else if (!junctionGroup) {
                approachWaypoint = nullptr;
            }
            return;
        }
        if (qualifies)
            Approach(q);
        else if (!junctionGroup)
            approachWaypoint = nullptr;
    }
}

// Gives back what was reserved at the junction this lane leads into, passing the entry waypoint.
// The update calls it for lanes being left while the truck is not in a junction, as after a lane
// change on the approach.
void PlayerRoadAgent::LeaveLaneEndJunction(const Ref<TrafficLane>& lane) {
    if (!lane) return;
    Ref<TrafficWaypoint> last = lane->GetLastWaypoint();
    if (!last) return;
    Ref<TrafficWaypoint> next = FirstNext(*last);
    if (next && next->junctionEntry && next->junction) next->junction->ReleasePlayer(*this, next.get());
}

// Covers both ends of the matter: the junction the lane's last waypoint exits from, and the one
// its successor enters.
void PlayerRoadAgent::ReleaseLaneJunctions(PlayerRoadAgent& agent, const Ref<TrafficLane>& lane) {
    if (!lane) return;
    Ref<TrafficWaypoint> last = lane->GetLastWaypoint();
    if (last && last->junctionExit && last->junction) last->junction->ReleasePlayer(agent, last.get());
    agent.LeaveLaneEndJunction(lane);
}

void PlayerRoadAgent::UnregisterFromLanes() {
    // Iterates over a copy, so laneEntries may change during the calls. Path and currentWaypoint
    // are not touched, and the next update can register the truck again.
    const std::vector<LaneEntry> entries = laneEntries;
    for (const LaneEntry& entry : entries)
        if (entry.lane) entry.lane->UnregisterVehicle(*this);
}

ENGINE_REFLECT_DEFINE(PlayerRoadAgent, "PlayerRoadAgent", Base<PathFollowerAgent>());

}  // namespace longhaul
