#include "platform/scene/SceneFile.h"

namespace engine {

bool SceneFile::LoadInto(const std::filesystem::path& file, int, std::string& error) {
    error = "scene files are not readable yet: " + file.string();
    return false;
}

}  // namespace engine
