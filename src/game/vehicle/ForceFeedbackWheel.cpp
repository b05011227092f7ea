/*
 * Converts the chassis's mean aligning torque into a whole-number force and sends it to a
 * force-feedback device. Start finds both and sets the device up, or disables the component when
 * there is no device. UpdateForce sends nothing before that set-up or after Shutdown.
 */
#include "game/vehicle/ForceFeedbackWheel.h"

#include <cmath>

#include "game/vehicle/VehicleChassis.h"
#include "platform/services/ForceFeedback.h"

namespace longhaul {

void ForceFeedbackWheel::Start() {
    chassis = GetComponent<VehicleChassis>();
    device_ = ForceFeedback::Device();
    if (!device_) {
        Debug::Log("ForceFeedbackWheel: no force-feedback device; the wheel is switched off", this);
        SetEnabled(false);
        return;
    }
    InitDevice();
    device_->SetAutoCenter(false);
}

void ForceFeedbackWheel::InitDevice() {
    if (!device_) return;
    if (initialised) {
        Debug::LogWarning("ForceFeedbackWheel: the device is already set up", this);
        return;
    }
    device_->Initialise(device_->ForegroundWindow());
    device_->Acquire();
    device_->StartEffect();
    initialised = true;
}

// The product with forceGain is cut to a whole number before scaling, so 2.9 counts as 2 and the
// output moves in steps of forceScale. It uses sign, which UpdateForce sets first.
int ForceFeedbackWheel::ForceOf(float torque) {
    float value = torque;
    if (std::fabs(value) > static_cast<float>(maxForceInput)) value = static_cast<float>(maxForceInput) * (value < 0.0f ? -1.0f : 1.0f);
    inputValue = value;
    return forceScale * static_cast<int>(value * forceGain) * sign;
}

void ForceFeedbackWheel::UpdateForce() {
    if (!device_ || !initialised) return;
    sign = invertForce ? -1 : 1;
    // Without a chassis the torque counts as 0, so the device receives zero force.
    lastForce = ForceOf(chassis ? chassis->meanAligningTorque : 0.0f);
    device_->SetForces(lastForce, 0);
}

void ForceFeedbackWheel::Shutdown() {
    if (!device_) return;
    device_->StopEffect();
    if (initialised) {
        device_->Free();
        initialised = false;
    } else {
        Debug::LogWarning("ForceFeedbackWheel: shut down without a device set up", this);
    }
    // Dropping the device makes later calls to InitDevice, UpdateForce and Shutdown return at
    // once.
    device_.reset();
}

ENGINE_REFLECT_DEFINE(ForceFeedbackWheel, "ForceFeedbackWheel", Base<MonoBehaviour>(),
                      Field("forceScale", &ForceFeedbackWheel::forceScale), Field("forceGain", &ForceFeedbackWheel::forceGain),
                      Field("maxForceInput", &ForceFeedbackWheel::maxForceInput),
                      Field("invertForce", &ForceFeedbackWheel::invertForce));

}  // namespace longhaul
