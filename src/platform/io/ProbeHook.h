#pragma once
// The holder of one test hook of the io probes (ReadProbe, WriteProbe): set and copied under a
// lock, with a flag beside it so that a caller finds an unset hook with one atomic load.
#include <atomic>
#include <mutex>
#include <utility>

namespace engine {

template <class Hook>
class ProbeHook {
public:
    void Set(Hook hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
        set_ = static_cast<bool>(hook_);
    }
    // A copy of the hook (empty when unset), to be called outside the lock.
    Hook Get() const {
        if (!set_) return {};
        std::lock_guard lock(mutex_);
        return hook_;
    }

private:
    mutable std::mutex mutex_;
    std::atomic<bool> set_{false};
    Hook hook_;
};

}  // namespace engine
