#include "platform/io/ReadProbe.h"

#include <atomic>
#include <mutex>

#include "platform/core/Reset.h"

namespace engine {
namespace {

struct Hooks {
    std::mutex mutex;
    std::atomic<bool> any{false};
    ReadProbe::FaultHook fault;
    ReadProbe::AllocationHook allocation;
};

Hooks& H() {
    static Hooks hooks;
    return hooks;
}

void UpdateAny(Hooks& hooks) { hooks.any = static_cast<bool>(hooks.fault) || static_cast<bool>(hooks.allocation); }

ResetHook probeReset([] {
    Hooks& hooks = H();
    std::lock_guard lock(hooks.mutex);
    hooks.fault = nullptr;
    hooks.allocation = nullptr;
    UpdateAny(hooks);
});

}  // namespace

void ReadProbe::SetFaultHook(FaultHook hook) {
    Hooks& hooks = H();
    std::lock_guard lock(hooks.mutex);
    hooks.fault = std::move(hook);
    UpdateAny(hooks);
}

void ReadProbe::SetAllocationHook(AllocationHook hook) {
    Hooks& hooks = H();
    std::lock_guard lock(hooks.mutex);
    hooks.allocation = std::move(hook);
    UpdateAny(hooks);
}

int ReadProbe::Fault(const std::filesystem::path& path, Step step) {
    Hooks& hooks = H();
    if (!hooks.any) return 0;
    FaultHook fault;
    {
        std::lock_guard lock(hooks.mutex);
        fault = hooks.fault;
    }
    return fault ? fault(path, step) : 0;
}

void ReadProbe::NoteAllocation(std::string_view who, std::size_t bytes) {
    Hooks& hooks = H();
    if (!hooks.any) return;
    AllocationHook allocation;
    {
        std::lock_guard lock(hooks.mutex);
        allocation = hooks.allocation;
    }
    if (allocation) allocation(who, bytes);
}

}  // namespace engine
