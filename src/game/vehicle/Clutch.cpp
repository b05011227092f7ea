/*
 * Works out the angular impulse the clutch passes in one time step from the speeds and inertias on
 * both sides, limited by how far it is closed.
 */
#include "game/vehicle/Clutch.h"

#include "game/Platform.h"
#include "game/events/TruckEvents.h"

namespace longhaul {

void Clutch::SetEngagement(float value) {
    engagement = value;
    TruckEvents::GetInstance()->RaiseOnClutchStateChanged(value == 0.0f);
}

float Clutch::ComputeTorque(float engineSpeed, float gearboxInputSpeed, float engineInertia, float drivelineInertia,
                            float totalRatio, float wheelImpulseSum, float torqueImpulse) {
    // Torque times step time gives an impulse: half engagement of 1000 N m over 0.02 s allows 10.
    torqueLimit = engagement * capacity * Time::deltaTime();
    slipSpeed = engineSpeed - gearboxInputSpeed;
    // The driveline inertia as the engine side feels it.
    const float k = drivelineInertia / (totalRatio * totalRatio);
    // With both inertias 2, a slip of 10 and no other impulses, this is 40 / 4 = 10: the engine
    // loses 5 rad/s, the driveline gains 5, and they meet.
    const float impulse = (k * engineInertia * slipSpeed + k * torqueImpulse - engineInertia * wheelImpulseSum / totalRatio) /
                          (k + engineInertia);
    return Mathf::Clamp(impulse, -torqueLimit, torqueLimit);
}

ENGINE_REFLECT_DEFINE_CLASS(Clutch, "Clutch", Field("capacity", &Clutch::capacity),
                            Field("slipSpeed", &Clutch::slipSpeed), Field("engagement", &Clutch::engagement),
                            Field("torqueLimit", &Clutch::torqueLimit));

}  // namespace longhaul
