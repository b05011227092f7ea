#pragma once
// One lane of the sensor-driven traffic: its point list, following lanes, speed zones, conflict
// zone and stop line. Lane state changes only on the car worker, or on the main thread while it
// holds the manager's cars lock; `occupants` only under its own lock; `red` is atomic.
#include <atomic>
#include <limits>
#include <mutex>
#include <vector>

#include "game/Platform.h"
#include "game/traffic/cars/SplinePointList.h"
#include "platform/kits/BezierSpline.h"
#include "platform/reflect/Reflect.h"

namespace longhaul::cars {

class ITrafficCar;
class TrafficCarController;
class TrafficCarLane;

struct TrafficCarSpeedZone {
    float start = 0.0f;
    float end = 0.0f;
    float speed = 0.0f;  // km/h
};

class TrafficCarLaneGroup : public MonoBehaviour {
public:
    int laneCount = 0;
    float laneWidth = 0.0f;
    bool noOvertaking = false;
    std::vector<Ref<TrafficCarLane>> lanes;

    void OnDestroy() override;

    // Moves the car onto the neighbouring lane of its lane, at the same fraction of the path, and
    // hands it its new targets. Worker, or main thread under the cars lock.
    static void ChangeLane(TrafficCarController& car, bool toLeft);
};

class TrafficCarLane : public MonoBehaviour {
public:
    static constexpr float kKmhToMs = 0.2777778f;
    static constexpr float kDeadlockWait = 6.0f;
    // Lanes longer than these (the first with a group) give the spawners places for cars.
    static constexpr float kSpawnLengthInGroup = 10.0f;
    static constexpr float kSpawnLength = 45.0f;

    std::vector<TrafficCarSpeedZone> speedZones;
    std::vector<Ref<TrafficCarLane>> nextLanes;
    float defaultSpeed = 0.0f;
    int groupIndex = 0;
    bool open = true;
    // The spline the lane was built from; the start, middle and end points of a lane without
    // points come from it.
    Ref<engine::BezierSpline> sourceSpline;
    SplinePointList path;
    Ref<TrafficCarLaneGroup> group;
    std::vector<Ref<TrafficCarLane>> conflictingLanes;
    float zoneStart = 0.25f;
    float zoneEnd = 0.75f;
    float stopLineFraction = 0.0f;
    bool limitedEntry = false;
    float entryInterval = 8.0f;

    // State.
    float stopFraction = 1.0f;
    std::vector<ITrafficCar*> followers;
    int chosenNext = -1;
    float lastEntryTime = std::numeric_limits<float>::lowest();
    ITrafficCar* releasedCar = nullptr;
    bool releaseNext = false;
    float waitTimer = 0.0f;
    TrafficCarLane* leftNeighbour = nullptr;
    TrafficCarLane* rightNeighbour = nullptr;
    bool isLeftmost = false;

    // Links the worker follows: mirrors of the authored lists, captured in Start and emptied by
    // the unlinking of a lane that goes away.
    std::vector<TrafficCarLane*> nextLinks;
    std::vector<TrafficCarLane*> conflictLinks;
    bool groupNoOvertaking = false;
    bool hasGroup = false;
    int groupLaneCount = 0;
    float groupLaneWidth = 0.0f;

    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Points, open, an open continuation, no limited entry and long enough.
    bool QualifiesForSpawning() const;
    float GetSpeedLimitAt(float distance) const;
    // Hands the car its next targets and moves it along, and onto a following lane at the end.
    // Worker, or main thread under the cars lock.
    virtual void AdvanceCar(TrafficCarController& car);
    // The index in the following lanes a car takes, or -1 without following lanes. `lookAhead`:
    // chosen for the next target (the trailer rule asks hasTrailer) rather than at the lane's end
    // (it asks trailersEnabled).
    int ChooseNext(const TrafficCarController& car, bool lookAhead) const;
    void SetStopFraction(float f);
    bool IsOccupied() const;
    void AddCar(ITrafficCar* car);
    void RemoveCar(ITrafficCar* car);
    bool HasOpenContinuation() const;
    void FindNeighbours();
    Vector3 GetMidpoint() const;
    Vector3 GetStartPoint() const;
    Vector3 GetEndPoint() const;
    void Tick(float dt);
    void ResolveDeadlock(TrafficCarLane* origin, int depth);
    void SetRed(bool value) { red_.store(value, std::memory_order_relaxed); }
    bool red() const { return red_.load(std::memory_order_relaxed); }
    size_t OccupantCount() const;

    // Captures the link mirrors and neighbours; Start runs it. Exposed for fixtures that link lanes
    // after their Start.
    void CaptureLinks();
    // Main thread, under the cars lock: forgets `gone` wherever this lane links to it.
    void ForgetLane(const TrafficCarLane* gone);

private:
    std::atomic<bool> red_{false};
    mutable std::mutex occupantsLock_;
    std::vector<ITrafficCar*> occupants_;
    bool linked_ = false;
};

ENGINE_REFLECT_DECLARE(TrafficCarSpeedZone);
ENGINE_REFLECT_DECLARE(TrafficCarLaneGroup);
ENGINE_REFLECT_DECLARE(TrafficCarLane);

}  // namespace longhaul::cars
