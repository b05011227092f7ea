/*
 * Collects actions from any thread under a mutex and runs them on the main thread when the player
 * loop's frame-start hook calls Drain. Install must have added that hook, and after a platform
 * reset it has to be called again.
 */
#include "platform/services/MainThreadQueue.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/Reset.h"
#include "platform/io/Debug.h"
#include "platform/time/PlayerLoop.h"

namespace engine {
namespace {

struct QueueState {
    std::mutex mutex;
    std::vector<std::function<void()>> actions;
    int hookId = 0;  // main thread only
};

QueueState& Q() {
    static QueueState state;
    return state;
}

// The player loop's reset drops the hook; this one forgets it and the pending actions.
ResetHook resetHook([] {
    MainThreadQueue::Clear();
    Q().hookId = 0;
});

}  // namespace

void MainThreadQueue::Install() {
    QueueState& q = Q();
    // Zero stands for "not hooked", which is what makes repeated calls harmless.
    if (q.hookId == 0) q.hookId = PlayerLoop::AddHook(LoopPhase::FrameStart, [] { Drain(); });
}

void MainThreadQueue::Post(std::function<void()> action) {
    // Calling an empty std::function would throw in Drain, so it is not queued.
    if (!action) return;
    QueueState& q = Q();
    std::lock_guard lock(q.mutex);
    q.actions.push_back(std::move(action));
}

void MainThreadQueue::Drain() {
    QueueState& q = Q();
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        // The swap empties the queue under the lock and the actions run without it, so an action
        // can call Post without deadlocking.
        batch.swap(q.actions);
    }
    for (auto& action : batch) {
        try {
            action();
        } catch (const std::exception& error) {
            Debug::LogException(error);
        }
    }
}

std::size_t MainThreadQueue::pendingCount() {
    std::lock_guard lock(Q().mutex);
    return Q().actions.size();
}

void MainThreadQueue::Clear() {
    std::lock_guard lock(Q().mutex);
    Q().actions.clear();
}

}  // namespace engine
