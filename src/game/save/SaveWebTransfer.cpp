/*
 * Builds form posts for the endpoint, sends them and interprets the replies. Each public request
 * adds a mode word to the common fields and passes the form to Send, which stores the request,
 * waits for it, and sets the error fields and then isDone. The result methods read from that
 * stored request, so callers must let the coroutine finish first; the checks only log and let the
 * call go on.
 */
#include "game/save/SaveWebTransfer.h"

#include "game/save/Md5Digest.h"
#include "game/save/SaveApi.h"

namespace longhaul {

SaveWebTransfer::SaveWebTransfer(std::string_view identifier) : settings(SaveSettings::FromIdentifier(identifier)) {}

SaveWebTransfer::SaveWebTransfer(std::string_view identifier, const SaveSettings& base)
    : settings(SaveSettings::CopyWithIdentifier(base, identifier)) {}

std::string SaveWebTransfer::address() const {
    const std::string& raw = settings.identifier.raw;
    // Without a '?' find returns npos and the whole text is kept; "api?tag=profile" becomes "api".
    return raw.substr(0, raw.find('?'));
}

// ---- forms ------------------------------------------------------------------------------

WebForm SaveWebTransfer::BaseForm() const {
    WebForm form;
    form.AddField(std::string(SaveSettings::kWebFilenameKey), settings.webFilename);
    form.AddField(std::string(SaveSettings::kTagKey), settings.tag());
    form.AddField(std::string(kUsernameField), settings.webUsername);
    // With passwordIsHashed set the stored text goes out as it is. Leaving the flag false for a
    // password that is already a digest would hash it twice.
    form.AddField(std::string(SaveSettings::kHashedPasswordKey),
                  passwordIsHashed ? settings.webPassword : Md5Digest::ComputeHex(settings.webPassword));
    return form;
}

void SaveWebTransfer::AddTarget(WebForm& form) const {
    // Tells the endpoint whether one tag or the whole file is meant, so a Delete with an empty tag
    // targets the file. Uploads and list requests do not send this field.
    form.AddField(std::string(kTargetField), settings.tag().empty() ? kFileWord : kTagWord);
}

IEnumerator SaveWebTransfer::Send(WebForm form) {
    // Stored before the wait, so the progress getters and CheckRequestDone can see the running
    // request.
    request = WebRequest::Post(address(), std::move(form));
    co_yield request;
    // Must follow the wait, since it reads the finished reply, and precede isDone, so code that
    // polls isDone finds the error fields already set.
    ReadReply();
    isDone = true;
}

IEnumerator SaveWebTransfer::SendUpload(std::vector<uint8_t> bytes) {
    WebForm form = BaseForm();
    form.AddField(std::string(kModeField), kUploadWord);
    form.AddBinaryData(std::string(kDataField), std::move(bytes));
    co_yield Send(std::move(form));
}

// ---- requests ---------------------------------------------------------------------------

IEnumerator SaveWebTransfer::UploadBytes(std::vector<uint8_t> bytes) {
    // An earlier request still under way only causes a log line; Send then puts the new request in
    // its place.
    CheckRequestDone();
    co_yield SendUpload(std::move(bytes));
}

IEnumerator SaveWebTransfer::UploadText(std::string text) {
    CheckRequestDone();
    // Copies the characters byte for byte, with no terminator or length added.
    co_yield SendUpload(std::vector<uint8_t>(text.begin(), text.end()));
}

IEnumerator SaveWebTransfer::UploadImage(const Ref<Texture2D>& texture) {
    CheckRequestDone();
    // A null texture is still posted, with an empty data field.
    std::vector<uint8_t> png = texture ? texture->EncodeToPNG() : std::vector<uint8_t>();
    co_yield SendUpload(std::move(png));
}

IEnumerator SaveWebTransfer::UploadFile(std::string localIdentifier) {
    CheckRequestDone();
    co_yield SendUpload(SaveApi::LoadRaw(localIdentifier));
}

IEnumerator SaveWebTransfer::Download() {
    CheckRequestDone();
    WebForm form = BaseForm();
    form.AddField(std::string(kModeField), kDownloadWord);
    AddTarget(form);
    // The reply stays in the request; nothing is stored locally until SaveToFile or AppendToFile
    // is called.
    co_yield Send(std::move(form));
}

IEnumerator SaveWebTransfer::Delete() {
    CheckRequestDone();
    WebForm form = BaseForm();
    form.AddField(std::string(kModeField), kDeleteWord);
    AddTarget(form);
    co_yield Send(std::move(form));
}

IEnumerator SaveWebTransfer::RequestList() {
    CheckRequestDone();
    WebForm form = BaseForm();
    form.AddField(std::string(kModeField), kListWord);
    // The names in the reply are split by GetListLines.
    co_yield Send(std::move(form));
}

// ---- replies and results ----------------------------------------------------------------

bool SaveWebTransfer::ReadReply() {
    // Cleared first so that an error from an earlier reply cannot show up in this one.
    isError = false;
    errorMessage.clear();
    errorCode.clear();
    if (!request) return false;
    // A transport error is tested before the body and wins over any endpoint code in it.
    if (!request->error().empty()) {
        isError = true;
        errorMessage = std::string(kTransportErrorPrefix) + request->error();
        errorCode = std::string(kTransportErrorCode);
        return true;
    }
    const std::string text = request->text();
    // Only a body of exactly two bytes can be an endpoint error: "NF" sets the error fields, while
    // "NF" plus a line break counts as data. Two-byte data equal to a listed code is taken as that
    // error.
    if (text.size() != 2) return false;
    for (const EndpointError& e : kEndpointErrors) {
        if (text == e.code) {
            isError = true;
            errorCode = text;
            errorMessage = std::string(e.message);
            return true;
        }
    }
    return false;
}

void SaveWebTransfer::CheckRequestDone() const {
    // Having no request yet is not reported here; CheckHasData does log in that case, because the
    // bytes are empty.
    if (request && !request->isDone()) Debug::LogError("The web request of this save transfer has not finished yet");
}

void SaveWebTransfer::CheckHasData() const {
    if (GetDownloadedBytes().empty()) Debug::LogError("The web request of this save transfer returned no data");
}

std::vector<uint8_t> SaveWebTransfer::GetBytes() const {
    CheckRequestDone();
    CheckHasData();
    return GetDownloadedBytes();
}

Ref<Texture2D> SaveWebTransfer::LoadImage() const {
    std::vector<uint8_t> bytes = GetBytes();
    auto texture = Object::Create<Texture2D>(1, 1);
    texture->LoadImage(bytes);
    return texture;
}

void SaveWebTransfer::SaveToFile(std::string_view localIdentifier) const {
    // The settings come from the local identifier, because this transfer's own settings describe
    // the endpoint.
    SaveToFile(localIdentifier, SaveSettings::FromIdentifier(localIdentifier));
}

void SaveWebTransfer::SaveToFile(std::string_view localIdentifier, const SaveSettings& localSettings) const {
    // The bytes are copied out of the request before the local data is deleted.
    std::vector<uint8_t> bytes = GetBytes();
    SaveApi::Delete(localIdentifier, localSettings);
    SaveApi::SaveRaw(bytes, localIdentifier, localSettings);
}

void SaveWebTransfer::AppendToFile(std::string_view localIdentifier) const {
    AppendToFile(localIdentifier, SaveSettings::FromIdentifier(localIdentifier));
}

void SaveWebTransfer::AppendToFile(std::string_view localIdentifier, const SaveSettings& localSettings) const {
    // Unlike SaveToFile, this deletes nothing first.
    SaveApi::AppendRaw(GetBytes(), localIdentifier, localSettings);
}

std::vector<std::string> SaveWebTransfer::GetListLines() const {
    std::vector<std::string> lines;
    const std::string text = GetText();
    size_t start = 0;
    // Empty lines are dropped: "a", two line breaks and "b" give "a" and "b". Only the line feed
    // is cut, so a carriage return before it stays in the line. At the end of the text start
    // becomes size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string SaveWebTransfer::GetText() const { return request ? request->text() : std::string(); }

std::vector<uint8_t> SaveWebTransfer::GetDownloadedBytes() const {
    // Before the first request the result is empty, which is also what an empty reply gives.
    return request ? request->bytes() : std::vector<uint8_t>();
}

// Zero until Send has stored a request.
float SaveWebTransfer::GetProgress() const { return request ? request->progress() : 0.0f; }
float SaveWebTransfer::GetUploadProgress() const { return request ? request->uploadProgress() : 0.0f; }

}  // namespace longhaul
