#include "platform/io/WriteProbe.h"

#include <atomic>
#include <mutex>

#include "platform/core/Reset.h"

namespace engine {
namespace {

struct Hooks {
    std::mutex mutex;
    std::atomic<bool> any{false};
    WriteProbe::Hook hook;
};

Hooks& H() {
    static Hooks hooks;
    return hooks;
}

ResetHook probeReset([] { WriteProbe::SetHook(nullptr); });

}  // namespace

void WriteProbe::SetHook(Hook hook) {
    Hooks& hooks = H();
    std::lock_guard lock(hooks.mutex);
    hooks.hook = std::move(hook);
    hooks.any = static_cast<bool>(hooks.hook);
}

int WriteProbe::Fault(const std::filesystem::path& path, Step step) {
    Hooks& hooks = H();
    if (!hooks.any) return 0;
    Hook hook;
    {
        std::lock_guard lock(hooks.mutex);
        hook = hooks.hook;
    }
    return hook ? hook(path, step) : 0;
}

}  // namespace engine
