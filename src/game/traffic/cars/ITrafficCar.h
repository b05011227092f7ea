#pragma once
// What the car manager, the lanes and other cars know of a car of the sensor-driven model. Every
// query reads the record published by the side that owns the value, so it is safe from both
// threads.
#include "platform/math/Vector3.h"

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

    virtual float GetTargetSpeed() const { return 0.0f; }
    virtual float GetSpeed() const { return 0.0f; }
    virtual float GetSteer() const { return 0.0f; }
    virtual bool IsHolding() const { return false; }
    // Worker thread: make room to the right.
    virtual void GiveWay() {}
    virtual engine::Vector3 GetPosition() const { return {}; }
    virtual engine::Vector3 GetForward() const { return {}; }
    virtual engine::Vector3 GetVelocity() const { return {}; }
    virtual bool IsManoeuvring() const { return false; }
    virtual bool IsOvertaking() const { return false; }
    virtual TrafficCarLane* GetLane() const = 0;
    virtual bool IsActive() const = 0;
    virtual bool RequiresHeadingCheck() const { return false; }

    // Main thread, under the cars lock: the car's lane is going away.
    virtual void OnLaneRemoved() {}
    // Main thread, under the cars lock: `gone` is going away; drop every reference to it.
    virtual void ForgetCar(const ITrafficCar* /*gone*/) {}
};

}  // namespace longhaul::cars
