#pragma once
#include <filesystem>

namespace engine {

// Process-wide set-up and reset of the platform.
class Engine {
public:
    // Destroys every object and scene without running their messages, clears every registered
    // static, puts the clock at zero and leaves one untitled active scene. When `dataFolder` is
    // given, the persistent data path points there. Then registers the platform's types.
    static void Reset(const std::filesystem::path& dataFolder = {});

    // Registers the types of every platform module, in a fixed order (reflect, math, core,
    // assets, video), so that content files can name them. Registering again changes nothing.
    static void RegisterTypes();
};

}  // namespace engine
