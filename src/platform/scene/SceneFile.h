#pragma once
#include <filesystem>
#include <string>

namespace engine {

// Reads scene and prefab files of the content pack (JSON) and builds their objects through the
// type registry. See docs in SceneFile.cpp for the format.
class SceneFile {
public:
    // Builds every object of a scene file into the scene with that handle. On failure returns
    // false with the reason (file, object path and field) in `error`, and leaves no object of
    // the file behind.
    static bool LoadInto(const std::filesystem::path& file, int sceneHandle, std::string& error);
};

}  // namespace engine
