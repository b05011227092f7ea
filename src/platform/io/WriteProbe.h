#pragma once
#include <filesystem>
#include <functional>

namespace engine {

// Test hook of FileUtil's writes: told of each step of a write before it is taken, so that a
// test can fail that step (an errno) or end the process there. Unset by default (and by
// Engine::Reset); unset, each step costs one atomic load.
class WriteProbe {
public:
    // The steps of an atomic whole-file write (create the temporary, write it, flush it, close
    // it, rename it over the target, flush the folder), and the folder and move operations.
    enum class Step { Create, Write, Sync, Close, Rename, SyncFolder, MakeFolder, Move };
    // Returns an errno to fail the step on `path` with, or 0 to let it run.
    using Hook = std::function<int(const std::filesystem::path& path, Step step)>;

    static void SetHook(Hook hook);
    // For the writers: the injected errno for this step, or 0.
    static int Fault(const std::filesystem::path& path, Step step);
};

}  // namespace engine
