#pragma once
// A reporting utility kept in the scene: posts one text and, only when asked, the files of the
// data folder (top level only) to the configured report endpoint, and logs the server's answer.
#include <map>
#include <string>
#include <string_view>

#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class UploadReporter : public SceneSingleton<UploadReporter> {
public:
    // The endpoint's name in the service configuration.
    static constexpr std::string_view kEndpointName = "report";
    static constexpr std::string_view kTextField = "report";
    static constexpr std::string_view kFileField = "file";

    std::map<std::string, std::string> values;
    // The configured report endpoint when the component was created; empty when none.
    std::string uploadUrl;

    UploadReporter();

    // Starts the upload: the text, and with attachFiles every file directly in the data folder.
    void Send(std::string text, bool attachFiles = false);

    // {"key":"value","key":"value"} in the dictionary's order, texts escaped as JSON.
    static std::string DictionaryToString(const std::map<std::string, std::string>& dictionary);

private:
    IEnumerator Upload(std::string text, bool attachFiles);
};

ENGINE_REFLECT_DECLARE(UploadReporter);

}  // namespace longhaul
