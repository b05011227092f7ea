/*
 * Holds two independent test hooks and lets file readers consult them. The setters store a hook in
 * its holder; Fault and NoteAllocation take a copy and call that, so a hook runs with no lock held
 * and may itself replace hooks. A reset empties both holders.
 */
#include "platform/io/ReadProbe.h"

#include "platform/core/Reset.h"
#include "platform/io/ProbeHook.h"

namespace engine {
namespace {

ProbeHook<ReadProbe::FaultHook>& FaultHolder() {
    static ProbeHook<ReadProbe::FaultHook> holder;
    return holder;
}

ProbeHook<ReadProbe::AllocationHook>& AllocationHolder() {
    static ProbeHook<ReadProbe::AllocationHook> holder;
    return holder;
}

ResetHook probeReset([] {
    FaultHolder().Set(nullptr);
    AllocationHolder().Set(nullptr);
});

}  // namespace

void ReadProbe::SetFaultHook(FaultHook hook) { FaultHolder().Set(std::move(hook)); }

void ReadProbe::SetAllocationHook(AllocationHook hook) { AllocationHolder().Set(std::move(hook)); }

int ReadProbe::Fault(const std::filesystem::path& path, Step step) {
    const FaultHook fault = FaultHolder().Get();
    return fault ? fault(path, step) : 0;
}

void ReadProbe::NoteAllocation(std::string_view who, std::size_t bytes) {
    const AllocationHook allocation = AllocationHolder().Get();
    if (allocation) allocation(who, bytes);
}

}  // namespace engine
