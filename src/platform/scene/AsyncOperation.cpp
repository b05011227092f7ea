/*
 * Finishes an operation once and runs its waiting callbacks, with failure taking the same path
 * after recording its reason.
 */
#include "platform/scene/AsyncOperation.h"

namespace engine {

void AsyncOperation::AddCompleted(std::function<void(AsyncOperation&)> callback) {
    if (done_) callback(*this);
    else completed_.push_back(std::move(callback));
}

void AsyncOperation::Complete() {
    if (done_) return;
    progress_ = 1.0f;
    done_ = true;
    // Moved out first because a callback may call AddCompleted; done_ is already true, so that new
    // one runs at once.
    auto callbacks = std::move(completed_);
    completed_.clear();
    for (auto& cb : callbacks) cb(*this);
}

void AsyncOperation::Fail(std::string error) {
    // An empty reason becomes "failed", since failed() tests only whether error_ has text.
    error_ = error.empty() ? std::string("failed") : std::move(error);
    Complete();
}

}  // namespace engine
