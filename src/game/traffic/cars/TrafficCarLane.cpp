/*
 * Leads cars along linked lanes: AdvanceCar moves a car's aim point forward, holds it at a stop
 * point or hands the car to the next lane. Start copies the authored references into raw links
 * that the driving code reads, and ForgetLane nulls those to a given lane. Cars whose aim point is
 * inside a lane's zone are listed as occupants, and conflicting lanes stop for them. Tick times
 * how long a lane has been stopped, prunes stale occupants and calls ResolveDeadlock, which lets
 * one car through where lanes wait on each other.
 */
#include "game/traffic/cars/TrafficCarLane.h"

#include <algorithm>

#include "game/traffic/cars/ITrafficCar.h"
#include "game/traffic/cars/TrafficCarController.h"
#include "game/traffic/cars/TrafficCarManager.h"
#include "game/traffic/cars/TrafficCarSpawner.h"

namespace longhaul::cars {

void TrafficCarLaneGroup::OnDestroy() { TrafficCarManager::UnlinkGroup(this); }

// Moves the car to the same fraction of the neighbour's path, since the two lanes may differ in
// length. The distance is converted and the old lane's records are cleared before lane_ changes;
// AdvanceCar then sets fresh targets from the converted distance.
void TrafficCarLaneGroup::ChangeLane(TrafficCarController& car, bool toLeft) {
    TrafficCarLane* lane = car.lane_;
    if (!lane || lane->path.points.empty()) return;
    TrafficCarLane* neighbour = toLeft ? lane->leftNeighbour : lane->rightNeighbour;
    if (!neighbour) return;
    const float f = lane->path.GetFractionAtDistance(car.distance_);
    car.distance_ = neighbour->path.GetDistanceAtFraction(f);
    // The car is no longer on the old lane: it leaves that lane's gap checks and conflict zone.
    lane->followers.erase(std::remove(lane->followers.begin(), lane->followers.end(), &car), lane->followers.end());
    lane->RemoveCar(&car);
    if (lane->releasedCar == &car) lane->releasedCar = nullptr;
    car.lane_ = neighbour;
    neighbour->AdvanceCar(car);
}

// The links are captured first because QualifiesForSpawning looks through them for an open
// continuation. The spawner is called after CarsLock is released.
void TrafficCarLane::Start() {
    {
        std::lock_guard lock(TrafficCarManager::CarsLock());
        CaptureLinks();
        TrafficCarManager::RegisterLane(this);
        SetStopFraction(1.0f);
    }
    if (QualifiesForSpawning()) TrafficCarSpawner::RegisterLane(this);
}

bool TrafficCarLane::QualifiesForSpawning() const {
    if (path.points.empty() || !open || !HasOpenContinuation() || limitedEntry) return false;
    const float length = path.GetLength();
    return (length > kSpawnLengthInGroup && group) || length > kSpawnLength;
}

void TrafficCarLane::OnDisable() {
    TrafficCarManager::UnlinkLane(this);
    TrafficCarSpawner::UnregisterLane(this);
}

void TrafficCarLane::OnDestroy() {
    TrafficCarManager::UnlinkLane(this);
    TrafficCarSpawner::UnregisterLane(this);
}

// Null references are copied as null, so an index into nextLinks matches the same entry of
// nextLanes. The group's settings are copied to plain values, so a later change to the group does
// not show until this runs again.
void TrafficCarLane::CaptureLinks() {
    nextLinks.clear();
    for (const Ref<TrafficCarLane>& lane : nextLanes) nextLinks.push_back(lane.get());
    conflictLinks.clear();
    for (const Ref<TrafficCarLane>& lane : conflictingLanes) conflictLinks.push_back(lane.get());
    TrafficCarLaneGroup* g = group.get();
    hasGroup = g != nullptr;
    groupNoOvertaking = g && g->noOvertaking;
    groupLaneCount = g ? g->laneCount : 0;
    groupLaneWidth = g ? g->laneWidth : 0.0f;
    FindNeighbours();
    linked_ = true;
}

// Entries are nulled rather than erased, so a stored index such as chosenNext keeps its meaning.
// Code that walks the links must therefore test for null.
void TrafficCarLane::ForgetLane(const TrafficCarLane* gone) {
    for (TrafficCarLane*& lane : nextLinks)
        if (lane == gone) lane = nullptr;
    for (TrafficCarLane*& lane : conflictLinks)
        if (lane == gone) lane = nullptr;
    if (leftNeighbour == gone) leftNeighbour = nullptr;
    if (rightNeighbour == gone) rightNeighbour = nullptr;
}

// Zone bounds are fractions of the path and exclusive, while speeds are authored in km/h and
// returned in m/s. Where zones overlap, the first in the list wins.
float TrafficCarLane::GetSpeedLimitAt(float distance) const {
    const float f = path.GetFractionAtDistance(distance);
    for (const TrafficCarSpeedZone& zone : speedZones)
        if (zone.start < f && f < zone.end) return zone.speed * kKmhToMs;
    return defaultSpeed * kKmhToMs;
}

// A fraction of 1 means no stop. A stopped lane is put on the watched list, and it leaves only
// when it is neither stopped nor occupied.
void TrafficCarLane::SetStopFraction(float f) {
    stopFraction = f;
    if (f < 1.0f)
        TrafficCarManager::RegisterWatchedLane(this);
    else if (!IsOccupied())
        TrafficCarManager::UnregisterWatchedLane(this);
}

// Returns an index into nextLinks, or -1 when there are none. The search starts at the current
// whole second modulo the count, which varies the choice: at 7.6 s with 3 links it starts at 1. A
// trailer needs a grouped lane that allows overtaking.
int TrafficCarLane::ChooseNext(const TrafficCarController& car, bool lookAhead) const {
    const int count = int(nextLinks.size());
    if (count == 0) return -1;
    const float now = TrafficCarManager::GetTime();
    const int start = int(std::max(0.0f, now)) % count;
    const bool needsRoom = lookAhead ? car.in_.hasTrailer : car.trailersEnabled;
    constexpr int kCandidates = 11;
    for (int k = 0; k < kCandidates; ++k) {
        const int index = (start + k) % count;
        // The eleventh try is returned unchecked, so a car still gets a lane when ten candidates
        // failed. It may be closed or null, and callers must test the pointer.
        if (k == kCandidates - 1) return index;
        const TrafficCarLane* lane = nextLinks[size_t(index)];
        if (!lane || !lane->open || !lane->HasOpenContinuation()) continue;
        if (needsRoom && !(lane->hasGroup && !lane->groupNoOvertaking)) continue;
        // The interval belongs to this lane, but the entry time is stamped on the lane being
        // entered.
        if (lane->limitedEntry && now - lane->lastEntryTime < entryInterval) continue;
        return index;
    }
    return -1;
}

// distance_ is where the car is aiming, not where its body is, and each call moves it on by one
// step. The call ends in one of three ways: held at the stop point, driving on with new targets,
// or handed to the next lane.
void TrafficCarLane::AdvanceCar(TrafficCarController& car) {
    if (path.points.empty()) return;
    const float length = path.GetLength();
    const float F = car.distance_;
    const bool manoeuvring = car.overtaking_ || car.changingLane_;
    const float speed = car.in_.speed;
    // At speed 20 with reachDistance 3 the look-ahead is 10, or 30 while manoeuvring; at speed 5 a
    // manoeuvre still gets 14. A kinematic car steps only 4 but keeps the longer look for its
    // second point.
    const float look = std::max(manoeuvring ? std::max(speed * 1.5f, 14.0f) : speed * 0.5f, car.reachDistance);
    const float step = car.in_.kinematic && !manoeuvring ? 4.0f : look;
    float H = F + step;
    const float f = path.GetFractionAtDistance(H);
    car.laneSpeedLimit_ = GetSpeedLimitAt(H);

    if (zoneStart < f && f < zoneEnd) {
        AddCar(&car);
    } else {
        RemoveCar(&car);
        if (f > zoneEnd && releasedCar == &car) releasedCar = nullptr;
    }

    // Later causes overwrite earlier ones: without an open continuation the stop is 20 before the
    // end, then a red signal or an occupied conflicting lane moves it to the stop line.
    SetStopFraction(HasOpenContinuation() ? 1.0f : path.GetFractionAtDistance(length - 20.0f));
    if (red()) SetStopFraction(stopLineFraction);
    for (TrafficCarLane* lane : conflictLinks) {
        if (lane && lane->IsOccupied() && !lane->red()) {
            SetStopFraction(stopLineFraction);
            break;
        }
    }

    const Vector3 stopPoint = path.GetPositionAtFraction(stopFraction);
    // Positive once the car is beyond the stop point, measured along its own heading. A car
    // further past than reachDistance is not held, so it does not halt in the middle of the
    // crossing.
    const float past = Vector3::Dot(car.in_.position - stopPoint, car.forward_);

    if (H <= length) {
        if (f > stopFraction && past <= car.reachDistance && !releaseNext && releasedCar != &car) {
            if ((stopPoint - car.in_.position).magnitude() > 1.5f)
                car.SetTargets(false, stopPoint, Vector3::zero);
            else
                car.SetHolding(true);
            // Pulling the aim back to the stop point keeps it from creeping forward while the car
            // waits, so the next call tests the stop again.
            H = path.GetDistanceAtFraction(stopFraction);
        } else {
            // The first car to get here uses up the release. As releasedCar it then ignores the
            // stop until its aim passes zoneEnd or it leaves the lane.
            if (releaseNext) {
                releasedCar = &car;
                releaseNext = false;
            }
            Vector3 target = path.GetPositionAtDistance(H);
            // The second point lies one look further on and may fall on the next lane: with length
            // 100, H 95 and look 10, it is 5 into the chosen lane.
            const float m = H + look;
            Vector3 next = Vector3::zero;
            bool valid = false;
            if (m <= length) {
                next = path.GetPositionAtDistance(m);
                valid = true;
            } else if (!nextLinks.empty()) {
                // The choice is stored so that the crossing below enters the lane the car was
                // already steered towards. It is kept per lane, not per car.
                chosenNext = ChooseNext(car, true);
                if (const TrafficCarLane* chosen = chosenNext >= 0 ? nextLinks[size_t(chosenNext)] : nullptr) {
                    next = chosen->path.GetPositionAtDistance(m - length);
                    valid = true;
                    const float nf = chosen->path.GetFractionAtDistance(m - length);
                    if (chosen->zoneStart < nf && nf < chosen->zoneEnd) AddCar(&car);
                }
            }
            if (car.overtaking_) {
                if (hasGroup) {
                    // Overtaking shifts both points sideways by one lane width: to the right from
                    // the leftmost lane, otherwise to the left.
                    const float angle = isLeftmost ? 90.0f : -90.0f;
                    const Quaternion turn = Quaternion::AngleAxis(angle, car.up_);
                    target += (turn * path.GetDirectionAtFraction(f)) * groupLaneWidth;
                    next += (turn * path.GetDirectionAtDistance(m)) * groupLaneWidth;
                } else {
                    car.overtaking_ = false;
                }
            }
            car.SetTargets(valid, target, next);
            if (car.holding_) car.SetHolding(false);
        }
        if (std::find(followers.begin(), followers.end(), &car) == followers.end()) followers.push_back(&car);
    } else {
        RemoveCar(&car);
        TrafficCarLane* nextLane = nullptr;
        if (!nextLinks.empty()) {
            if (chosenNext < 0) {
                const int index = ChooseNext(car, false);
                if (index >= 0) nextLane = nextLinks[size_t(index)];
            } else if (chosenNext < int(nextLinks.size())) {
                nextLane = nextLinks[size_t(chosenNext)];
                chosenNext = -1;
            } else {
                // The stored index no longer fits the list, so the aim stays where it was and the
                // next call chooses again.
                H = F;
                chosenNext = -1;
            }
        }
        if (nextLane) {
            if (nextLane->limitedEntry) nextLane->lastEntryTime = TrafficCarManager::GetTime();
            if (releasedCar == &car) releasedCar = nullptr;
            // The overshoot carries over: from 96 with a step of 10 on a lane of 100, the car
            // starts at 6. No targets are set on this call; they come when the new lane advances
            // the car.
            H -= length;
            car.lane_ = nextLane;
            followers.erase(std::remove(followers.begin(), followers.end(), &car), followers.end());
        }
    }
    car.previousDistance_ = F;
    car.distance_ = H;
}

// A red lane reports itself empty even with cars listed, so conflicting lanes need not wait for
// cars its signal holds.
bool TrafficCarLane::IsOccupied() const {
    std::lock_guard lock(occupantsLock_);
    return !occupants_.empty() && !red();
}

size_t TrafficCarLane::OccupantCount() const {
    std::lock_guard lock(occupantsLock_);
    return occupants_.size();
}

void TrafficCarLane::AddCar(ITrafficCar* car) {
    {
        std::lock_guard lock(occupantsLock_);
        if (std::find(occupants_.begin(), occupants_.end(), car) != occupants_.end()) return;
        occupants_.push_back(car);
    }
    TrafficCarManager::RegisterWatchedLane(this);
}

void TrafficCarLane::RemoveCar(ITrafficCar* car) {
    {
        std::lock_guard lock(occupantsLock_);
        auto it = std::find(occupants_.begin(), occupants_.end(), car);
        if (it == occupants_.end()) return;
        occupants_.erase(it);
    }
    // IsOccupied takes occupantsLock_ itself, so the scope above must end first. A lane that is
    // still stopped stays watched even when empty.
    if (!IsOccupied() && stopFraction >= 1.0f) TrafficCarManager::UnregisterWatchedLane(this);
}

bool TrafficCarLane::HasOpenContinuation() const {
    const std::vector<TrafficCarLane*>* links = &nextLinks;
    std::vector<TrafficCarLane*> authored;
    if (!linked_) {
        // Before Start the authored list is all there is (main thread only).
        for (const Ref<TrafficCarLane>& lane : nextLanes) authored.push_back(lane.get());
        links = &authored;
    }
    for (const TrafficCarLane* lane : *links)
        if (lane && lane->open) return true;
    return false;
}

// Compares path midpoints along this lane's right-hand axis; negative offsets are to the left.
// With offsets -7, -3.5 and 3.5, the neighbours are those at -3.5 and 3.5, and isLeftmost becomes
// false. An offset of exactly 0 counts as right.
void TrafficCarLane::FindNeighbours() {
    leftNeighbour = nullptr;
    rightNeighbour = nullptr;
    isLeftmost = false;
    TrafficCarLaneGroup* g = group.get();
    if (!g || g->laneCount < 2) return;
    const Vector3 forward = path.GetDirectionAtFraction(0.5f);
    const Vector3 side = Vector3(forward.z, 0.0f, -forward.x);  // +90 degrees about up: the lane's right
    const Vector3 mid = path.GetPositionAtFraction(0.5f);
    isLeftmost = true;
    float bestLeft = std::numeric_limits<float>::lowest();
    float bestRight = std::numeric_limits<float>::max();
    for (size_t i = 0; i < g->lanes.size(); ++i) {
        if (int(i) == groupIndex) continue;
        TrafficCarLane* other = g->lanes[i].get();
        if (!other) continue;
        const float u = Vector3::Dot(side, other->path.GetPositionAtFraction(0.5f) - mid);
        if (u < 0.0f) {
            isLeftmost = false;
            if (u > bestLeft) {
                bestLeft = u;
                leftNeighbour = other;
            }
        } else if (u < bestRight) {
            bestRight = u;
            rightNeighbour = other;
        }
    }
}

// Prefers the lane's own path, falls back to the source spline, and gives the origin when there is
// neither.
Vector3 TrafficCarLane::GetMidpoint() const {
    if (!path.points.empty()) return path.GetPositionAtDistance(path.GetLength() * 0.5f);
    return sourceSpline ? sourceSpline->GetPosition(sourceSpline->DistanceToParameter(sourceSpline->GetLength() * 0.5f))
                        : Vector3::zero;
}

Vector3 TrafficCarLane::GetStartPoint() const {
    if (!path.points.empty()) return path.GetPositionAtFraction(0.0f);
    return sourceSpline ? sourceSpline->GetPosition(0.0f) : Vector3::zero;
}

Vector3 TrafficCarLane::GetEndPoint() const {
    if (!path.points.empty()) return path.GetPositionAtFraction(1.0f);
    return sourceSpline ? sourceSpline->GetPosition(1.0f) : Vector3::zero;
}

void TrafficCarLane::Tick(float dt) {
    if (stopFraction < 1.0f) {
        waitTimer += dt;
        if (waitTimer > kDeadlockWait) ResolveDeadlock(this, 0);
    } else {
        waitTimer = 0.0f;
    }
    // If another thread holds the list, pruning is skipped until a later Tick rather than blocking
    // this one.
    std::unique_lock lock(occupantsLock_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    // Walking backwards keeps the remaining indices valid after an erase.
    for (size_t i = occupants_.size(); i-- > 0;) {
        ITrafficCar* car = occupants_[i];
        if (!car || car->GetLane() != this || !car->IsActive()) occupants_.erase(occupants_.begin() + std::ptrdiff_t(i));
    }
}

// Follows conflict links through stopped lanes, looking for a way back to origin. The lane that
// closes the loop gets the release: if A waits for B and B for A, a search from A releases B. Each
// lane visited restarts its wait.
void TrafficCarLane::ResolveDeadlock(TrafficCarLane* origin, int depth) {
    waitTimer = 0.0f;
    // The depth limit ends searches caught in a loop that does not include origin. A lane that is
    // red, moving or already granted a release ends its branch.
    if (depth > 8 || releaseNext || stopFraction >= 1.0f || red()) return;
    for (TrafficCarLane* lane : conflictLinks) {
        if (!lane) continue;
        if (lane == origin) {
            releaseNext = true;
            return;
        }
        if (lane->stopFraction < 1.0f) lane->ResolveDeadlock(origin, depth + 1);
    }
}

ENGINE_REFLECT_DEFINE(TrafficCarSpeedZone, "TrafficCarSpeedZone", Field("start", &TrafficCarSpeedZone::start),
                      Field("end", &TrafficCarSpeedZone::end), Field("speed", &TrafficCarSpeedZone::speed));
ENGINE_REFLECT_DEFINE(TrafficCarLaneGroup, "TrafficCarLaneGroup", Base<MonoBehaviour>(),
                      Field("laneCount", &TrafficCarLaneGroup::laneCount),
                      Field("laneWidth", &TrafficCarLaneGroup::laneWidth),
                      Field("noOvertaking", &TrafficCarLaneGroup::noOvertaking),
                      Field("lanes", &TrafficCarLaneGroup::lanes));
// The runtime links and neighbours are not listed here, because CaptureLinks rebuilds them from
// these fields.
ENGINE_REFLECT_DEFINE(TrafficCarLane, "TrafficCarLane", Base<MonoBehaviour>(),
                      Field("speedZones", &TrafficCarLane::speedZones), Field("nextLanes", &TrafficCarLane::nextLanes),
                      Field("defaultSpeed", &TrafficCarLane::defaultSpeed),
                      Field("groupIndex", &TrafficCarLane::groupIndex), Field("open", &TrafficCarLane::open),
                      Field("sourceSpline", &TrafficCarLane::sourceSpline), Field("path", &TrafficCarLane::path),
                      Field("group", &TrafficCarLane::group),
                      Field("conflictingLanes", &TrafficCarLane::conflictingLanes),
                      Field("zoneStart", &TrafficCarLane::zoneStart), Field("zoneEnd", &TrafficCarLane::zoneEnd),
                      Field("stopLineFraction", &TrafficCarLane::stopLineFraction),
                      Field("limitedEntry", &TrafficCarLane::limitedEntry),
                      Field("entryInterval", &TrafficCarLane::entryInterval));

}  // namespace longhaul::cars
