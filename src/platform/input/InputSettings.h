#pragma once
// The input configuration of the content pack (config/Input.asset.json): named axes and buttons
// with their keys by name, applied through Input::ConfigureAxis.
#include <filesystem>
#include <vector>

#include "platform/input/Input.h"

namespace engine {

class InputSettings {
public:
    // Reads a settings file. A malformed file is reported and gives false; an entry with a bad
    // field is reported with its axis and the field and left out, and the others are read.
    static bool Load(const std::filesystem::path& file, std::vector<InputAxis>& out);
    // Loads the file and configures every entry it reads; false when the file is malformed.
    static bool Apply(const std::filesystem::path& file);
    // Apply on config/Input.asset.json of the content pack.
    static bool ApplyContentSettings();
};

}  // namespace engine
