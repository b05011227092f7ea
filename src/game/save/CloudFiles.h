#pragma once
// Save files kept in the local persistent data folder or, while CloudPrefs::useCloud is on, in the
// cloud document folder (platform/services/CloudStore.h) under their name plus cloudSuffix.
// Names are relative to those folders; names that could leave them or change a save identifier
// ('?', '&', '=', "..", absolute paths) are refused with std::invalid_argument.
//
// Two kinds of file go through here: save files of tagged entries (the SaveApi cloud operations
// defined at the end of this header, UploadFile and RestoreFromCloud), whose bytes are copied to
// and from the cloud unchanged, and object files (Save, Load and the local binary pair), which
// hold one value of a type with an ObjectFileCodec (game/save/ObjectFile.h).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/save/CloudPrefs.h"
#include "game/save/ObjectFile.h"
#include "game/save/SaveApi.h"
#include "game/save/SaveReader.h"
#include "platform/io/Debug.h"
#include "platform/services/CloudStore.h"

namespace longhaul {

class CloudFiles {
public:
    static constexpr std::string_view cloudSuffix = ".cloud";
    static constexpr std::string_view kSaveExtension = ".sav";
    // The cloud copy that UploadFile writes and RestoreFromCloud reads: name + kUploadSuffix.
    static constexpr std::string_view kUploadSuffix = ".upload.sav";

    static bool GetUseCloud() { return CloudPrefs::useCloud; }
    // Whether this device has a cloud document store (a cloud back end is switched on).
    static bool IsDocumentStoreAvailable();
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
    // The identifier of the local file `file` (the whole checked name) with the entry `tag`.
    static std::string FileIdentifier(std::string_view file, std::string_view tag);

    // --- save files -----------------------------------------------------------------------------

    // The entry `tag` of the local save file `name` + kSaveExtension is written (the file's other
    // entries kept); then, while useCloud is on or with `force`, the file's bytes are copied to its
    // cloud document. True when that document is then in the cloud; false when nothing was copied.
    template <class T>
    static bool SaveAndUpload(const T& value, std::string_view name, std::string_view tag, bool force = false);
    // The same for a list entry; the copy is logged with its size.
    template <class T>
    static bool SaveListAndUpload(const std::vector<T>& items, std::string_view name, std::string_view tag,
                                  bool force = false);
    // The value of a local save file identifier (a checked file name, optionally '?' and its
    // parameters): null when the file does not exist.
    template <SaveNullable T>
    static T LoadLocal(std::string_view identifier);
    // The list of a local save file identifier; an empty list when the file does not exist.
    template <class T>
    static std::vector<T> LoadListLocal(std::string_view identifier);

    // The cloud document name + kUploadSuffix becomes a copy of the local save file, whatever
    // useCloud says; true when the document is then in the cloud (false without a cloud).
    static bool UploadFile(std::string_view name);
    // The local file name + kUploadSuffix becomes a copy of that cloud document, and the entry
    // is loaded from it. Null when the cloud holds no such document or it is empty, and when it
    // has not downloaded within engine::CloudStore::downloadWait() (logged; the local file is
    // left as it was).
    template <SaveNullable T>
    static T RestoreFromCloud(std::string_view name, std::string_view tag);

    // --- object files ---------------------------------------------------------------------------

    // While useCloud is on or with `force`: the cloud document name + cloudSuffix; otherwise the
    // local object file `name` (SaveLocalBinary).
    template <class T>
    static void Save(const T& value, std::string_view name, bool force = false);
    // While useCloud is on or with `force`, the cloud document when it exists; otherwise (and
    // when it does not) the local object file `name`. See ObjectFile for the errors.
    template <class T>
    static T Load(std::string_view name, bool force = false);
    // The third argument is the force flag: a tag here would be read as `true`.
    template <class T>
    static void Save(const T&, std::string_view, const char*) = delete;
    template <class T>
    static void Save(const T&, std::string_view, std::string_view) = delete;
    template <class T>
    static T Load(std::string_view, const char*) = delete;
    template <class T>
    static T Load(std::string_view, std::string_view) = delete;
    // The local object file, replaced atomically.
    template <class T>
    static void SaveLocalBinary(const T& value, std::string_view name);
    // SaveIOException when the local file is missing.
    template <class T>
    static T LoadLocalBinary(std::string_view name);

    // The cloud document of the local save file `name` becomes a copy of the whole file; its size
    // in bytes.
    static std::size_t MirrorToCloud(std::string_view name);

private:
    friend class SaveApi;

    enum class CloudCopy { Absent, TimedOut, Empty, Copied };

    // The file part of an identifier (before its first '?'), checked.
    static std::string_view IdentifierFile(std::string_view identifier) {
        return CheckName(identifier.substr(0, identifier.find('?')));
    }
    static std::string SaveFileName(std::string_view name) { return std::string(name) + std::string(kSaveExtension); }
    static std::string CloudName(std::string_view name) { return std::string(CheckName(name)) + std::string(cloudSuffix); }
    static std::filesystem::path LocalPath(std::string_view name);
    static std::vector<uint8_t> ReadCloudBytes(std::string_view name);
    // Waits for the cloud document, then makes the local file a copy of it.
    static CloudCopy CopyDocumentToLocal(std::string_view document, std::string_view localFile);
};

template <class T>
bool CloudFiles::SaveAndUpload(const T& value, std::string_view name, std::string_view tag, bool force) {
    SaveApi::Save(value, SaveIdentifier(name, tag));
    if (!CloudPrefs::useCloud && !force) return false;
    MirrorToCloud(name);
    return engine::CloudStore::IsInCloud(CloudName(SaveFileName(name)));
}

template <class T>
bool CloudFiles::SaveListAndUpload(const std::vector<T>& items, std::string_view name, std::string_view tag,
                                   bool force) {
    SaveApi::SaveList(items, SaveIdentifier(name, tag));
    if (!CloudPrefs::useCloud && !force) return false;
    const std::size_t size = MirrorToCloud(name);
    engine::Debug::Log("Copied the save file '" + SaveFileName(name) + "' of " + std::to_string(size) +
                       " bytes to the cloud");
    return engine::CloudStore::IsInCloud(CloudName(SaveFileName(name)));
}

template <SaveNullable T>
T CloudFiles::LoadLocal(std::string_view identifier) {
    if (!ExistsLocal(IdentifierFile(identifier))) return T();
    return SaveApi::Load<T>(identifier);
}

template <class T>
std::vector<T> CloudFiles::LoadListLocal(std::string_view identifier) {
    if (!ExistsLocal(IdentifierFile(identifier))) return {};
    return SaveApi::LoadList<T>(identifier);
}

template <SaveNullable T>
T CloudFiles::RestoreFromCloud(std::string_view name, std::string_view tag) {
    const std::string document = std::string(CheckName(name)) + std::string(kUploadSuffix);
    switch (CopyDocumentToLocal(document, document)) {
        case CloudCopy::Copied:
            return SaveApi::Load<T>(FileIdentifier(document, tag));
        case CloudCopy::TimedOut:
            engine::Debug::LogError("The cloud copy '" + document + "' did not download in time; nothing was restored");
            return T();
        default:
            return T();
    }
}

template <class T>
void CloudFiles::Save(const T& value, std::string_view name, bool force) {
    if (CloudPrefs::useCloud || force) {
        engine::CloudStore::WriteDocument(CloudName(name), ObjectFile::Encode(value));
        return;
    }
    SaveLocalBinary(value, name);
}

template <class T>
T CloudFiles::Load(std::string_view name, bool force) {
    if ((CloudPrefs::useCloud || force) && ExistsInCloud(name)) return ObjectFile::Decode<T>(ReadCloudBytes(name));
    return LoadLocalBinary<T>(name);
}

template <class T>
void CloudFiles::SaveLocalBinary(const T& value, std::string_view name) {
    ObjectFile::Save(value, LocalPath(name));
}

template <class T>
T CloudFiles::LoadLocalBinary(std::string_view name) {
    return ObjectFile::Load<T>(LocalPath(name));
}

// --- the SaveApi cloud operations (declared in game/save/SaveApi.h) -----------------------------

template <class T>
void SaveApi::SaveToCloudFile(const T& value, std::string_view name, std::string_view tag, bool force) {
    Save(value, CloudFiles::SaveIdentifier(name, tag));
    if (CloudPrefs::useCloud || force) CloudFiles::MirrorToCloud(name);
}

template <class T>
T SaveApi::LoadFromCloudFile(std::string_view name, std::string_view tag, bool force) {
    const std::string identifier = CloudFiles::SaveIdentifier(name, tag);
    const std::string file = CloudFiles::SaveFileName(name);
    if ((CloudPrefs::useCloud || force) && CloudFiles::ExistsInCloud(file)) {
        SaveReader reader(CloudFiles::ReadCloudBytes(file), SettingsFor(identifier));
        return reader.Read<T>(reader.settings().tag());
    }
    return Load<T>(identifier);
}

template <SaveNullable T>
T SaveApi::CopyFromCloudFile(std::string_view name, std::string_view tag) {
    const std::string identifier = CloudFiles::SaveIdentifier(name, tag);
    const std::string file = CloudFiles::SaveFileName(name);
    switch (CloudFiles::CopyDocumentToLocal(CloudFiles::CloudName(file), file)) {
        case CloudFiles::CloudCopy::Copied:
            return Load<T>(identifier);
        case CloudFiles::CloudCopy::TimedOut:
            throw SaveTimeoutException("The cloud copy of '" + file + "' did not download within " +
                                       std::to_string(engine::CloudStore::downloadWait().count()) +
                                       " ms; the local file was left as it was");
        default:
            return T();
    }
}

}  // namespace longhaul
