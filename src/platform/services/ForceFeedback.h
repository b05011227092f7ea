#pragma once
// The force-feedback steering wheel of a desktop build. No native device library exists on this
// machine: the device is absent unless one is installed (a back end, or the recording device of
// the tests and tools).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class ForceFeedbackDevice {
public:
    virtual ~ForceFeedbackDevice() = default;
    // The window the device binds to; 0 when there is none.
    virtual std::intptr_t ForegroundWindow() = 0;
    virtual void Initialise(std::intptr_t window) = 0;
    virtual void Acquire() = 0;
    virtual bool StartEffect() = 0;
    virtual void SetForces(int x, int y) = 0;
    virtual void SetAutoCenter(bool on) = 0;
    virtual bool StopEffect() = 0;
    virtual void Free() = 0;
};

class ForceFeedback {
public:
    // The installed device; none by default (and after the platform reset).
    static std::shared_ptr<ForceFeedbackDevice> Device();
    static void SetDevice(std::shared_ptr<ForceFeedbackDevice> device);
};

// Records every call as one line ("SetForces 3000 0"), in order.
class RecordingForceFeedbackDevice : public ForceFeedbackDevice {
public:
    std::intptr_t ForegroundWindow() override;
    void Initialise(std::intptr_t window) override;
    void Acquire() override;
    bool StartEffect() override;
    void SetForces(int x, int y) override;
    void SetAutoCenter(bool on) override;
    bool StopEffect() override;
    void Free() override;

    std::vector<std::string> calls;
};

}  // namespace engine
