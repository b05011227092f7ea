#pragma once
// The device's cloud back end: a key-value store and a document folder. By default there is no
// cloud: the store holds no keys and ignores writes, and documents live in the local persistent
// data folder. A folder-backed cloud is switched on by UseFolder (tests) or by naming a folder in
// the environment variable kFolderVariable before the first use.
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

    // A document name checked to stay inside the document folder; std::invalid_argument else.
    static std::filesystem::path DocumentPath(std::string_view name);
};

}  // namespace engine
