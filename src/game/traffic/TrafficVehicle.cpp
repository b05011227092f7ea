/*
 * Drives one traffic vehicle along its planned waypoints. FollowPath is the frame step: it passes
 * reached waypoints, works out speed and direction for the driver, extends the path, and despawns
 * the vehicle when its path breaks or it has waited too long. Beside it, two routines started by
 * Initialize run once a second: one drops stale links to the agents ahead and behind, the other
 * decides on lane changes, using the permission FollowPath last computed. A lane change switches
 * currentLane at once, while laneChangeFrom holds the old lane until FinishLaneChange sees the
 * vehicle settled.
 */
#include "game/traffic/TrafficVehicle.h"

#include <string>
#include <typeinfo>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/environment/DayNightManager.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/TrafficCarDriver.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficTrailer.h"
#include "game/traffic/TrafficVehicleLights.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/RenderTypes.h"

namespace longhaul {

namespace {

// A waypoint counts only while it still has its game object, so a set reference alone is not
// enough to go on driving.
bool Alive(const Ref<TrafficWaypoint>& w) { return w && w->gameObject(); }

}  // namespace

// Binds the routine names to their members, so that Initialize can start and stop them by name.
void RegisterTrafficVehicleMessages() {
    Messages<TrafficVehicle>::Routine(std::string(TrafficVehicle::kLinkCheckRoutine), &TrafficVehicle::LinkCheckRoutine);
    Messages<TrafficVehicle>::Routine(std::string(TrafficVehicle::kLaneDecisionRoutine), &TrafficVehicle::LaneDecisionRoutine);
}

// The vehicle starts work in Start: the base enable handler has started the path and bound the
// night events before.
void TrafficVehicle::OnEnable() { PathFollowerAgent::OnEnable(); }

void TrafficVehicle::Start() { Initialize(); }

// A missing truck is no reason to stop the traffic: the vehicle stays kinematic far from a
// player it cannot see and takes the truck as its target as soon as one exists.
bool TrafficVehicle::FindPlayerTarget() {
    CareerState* career = CareerContext::Get();
    if (career && career->playerTruck) {
        playerTarget = career->playerTruck->transform();
        return true;
    }
    return false;
}

bool TrafficVehicle::PlayerInPath() const {
    CareerState* career = CareerContext::Get();
    if (!career) return false;
    // Reach is measured from the vehicle's origin, so half its length is added first, and it grows
    // with speed to leave room for braking.
    const float reach = vehicleLength * 0.5f + kYieldReach + kYieldReachPerSpeed * measuredSpeed;
    // Points along the truck's and the trailer's length: their centres and about their ends.
    auto blocks = [&](const Ref<GameObject>& object, float halfLength) {
        if (!object) return false;
        const Ref<Transform> t = object->transform();
        for (float along : {-halfLength, 0.0f, halfLength}) {
            // In the vehicle's own space z is the distance ahead and x the offset to the side, so
            // the test is a box in front of the vehicle. With a half length of 3, the points lie 3
            // m behind the centre, on it and 3 m before it.
            const Vector3 local = transform()->InverseTransformPoint(t->position() + t->forward() * along);
            if (local.z > 0.0f && local.z < reach && Mathf::Abs(local.x) < kYieldHalfWidth) return true;
        }
        return false;
    };
    return blocks(career->truckObject, 3.0f) || blocks(career->trailer, 5.0f);
}

// True when the vehicle and the truck both stand and each waits for the other. It reads
// playerInPath, so FollowPath refreshes that first. The truck must either block the path or be the
// one a junction holds this vehicle for. A truck without a rigid body counts as standing.
bool TrafficVehicle::InStandOff() const {
    CareerState* career = CareerContext::Get();
    if (measuredSpeed >= 0.1f || !career || !career->truckObject) return false;
    if (!playerInPath && !(stopWaypoint && HeldAtJunctionFor(career->truckObject->GetComponent<PlayerRoadAgent>().get())))
        return false;
    const Ref<Transform> truck = career->truckObject->transform();
    if (truck->InverseTransformPoint(position()).z <= 0.0f) return false;  // behind the cab: it follows
    Ref<Rigidbody> body = career->truckObject->GetComponent<Rigidbody>();
    return !body || body->velocity().magnitude() < 0.5f;
}

// The cars of such a queue creep up whenever the one before them moves, so whether they stand
// says nothing: the queue is known by where its leaders end.
bool TrafficVehicle::QueuedBehindStandingTruck() const {
    // Walks from leader to leader until it meets the player's agent, whose speed then decides. The
    // links can form a ring, so the walk stops on coming back to this vehicle, and the length
    // limit ends it in a ring that leaves this vehicle out.
    const PathFollowerAgent* ahead = agentAhead.get();
    for (int i = 0; ahead && ahead != this && i < kMaxQueueLength; ++i) {
        if (typeid(*ahead) == typeid(PlayerRoadAgent)) return ahead->GetCurrentSpeed() < kTruckStandingSpeed;
        ahead = ahead->agentAhead.get();
    }
    return false;
}

void TrafficVehicle::Initialize() {
    // The message is logged once per vehicle, because FollowPath keeps looking for the truck
    // afterwards.
    if (CareerContext::Get() && !FindPlayerTarget() && !warnedMissingTruck_) {
        warnedMissingTruck_ = true;
        Debug::Log(name() + " found no player truck yet", this);
    }
    if (trailer) {
        trailer->AlignToVehicle();
        if (trailer->lights) trailer->lights->Subscribe(MakeRef(this));
    }
    if (currentLane) {
        // A path that already exists is kept; only an empty one is built from the lane.
        if (path.empty()) BuildPath();
        UpdateLane(true);
    }
    // Stopping before starting keeps a repeated Initialize from leaving two copies of a routine
    // running, which would, for example, count the lane-change cooldown twice as fast.
    StopCoroutine(kLinkCheckRoutine);
    StartCoroutine(kLinkCheckRoutine);
    StopCoroutine(kLaneDecisionRoutine);
    StartCoroutine(kLaneDecisionRoutine);
    if (Ref<DayNightManager> dayNight = DayNightManager::GetInstance()) {
        if (dayObject) dayObject->SetActive(!dayNight->AreLightsOn());
    }
}

// The planner looks 10 m ahead one waypoint a frame, so its own part of the path stays short; a
// junction hands over its whole movement at once, entry to exit, however densely it is laid.
int TrafficVehicle::PlannedWaypointCount() const {
    // Waypoints of a held junction movement are left out: a path of 14 waypoints with 9 in the
    // movement counts as 5. Without a junction each waypoint counts.
    const TrafficJunction::MovementList* held = currentJunction ? currentJunction->MovementsOf(this) : nullptr;
    int count = 0;
    for (const Ref<TrafficWaypoint>& w : path) {
        bool route = false;
        if (held) {
            for (const auto& movement : *held) route = route || (movement && movement->Contains(w.get()));
        }
        count += route ? 0 : 1;
    }
    return count;
}

float TrafficVehicle::GetExtraClearance() const { return trailer ? trailer->length : 0.0f; }

void TrafficVehicle::Despawn() {
    // Removal goes through the manager; without one nothing happens and the vehicle stays.
    if (Ref<TrafficManager> manager = TrafficManager::GetInstance()) manager->DespawnVehicle(MakeRef<PathFollowerAgent>(this));
}

// The path must start at a living waypoint, and the current one must lead on, either within its
// lane or through a link. A dead end therefore counts as broken even while the vehicle has not
// reached it.
bool TrafficVehicle::PathIntact() const {
    if (path.empty() || !Alive(path.front())) return false;
    if (!Alive(currentWaypoint)) return false;
    return !(currentWaypoint->next.empty() && currentWaypoint->linkedWaypoints.empty());
}

void TrafficVehicle::FollowPath() {
    if (!active) return;
    if (!currentWaypoint && !path.empty()) currentWaypoint = path.front();
    if (!PathIntact()) return Despawn();
    if (transform()->position().y < -1000.0f) return Despawn();
    // Visibility is judged by the first renderer alone. On a disabled waypoint a vehicle in view
    // may drive on, and goes once it is out of view.
    const bool firstSeen = !renderers.empty() && renderers[0] && renderers[0]->isVisible();
    if (!currentWaypoint->isEnabled && !renderers.empty() && !firstSeen) return Despawn();
    // A vehicle marked as towing also leaves at a waypoint carrying the trailer marker, again only
    // while unseen. Unlike the test above, this one also removes a vehicle without renderers.
    if (towsTrailer && currentWaypoint->marker && currentWaypoint->marker->name() == kTrailerMarkerName && !firstSeen) return Despawn();

    Ref<DayNightManager> dayNight = DayNightManager::GetInstance();
    if (dayNight) {
        const bool lightsOn = dayNight->AreLightsOn();
        for (const Ref<Renderer>& renderer : renderers) {
            if (!renderer) continue;
            Ref<Material> material = renderer->material();
            if (!material) continue;
            // The vector is read, changed and written back so that its other components keep their
            // values.
            Vector4 v = material->GetVector(kLightVectorProperty);
            if (lightsOn) {
                v.x = 0.0f;
            } else {
                v.x = 2.0f;
                if (v.z == 0.0f) v.z = 1.0f;
            }
            material->SetVector(kLightVectorProperty, v);
        }
    }

    UpdateLane(false);
    float d = Vector3::Distance(position(), currentWaypoint->position());
    if (d > 1000.0f) return Despawn();
    // A stop waypoint keeps the path from advancing, so the vehicle does not plan past the point
    // where it must wait.
    if (d < 0.5f && !stopWaypoint) AdvanceWaypoint();
    if (path.empty() || !Alive(path.front())) return Despawn();
    // Up to two waypoints that already lie behind the vehicle are dropped in one frame. The path
    // is tested again on each pass because advancing can empty it.
    for (int pass = 0; pass < 2; ++pass) {
        if (path.empty() || !Alive(path.front())) return Despawn();
        waypointDot = Vector3::Dot(forward(), path.front()->position() - position());
        if (waypointDot < 0.0f && d < 20.0f && !stopWaypoint) AdvanceWaypoint();
    }
    if (path.empty()) return;
    if (static_cast<int>(path.size()) > kMaxPlannedWaypoints && PlannedWaypointCount() > kMaxPlannedWaypoints) {
        Debug::LogError(name() + " plans more than 10 waypoints", this);
    }
    Ref<TrafficWaypoint> head = path.front();
    if (!head) return;
    d = Vector3::Distance(position(), head->position());

    // Without a leader the speed drifts slowly toward its target: from 10 toward 20 with a frame
    // of 0.02 s the blend is 0.002, giving 10.02. With a leader this step leaves the speed alone.
    if (!agentAhead) speed = Mathf::Lerp(previousSpeed, GetTargetSpeed(), Time::deltaTime() / 10.0f);
    previousSpeed = speed;
    // Approaching a stop, the speed may not exceed the metres left to the head of the path: at 8 m
    // it is at most 8.
    if (d < 20.0f && stopWaypoint && speed > d) speed = d;
    if (stopWaypoint) {
        waypointDot = Vector3::Dot(forward(), stopWaypoint->position() - position());
        // Once set, this stays true until the stop waypoint is cleared.
        if (waypointDot < 0.0f) stopPassed = true;
    } else {
        stopPassed = false;
    }
    targetPoint = TrafficLane::GetLookAheadPoint(*this);
    // The lower of target and current speed wins: a target of 15 with a speed of 12 gives 12.
    const float v = Mathf::Clamp(GetTargetSpeed(), 0.0f, speed);
    const Vector3 dir = (targetPoint - position()).normalized();
    desiredVelocity = dir * v;
    // Positive when the look-ahead point lies to the right; it supplies the sign of the angle
    // below.
    const float side = Vector3::Dot(right(), dir);
    Ref<TrafficWaypoint> current = currentWaypoint && currentWaypoint->gameObject() ? currentWaypoint : head;
    const float limit = trailer ? current->GetSpeedLimit() : current->GetMaxSpeed();
    driveSpeed = Mathf::Clamp(v, 0.0f, limit);
    speedCap = v;

    float angle = 0.0f;
    if (lastPlannedWaypoint) {
        angle = Vector3::Angle(forward(), (lastPlannedWaypoint->position() - position()).normalized()) * Mathf::Sign(side);
    } else {
        angle = Vector3::Angle(dir, forward()) * Mathf::Sign(side);
    }
    if (lastPlannedWaypoint && angle != 0.0f) {
        // The bend counts fully from 45 degrees: 9 degrees gives 0.2.
        const float k = Mathf::Clamp(Mathf::Abs(angle / 45.0f), 0.0f, 1.0f);
        if (!lastPlannedWaypoint->junctionEntry || lastPlannedWaypoint->junction) {
            if (driver) driver->curveFactor = k;
            // Sharper bends and higher speed pull the drive speed toward 5. At 22.5 degrees, a
            // measured speed of 14 and a curveSlowdown of 0.5, the blend is 0.5 * 2 * 0.5 = 0.5,
            // so 15 becomes 10.
            driveSpeed = Mathf::Lerp(driveSpeed, 5.0f, k * Mathf::Min(measuredSpeed / 7.0f, 5.0f) * curveSlowdown);
        }
    }
    // Blending toward 5 can raise a slower speed, so the waypoint's maximum is applied again.
    driveSpeed = Mathf::Clamp(driveSpeed, 0.0f, current->GetMaxSpeed());
    // Refreshed only here, so the curve step above worked with the previous value.
    if (driver) measuredSpeed = driver->GetMeasuredSpeed();

    // Free to go, with no leader, no stop and nothing holding it, and still standing: pinned
    // against a body its lanes do not link it to (a car beside it changing lanes, a wreck).
    const bool pinned = !agentAhead && !stopWaypoint && !isHeld && !stopPassed && !playerInPath && driveSpeed >= 1.0f;
    // Three cases count as blocked: standing inside a junction without a stop, being held behind a
    // leader that is held too, and being pinned.
    const bool blocked = (inJunction && !stopWaypoint) || (isHeld && agentAhead && agentAhead->isHeld) || pinned;
    // Standing without being blocked neither adds to the time nor clears it; only movement does,
    // so separate blocked spells add up while the vehicle stands still.
    if (measuredSpeed < 0.1f && blocked) {
        stuckTime += Time::deltaTime();
        if (stuckTime >= 25.0f) return Despawn();
    } else if (measuredSpeed >= 0.1f) {
        stuckTime = 0.0f;
    }

    // Queued behind the player's truck that stands (parked at the depot, say), it would wait for
    // as long as the player does: after longer than any signal holds a queue it gives up. The
    // links of a queue come and go as its cars creep up, so only driving away starts the wait
    // again.
    if (QueuedBehindStandingTruck()) {
        queuedTime += Time::deltaTime();
        if (queuedTime >= kQueueGiveUpSeconds) {
            queuedTime = 0.0f;
            return Despawn();
        }
    } else if (measuredSpeed >= kQueueLeftSpeed) {
        queuedTime = 0.0f;
    }

    FinishLaneChange();
    PlanAhead();
    if (!active) return;  // despawned by the planner

    if (!path.empty()) {
        // Advancing and planning may have changed the path, so the current waypoint is taken from
        // its head again before the lane rules use it.
        currentWaypoint = path.front();
        // A vehicle in the middle of a change is registered on both lanes, and this keeps it from
        // being allowed a second one.
        if (occupiedLanes.size() >= 2 || inJunction) {
            laneChangeAllowed = false;
        } else {
            Ref<TrafficLaneGroup> group = currentWaypoint && currentWaypoint->lane ? currentWaypoint->lane->GetGroup() : Ref<TrafficLaneGroup>();
            if (!group || group->lanes.size() <= 1) {
                laneChangeAllowed = false;
            } else if (lastPlannedWaypoint) {
                Ref<TrafficLaneGroup> lastGroup = lastPlannedWaypoint->lane ? lastPlannedWaypoint->lane->GetGroup() : Ref<TrafficLaneGroup>();
                laneChangeAllowed = !((lastGroup && lastGroup->junction) || (angle > 5.0f && driveSpeed > 35.0f));
            }
        }
        // These cases overrule the result above: leaving a junction, waiting at a stop, or
        // following an agent that waits at one.
        if ((lastPlannedWaypoint && lastPlannedWaypoint->junctionExit) || stopWaypoint || (agentAhead && agentAhead->stopWaypoint)) {
            laneChangeAllowed = false;
        }
    }

    if (!playerTarget) FindPlayerTarget();
    if (playerTarget) {
        playerDistance = Vector3::Distance(playerTarget->position(), position());
        if (driver && !driver->alwaysKinematic) {
            // Between 40 and 50 m the mode stays as it was, so a vehicle hovering around 45 m does
            // not flip each frame. A towed trailer follows this flag in its own LateUpdate.
            if (playerDistance < 40.0f) driver->kinematicMode = false;
            else if (playerDistance > 50.0f) driver->kinematicMode = true;
        }
        if (playerDistance < 100.0f && bodyCollider && !bodyCollider->enabled()) isHeld = false;
    }
    // The lanes link a vehicle to the player's agent only on the lanes the truck is matched to; a
    // car crossing or entering its way (a junction, a yard, a trailer swinging wide) waits.
    playerInPath = playerTarget && playerDistance < kYieldRange && PlayerInPath();
    // A stand-off would last for ever: after kStandOffSeconds the car gives up and leaves the road.
    if (InStandOff()) {
        standOffTime += Time::deltaTime();
        if (standOffTime >= kStandOffSeconds) {
            standOffTime = 0.0f;
            return Despawn();
        }
    } else {
        standOffTime = 0.0f;
    }
    if (!path.empty()) SetLaneEntryWaypoint(path.front());
}

// The queue wait is cleared so that a reused vehicle does not start with an old one. The trailer
// goes back to the manager and the reference is dropped, so the next use begins without it.
void TrafficVehicle::ResetAgent() {
    PathFollowerAgent::ResetAgent();
    queuedTime = 0.0f;
    if (trailer) {
        if (Ref<TrafficManager> manager = TrafficManager::GetInstance()) manager->ReleaseTrailer(trailer);
        trailer = nullptr;
    }
}

void TrafficVehicle::BuildPath() {
    PathFollowerAgent::BuildPath();
    if (currentLane && path.empty()) {
        // Falls back to the last planned waypoint as the whole path. If that is null, PathIntact
        // fails and the next FollowPath despawns the vehicle.
        path.push_back(lastPlannedWaypoint);
        changingLane = false;
    }
}

void TrafficVehicle::PlanAhead() {
    if (!lastPlannedWaypoint) return;
    // Nothing is planned until the end of the path comes within the look-ahead distance, and then
    // the path is extended at most once per call.
    if (!(Vector3::Distance(lastPlannedWaypoint->position(), position()) < lookAheadDistance)) return;
    // The junction is entered before the path is extended across it.
    if (lastPlannedWaypoint->junction && lastPlannedWaypoint->junctionEntry) EnterJunction(lastPlannedWaypoint);
    if (!lastPlannedWaypoint->next.empty()) {
        ExtendPath();
    } else {
        // The road ends here. The caller tests active afterwards, because this can remove the
        // vehicle in the middle of its frame step.
        Despawn();
    }
}

void TrafficVehicle::OnSignalsOffHook() {
    OnIndicatorNegative.Raise(false);
    OnIndicatorPositive.Raise(false);
}

void TrafficVehicle::FinishLaneChange() {
    if (!changingLane || !laneChangeFrom) return;
    Ref<TrafficWaypoint> current = GetCurrentWaypoint();
    if (!current) return;
    Ref<TrafficWaypoint> before = current->GetPreviousInLane();
    // Points back along the new lane. The change is done when the line from the target point to
    // the vehicle is within 5 degrees of it: on a straight lane with the target 10 m away, 0.5 m
    // off the line is about 3 degrees and passes, 1 m is nearly 6 and does not.
    const Vector3 reference = before ? (before->position() - current->position()).normalized()
                                     : (targetPoint - current->position()).normalized();
    if (Vector3::Angle((position() - targetPoint).normalized(), reference) >= 5.0f) return;
    // A follower that stayed in the old lane is released on both sides, or it would go on braking
    // for a vehicle no longer in front of it.
    if (agentBehind && agentBehind->currentLane == laneChangeFrom) {
        agentBehind->SetAgentAhead(nullptr);
        SetAgentBehind(nullptr);
    }
    // The old lane has counted this vehicle until now, which kept its space there taken during the
    // move.
    laneChangeFrom->UnregisterVehicle(*this);
    changingLane = false;
    laneChangeFrom = nullptr;
    OnSignalsOffHook();
}

namespace {

// Only the first and last waypoints are examined; an empty lane is not usable.
bool EndsUsable(const TrafficLane& lane) {
    return !lane.waypoints.empty() && lane.waypoints.front() && lane.waypoints.back() && lane.waypoints.front()->isEnabled &&
           lane.waypoints.back()->isEnabled;
}

}  // namespace

void TrafficVehicle::Overtake() {
    if (!currentLane) return;
    Ref<TrafficLane> target = currentLane->GetAdjacentLane();
    Ref<TrafficWaypoint> current = GetCurrentWaypoint();
    if (!target || target == currentLane || !EndsUsable(*target) || !current) return;
    if (target->IsLaneChangeBlocked(*this, current->position())) return;
    changingLane = true;
    // The old lane must be stored before currentLane is replaced, and the path rebuilt only after
    // that, since BuildPath works from currentLane.
    laneChangeFrom = currentLane;
    currentLane = target;
    ClearPath();
    BuildPath();
    // A neighbour's link is cleared only if it still points back here. Both own links go before
    // the vehicle registers on the new lane, so none from the old lane is carried over.
    if (agentBehind && agentBehind->agentAhead == this) agentBehind->SetAgentAhead(nullptr);
    if (agentAhead && agentAhead->agentBehind == this) agentAhead->SetAgentBehind(nullptr);
    agentAhead = nullptr;
    agentBehind = nullptr;
    target->RegisterVehicle(*this, nullptr);
    stopWaypoint = nullptr;
    lastStopWaypoint = nullptr;
}

// Unlike Overtake, this refuses while a change is running and keeps the links to leader and
// follower. The indicator raised here is switched off by FinishLaneChange.
void TrafficVehicle::MoveToLowerLane() {
    if (!currentLane || changingLane) return;
    Ref<TrafficWaypoint> current = GetCurrentWaypoint();
    Ref<TrafficLane> target = currentLane->GetLowerLane();
    if (!current || !target || target == currentLane || !EndsUsable(*target)) return;
    if (target->IsLaneChangeBlocked(*this, current->position())) return;
    OnIndicatorPositive.Raise(true);
    changingLane = true;
    laneChangeFrom = currentLane;
    currentLane = target;
    ClearPath();
    BuildPath();
    target->RegisterVehicle(*this, nullptr);
}

void TrafficVehicle::DropLeader() {
    if (!agentAhead) return;
    // The leader may already have another follower, so its link is cleared only if it names this
    // vehicle. DropFollower mirrors this.
    if (agentAhead->agentBehind == this) agentAhead->SetAgentBehind(nullptr);
    SetAgentAhead(nullptr);
}

void TrafficVehicle::DropFollower() {
    if (!agentBehind) return;
    if (agentBehind->agentAhead == this) agentBehind->SetAgentAhead(nullptr);
    SetAgentBehind(nullptr);
}

void TrafficVehicle::CheckLinks() {
    // A leader on another lane is kept if that lane follows on from this one. During a lane change
    // the test is skipped, since the lanes then differ as a matter of course.
    if (agentAhead && agentAhead->currentLane != currentLane && !changingLane && currentLane) {
        followingLanes = currentLane->GetFollowingLanes();
        bool follows = false;
        for (const auto& [lane, last] : followingLanes) follows = follows || lane == agentAhead->currentLane;
        if (!follows) DropLeader();
    }
    if (agentAhead && Vector3::Distance(agentAhead->position(), position()) > 40.0f) DropLeader();
    if (agentAhead && Vector3::Dot(forward(), (agentAhead->position() - position()).normalized()) < 0.0f) DropLeader();
    // A leader facing the other way is dropped, except the player's agent, which may stand at any
    // angle.
    if (agentAhead && Vector3::Dot(forward(), agentAhead->forward()) < 0.0f && typeid(*agentAhead) != typeid(PlayerRoadAgent)) DropLeader();
    if (agentBehind && Vector3::Distance(agentBehind->position(), position()) > 20.0f) DropFollower();
    if (agentBehind && Vector3::Dot(forward(), (agentBehind->position() - position()).normalized()) > 0.0f) DropFollower();
    // In a tiny ring the same agent can be both ahead and behind; the leader link is the one kept.
    if (agentAhead && agentAhead == agentBehind) DropFollower();
}

void TrafficVehicle::DecideLane() {
    // One call a second makes this a count of seconds. A move sets it to 1, twenty calls raise it
    // to 21, and the next resets it to 0 and may decide again at once.
    if (laneChangeCooldown > 20.0f) {
        laneChangeCooldown = 0.0f;
    } else if (laneChangeCooldown > 0.0f) {
        laneChangeCooldown += 1.0f;
    }
    const bool fast = driver && !driver->kinematicMode && measuredSpeed > 20.0f;
    if (!laneChangeAllowed || stopWaypoint || laneChangeCooldown != 0.0f || fast) return;
    const float ownTarget = GetTargetSpeed();
    if ((yieldsLane && !changingLane) || (agentBehind && !changingLane && agentBehind->GetTargetSpeed() > ownTarget)) {
        MoveToLowerLane();
        // The cooldown starts even when MoveToLowerLane refused, so a blocked lane is not tried
        // again each second.
        laneChangeCooldown += 1.0f;
    }
    // Overtaking needs a slower leader that is not changing lanes itself, and starts no cooldown
    // of its own.
    if (agentAhead && !agentAhead->changingLane && !changingLane && agentAhead->measuredSpeed < driveSpeed) Overtake();
}

IEnumerator TrafficVehicle::LinkCheckRoutine() {
    while (true) {
        // Waiting comes first, so the first check runs a second after Initialize, when the vehicle
        // has had time to pick up its links.
        co_yield WaitForSeconds(1.0f);
        CheckLinks();
    }
}

IEnumerator TrafficVehicle::LaneDecisionRoutine() {
    while (true) {
        co_yield WaitForSeconds(1.0f);
        DecideLane();
    }
}

ENGINE_REFLECT_DEFINE(TrafficVehicle, "TrafficVehicle", Base<PathFollowerAgent>(),
                      Field("hitchPoint", &TrafficVehicle::hitchPoint),
                      Field("yieldsLane", &TrafficVehicle::yieldsLane),
                      Field("curveSlowdown", &TrafficVehicle::curveSlowdown),
                      Field("bodyCollider", &TrafficVehicle::bodyCollider));

}  // namespace longhaul
