#pragma once
// Save files kept in the local persistent data folder or, while CloudPrefs::useCloud is on, in the
// cloud document folder (platform/services/CloudStore.h) under their name plus cloudSuffix.
// Names are relative to those folders; names that could leave them or change a save identifier
// ('?', '&', '=', "..", absolute paths) are refused with std::invalid_argument.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/services/CloudPrefs.h"
#include "game/save/SaveApi.h"
#include "game/save/SaveReader.h"

namespace longhaul {

class CloudFiles {
public:
    static constexpr std::string_view cloudSuffix = ".cloud";
    static constexpr std::string_view kSaveExtension = ".sav";

    static bool GetUseCloud() { return CloudPrefs::useCloud; }
    static bool Exists(std::string_view name, bool forceCloud = false);
    static bool ExistsInCloud(std::string_view name);
    static bool ExistsLocal(std::string_view name);
    static bool Synchronize(bool force = false);
    static void WriteAllBytes(std::span<const uint8_t> bytes, std::string_view name);
    // Atomic: a temporary file in the same folder renamed over the target.
    static void WriteLocalBytes(std::span<const uint8_t> bytes, std::string_view name);
    // The cloud document while the cloud is in use and it exists, else the local file.
    static std::vector<uint8_t> ReadAllBytes(std::string_view name);
    // SaveIOException when the local file is missing.
    static std::vector<uint8_t> ReadLocalBytes(std::string_view name);
    static std::vector<uint8_t> LoadLocalSaveBytes(std::string_view name);
    // Copies nothing when the source is missing or empty.
    static void CopyLocalFile(std::string_view source, std::string_view destination);
    // Errors are ignored.
    static void DeleteLocalFolder(std::string_view name);

    // A checked relative name (see the header comment); returns it unchanged.
    static std::string_view CheckName(std::string_view name);
    // The identifier of the local save file `name` + kSaveExtension with the entry `tag`.
    static std::string SaveIdentifier(std::string_view name, std::string_view tag);

    // Saves the value into the local save file and, while the cloud is in use, mirrors the whole
    // file to its cloud document.
    template <class T>
    static void Save(const T& value, std::string_view name, std::string_view tag) {
        const std::string identifier = SaveIdentifier(name, tag);
        SaveApi::Save(value, identifier);
        if (CloudPrefs::useCloud) MirrorToCloud(name);
    }
    // Reads the value from the cloud document while the cloud is in use and it exists, else from
    // the local save file.
    template <class T>
    static T Load(std::string_view name, std::string_view tag) {
        const std::string identifier = SaveIdentifier(name, tag);
        if (CloudPrefs::useCloud && ExistsInCloud(SaveFileName(name))) {
            SaveReader reader(ReadCloudBytes(SaveFileName(name)), SaveApi::SettingsFor(identifier));
            return reader.Read<T>(tag);
        }
        return SaveApi::Load<T>(identifier);
    }

private:
    static std::string SaveFileName(std::string_view name) { return std::string(name) + std::string(kSaveExtension); }
    static void MirrorToCloud(std::string_view name);
    static std::vector<uint8_t> ReadCloudBytes(std::string_view name);
};

}  // namespace longhaul
