#pragma once
// The single scene component that drives the sensor-driven traffic cars.
//
// Threading contract:
// - Stop. The worker is a std::jthread. Its loop checks the stop token each pass and sleeps on a
//   std::condition_variable_any (woken by the stop request) until its next 20 ms deadline.
//   OnDestroy requests the stop and joins before it clears the registries. Update restarts a
//   worker only when it died and no stop was requested. An exception in a think step or a tick is
//   caught in the thread body, logged, and ends the thread; the next Update starts a new one.
// - Before objects go. A hook registered with engine::RegisterBeforeClear (run by Engine::Reset
//   before the object registry clears, and by the program before it returns) stops and joins the
//   worker.
// - Time. std::chrono::steady_clock; the measured step is clamped to at most 0.1 s; the manager's
//   time is an atomic.
// - Lanes. Lane state changes only on the worker, or on the main thread while it holds the cars
//   lock. A lane's occupants are read and changed only under its own lock; `red` is atomic.
// - Destruction. Every component the worker can reach unlinks itself under the cars lock in its
//   OnDisable and OnDestroy; the worker follows only references this unlinking keeps valid and
//   never tests an engine object's liveness.
// - Locks. The whole pass runs under the cars lock; the watched-lanes lock is taken inside it. The
//   order everywhere is cars, a lane's occupancy lock, watched lanes. The only acquisition against
//   that order is the tick's try-lock of an occupancy lock, which never waits. Main-thread loops
//   over the cars iterate a copy taken under the lock, in a reused buffer.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul::cars {

class ITrafficCar;
class TrafficCarLane;
class TrafficCarLaneGroup;
class TrafficLightGroup;

class TrafficCarManager : public MonoBehaviour {
public:
    static constexpr float kThinkInterval = 0.02f;
    static constexpr float kMaxStep = 0.1f;

    float thinkInterval = kThinkInterval;

    ~TrafficCarManager() override;

    // The live manager, or null. Set in Awake, emptied in OnDestroy after the worker was joined.
    static TrafficCarManager* Instance() { return instance_.load(std::memory_order_acquire); }

    // Each does nothing without a manager.
    static void RegisterCar(ITrafficCar* car);
    static void UnregisterCar(ITrafficCar* car);
    static void RegisterWatchedLane(TrafficCarLane* lane);
    static void UnregisterWatchedLane(TrafficCarLane* lane);
    static void RegisterLane(TrafficCarLane* lane);
    // Main thread: removes the lane from every list and link and deactivates the cars on it.
    static void UnlinkLane(TrafficCarLane* lane);
    static void UnlinkGroup(TrafficCarLaneGroup* group);
    // Main thread: every registered car forgets `gone` (a car or trailer going away).
    static void UnlinkCar(ITrafficCar* gone);
    // Main thread: the world moved by -shift (a floating-origin shift); every lane's points and
    // every active car's targets and cached pose follow it. Runs without a manager too.
    static void ShiftOrigin(const Vector3& shift);
    static float GetTime();
    // Main thread only: the light groups ticked in Update.
    static void RegisterLightGroup(TrafficLightGroup* group);
    static void UnregisterLightGroup(TrafficLightGroup* group);
    // The platform reset: the registry has gone, and its worker was joined before.
    static void ForgetInstance();

    // The lock of the car registry; see the contract above.
    static std::recursive_mutex& CarsLock();

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // One worker pass: every car's Think, then every watched lane's Tick, with step `dt`.
    void RunPass(float dt);

    void StartWorker();
    void StopWorker();
    bool WorkerRunning() const { return workerRunning_.load(std::memory_order_acquire); }
    // The worker's native handle, for measuring its own CPU time; main thread only.
    std::jthread::native_handle_type WorkerHandle() { return worker_.native_handle(); }
    long PassCount() const { return passes_.load(std::memory_order_relaxed); }
    size_t CarCount() const;
    size_t WatchedLaneCount() const;
    bool IsWatched(const TrafficCarLane* lane) const;
    size_t LightGroupCount() const { return lightGroups_.size(); }

private:
    void ThinkLoop(std::stop_token stop);
    void CopyCars();

    static std::atomic<TrafficCarManager*> instance_;

    std::vector<ITrafficCar*> cars_;
    std::vector<ITrafficCar*> carsCopy_;
    mutable std::mutex watchedLock_;
    std::vector<TrafficCarLane*> watchedLanes_;
    std::vector<TrafficCarLane*> watchedCopy_;
    std::vector<TrafficCarLane*> lanes_;
    std::vector<TrafficLightGroup*> lightGroups_;
    std::vector<TrafficLightGroup*> lightGroupsCopy_;
    std::atomic<float> time_{0.0f};
    std::atomic<bool> workerRunning_{false};
    std::atomic<long> passes_{0};
    bool stopping_ = false;
    std::mutex sleepLock_;
    std::condition_variable_any sleep_;
    std::jthread worker_;
};

ENGINE_REFLECT_DECLARE(TrafficCarManager);

}  // namespace longhaul::cars
