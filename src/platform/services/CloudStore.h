#pragma once
// The device's cloud back end: a key-value store and a document folder. By default there is no
// cloud: the store holds no keys and ignores writes, and documents live in the local persistent
// data folder. A folder-backed cloud is switched on by UseFolder (tests) or by naming a folder in
// the environment variable kFolderVariable before the first use.
//
// A document is "in the cloud" only while a cloud is on. A document in the cloud may still be
// downloading to the device; the folder-backed cloud marks such documents with a file of the same
// name under kPendingFolder (written by a sync tool, or by SetDownloadPending in tests).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class CloudStore {
public:
    static constexpr const char* kFolderVariable = "LONGHAUL_CLOUD_FOLDER";
    static constexpr const char* kKeyFolder = "keys";
    static constexpr const char* kDocumentFolder = "documents";
    static constexpr const char* kPendingFolder = "pending";
    // How long WaitForDownload waits unless told otherwise.
    static constexpr std::chrono::milliseconds kDefaultDownloadWait{5000};

    // Turns the folder-backed cloud on (created when missing), or off with an empty path.
    static void UseFolder(const std::filesystem::path& folder);
    static bool enabled();

    // --- key-value store (no keys and no effect while off) -------------------------------------
    static bool HasKey(std::string_view key);
    static std::optional<std::string> GetString(std::string_view key);
    static void SetString(std::string_view key, std::string_view value);
    static void Remove(std::string_view key);
    static void RemoveAll();
    // True when the store is there and its data reached the disk.
    static bool Synchronize();

    // --- documents (names are relative; ".." and absolute names are refused) --------------------
    static std::filesystem::path documentFolder();
    static bool DocumentExists(std::string_view name);
    static std::optional<std::vector<uint8_t>> ReadDocument(std::string_view name);
    // Atomic write; throws std::runtime_error when the write fails.
    static void WriteDocument(std::string_view name, std::span<const uint8_t> bytes);

    // True while a cloud is on and the document exists there.
    static bool IsInCloud(std::string_view name);
    // In the cloud and no longer downloading.
    static bool IsDownloaded(std::string_view name);
    // Marks a document of the folder-backed cloud as still downloading (or no longer); no effect
    // without a cloud.
    static void SetDownloadPending(std::string_view name, bool pending);
    // Waits, blocking, until the document is downloaded or downloadWait() has passed; true when
    // it is downloaded.
    static bool WaitForDownload(std::string_view name);
    static std::chrono::milliseconds downloadWait();
    static void SetDownloadWait(std::chrono::milliseconds wait);

    // A document name checked to stay inside the document folder; std::invalid_argument else.
    static std::filesystem::path DocumentPath(std::string_view name);
};

}  // namespace engine
