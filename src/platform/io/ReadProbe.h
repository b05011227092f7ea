#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

namespace engine {

// Test hooks of the readers: faults injected into FileUtil's reads, and the sizes that readers
// and decoders are about to allocate from what a file states. Both are unset by default (and by
// Engine::Reset); unset, each costs one atomic load.
class ReadProbe {
public:
    enum class Step { Open, Read };
    // Returns an errno to fail that step of reading `path` with, or 0 to let it run.
    using FaultHook = std::function<int(const std::filesystem::path& path, Step step)>;
    // Told of each buffer a reader (`who`) is about to allocate, in bytes.
    using AllocationHook = std::function<void(std::string_view who, std::size_t bytes)>;

    static void SetFaultHook(FaultHook hook);
    static void SetAllocationHook(AllocationHook hook);

    // For the readers: the injected errno for this step, or 0.
    static int Fault(const std::filesystem::path& path, Step step);
    static void NoteAllocation(std::string_view who, std::size_t bytes);
};

}  // namespace engine
