#pragma once
#include <filesystem>

namespace engine {

// Process-wide set-up and reset of the platform.
class Engine {
public:
    // Destroys every object and scene without running their messages, clears every registered
    // static, puts the clock at zero and leaves one untitled active scene. When `dataFolder` is
    // given, the persistent data path points there.
    static void Reset(const std::filesystem::path& dataFolder = {});
};

}  // namespace engine
