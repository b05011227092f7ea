#pragma once
// What the car manager and the lanes know of a car of the sensor-driven model. Every query reads
// the record published by the side that owns the value, so it is safe from both threads.
namespace longhaul::cars {

class TrafficCarLane;

class ITrafficCar {
public:
    virtual ~ITrafficCar() = default;
    // Worker thread, under the cars lock.
    virtual void Think(float dt) = 0;
    // Main thread, once per frame.
    virtual void FrameUpdate() {}
    // Main thread, after the frame's physics steps.
    virtual void RefreshPose() {}
    virtual TrafficCarLane* GetLane() const = 0;
    virtual bool IsActive() const = 0;
    // Main thread, under the cars lock: the car's lane is going away.
    virtual void OnLaneRemoved() {}
};

}  // namespace longhaul::cars
