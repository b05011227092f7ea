/*
 * Posts a text report, and on request the files of the data folder, as one web form. Send starts
 * the Upload coroutine, which checks the address, gathers the form, posts it once and logs the
 * outcome. Each failure ends in the log: the caller gets no result back.
 */
#include "game/services/UploadReporter.h"

#include <utility>

#include "game/services/JsonNode.h"
#include "platform/io/FileUtil.h"
#include "platform/reflect/Reflect.h"
#include "platform/services/ServiceConfig.h"
#include "platform/services/WebRequest.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(UploadReporter, "UploadReporter", Base<MonoBehaviour>());

UploadReporter::UploadReporter() : uploadUrl(ServiceConfig::Current().Endpoint(kEndpointName)) {}

// The text is moved into the coroutine's own parameter, so it outlives this call while the upload
// waits.
void UploadReporter::Send(std::string text, bool attachFiles) { StartCoroutine(Upload(std::move(text), attachFiles)); }

std::string UploadReporter::DictionaryToString(const std::map<std::string, std::string>& dictionary) {
    // The compact form of a JSON object opens and closes with these.
    std::string text = "{";
    // The comma goes before each pair but the first, so an empty map gives {} and two pairs give
    // {"a":"1","b":"2"}.
    bool first = true;
    for (const auto& [key, value] : dictionary) {
        if (!first) text += ",";
        first = false;
        text += "\"" + JsonNode::Escape(key) + "\":\"" + JsonNode::Escape(value) + "\"";
    }
    return text + "}";
}

IEnumerator UploadReporter::Upload(std::string text, bool attachFiles) {
    co_yield WaitForEndOfFrame{};
    // A non-empty string is the reason for refusal; checking first avoids reading files for an
    // address that cannot be used.
    if (const std::string refused = WebRequest::CheckAddress(uploadUrl); !refused.empty()) {
        Debug::LogWarning("Report not sent: " + refused);
        co_return;
    }
    WebForm form;
    form.AddField(std::string(kTextField), text);
    if (attachFiles) {
        auto files = FileUtil::ListFiles(Application::persistentDataPath());
        if (!files) {
            Debug::LogError("Report not sent: " + files.error());
            co_return;
        }
        int index = 0;
        for (const auto& path : *files) {
            // One unreadable file gives up the whole report: the post comes after this loop, so
            // nothing partial is sent.
            auto bytes = FileUtil::ReadAllBytes(path);
            if (!bytes) {
                Debug::LogError("Report not sent: " + bytes.error());
                co_return;
            }
            form.AddBinaryData(std::string(kFileField), std::move(*bytes), path.filename().string());
            Debug::Log("Report: attached file " + std::to_string(index++));
        }
    }
    auto request = WebRequest::Post(uploadUrl, std::move(form));
    co_yield request;
    if (request->error().empty()) {
        Debug::Log("Report answer: " + request->text());
    } else {
        Debug::LogWarning("Report upload failed: " + request->error());
    }
}

}  // namespace longhaul
