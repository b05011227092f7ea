/*
 * Maps keys and documents onto files below one cloud folder, which comes from UseFolder or, at the
 * first query, from the environment. Key calls stop at enabled() when there is no folder, while
 * document calls go through DocumentPath, which checks the name and falls back to the local data
 * folder. Download state is held in files as well: a marker with the document's name means it is
 * still on its way, and WaitForDownload polls for that marker to go. The folder and the wait time
 * sit in one global without a lock.
 */
#include "platform/services/CloudStore.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "platform/core/Reset.h"
#include "platform/io/Application.h"
#include "platform/io/FileUtil.h"

namespace engine {
namespace {

struct CloudState {
    // Tells "not looked up yet" from "looked up and no cloud", since the folder is empty in both
    // cases.
    bool resolved = false;
    std::filesystem::path folder;  // empty: no cloud
    std::chrono::milliseconds downloadWait = CloudStore::kDefaultDownloadWait;
};

CloudState state;
// Also clears resolved, so the environment variable is read again at the next use.
static ResetHook stateReset([] { state = CloudState{}; });

const std::filesystem::path& Folder() {
    if (!state.resolved) {
        state.resolved = true;
        // An unset variable and an empty one both mean no cloud. The folder is not created here,
        // so the writers create the subfolders they need.
        if (const char* folder = std::getenv(CloudStore::kFolderVariable); folder && *folder) state.folder = folder;
    }
    return state.folder;
}

// Keys become file names as hex text, so any key text is safe.
std::filesystem::path KeyPath(std::string_view key) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // The prefix gives even the empty key a valid file name. Key "a/b" becomes "k612f62".
    std::string name = "k";
    // Unsigned matters: a signed byte above 127 would shift to a negative index into kDigits.
    for (unsigned char c : key) {
        name += kDigits[c >> 4];
        name += kDigits[c & 15];
    }
    return Folder() / CloudStore::kKeyFolder / name;
}

// A view, not a copy: the text must outlive the span.
std::span<const uint8_t> TextBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

void CloudStore::UseFolder(const std::filesystem::path& folder) {
    // Set for an empty path too, otherwise the next Folder() call could switch the cloud back on
    // from the environment.
    state.resolved = true;
    state.folder = folder;
    if (!folder.empty()) {
        FileUtil::CreateDirectories(folder / kKeyFolder);
        FileUtil::CreateDirectories(folder / kDocumentFolder);
    }
}

bool CloudStore::enabled() { return !Folder().empty(); }

bool CloudStore::HasKey(std::string_view key) { return enabled() && FileUtil::FileExists(KeyPath(key)); }

std::optional<std::string> CloudStore::GetString(std::string_view key) {
    if (!HasKey(key)) return std::nullopt;
    auto text = FileUtil::ReadAllText(KeyPath(key));
    // A key whose file cannot be read looks the same to the caller as a missing key.
    if (!text) return std::nullopt;
    return *text;
}

void CloudStore::SetString(std::string_view key, std::string_view value) {
    if (!enabled()) return;
    FileUtil::CreateDirectories(Folder() / kKeyFolder);
    const FileStatus status = FileUtil::WriteAllBytes(KeyPath(key), TextBytes(value));
    if (!status) throw std::runtime_error("Writing a cloud key failed: " + status.error());
}

void CloudStore::Remove(std::string_view key) {
    if (HasKey(key)) FileUtil::Delete(KeyPath(key));
}

void CloudStore::RemoveAll() {
    if (!enabled()) return;
    // Removes just the key folder; documents and download markers stay.
    FileUtil::DeleteDirectory(Folder() / kKeyFolder, true);
    FileUtil::CreateDirectories(Folder() / kKeyFolder);
}

bool CloudStore::Synchronize() { return enabled(); }

std::filesystem::path CloudStore::documentFolder() {
    if (!enabled()) return Application::persistentDataPath();
    return Folder() / kDocumentFolder;
}

std::filesystem::path CloudStore::DocumentPath(std::string_view name) {
    const std::filesystem::path relative(name);
    if (!FileUtil::IsRelativeInside(name)) {
        // Only picks the wording of the error: a refused "../save" must "not leave its folder", a
        // refused "/save" must "be relative".
        const bool climbs = std::find(relative.begin(), relative.end(), "..") != relative.end();
        throw std::invalid_argument(std::string("A cloud document name must ") +
                                    (climbs ? "not leave its folder" : "be relative") + ": '" + std::string(name) + "'");
    }
    return documentFolder() / relative;
}

bool CloudStore::DocumentExists(std::string_view name) { return FileUtil::FileExists(DocumentPath(name)); }

std::optional<std::vector<uint8_t>> CloudStore::ReadDocument(std::string_view name) {
    const std::filesystem::path path = DocumentPath(name);
    if (!FileUtil::FileExists(path)) return std::nullopt;
    auto bytes = FileUtil::ReadAllBytes(path);
    if (!bytes) return std::nullopt;
    return *bytes;
}

bool CloudStore::IsInCloud(std::string_view name) { return enabled() && DocumentExists(name); }

// The marker of a downloading document, beside the documents; the name is checked like theirs.
static std::filesystem::path PendingPath(std::string_view name) {
    // Called for its exception alone; the path it returns is not needed.
    CloudStore::DocumentPath(name);
    return Folder() / CloudStore::kPendingFolder / std::filesystem::path(name);
}

bool CloudStore::IsDownloaded(std::string_view name) {
    // IsInCloud comes first, so no marker path is built from an empty folder while the cloud is
    // off.
    return IsInCloud(name) && !FileUtil::FileExists(PendingPath(name));
}

void CloudStore::SetDownloadPending(std::string_view name, bool pending) {
    if (!enabled()) return;
    const std::filesystem::path marker = PendingPath(name);
    if (!pending) {
        FileUtil::Delete(marker);
        return;
    }
    // Names may contain folders: the marker for "saves/slot1" needs "pending/saves" to exist.
    FileUtil::CreateDirectories(marker.parent_path());
    const FileStatus status = FileUtil::WriteAllBytes(marker, {});
    if (!status) throw std::runtime_error("Marking the cloud document '" + std::string(name) + "' failed: " + status.error());
}

bool CloudStore::WaitForDownload(std::string_view name) {
    using Clock = std::chrono::steady_clock;
    // A steady clock keeps changes to the system time from moving the deadline.
    const Clock::time_point deadline = Clock::now() + state.downloadWait;
    for (;;) {
        // Tested before the deadline, so a wait of zero still gets one check.
        if (IsDownloaded(name)) return true;
        // A document that is not in the cloud fails at once instead of using up the whole wait.
        if (!IsInCloud(name) || Clock::now() >= deadline) return false;
        // Polls every 20 ms, but with 5 ms left it sleeps only 5. A remainder that has just turned
        // negative makes the sleep return at once.
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(20), deadline - Clock::now()));
    }
}

std::chrono::milliseconds CloudStore::downloadWait() { return state.downloadWait; }

void CloudStore::SetDownloadWait(std::chrono::milliseconds wait) {
    // A negative wait becomes zero, which makes WaitForDownload a single check without sleeping.
    state.downloadWait = std::max(wait, std::chrono::milliseconds(0));
}

void CloudStore::WriteDocument(std::string_view name, std::span<const uint8_t> bytes) {
    const std::filesystem::path path = DocumentPath(name);
    // Creates the folders a name such as "saves/slot1" needs, in the cloud or in the local data
    // folder.
    FileUtil::CreateDirectories(path.parent_path());
    const FileStatus status = FileUtil::WriteAllBytes(path, bytes);
    if (!status) throw std::runtime_error("Writing the cloud document '" + std::string(name) + "' failed: " + status.error());
}

}  // namespace engine
