/*
 * Appends JSON values to a text file and reads them back, one value per line. Both directions
 * resolve the path inside the data folder first and report failure through their result.
 */
#include "platform/services/JsonLinesLog.h"

#include <sstream>
#include <string>

#include "platform/io/Application.h"

namespace engine {
namespace {

FileResult<FileUtil::Path> Resolve(std::string_view relativePath) {
    return FileUtil::ResolveInside(Application::persistentDataPath(), relativePath);
}

}  // namespace

// The negative indent keeps the dump on one line, and line breaks inside texts are escaped, so
// ReadAll can split the file at newlines.
FileStatus JsonLinesLog::Append(std::string_view relativePath, const nlohmann::json& line) {
    auto path = Resolve(relativePath);
    if (!path) return FileStatus::Failure(path.error());
    if (FileStatus made = FileUtil::CreateDirectories(path->parent_path()); !made) return made;
    // Invalid UTF-8 in a text is replaced rather than ending the record.
    return FileUtil::AppendAllText(*path, line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

FileResult<std::vector<nlohmann::json>> JsonLinesLog::ReadAll(std::string_view relativePath) {
    auto path = Resolve(relativePath);
    if (!path) return FileStatus::Failure(path.error());
    std::vector<nlohmann::json> lines;
    // A log that was never written is a success with no lines, unlike a file that exists but
    // cannot be read.
    if (!FileUtil::FileExists(*path)) return lines;
    auto text = FileUtil::ReadAllText(*path);
    if (!text) return FileStatus::Failure(text.error());
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        try {
            lines.push_back(nlohmann::json::parse(line));
        } catch (const nlohmann::json::exception& error) {
            // One bad line fails the whole read, and the lines parsed before it are not returned.
            return FileStatus::Failure(path->string() + ": a line is not JSON: " + error.what());
        }
    }
    return lines;
}

}  // namespace engine
