/*
 * Sends the saved photo to the configured endpoint and shares a link built from the server's
 * answer. Upload checks the file and both addresses first, suspends once while the request runs,
 * then passes the answer through PhotoNameFromReply and PercentEncode. Each failed step logs a
 * message and ends the coroutine, so sharing happens only after all of them succeed.
 */
#include "game/services/PhotoUploader.h"

#include <filesystem>
#include <utility>

#include "game/services/FacebookService.h"
#include "platform/io/FileUtil.h"
#include "platform/services/ServiceConfig.h"
#include "platform/services/WebRequest.h"

namespace longhaul {
namespace {

constexpr std::string_view kNotUploaded = "Photo not uploaded: ";

// Plain ASCII ranges, independent of the locale. PhotoNameFromReply and PercentEncode both use it,
// so an accepted name passes through the encoding unchanged.
bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<std::string> PhotoUploader::PhotoNameFromReply(std::string_view reply) {
    while (!reply.empty() && IsBlank(reply.front())) reply.remove_prefix(1);
    while (!reply.empty() && IsBlank(reply.back())) reply.remove_suffix(1);
    // The length is measured after the blanks are dropped. "a..b" needs its own test because each
    // of its characters is allowed.
    if (reply.empty() || reply.size() > kMaxNameLength || reply.find("..") != std::string_view::npos) return std::nullopt;
    for (char c : reply) {
        if (!IsNameCharacter(c)) return std::nullopt;
    }
    return std::string(reply);
}

std::string PhotoUploader::PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        if (IsNameCharacter(c) || c == '~') {
            out += c;
        } else {
            // As unsigned, the byte gives two table indexes from 0 to 15: C3 becomes %C3. A
            // negative char would index outside the table.
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

IEnumerator PhotoUploader::Upload() {
    const std::filesystem::path photo = std::filesystem::path(Application::persistentDataPath()) / kPhotoFileName;
    if (!FileUtil::FileExists(photo)) {
        Debug::LogError(std::string(kNotUploaded) + "there is no photo at " + photo.string());
        co_return;
    }
    auto bytes = FileUtil::ReadAllBytes(photo, kMaxPhotoBytes);
    if (!bytes || bytes->empty()) {
        // The error text exists only when the read failed; an empty file is a successful read and
        // needs its own message.
        Debug::LogError(std::string(kNotUploaded) + (bytes ? "the photo file is empty" : bytes.error()));
        co_return;
    }
    const ServiceConfig& config = ServiceConfig::Current();
    const std::string endpoint = config.Endpoint(kEndpointName);
    const std::string linkPrefix = config.Endpoint(kLinkEndpointName);
    // The link prefix is checked before the upload too, so a refused one stops the work before
    // anything is sent. An empty string means the address is accepted.
    for (const std::string* address : {&endpoint, &linkPrefix}) {
        if (const std::string refused = WebRequest::CheckAddress(*address); !refused.empty()) {
            Debug::LogWarning(std::string(kNotUploaded) + refused);
            co_return;
        }
    }

    WebForm form;
    // The photo's bytes are moved into the form, so bytes must not be used after this.
    form.AddBinaryData(std::string(kFileField), std::move(*bytes), std::string(kUploadFileName),
                       std::string(kContentType));
    auto request = WebRequest::Post(endpoint, std::move(form));
    // The coroutine waits here; the error and text of the request are read only after it resumes.
    co_yield request;
    if (!request->error().empty()) {
        Debug::LogWarning("Photo upload failed: " + request->error());
        co_return;
    }
    const std::optional<std::string> name = PhotoNameFromReply(request->text());
    if (!name) {
        Debug::LogError("Photo upload answer refused: it is not a plain photo name; nothing is shared");
        co_return;
    }
    // Looked up after the upload, so a missing service costs only the sharing.
    Ref<FacebookService> social = FacebookService::GetInstance();
    if (!social) {
        Debug::LogError("Photo uploaded but not shared: there is no social service");
        co_return;
    }
    social->ShareLink(linkPrefix + PercentEncode(*name));
}

}  // namespace longhaul
