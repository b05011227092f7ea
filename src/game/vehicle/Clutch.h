#pragma once
// The clutch between the engine and the driveline: a plain object owned by the drivetrain.
#include "platform/reflect/Reflect.h"

namespace longhaul {

class Clutch {
public:
    float capacity = 0.0f;    // largest torque the closed clutch passes, N m
    float slipSpeed = 0.0f;   // engine side minus driveline side at the last computation, rad/s
    float engagement = 0.0f;  // 0 fully open .. 1 fully closed
    float torqueLimit = 0.0f; // engagement x capacity x step time of the last computation

    float GetEngagement() const { return engagement; }
    // Stores the engagement and announces the clutch state (open when exactly 0) at every call.
    void SetEngagement(float value);

    // The impulse that brings both sides to one speed within this step, cut to the clutch's
    // capacity. Only called with a ratio other than 0 and an engagement other than 0.
    float ComputeTorque(float engineSpeed, float gearboxInputSpeed, float engineInertia, float drivelineInertia,
                        float totalRatio, float wheelImpulseSum, float torqueImpulse);
};

ENGINE_REFLECT_DECLARE_CLASS(Clutch);

}  // namespace longhaul
