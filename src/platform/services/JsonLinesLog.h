#pragma once
// The local record of an outside service: one JSON document per line, appended to a file under
// the data folder.
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/io/FileUtil.h"

namespace engine {

class JsonLinesLog {
public:
    // Appends `line` (compact, one line) to the file at `relativePath` inside the data folder,
    // creating its folders. Refuses a path that leads outside the data folder.
    static FileStatus Append(std::string_view relativePath, const nlohmann::json& line);

    // Every line of that file, parsed; a missing file gives no lines.
    static FileResult<std::vector<nlohmann::json>> ReadAll(std::string_view relativePath);
};

}  // namespace engine
