#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/time/Coroutine.h"

namespace engine {

// The progress of an asynchronous load or unload. Yield it from a coroutine to wait for it.
class AsyncOperation : public CustomYieldInstruction {
public:
    // 0 to 1; a load that waits for activation stays at 0.9.
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    // A load with activation off stops at 0.9 until it is switched back on.
    bool allowSceneActivation() const { return allowActivation_; }
    void SetAllowSceneActivation(bool value) { allowActivation_ = value; }
    int priority = 0;

    // Set when the operation failed; it is then done, with the reason here.
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // Called once when the operation is done (at once if it already is).
    void AddCompleted(std::function<void(AsyncOperation&)> callback);

    bool keepWaiting() const override { return !done_; }

    // For the operation's owner.
    void SetProgress(float p) { progress_ = p; }
    void Complete();
    void Fail(std::string error);

private:
    float progress_ = 0;
    bool done_ = false;
    bool allowActivation_ = true;
    std::string error_;
    std::vector<std::function<void(AsyncOperation&)>> completed_;
};

}  // namespace engine
