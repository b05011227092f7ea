/*
 * Holds the one installed force-feedback device and implements the device that records its calls
 * as text. Device() gives an empty pointer until SetDevice installs something, so callers must
 * test it.
 */
#include "platform/services/ForceFeedback.h"

#include "platform/core/Reset.h"

namespace engine {

namespace {

std::shared_ptr<ForceFeedbackDevice>& Slot() {
    static std::shared_ptr<ForceFeedbackDevice> device;
    return device;
}

// Drops only the slot's own reference; a caller that still holds the pointer keeps the device
// alive.
ResetHook g_reset([] { Slot().reset(); });

}  // namespace

std::shared_ptr<ForceFeedbackDevice> ForceFeedback::Device() { return Slot(); }

void ForceFeedback::SetDevice(std::shared_ptr<ForceFeedbackDevice> device) { Slot() = std::move(device); }

std::intptr_t RecordingForceFeedbackDevice::ForegroundWindow() {
    calls.emplace_back("ForegroundWindow");
    // Any value but 0 would do, as 0 means there is no window.
    return 1;
}

void RecordingForceFeedbackDevice::Initialise(std::intptr_t window) { calls.push_back("Initialise " + std::to_string(window)); }

void RecordingForceFeedbackDevice::Acquire() { calls.emplace_back("Acquire"); }

bool RecordingForceFeedbackDevice::StartEffect() {
    calls.emplace_back("StartEffect");
    // Reports success so that the calling code goes on to its next steps and those get recorded
    // too.
    return true;
}

void RecordingForceFeedbackDevice::SetForces(int x, int y) {
    calls.push_back("SetForces " + std::to_string(x) + " " + std::to_string(y));
}

void RecordingForceFeedbackDevice::SetAutoCenter(bool on) { calls.push_back(std::string("SetAutoCenter ") + (on ? "1" : "0")); }

bool RecordingForceFeedbackDevice::StopEffect() {
    calls.emplace_back("StopEffect");
    return true;
}

void RecordingForceFeedbackDevice::Free() { calls.emplace_back("Free"); }

}  // namespace engine
