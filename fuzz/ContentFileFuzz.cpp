// Content files (scenes, prefabs, data assets) from arbitrary bytes: the loaders must turn every
// input into a built object or an error, never a crash, a hang or unbounded memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/flow/GameTypes.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Application.h"
#include "platform/io/Debug.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"

namespace {

namespace fs = std::filesystem;

fs::path g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Engine::Reset();
    longhaul::RegisterGameTypes();
    // Log lines would drown the fuzzer's own output.
    engine::Debug::SetSink([](const engine::LogEntry&) {});
    g_folder = fs::temp_directory_path() / ("longhaul-content-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(g_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path file = g_folder / "input.json";
    {
        // A plain write: the atomic, flushed one would cost most of each run.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) return 0;
    }
    std::string error;
    if (auto asset = engine::SceneFile::LoadDataAsset(file, error)) engine::Object::DestroyImmediate(asset);
    if (auto prefab = engine::SceneFile::LoadPrefab(file, error)) engine::Object::DestroyImmediate(prefab);
    engine::SceneManager::SetBuildList({{"Fuzz", file, {}}});
    engine::SceneManager::LoadScene("Fuzz", engine::LoadSceneMode::Single);
    return 0;
}
