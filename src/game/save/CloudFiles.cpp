/*
 * Moves whole files as byte vectors between the local data folder and cloud documents. LocalPath
 * and CloudName both run CheckName, so a bad name throws before they yield a path or document
 * name. The general reads and writes pick one side by CloudPrefs::useCloud, while UploadFile,
 * MirrorToCloud and CopyDocumentToLocal ignore that flag and leave the choice to their callers.
 * MirrorToCloud reads the file from disk, so an entry must be saved locally before it is mirrored.
 */
#include "game/save/CloudFiles.h"

#include <filesystem>
#include <stdexcept>

#include "game/Platform.h"
#include "game/save/SaveFormatException.h"
#include "platform/io/FileUtil.h"
#include "platform/services/CloudStore.h"

namespace longhaul {

std::filesystem::path CloudFiles::LocalPath(std::string_view name) {
    // The check comes before the join because operator/ drops the left side when the right side is
    // absolute, which would lose the data folder.
    return std::filesystem::path(Application::persistentDataPath()) / std::string(CheckName(name));
}

// The returned view points into the caller's characters, so it lives no longer than they do.
std::string_view CloudFiles::CheckName(std::string_view name) {
    if (!FileUtil::IsRelativeInside(name, "?&=\\")) {
        throw std::invalid_argument("Not a usable save file name: '" + std::string(name) + "'");
    }
    return name;
}

std::string CloudFiles::SaveIdentifier(std::string_view name, std::string_view tag) {
    return FileIdentifier(SaveFileName(CheckName(name)), tag);
}

std::string CloudFiles::FileIdentifier(std::string_view file, std::string_view tag) {
    return SaveSettings::TagIdentifier(CheckName(file), tag);
}

bool CloudFiles::IsDocumentStoreAvailable() { return engine::CloudStore::enabled(); }

bool CloudFiles::Exists(std::string_view name, bool forceCloud) {
    if (!CloudPrefs::useCloud && !forceCloud) return ExistsLocal(name);
    return ExistsInCloud(name);
}

bool CloudFiles::ExistsInCloud(std::string_view name) {
    return engine::CloudStore::DocumentExists(CloudName(name));
}

bool CloudFiles::ExistsLocal(std::string_view name) { return FileUtil::FileExists(LocalPath(name)); }

bool CloudFiles::Synchronize(bool force) {
    if (!CloudPrefs::useCloud && !force) return false;
    return engine::CloudStore::Synchronize();
}

void CloudFiles::WriteAllBytes(std::span<const uint8_t> bytes, std::string_view name) {
    if (CloudPrefs::useCloud) {
        engine::CloudStore::WriteDocument(CloudName(name), bytes);
    } else {
        WriteLocalBytes(bytes, name);
    }
}

void CloudFiles::WriteLocalBytes(std::span<const uint8_t> bytes, std::string_view name) {
    const std::filesystem::path path = LocalPath(name);
    FileUtil::CreateDirectories(path.parent_path());
    const engine::FileStatus status = FileUtil::WriteAllBytes(path, bytes);
    if (!status) throw SaveIOException("Writing '" + std::string(name) + "' failed: " + status.error());
}

// Falls back to the local file only when the cloud has no such document; a document that exists
// but cannot be read throws from ReadCloudBytes instead of yielding local data.
std::vector<uint8_t> CloudFiles::ReadAllBytes(std::string_view name) {
    if (CloudPrefs::useCloud && ExistsInCloud(name)) return ReadCloudBytes(name);
    return ReadLocalBytes(name);
}

std::vector<uint8_t> CloudFiles::ReadCloudBytes(std::string_view name) {
    auto bytes = engine::CloudStore::ReadDocument(CloudName(name));
    if (!bytes) throw SaveIOException("The cloud document of '" + std::string(name) + "' cannot be read");
    return *bytes;
}

std::vector<uint8_t> CloudFiles::ReadLocalBytes(std::string_view name) {
    auto bytes = FileUtil::ReadAllBytes(LocalPath(name));
    if (!bytes) throw SaveIOException("Reading '" + std::string(name) + "' failed: " + bytes.error());
    return *bytes;
}

std::vector<uint8_t> CloudFiles::LoadLocalSaveBytes(std::string_view name) {
    return SaveApi::LoadRaw(SaveFileName(CheckName(name)));
}

void CloudFiles::CopyLocalFile(std::string_view source, std::string_view destination) {
    if (!ExistsLocal(source)) return;
    const std::vector<uint8_t> bytes = ReadLocalBytes(source);
    // An empty source leaves an existing destination as it was.
    if (!bytes.empty()) WriteLocalBytes(bytes, destination);
}

void CloudFiles::DeleteLocalFolder(std::string_view name) {
    // LocalPath sits inside the try, so a refused name is swallowed as well as a failed deletion.
    try {
        FileUtil::DeleteDirectory(LocalPath(name), true);
    } catch (const std::exception&) {
    }
}

bool CloudFiles::UploadFile(std::string_view name) {
    // With the name "slot" this copies slot.sav to the document slot.upload.sav, separate from the
    // slot.sav.cloud that MirrorToCloud writes.
    const std::string document = std::string(CheckName(name)) + std::string(kUploadSuffix);
    engine::CloudStore::WriteDocument(document, SaveApi::LoadRawBytes(SaveFileName(name)));
    return engine::CloudStore::IsInCloud(document);
}

CloudFiles::CloudCopy CloudFiles::CopyDocumentToLocal(std::string_view document, std::string_view localFile) {
    CheckName(localFile);
    Debug::Log("Copying the cloud document '" + std::string(document) + "' to the device");
    // Presence is asked first so that an absent document returns at once instead of going through
    // the wait.
    if (!engine::CloudStore::IsInCloud(document)) return CloudCopy::Absent;
    if (!engine::CloudStore::WaitForDownload(document)) return CloudCopy::TimedOut;
    std::optional<std::vector<uint8_t>> bytes = engine::CloudStore::ReadDocument(document);
    if (!bytes) throw SaveIOException("The cloud document '" + std::string(document) + "' cannot be read after its download");
    Debug::Log("The cloud document '" + std::string(document) + "' holds " + std::to_string(bytes->size()) + " bytes");
    // Returning here keeps an empty document from replacing the local file.
    if (bytes->empty()) return CloudCopy::Empty;
    SaveApi::SaveRawBytes(*bytes, localFile);
    return CloudCopy::Copied;
}

std::size_t CloudFiles::MirrorToCloud(std::string_view name) {
    const std::string file = SaveFileName(name);
    const std::vector<uint8_t> bytes = ReadLocalBytes(file);
    engine::CloudStore::WriteDocument(CloudName(file), bytes);
    return bytes.size();
}

}  // namespace longhaul
