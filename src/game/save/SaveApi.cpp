/*
 * Carries out the untyped half of the save front: loads without type arguments, raw byte writes,
 * images and sounds, and the existence, delete, rename and listing operations on targets.
 * Operations take an identifier, turn it into their own settings through SettingsFor, and branch
 * on the location, path kind and tag found there. Raw, text and asset saves meet in WriteRawBytes,
 * and images and sounds are moved as whole targets through SaveRaw and LoadRaw. Operations with a
 * tag go through a reader or writer, while those without one act directly on the file, folder or
 * preference key. Deleting or renaming also drops the affected entries of SaveTagIndex.
 */
#include "game/save/SaveApi.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "game/Platform.h"
#include "platform/assets/AudioClip.h"
#include "platform/assets/TextAsset.h"
#include "platform/assets/Texture2D.h"
#include "platform/io/FileUtil.h"
#include "platform/io/PlayerPrefs.h"
#include "game/save/SaveTagIndex.h"
#include "game/save/SaveTypeRegistry.h"

namespace longhaul {
namespace {

// Without this hook a true left from before a reset would make Initialise skip its direct fill of
// the type table.
static engine::ResetHook initialisedReset([] { SaveApi::initialised = false; });

// The span points into the caller's text and holds no copy, so the text must outlive its use.
// Neither a length nor a terminator is added.
std::span<const uint8_t> TextBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Turns a failed status into a SaveIOException whose message is the given words, a colon and the
// status's own error.
void CheckFile(const engine::FileStatus& status, const std::string& what) {
    if (!status) throw SaveIOException(what + ": " + status.error());
}

// Works on a copy, so ".PNG" compares equal to ".png" while the settings keep their spelling. The
// lambda takes unsigned char because std::tolower is undefined for negative char values, which
// bytes above 127 can be.
std::string LowerExtension(const SaveSettings& settings) {
    std::string extension = settings.identifier.extension;
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

// When the component already wakes inside AddComponent, the flag is set by the time it is tested
// and the table is not filled a second time here.
void SaveApi::Initialise() {
    Ref<GameObject> setup = GameObject::Create(std::string(SaveTypeRegistry::kObjectName));
    setup->AddComponent<SaveTypeRegistry>();
    // The component fills the table as it wakes; while a loader holds activations back it wakes
    // later, and the table must be there now.
    if (!initialised) SaveTypeRegistry::Init();
}

// Null stands for both an empty target and an absent tag, so callers cannot tell the two apart.
// ReadObject depends on ScanToTag having just found the entry, so nothing may read in between.
Value SaveApi::LoadObject(std::string_view identifier, const SaveSettings& settings) {
    SaveReader reader(SettingsFor(identifier, settings));
    if (reader.GetLength() == 0) return {};
    reader.Reset();
    if (!reader.ScanToTag(reader.settings().tag())) return {};
    return reader.ReadObject();
}

SaveValueCache SaveApi::LoadAll(std::string_view identifier, const SaveSettings& settings) {
    SaveReader reader(SettingsFor(identifier, settings));
    return reader.ReadAll();
}

// Append is set on a private copy before the writer is built from it, so it overrides whatever the
// caller's settings said without changing them. Tagged writes end in Save, but raw bytes concern
// the whole target and end in Commit.
void SaveApi::WriteRawBytes(std::span<const uint8_t> bytes, std::string_view identifier, const SaveSettings& settings,
                            bool append) {
    SaveSettings own = SettingsFor(identifier, settings);
    own.append = append;
    SaveWriter writer(own);
    writer.WriteRaw(bytes);
    writer.Commit(false);
}

void SaveApi::SaveRaw(std::span<const uint8_t> bytes, std::string_view identifier, const SaveSettings& settings) {
    WriteRawBytes(bytes, identifier, settings, false);
}

void SaveApi::SaveRaw(std::string_view text, std::string_view identifier, const SaveSettings& settings) {
    WriteRawBytes(TextBytes(text), identifier, settings, false);
}

void SaveApi::AppendRaw(std::span<const uint8_t> bytes, std::string_view identifier, const SaveSettings& settings) {
    WriteRawBytes(bytes, identifier, settings, true);
}

void SaveApi::AppendRaw(std::string_view text, std::string_view identifier, const SaveSettings& settings) {
    WriteRawBytes(TextBytes(text), identifier, settings, true);
}

namespace {

// The operation name only serves the message, as in "SaveApi::SaveRaw: no text asset". The check
// runs while the arguments of WriteRawBytes are evaluated, before a writer exists, so a missing
// asset leaves the target untouched.
std::span<const uint8_t> AssetBytes(const Ref<TextAsset>& asset, const char* operation) {
    if (!asset) throw std::invalid_argument(std::string("SaveApi::") + operation + ": no text asset");
    return asset->bytes();
}

}  // namespace

void SaveApi::SaveRaw(const Ref<TextAsset>& asset, std::string_view identifier, const SaveSettings& settings) {
    WriteRawBytes(AssetBytes(asset, "SaveRaw"), identifier, settings, false);
}

void SaveApi::AppendRaw(const Ref<TextAsset>& asset, std::string_view identifier, const SaveSettings& settings) {
    WriteRawBytes(AssetBytes(asset, "AppendRaw"), identifier, settings, true);
}

// Reads from the storage beneath the reader, so no entries are parsed and a tag in the identifier
// selects nothing.
std::vector<uint8_t> SaveApi::LoadRaw(std::string_view identifier, const SaveSettings& settings) {
    SaveReader reader(SettingsFor(identifier, settings));
    return reader.storage().ReadAllBytes();
}

void SaveApi::SaveImage(const Ref<Texture2D>& texture, std::string_view identifier, const SaveSettings& settings) {
    if (!texture) throw std::invalid_argument("SaveApi::SaveImage: no texture to save");
    const SaveSettings own = SettingsFor(identifier, settings);
    if (LowerExtension(own) != kImageExtension) {
        Debug::LogError("An image is saved as PNG; the identifier should end in '" + std::string(kImageExtension) + "'");
    }
    // The original identifier and settings are passed on and SaveRaw derives its own copy again;
    // the one above serves only the extension check. A name ending in ".JPG" therefore still
    // receives PNG bytes after the logged error.
    SaveRaw(texture->EncodeToPNG(), identifier, settings);
}

Ref<Texture2D> SaveApi::LoadImage(std::string_view identifier, const SaveSettings& settings) {
    const SaveSettings own = SettingsFor(identifier, settings);
    const std::string extension = LowerExtension(own);
    if (std::find(std::begin(kLoadableImageExtensions), std::end(kLoadableImageExtensions), extension) ==
        std::end(kLoadableImageExtensions)) {
        Debug::LogError("Images are loaded from PNG, JPG or resource data files, not from '" + extension + "' files");
    }
    const std::vector<uint8_t> bytes = LoadRaw(identifier, settings);
    // The 1 x 1 size is only a starting value that a successful decode replaces.
    Ref<Texture2D> texture = Object::Create<Texture2D>(1, 1);
    texture->LoadImage(bytes);
    return texture;
}

Ref<AudioClip> SaveApi::LoadAudio(std::string_view identifier, const SaveSettings& settings) {
    const SaveSettings own = SettingsFor(identifier, settings);
    if (LowerExtension(own) != kSoundExtension) {
        Debug::LogError("Only WAV sounds can be loaded; the identifier should end in '" + std::string(kSoundExtension) + "'");
    }
    const std::vector<uint8_t> bytes = LoadRaw(identifier, settings);
    // Only the decoding is inside the try, so errors from reading the target reach the caller
    // unchanged, while a bad WAV becomes a SaveFormatException naming the relative path.
    try {
        return AudioClip::FromWav(bytes, own.identifier.fileName);
    } catch (const engine::WavFormatError& error) {
        throw SaveFormatException("'" + own.identifier.relativePath + "' is not a readable WAV sound: " + error.what());
    }
}

bool SaveApi::Exists(std::string_view identifier, const SaveSettings& settings) {
    const SaveSettings own = SettingsFor(identifier, settings);
    const SaveIdentifier& id = own.identifier;
    const bool hasTag = !id.tag.empty();
    // Kept as a lambda so that a reader is opened only after the target itself is known to exist.
    // For "profiles/p1.sav?tag=coins" with no such file, the file test fails first and the answer
    // is false without an error.
    auto tagExists = [&] {
        SaveReader reader(own);
        return reader.TagExists(id.tag);
    };
    switch (own.location) {
        // Resources have no separate existence test here: the bytes are read, and without a tag
        // empty data counts as missing.
        case SaveLocation::Resources: {
            const std::vector<uint8_t> bytes = SaveStorage::OpenStream(own, false)->ReadAllBytes();
            return hasTag ? TagExistsInBytes(id.tag, bytes) : !bytes.empty();
        }
        case SaveLocation::PlayerPrefs:
            if (!PlayerPrefs::HasKey(id.relativePath)) return false;
            return hasTag ? tagExists() : true;
        default:
            break;
    }
    // Must stay ahead of the file tests, since a web address has no local path to look up.
    if (id.pathKind == SavePathKind::Web) return false;
    if (hasTag) return FileUtil::FileExists(id.fullPath) && tagExists();
    if (id.pathKind == SavePathKind::Folder) return FileUtil::DirectoryExists(id.GetFolderPath());
    return FileUtil::FileExists(id.fullPath);
}

// A tag decides first: with one, only that entry goes and the file, folder or key stays. Without
// one, a missing file or folder is skipped quietly, but a deletion that fails throws
// SaveIOException.
void SaveApi::Delete(std::string_view identifier, const SaveSettings& settings) {
    const SaveSettings own = SettingsFor(identifier, settings);
    const SaveIdentifier& id = own.identifier;
    if (own.location == SaveLocation::Resources) Debug::LogError("Save data among the resources cannot be deleted");
    if (!id.tag.empty()) {
        SaveWriter writer(own);
        // The tag is marked as written although no entry is written for it. Save keeps the
        // target's other entries, and the mark stops the old one from being carried over.
        writer.MarkTagWritten(id.tag);
        writer.Save();
        return;
    }
    // Dropped before the deletion, so no index entry for this path remains even when the deletion
    // throws.
    SaveTagIndex::Remove(id.fullPath);
    if (own.location == SaveLocation::File) {
        if (id.pathKind == SavePathKind::Folder) {
            if (FileUtil::DirectoryExists(id.GetFolderPath())) {
                CheckFile(FileUtil::DeleteDirectory(id.GetFolderPath(), true), "Deleting the save folder failed");
            }
        } else if (FileUtil::FileExists(id.fullPath)) {
            CheckFile(FileUtil::Delete(id.fullPath), "Deleting the save file failed");
        }
    } else if (own.location == SaveLocation::PlayerPrefs) {
        if (id.pathKind == SavePathKind::Folder) {
            Debug::LogError("A folder cannot be deleted from the preferences");
        } else {
            PlayerPrefs::DeleteKey(id.relativePath);
        }
    }
}

// The old identifier alone decides between renaming a tag and moving a target. With a tag, only
// the tag of the new identifier is used: renaming "a.sav?tag=x" to "b.sav?tag=y" turns x into y
// inside a.sav.
void SaveApi::Rename(std::string_view oldIdentifier, std::string_view newIdentifier, const SaveSettings& settings) {
    const SaveSettings from = SettingsFor(oldIdentifier, settings);
    const SaveSettings to = SettingsFor(newIdentifier, settings);
    if (!from.tag().empty()) {
        if (!Exists(oldIdentifier, settings)) return;
        SaveWriter writer(from);
        // Committed only when the writer reports a renamed entry. The index is dropped afterwards
        // because it may still list the old tag.
        if (writer.RenameTag(from.tag(), to.tag())) writer.storage().Commit();
        SaveTagIndex::Remove(from.identifier.fullPath);
        return;
    }
    const SaveIdentifier& a = from.identifier;
    const SaveIdentifier& b = to.identifier;
    if (from.location == SaveLocation::File) {
        if (a.pathKind == SavePathKind::Folder) {
            if (FileUtil::DirectoryExists(a.GetFolderPath())) {
                CheckFile(FileUtil::Move(a.GetFolderPath(), b.GetFolderPath()), "Moving the save folder failed");
            }
        } else if (FileUtil::FileExists(a.fullPath)) {
            // The destination's parent folder is created first, because a move into a missing
            // folder would fail.
            CheckFile(FileUtil::CreateDirectories(std::filesystem::path(b.fullPath).parent_path()),
                      "Creating the save folder failed");
            CheckFile(FileUtil::Move(a.fullPath, b.fullPath, true), "Moving the save file failed");
        }
        // Both paths lose their index: nothing is left at the old one, and the new one may now
        // hold different content.
        SaveTagIndex::Remove(a.fullPath);
        SaveTagIndex::Remove(b.fullPath);
    } else if (from.location == SaveLocation::PlayerPrefs) {
        if (a.pathKind == SavePathKind::Folder) {
            Debug::LogError("A folder cannot be renamed in the preferences");
        } else if (PlayerPrefs::HasKey(a.relativePath)) {
            // The text is read before its key is deleted and stored last, so renaming a key to
            // itself keeps the value.
            const std::string text = PlayerPrefs::GetString(a.relativePath);
            PlayerPrefs::DeleteKey(a.relativePath);
            PlayerPrefs::SetString(b.relativePath, text);
        }
    }
}

// With preferences as the default location this clears every key, including those not written by
// the save code. Otherwise the trailing slash makes the identifier a folder path, so Delete
// removes the folder with its content.
void SaveApi::DeleteDefaultFolder() {
    if (SaveStorage::GetDefaultLocation() == SaveLocation::PlayerPrefs) {
        PlayerPrefs::DeleteAll();
        return;
    }
    Delete(SaveStorage::GetDefaultFolder() + "/");
}

// Returns bare file names without their folder. A listing that fails gives an empty result, the
// same as a folder with no matches.
std::vector<std::string> SaveApi::GetFiles(std::string_view identifier, std::string_view pattern) {
    std::vector<std::string> names;
    const auto files = FileUtil::ListFiles(SettingsFor(identifier).identifier.GetFolderPath(), pattern);
    if (files) {
        for (const auto& path : files.value()) names.push_back(path.filename().string());
    }
    return names;
}

// Handles names and failed listings as GetFiles does.
std::vector<std::string> SaveApi::GetFolders(std::string_view identifier) {
    std::vector<std::string> names;
    const auto folders = FileUtil::ListDirectories(SettingsFor(identifier).identifier.GetFolderPath());
    if (folders) {
        for (const auto& path : folders.value()) names.push_back(path.filename().string());
    }
    return names;
}

std::vector<std::string> SaveApi::GetTags(std::string_view identifier, const SaveSettings& settings) {
    SaveReader reader(SettingsFor(identifier, settings));
    return reader.GetTags();
}

void SaveApi::BuildTagIndex(std::string_view identifier, const SaveSettings& settings) {
    SaveTagIndex::Build(SettingsFor(identifier, settings));
}

// The bytes are taken by value and moved into a reader with the Memory location, so the search
// runs on them and not on a stored target.
bool SaveApi::TagExistsInBytes(std::string_view tag, std::vector<uint8_t> bytes) {
    SaveReader reader(std::move(bytes), SaveSettings(SaveLocation::Memory));
    return reader.TagExists(tag);
}

}  // namespace longhaul
