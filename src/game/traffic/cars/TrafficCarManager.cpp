/*
 * Runs the cars' think steps and the watched lanes' ticks in passes: on a worker thread at a
 * steady interval, or once a frame from LateUpdate while frame stepping is on. Cars, lanes and
 * light groups enter and leave through static functions that look up the one live instance. The
 * lists hold raw pointers, so an object must be unlinked before it goes away. A pass holds the
 * cars lock from start to end, so a main-thread change made under that lock falls between two
 * passes. Update and LateUpdate walk a copy of the car list and publish the frame time for other
 * threads.
 */
#include "game/traffic/cars/TrafficCarManager.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "game/core/FrameStepping.h"
#include "game/traffic/cars/ITrafficCar.h"
#include "game/traffic/cars/TrafficCarController.h"
#include "game/traffic/cars/TrafficCarLane.h"
#include "game/traffic/cars/TrafficLightGroup.h"

namespace longhaul::cars {

std::atomic<TrafficCarManager*> TrafficCarManager::instance_{nullptr};

void TrafficCarManager::ForgetInstance() { instance_.store(nullptr, std::memory_order_release); }

namespace {

// The worker is stopped and joined before the registry clears the objects it reads (the clear runs
// no destroy messages).
const bool kHooks = [] {
    engine::RegisterBeforeClear([] {
        if (TrafficCarManager* manager = TrafficCarManager::Instance()) manager->StopWorker();
    });
    engine::RegisterReset([] { TrafficCarManager::ForgetInstance(); });
    return true;
}();

// Removes every match and leaves the list alone when there is none, so unregistering something
// twice does no harm.
template <class T>
void EraseValue(std::vector<T*>& list, const T* value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

// Recursive because code that holds it calls back into this class: UnlinkLane deactivates cars
// under it, and their unregistering locks it again on the same thread. It is shared by the whole
// class, so ShiftOrigin can take it with no manager alive.
std::recursive_mutex& TrafficCarManager::CarsLock() {
    static std::recursive_mutex lock;
    return lock;
}

// The exchange clears the instance only if it still points here, so a rejected duplicate that is
// destroyed leaves the live manager in place.
TrafficCarManager::~TrafficCarManager() {
    StopWorker();
    TrafficCarManager* self = this;
    instance_.compare_exchange_strong(self, nullptr);
}

void TrafficCarManager::RegisterCar(ITrafficCar* car) {
    TrafficCarManager* manager = Instance();
    if (!manager || !car) return;
    std::lock_guard lock(CarsLock());
    // A car listed twice would think twice in each pass and so advance by double the step.
    if (std::find(manager->cars_.begin(), manager->cars_.end(), car) == manager->cars_.end())
        manager->cars_.push_back(car);
}

// Besides the list entry, every registered lane may still point to the car as a follower, as its
// released car or as an occupant. All three are cleared under one hold of the cars lock, so no
// pass sees a lane that still names the car.
void TrafficCarManager::UnregisterCar(ITrafficCar* car) {
    TrafficCarManager* manager = Instance();
    if (!manager) return;
    std::lock_guard lock(CarsLock());
    EraseValue(manager->cars_, car);
    for (TrafficCarLane* lane : manager->lanes_) {
        EraseValue(lane->followers, car);
        if (lane->releasedCar == car) lane->releasedCar = nullptr;
        lane->RemoveCar(car);
    }
}

void TrafficCarManager::RegisterWatchedLane(TrafficCarLane* lane) {
    TrafficCarManager* manager = Instance();
    if (!manager || !lane) return;
    std::lock_guard lock(manager->watchedLock_);
    if (std::find(manager->watchedLanes_.begin(), manager->watchedLanes_.end(), lane) == manager->watchedLanes_.end())
        manager->watchedLanes_.push_back(lane);
}

void TrafficCarManager::UnregisterWatchedLane(TrafficCarLane* lane) {
    TrafficCarManager* manager = Instance();
    if (!manager) return;
    std::lock_guard lock(manager->watchedLock_);
    EraseValue(manager->watchedLanes_, lane);
}

void TrafficCarManager::RegisterLane(TrafficCarLane* lane) {
    TrafficCarManager* manager = Instance();
    if (!manager || !lane) return;
    std::lock_guard lock(CarsLock());
    if (std::find(manager->lanes_.begin(), manager->lanes_.end(), lane) == manager->lanes_.end())
        manager->lanes_.push_back(lane);
}

void TrafficCarManager::ShiftOrigin(const Vector3& shift) {
    // Held over both loops, so that no pass sees shifted lanes with unshifted cars. With a shift
    // of (1000, 0, 0) a lane point at x = 1200 ends at x = 200.
    std::lock_guard lock(CarsLock());
    // Lanes that have not started yet are not registered, but their points move too.
    for (const Ref<TrafficCarLane>& lane : Object::FindObjectsOfType<TrafficCarLane>(true))
        for (SplinePoint& point : lane->path.points) point.position = point.position - shift;
    TrafficCarManager* manager = Instance();
    if (!manager) return;
    for (ITrafficCar* car : manager->cars_)
        if (auto* controller = dynamic_cast<TrafficCarController*>(car)) controller->ShiftOrigin(shift);
}

void TrafficCarManager::UnlinkLane(TrafficCarLane* lane) {
    TrafficCarManager* manager = Instance();
    if (!manager || !lane) return;
    std::lock_guard lock(CarsLock());
    EraseValue(manager->lanes_, lane);
    {
        // Released again at the end of this block: the calls below may take a lane's occupancy
        // lock, which comes before the watched-lanes lock in the lock order.
        std::lock_guard watched(manager->watchedLock_);
        EraseValue(manager->watchedLanes_, lane);
    }
    for (TrafficCarLane* other : manager->lanes_) other->ForgetLane(lane);
    // Deactivating a car unregisters it, which changes the list: walk a copy.
    std::vector<ITrafficCar*> onLane;
    for (ITrafficCar* car : manager->cars_)
        if (car->GetLane() == lane) onLane.push_back(car);
    for (ITrafficCar* car : onLane) car->OnLaneRemoved();
}

// The lanes stay registered and go on as lanes without a group. Only the copies that the worker
// reads are reset, in one hold of the lock.
void TrafficCarManager::UnlinkGroup(TrafficCarLaneGroup* group) {
    TrafficCarManager* manager = Instance();
    if (!manager || !group) return;
    std::lock_guard lock(CarsLock());
    for (TrafficCarLane* lane : manager->lanes_) {
        if (lane->group.get() != group) continue;
        lane->hasGroup = false;
        lane->groupNoOvertaking = false;
        lane->groupLaneCount = 0;
        lane->groupLaneWidth = 0.0f;
        lane->leftNeighbour = nullptr;
        lane->rightNeighbour = nullptr;
        lane->isLeftmost = false;
    }
}

void TrafficCarManager::UnlinkCar(ITrafficCar* gone) {
    TrafficCarManager* manager = Instance();
    if (!manager || !gone) return;
    std::lock_guard lock(CarsLock());
    for (ITrafficCar* car : manager->cars_)
        if (car != gone) car->ForgetCar(gone);
}

void TrafficCarManager::RegisterLightGroup(TrafficLightGroup* group) {
    TrafficCarManager* manager = Instance();
    if (!manager || !group) return;
    std::vector<TrafficLightGroup*>& groups = manager->lightGroups_;
    if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
}

void TrafficCarManager::UnregisterLightGroup(TrafficLightGroup* group) {
    TrafficCarManager* manager = Instance();
    if (!manager) return;
    EraseValue(manager->lightGroups_, group);
    // The entry is blanked rather than erased because Update may be walking this copy by index;
    // erasing would move the later groups down and skip one.
    std::replace(manager->lightGroupsCopy_.begin(), manager->lightGroupsCopy_.end(), group,
                 static_cast<TrafficLightGroup*>(nullptr));
}

float TrafficCarManager::GetTime() {
    TrafficCarManager* manager = Instance();
    return manager ? manager->time_.load(std::memory_order_relaxed) : 0.0f;
}

void TrafficCarManager::Awake() {
    TrafficCarManager* expected = nullptr;
    // The first manager to wake claims the instance. A later one destroys its own object and
    // returns before it starts a worker.
    if (!instance_.compare_exchange_strong(expected, this)) {
        Destroy(gameObject());
        return;
    }
    // Stored before the worker starts, so its first pass already reads a current time.
    time_.store(Time::time(), std::memory_order_relaxed);
    if (!FrameStepping::On()) StartWorker();
}

void TrafficCarManager::CopyCars() {
    std::lock_guard lock(CarsLock());
    carsCopy_.assign(cars_.begin(), cars_.end());
}

void TrafficCarManager::Update() {
    if (Instance() != this) return;
    time_.store(Time::time(), std::memory_order_relaxed);
    CopyCars();
    for (ITrafficCar* car : carsCopy_) car->FrameUpdate();
    if (FrameStepping::On()) {
        if (WorkerRunning()) StopWorker();
    } else if (!WorkerRunning() && !stopping_) {
        // Reached when the worker ended by itself, or when frame stepping was on at Awake and has
        // since been switched off.
        StartWorker();
    }
    // A tick may switch objects off and so unregister groups: walk a copy that forgets them.
    lightGroupsCopy_.assign(lightGroups_.begin(), lightGroups_.end());
    for (size_t i = 0; i < lightGroupsCopy_.size(); ++i)
        if (TrafficLightGroup* group = lightGroupsCopy_[i]) group->Tick();
}

void TrafficCarManager::LateUpdate() {
    if (Instance() != this) return;
    time_.store(Time::time(), std::memory_order_relaxed);
    CopyCars();
    for (ITrafficCar* car : carsCopy_) car->RefreshPose();
    // Passes run here only without a worker, so cars are not advanced by both in one frame.
    if (!FrameStepping::On() || WorkerRunning()) return;
    try {
        RunPass(Time::deltaTime());
    } catch (const std::exception& exception) {
        Debug::LogException(exception);
    }
}

void TrafficCarManager::OnDestroy() {
    if (Instance() != this) return;
    // Joined before the cars lock is taken: the worker needs that lock to finish its pass, so
    // joining while holding it would wait forever.
    StopWorker();
    {
        std::lock_guard lock(CarsLock());
        cars_.clear();
        carsCopy_.clear();
        lanes_.clear();
        lightGroups_.clear();
        lightGroupsCopy_.clear();
        std::lock_guard watched(watchedLock_);
        watchedLanes_.clear();
    }
    instance_.store(nullptr, std::memory_order_release);
}

void TrafficCarManager::RunPass(float dt) {
    std::lock_guard lock(CarsLock());
    // Walks the live list, not a copy, so a Think must not register or unregister a car: that
    // would invalidate the loop, and the recursive lock would not stop it on this thread.
    for (ITrafficCar* car : cars_) car->Think(dt);
    {
        std::lock_guard watched(watchedLock_);
        watchedCopy_.assign(watchedLanes_.begin(), watchedLanes_.end());
    }
    // Ticks take a lane's occupancy lock only when it is free, and never change the watched list.
    for (TrafficCarLane* lane : watchedCopy_) lane->Tick(dt);
    // Counts finished passes only; one that throws leaves before this.
    passes_.fetch_add(1, std::memory_order_relaxed);
}

void TrafficCarManager::StartWorker() {
    if (stopping_) return;
    if (worker_.joinable()) worker_.join();  // a worker that ended on an exception
    // Set before the thread exists. Set afterwards, it could overwrite the false of a worker that
    // had already failed, and Update would never replace that worker.
    workerRunning_.store(true, std::memory_order_release);
    worker_ = std::jthread([this](std::stop_token stop) { ThinkLoop(stop); });
}

// Final for this component: stopping_ is not cleared again, so StartWorker does nothing from then
// on. Calling it twice is fine, as the second call finds nothing to join.
void TrafficCarManager::StopWorker() {
    stopping_ = true;
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
    workerRunning_.store(false, std::memory_order_release);
}

void TrafficCarManager::ThinkLoop(std::stop_token stop) {
    using Clock = std::chrono::steady_clock;
    // Read once as the thread starts; a later change of thinkInterval reaches only the next
    // worker.
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(thinkInterval));
    Clock::time_point previous = Clock::now();
    Clock::time_point deadline = previous;
    try {
        while (!stop.stop_requested()) {
            // Counted from the last deadline rather than from now, so the time a pass takes does
            // not lengthen the period.
            deadline += interval;
            {
                std::unique_lock lock(sleepLock_);
                // The predicate is always false, so spurious wake-ups go back to sleep and only
                // the deadline or a stop request ends the wait. The mutex guards no data; the wait
                // just needs one.
                sleep_.wait_until(lock, stop, deadline, [] { return false; });
            }
            if (stop.stop_requested()) break;
            const Clock::time_point now = Clock::now();
            // Measured time, not the nominal interval: passes 0.03 s apart give a step of 0.03,
            // while a gap of 0.4 s is cut to 0.1.
            const float step = std::min(std::chrono::duration<float>(now - previous).count(), kMaxStep);
            previous = now;
            // After a stall the deadlines start afresh rather than catching up in a burst.
            if (now - deadline > interval * 5) deadline = now;
            RunPass(step);
        }
    } catch (const std::exception& exception) {
        Debug::LogException(exception);
    } catch (...) {
        Debug::LogError("Traffic car worker stopped by an unknown exception");
    }
    // The thread object stays joinable after this, which is why StartWorker joins it before
    // replacing it.
    workerRunning_.store(false, std::memory_order_release);
}

size_t TrafficCarManager::CarCount() const {
    std::lock_guard lock(CarsLock());
    return cars_.size();
}

size_t TrafficCarManager::WatchedLaneCount() const {
    std::lock_guard lock(watchedLock_);
    return watchedLanes_.size();
}

bool TrafficCarManager::IsWatched(const TrafficCarLane* lane) const {
    std::lock_guard lock(watchedLock_);
    return std::find(watchedLanes_.begin(), watchedLanes_.end(), lane) != watchedLanes_.end();
}

ENGINE_REFLECT_DEFINE(TrafficCarManager, "TrafficCarManager", Base<MonoBehaviour>(),
                      Field("thinkInterval", &TrafficCarManager::thinkInterval));

}  // namespace longhaul::cars
