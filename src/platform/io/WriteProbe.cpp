/*
 * Holds the single test hook for file writes. Fault copies the hook out of its holder and calls
 * the copy unlocked; with no hook it returns 0, which lets the step run.
 */
#include "platform/io/WriteProbe.h"

#include "platform/core/Reset.h"
#include "platform/io/ProbeHook.h"

namespace engine {
namespace {

ProbeHook<WriteProbe::Hook>& Holder() {
    static ProbeHook<WriteProbe::Hook> holder;
    return holder;
}

ResetHook probeReset([] { Holder().Set(nullptr); });

}  // namespace

void WriteProbe::SetHook(Hook hook) { Holder().Set(std::move(hook)); }

int WriteProbe::Fault(const std::filesystem::path& path, Step step) {
    const Hook hook = Holder().Get();
    return hook ? hook(path, step) : 0;
}

}  // namespace engine
