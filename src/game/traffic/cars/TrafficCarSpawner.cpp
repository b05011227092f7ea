/*
 * Puts pooled cars on nearby lanes and takes them back once they are far away or out of view.
 * Lanes add themselves to each spawner whose capture rectangle holds their midpoint. Each frame
 * the ticker refreshes every spawner's activation and lets it despawn, then gives only the active
 * spawner nearest to its observer a chance to spawn. A spawn picks a random lane point, tests it
 * against ground, view and free space, and only then takes a car. Placing and switching off cars
 * happens under the manager's cars lock, because the worker reads the same state.
 */
#include "game/traffic/cars/TrafficCarSpawner.h"

#include <algorithm>
#include <mutex>

#include "game/traffic/cars/TrafficCarController.h"
#include "game/traffic/cars/TrafficCarLane.h"
#include "game/traffic/cars/TrafficCarManager.h"
#include "game/traffic/cars/TrafficCarPool.h"
#include "platform/math/Random.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace longhaul::cars {

namespace {

// Built on first use, so it does not depend on the order of static initialisation; the hook
// empties it on a platform reset.
std::vector<Ref<TrafficCarSpawner>>& Spawners() {
    static std::vector<Ref<TrafficCarSpawner>> spawners;
    static ResetHook hook([] { spawners.clear(); });
    return spawners;
}

Vector2 Flat(const Vector3& v) { return Vector2(v.x, v.z); }

float FlatDistance(const Vector3& a, const Vector3& b) { return Vector2::Distance(Flat(a), Flat(b)); }

}  // namespace

const std::vector<Ref<TrafficCarSpawner>>& TrafficCarSpawner::All() { return Spawners(); }

// Overlapping capture rectangles each get the lane. Only spawners already awake are reached, and a
// lane registered twice would be listed twice and drawn twice as often.
void TrafficCarSpawner::RegisterLane(TrafficCarLane* lane) {
    if (!lane) return;
    const Vector3 midpoint = lane->GetMidpoint();
    for (const Ref<TrafficCarSpawner>& spawner : Spawners())
        if (spawner && spawner->IsInsideRect(midpoint, spawner->captureSize.x, spawner->captureSize.y))
            spawner->spawnLanes.push_back(MakeRef(lane));
}

void TrafficCarSpawner::UnregisterLane(const TrafficCarLane* lane) {
    for (const Ref<TrafficCarSpawner>& spawner : Spawners()) {
        if (!spawner) continue;
        std::erase_if(spawner->spawnLanes, [lane](const Ref<TrafficCarLane>& l) { return !l || l.get() == lane; });
        if (spawner->lastLane.get() == lane) spawner->lastLane = nullptr;
    }
}

void TrafficCarSpawner::Awake() { Spawners().push_back(MakeRef(this)); }

// Leaves the shared list first, then hands back its cars from the end. ReturnCar erases the entry
// even if the car is gone, so the loop ends.
void TrafficCarSpawner::OnDestroy() {
    std::erase_if(Spawners(), [this](const Ref<TrafficCarSpawner>& s) { return !s || s.get() == this; });
    while (!spawned.empty()) ReturnCar(spawned.size() - 1);
}

// Tested in the spawner's own space, so the rectangle turns with it, and height is ignored. The
// border is outside: with a width of 100, a local x of 49.9 is in and 50 is out.
bool TrafficCarSpawner::IsInsideRect(const Vector3& point, float width, float length) const {
    const Vector3 local = transform()->InverseTransformPoint(point);
    return Mathf::Abs(local.x) < width * 0.5f && Mathf::Abs(local.z) < length * 0.5f;
}

void TrafficCarSpawner::UpdateActivation() {
    // Looked up again only while there is no observer; without a camera the spawner stays
    // inactive.
    if (!observer) {
        if (Ref<Camera> camera = Camera::main()) observer = camera->transform();
    }
    active = observer && IsInsideRect(observer->position(), activationSize.x, activationSize.y);
}

// The ticker calls this for the nearest active spawner only, so the timer stands still for the
// others. It restarts from zero and drops the overshoot, which allows at most one attempt per
// call.
void TrafficCarSpawner::SpawnTick(float dt) {
    spawnTimer += dt;
    if (spawnTimer <= tickInterval) return;
    spawnTimer = 0.0f;
    if (active && TrafficCarPool::GetInstance()) TrySpawn();
}

void TrafficCarSpawner::DespawnTick(float dt) {
    despawnTimer += dt;
    if (despawnTimer <= tickInterval) return;
    despawnTimer = 0.0f;
    if (!spawned.empty() && TrafficCarPool::GetInstance()) DespawnFar();
}

// The 0 without an observer does not win the ticker's comparison, because a spawner without one is
// never active.
float TrafficCarSpawner::DistanceToObserver() const {
    return observer ? Vector3::Distance(observer->position(), transform()->position()) : 0.0f;
}

bool TrafficCarSpawner::PickSpawnPoint(Ref<TrafficCarLane>& lane, float& distance) {
    std::erase_if(spawnLanes, [](const Ref<TrafficCarLane>& l) { return !l; });
    if (spawnLanes.empty()) return false;
    // Each list entry has the same chance, whatever the lane's length.
    lane = spawnLanes[Random::Range(0, int(spawnLanes.size()))];
    const SplinePointList& path = lane->path;
    const float length = path.GetLength();
    if (!lane->conflictingLanes.empty()) {
        // An even choice between the stretch after the conflict zone and the one before the stop
        // line, so cars do not appear in the crossing itself. On a lane 100 long with zoneEnd
        // 0.75, the first runs from 75 plus the margin to 100 minus the margin.
        if (Random::Range(0, 2) == 0)
            distance = Random::Range(path.GetDistanceAtFraction(lane->zoneEnd) + kLaneEndMargin, length - kLaneEndMargin);
        else
            distance = Random::Range(kLaneEndMargin, path.GetDistanceAtFraction(lane->stopLineFraction) - kLaneEndMargin);
    } else {
        distance = Random::Range(kLaneEndMargin, length - kLaneEndMargin);
    }
    // On a short lane or before a stop line near its start the ranges turn over: stay on the lane.
    distance = Mathf::Clamp(distance, 0.0f, length);
    lastLane = lane;
    lastDistance = distance;
    return true;
}

// Hidden means that all three rays, from the eye and from a point on either side of it, are
// blocked; one clear ray counts as seen. Each ray ends at the target, so things behind it do not
// matter.
bool TrafficCarSpawner::IsHiddenFromPlayer(const Transform& eye, const Vector3& point) const {
    const Vector3 target = point + Vector3::up * kTargetLift;
    const Vector3 side = eye.right() * kEyeSideOffset;
    for (const Vector3& origin : {eye.position(), eye.position() + side, eye.position() - side}) {
        const Vector3 toTarget = target - origin;
        if (!Physics::Raycast(origin, toTarget, toTarget.magnitude(), visibilityMask.value,
                              QueryTriggerInteraction::Ignore))
            return false;
    }
    return true;
}

// A refused car goes to the back of the queue before the next is taken, so the pool is not
// drained, and a lone free car simply comes back. When the exchanges run out, the last car is used
// unchecked. skipSpeedMatch also skips the spawnRestricted test.
Ref<TrafficCarController> TrafficCarSpawner::TakeMatchingCar(const TrafficCarLane& lane) {
    Ref<TrafficCarPool> pool = TrafficCarPool::GetInstance();
    Ref<TrafficCarController> car = pool->Take();
    if (!car || skipSpeedMatch) return car;
    for (int exchanges = 0; exchanges < kSpeedMatchExchanges; ++exchanges) {
        // The lane's stored number is compared as it stands.
        const bool slowOnLeftmost = car->GetTargetSpeed() < kSpeedMatchShare * lane.defaultSpeed && lane.isLeftmost;
        if (!car->spawnRestricted && !slowOnLeftmost) break;
        pool->Release(car);
        car = pool->Take();
        if (!car) break;
    }
    return car;
}

// The car is taken from the pool last, so the refusals before it have nothing to give back.
bool TrafficCarSpawner::TrySpawn() {
    Ref<TrafficCarPool> pool = TrafficCarPool::GetInstance();
    std::erase_if(spawned, [](const Ref<TrafficCarController>& car) { return !car; });
    if (!observer || spawnLanes.empty() || int(spawned.size()) >= maxCars || !pool || pool->FreeCount() == 0)
        return false;

    Ref<TrafficCarLane> lane;
    float distance = 0.0f;
    if (!PickSpawnPoint(lane, distance)) return false;
    const Vector3 p = lane->path.GetPositionAtDistance(distance);
    const bool smallClearance = lane->group && lane->group->noOvertaking;

    if (!Physics::Raycast(p + Vector3::up * kGroundLift, Vector3::down, kGroundRayLength, groundMask.value,
                          QueryTriggerInteraction::Ignore))
        return false;

    const Vector3 dir = lane->path.GetDirectionAtDistance(distance);
    const Vector3 eye = observer->position();
    const float c = FlatDistance(eye, p);
    // Measured on the ground plane: 0 is straight ahead, 180 directly behind, and looking up or
    // down makes no difference.
    const float a = Vector2::Angle(Flat(observer->forward()), Flat(p - eye));

    if (!lane->HasOpenContinuation()) return false;
    if (c <= minSpawnDistance) return false;
    // With a viewAngle of 60, a point 40 degrees off needs to be hidden or beyond
    // visibleSpawnDistance, while one at 90 degrees passes without any ray.
    if (a <= viewAngle && !(IsHiddenFromPlayer(*observer, p) || c > visibleSpawnDistance)) return false;
    if (Physics::CheckSphere(p, smallClearance ? kSmallClearance : kClearance, freeSpaceMask.value,
                             QueryTriggerInteraction::Ignore))
        return false;

    Ref<TrafficCarController> car = TakeMatchingCar(*lane);
    if (!car) return false;

    // The car joins the lane and the car registry while the worker may be reading them.
    std::lock_guard lock(TrafficCarManager::CarsLock());
    car->transform()->SetPosition(p);
    // A direction of almost no length gives no heading, so the car then keeps the rotation it had.
    if (dir.sqrMagnitude() > 0.01f) car->transform()->SetRotation(Quaternion::LookRotation(dir));
    spawned.push_back(car);
    car->SetLane(lane.get());
    car->SetDistance(distance);
    // Both distances start equal, so nothing left from the car's last use counts as movement.
    car->SetPreviousDistance(distance);
    car->SetTargets(false, p, Vector3::zero);
    // Remembered for DespawnFar: a car placed this far out would otherwise be taken back at once
    // when it lies outside the view.
    car->farSpawn = c > visibleSpawnDistance;
    // Last, so the car is switched on with its lane, distance and targets already set.
    car->SetActive(true);
    return true;
}

// The car is switched off before the pool gets it, so a free car is never still driving. Without a
// pool it just stays off.
void TrafficCarSpawner::ReturnCar(size_t index) {
    if (index >= spawned.size()) return;
    Ref<TrafficCarController> car = spawned[index];
    spawned.erase(spawned.begin() + std::ptrdiff_t(index));
    if (!car) return;
    {
        std::lock_guard lock(TrafficCarManager::CarsLock());
        car->SetActive(false);
    }
    if (Ref<TrafficCarPool> pool = TrafficCarPool::GetInstance()) pool->Release(car);
}

void TrafficCarSpawner::DespawnFar() {
    std::erase_if(spawned, [](const Ref<TrafficCarController>& car) { return !car; });
    // Limits the work of one tick; the cursor carries on from there at the next.
    const int examined = std::min<int>(kExaminedPerTick, int(spawned.size()));
    for (int i = 0; i < examined && !spawned.empty(); ++i) {
        // The cursor walks from the newest car to the oldest and starts again at the newest.
        if (despawnCursor >= spawned.size()) despawnCursor = spawned.size() - 1;
        const size_t index = despawnCursor;
        despawnCursor = index == 0 ? spawned.size() - 1 : index - 1;
        // A reference into the list, not to be used after ReturnCar has erased the entry.
        const Ref<TrafficCarController>& car = spawned[index];
        const bool alive = car->gameObject()->activeSelf();
        bool keep = false;
        if (observer) {
            const Vector3 eye = observer->position();
            const Vector3 at = car->transform()->position();
            const float d = FlatDistance(eye, at);
            // With keepDistance 100, despawnDistance 300 and viewAngle 60, a live car at 80 stays.
            // At 200 it stays if it is in view or was spawned far, and goes if it is 90 degrees
            // off. At 350 it goes in any case.
            if (d <= keepDistance && alive) {
                keep = true;
            } else {
                const float a = Vector2::Angle(Flat(observer->forward()), Flat(at - eye));
                if (a > viewAngle && !car->farSpawn)
                    keep = false;
                else
                    keep = alive && d <= despawnDistance;
            }
        } else {
            // Without an observer only the cars that switched themselves off go back.
            keep = alive;
        }
        if (keep) continue;
        ReturnCar(index);
        // The older cars moved down by one: the cursor (below the returned index) still points at
        // the next older car, or past the end, which wraps to the newest.
        if (despawnCursor > index) despawnCursor = spawned.empty() ? 0 : despawnCursor - 1;
    }
}

void TrafficCarSpawnTicker::Update() { Tick(Time::deltaTime()); }

void TrafficCarSpawnTicker::Tick(float dt) {
    nearest = nullptr;
    float nearestDistance = 0.0f;
    // Copied into a reused buffer, so a spawner that joins or leaves the shared list during the
    // loop does not disturb it.
    spawners_.assign(TrafficCarSpawner::All().begin(), TrafficCarSpawner::All().end());
    for (const Ref<TrafficCarSpawner>& spawner : spawners_) {
        if (!spawner) continue;
        spawner->UpdateActivation();
        spawner->DespawnTick(dt);
        if (!spawner->active) continue;
        const float d = spawner->DistanceToObserver();
        if (!nearest || d < nearestDistance) {
            nearest = spawner;
            nearestDistance = d;
        }
    }
    if (nearest) nearest->SpawnTick(dt);
}

ENGINE_REFLECT_DEFINE(TrafficCarSpawner, "TrafficCarSpawner", Base<MonoBehaviour>(),
                      Field("activationSize", &TrafficCarSpawner::activationSize),
                      Field("captureSize", &TrafficCarSpawner::captureSize),
                      Field("maxCars", &TrafficCarSpawner::maxCars),
                      Field("keepDistance", &TrafficCarSpawner::keepDistance),
                      Field("minSpawnDistance", &TrafficCarSpawner::minSpawnDistance),
                      Field("visibleSpawnDistance", &TrafficCarSpawner::visibleSpawnDistance),
                      Field("despawnDistance", &TrafficCarSpawner::despawnDistance),
                      Field("tickInterval", &TrafficCarSpawner::tickInterval),
                      Field("freeSpaceMask", &TrafficCarSpawner::freeSpaceMask),
                      Field("visibilityMask", &TrafficCarSpawner::visibilityMask),
                      Field("groundMask", &TrafficCarSpawner::groundMask),
                      Field("viewAngle", &TrafficCarSpawner::viewAngle),
                      Field("skipSpeedMatch", &TrafficCarSpawner::skipSpeedMatch),
                      Field("observer", &TrafficCarSpawner::observer));
ENGINE_REFLECT_DEFINE(TrafficCarSpawnTicker, "TrafficCarSpawnTicker", Base<MonoBehaviour>());

}  // namespace longhaul::cars
