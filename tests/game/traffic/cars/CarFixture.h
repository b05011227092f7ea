/*
 * Counts the calls made on a car and lets a test set what it answers while another thread may be
 * thinking, since each field of the car is atomic. The lane builder lays a straight two-point lane
 * that belongs to no group and leads nowhere until a test links it.
 */
#pragma once
// A stand-in car and a lane builder for the sensor-driven traffic tests.
#include <atomic>
#include <stdexcept>
#include <string>

#include "game/traffic/cars/ITrafficCar.h"
#include "game/traffic/cars/TrafficCarLane.h"
#include "game/traffic/cars/TrafficCarManager.h"

namespace longhaul::cars::test {

class FakeCar : public ITrafficCar {
public:
    void Think(float dt) override {
        thinks.fetch_add(1, std::memory_order_relaxed);
        lastStep.store(dt, std::memory_order_relaxed);
        // The exchange clears the flag as it reads it, so one set gives one throw. The call is
        // already counted by then, so a failed think still shows in thinks and lastStep.
        if (throwNext.exchange(false)) throw std::runtime_error("think failed");
    }
    void FrameUpdate() override { frames.fetch_add(1, std::memory_order_relaxed); }
    TrafficCarLane* GetLane() const override { return lane.load(); }
    bool IsActive() const override { return active.load(); }
    void OnLaneRemoved() override {
        lane.store(nullptr);
        active.store(false);
        TrafficCarManager::UnregisterCar(this);
    }

    std::atomic<TrafficCarLane*> lane{nullptr};
    std::atomic<bool> active{true};
    std::atomic<bool> throwNext{false};
    std::atomic<int> thinks{0};
    std::atomic<int> frames{0};
    std::atomic<float> lastStep{0.0f};
};

// A straight lane of `length` metres along x from `origin`, not started yet.
inline Ref<TrafficCarLane> MakeLane(const std::string& name, Vector3 origin, Vector3 direction, float length) {
    Ref<TrafficCarLane> lane = GameObject::Create(name)->AddComponent<TrafficCarLane>();
    // Normalized, so only the heading of `direction` matters: (0, 0, 2) with a length of 50 still
    // ends 50 m away.
    const Vector3 end = origin + direction.normalized() * length;
    lane->path.points = {SplinePoint(origin.x, origin.y, origin.z, 0, 0), SplinePoint(end.x, end.y, end.z, length, 1)};
    lane->defaultSpeed = 50.0f;
    return lane;
}

}  // namespace longhaul::cars::test
