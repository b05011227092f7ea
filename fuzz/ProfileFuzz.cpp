// A career's profile file from arbitrary bytes, read through the profile store's load path: every
// input is a profile or an error, never a crash, a hang or unbounded memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/career/GameConfig.h"
#include "game/career/SaveStore.h"
#include "game/flow/GameTypes.h"
#include "platform/core/Engine.h"
#include "platform/io/Application.h"
#include "platform/io/Debug.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kId = "fuzzfuzzfuzzfuzzfuzz";
fs::path g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Engine::Reset();
    longhaul::RegisterGameTypes();
    engine::Debug::SetSink([](const engine::LogEntry&) {});
    const fs::path data = fs::temp_directory_path() / ("longhaul-profile-fuzz-" + std::to_string(::getpid()));
    engine::Application::SetPersistentDataPath(data.string());
    longhaul::GameConfig::EnsureSaveFolders();
    g_file = data / kId / longhaul::SaveStore::kProfileFileName;
    fs::create_directories(g_file.parent_path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // A plain write: the atomic, flushed one would cost most of each run.
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) return 0;
    }
    (void)longhaul::SaveStore::TryLoadProfile(kId, longhaul::SaveStore::kProfileFileName, false);
    return 0;
}
