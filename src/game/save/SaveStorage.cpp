/*
 * Gives save and load code a byte stream over a file, a preference key, a resource or memory, and
 * puts written bytes in place only at Commit. OpenStream picks the storage; what is written to its
 * stream leaves the target untouched until then. Streamed files work on disk, through a temporary
 * file when writing, and OpenForSeeking can read a file in place; the other storages hold all
 * their bytes in a MemorySaveStream. Append is settled at Commit too, by joining the old content
 * and the new bytes.
 */
#include "game/save/SaveStorage.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "game/Platform.h"
#include "game/save/SaveEncoding.h"
#include "game/save/SaveFormatException.h"
#include "platform/assets/Resources.h"
#include "platform/assets/TextAsset.h"
#include "platform/io/FileUtil.h"

namespace longhaul {
namespace fs = std::filesystem;
namespace {

std::optional<std::string> defaultFolder;
// Once the hook has emptied the cache, the next GetDefaultFolder call asks the platform for the
// folder again.
static engine::ResetHook defaultFolderReset([] { defaultFolder.reset(); });

// Stands in wherever the settings carry a buffer size of zero or less.
constexpr int kDefaultBufferSize = 4098;

[[noreturn]] void ThrowIO(const std::string& message) { throw SaveIOException(message); }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

void CreateFolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    // A bare file name such as "a.sav" has no parent folder, so there is nothing to create.
    if (folder.empty()) return;
    if (FileStatus status = FileUtil::CreateDirectories(folder); !status) ThrowIO(status.error());
}

// Copies the rest of `from` (from its position) onto `to` in chunks.
void CopyChunks(SaveStream& from, std::FILE* to, std::size_t chunkSize, const std::string& target) {
    std::vector<uint8_t> chunk(chunkSize);
    for (;;) {
        // Only a count of 0 ends the copy; a short chunk is written as it is and the loop goes on.
        const std::size_t got = from.Read(chunk);
        if (got == 0) break;
        if (std::fwrite(chunk.data(), 1, got, to) != got) {
            ThrowIO("Could not write " + Quoted(target) + ": " + std::strerror(errno));
        }
    }
}

}  // namespace

// --- MemorySaveStream ---------------------------------------------------------------------------

void MemorySaveStream::SetLength(int64_t length) {
    if (length < 0) throw std::invalid_argument("A stream length cannot be negative");
    bytes_.resize(static_cast<std::size_t>(length));
    // Shrinking pulls the position back to the new end: at position 8, a cut to length 4 leaves it
    // at 4. Growing fills with zeros and keeps the position.
    position_ = std::min(position_, length);
}

void MemorySaveStream::Seek(int64_t position) {
    if (position < 0) throw std::invalid_argument("A stream position cannot be negative");
    // A position beyond the end is allowed. Read then returns 0, and the next non-empty Write
    // fills the gap with zeros.
    position_ = position;
}

std::size_t MemorySaveStream::Read(std::span<uint8_t> out) {
    // This also keeps the subtraction below from going negative, which the cast would turn into a
    // huge count.
    if (position_ >= Length()) return 0;
    const std::size_t count = std::min(out.size(), static_cast<std::size_t>(Length() - position_));
    std::memcpy(out.data(), bytes_.data() + position_, count);
    position_ += static_cast<int64_t>(count);
    return count;
}

void MemorySaveStream::Write(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return;
    const auto position = static_cast<std::size_t>(position_);
    if (position == bytes_.size()) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    } else {
        // The write may start inside the data and run past its end, or start beyond it. With
        // length 3 and position 5, writing 2 bytes gives length 7, with bytes 3 and 4 zero.
        if (position + bytes.size() > bytes_.size()) bytes_.resize(position + bytes.size());
        std::memcpy(bytes_.data() + position, bytes.data(), bytes.size());
    }
    position_ += static_cast<int64_t>(bytes.size());
}

// --- FileSaveStream -----------------------------------------------------------------------------

FileSaveStream::FileSaveStream(const std::string& path, Mode mode, int bufferSize) : path_(path) {
    // Create mode empties a file left under the same name, and its "+" allows reading as well,
    // which CommitStreamed needs to copy the temporary file's bytes back out.
    file_ = std::fopen(path.c_str(), mode == Mode::Read ? "rb" : "w+b");
    if (!file_) {
        if (mode == Mode::Read && errno == ENOENT) ThrowIO("Save file " + Quoted(path) + " does not exist");
        ThrowIO("Could not open " + Quoted(path) + ": " + std::strerror(errno));
    }
    buffer_.resize(static_cast<std::size_t>(bufferSize > 0 ? bufferSize : kDefaultBufferSize));
    // setvbuf has to come before any other operation on the file. The file uses buffer_ until it
    // is closed, so buffer_ must not be resized or freed while file_ is open.
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    if (mode == Mode::Read) {
        Check(std::fseek(file_, 0, SEEK_END) == 0, "seek in");
        length_ = static_cast<int64_t>(ftello(file_));
        Check(length_ >= 0 && std::fseek(file_, 0, SEEK_SET) == 0, "seek in");
    }
}

// A failed final flush goes unreported here; call Close first to learn of it.
FileSaveStream::~FileSaveStream() {
    if (file_) std::fclose(file_);
}

void FileSaveStream::Check(bool ok, const char* what) const {
    if (!ok) ThrowIO(std::string("Could not ") + what + " " + Quoted(path_) + ": " + std::strerror(errno));
}

void FileSaveStream::RequireOpen() const {
    if (!file_) ThrowIO("The file " + Quoted(path_) + " is already closed");
}

void FileSaveStream::SetLength(int64_t length) {
    RequireOpen();
    // Buffered bytes must reach the file before the cut, or a later flush could write them past
    // the new end and make the file longer again.
    Check(std::fflush(file_) == 0, "write");
    Check(::ftruncate(fileno(file_), length) == 0, "resize");
    length_ = length;
    if (position_ > length_) Seek(length_);
}

void FileSaveStream::Seek(int64_t position) {
    RequireOpen();
    if (position < 0) throw std::invalid_argument("A stream position cannot be negative");
    // Besides moving, this is the repositioning that C requires between writing and reading on the
    // same open file.
    Check(fseeko(file_, position, SEEK_SET) == 0, "seek in");
    position_ = position;
}

std::size_t FileSaveStream::Read(std::span<uint8_t> out) {
    RequireOpen();
    const std::size_t got = std::fread(out.data(), 1, out.size(), file_);
    // A short count means either the end of the file or an error, and ferror tells them apart.
    Check(got == out.size() || !std::ferror(file_), "read");
    position_ += static_cast<int64_t>(got);
    return got;
}

void FileSaveStream::Write(std::span<const uint8_t> bytes) {
    RequireOpen();
    // Success may only mean that the bytes reached buffer_. A full disk can show up later, in
    // Sync, Seek, SetLength or Close.
    Check(std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size(), "write");
    position_ += static_cast<int64_t>(bytes.size());
    // Overwriting in the middle keeps the length: at length 100 and position 40, writing 10 bytes
    // moves the position to 50 and the length stays 100.
    length_ = std::max(length_, position_);
}

void FileSaveStream::Sync() {
    RequireOpen();
    // fsync covers only what the system has already received, so the bytes still in buffer_ are
    // pushed out first.
    Check(std::fflush(file_) == 0, "write");
    Check(::fsync(fileno(file_)) == 0, "flush");
}

void FileSaveStream::Close() {
    if (!file_) return;
    const int result = std::fclose(file_);
    // Cleared before the result is checked, because fclose ends the handle even when it fails. A
    // second Close or the destructor then does nothing.
    file_ = nullptr;
    if (result != 0) ThrowIO("Could not write " + Quoted(path_) + ": " + std::strerror(errno));
}

// --- SaveStorage --------------------------------------------------------------------------------

std::unique_ptr<SaveStorage> SaveStorage::OpenStream(const SaveSettings& settings, bool write) {
    // A web address overrides the location setting: its data stays in memory even when the
    // location says File.
    if (settings.identifier.pathKind == SavePathKind::Web) return std::make_unique<MemorySaveStorage>(settings);
    switch (settings.location) {
        case SaveLocation::PlayerPrefs:
            return std::make_unique<PrefsSaveStorage>(settings, write);
        case SaveLocation::File:
            return std::make_unique<FileSaveStorage>(settings, write);
        case SaveLocation::Resources:
            return std::make_unique<ResourceSaveStorage>(settings);
        case SaveLocation::Memory:
            return std::make_unique<MemorySaveStorage>(settings);
    }
    // Reached only when the location holds a number outside the four named values, for example
    // through a cast.
    throw std::invalid_argument("Unknown save location " + std::to_string(static_cast<int>(settings.location)));
}

std::unique_ptr<SaveStorage> SaveStorage::OpenForSeeking(const SaveSettings& settings) {
    // Only a buffered file read differs from OpenStream: the file is left on disk and read in
    // place instead of being loaded whole. A streamed file is already read that way.
    if (settings.identifier.pathKind != SavePathKind::Web && settings.location == SaveLocation::File &&
        settings.storageMode != 1) {
        return std::make_unique<FileSaveStorage>(settings, FileSaveStorage::Seeking{});
    }
    return OpenStream(settings, false);
}

std::unique_ptr<SaveStorage> SaveStorage::OpenBytes(std::vector<uint8_t> bytes, const SaveSettings& settings) {
    // The location in the settings plays no part here, and Commit on this storage keeps a copy in
    // memory without touching the named target.
    return std::make_unique<MemorySaveStorage>(settings, std::move(bytes));
}

SaveLocation SaveStorage::GetDefaultLocation() { return SaveDefaults::location; }

const std::string& SaveStorage::GetDefaultFolder() {
    if (!defaultFolder) defaultFolder = Application::persistentDataPath();
    return *defaultFolder;
}

// Reads from the start whatever the current position, and leaves the stream at its end. Callers
// that go on using the stream must seek first, as MakeResident does.
std::vector<uint8_t> SaveStorage::ReadAllBytes() {
    stream_->Seek(0);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(stream_->Length()));
    bytes.resize(stream_->Read(bytes));
    return bytes;
}

std::size_t SaveStorage::ChunkSize() const {
    // Must not be zero: CopyChunks would then read nothing, take that for the end and copy no
    // bytes.
    return static_cast<std::size_t>(settings_.bufferSize > 0 ? settings_.bufferSize : kDefaultBufferSize);
}

// --- FileSaveStorage ----------------------------------------------------------------------------

namespace {

std::unique_ptr<SaveStream> OpenFileStream(const SaveSettings& settings, bool write) {
    const std::string& path = settings.identifier.fullPath;
    const bool streamed = settings.storageMode == 1;
    if (write) {
        // A buffered write touches nothing on disk yet, so its folder is created only at Commit. A
        // streamed write needs the folder now for its temporary file, which lies beside the
        // target.
        if (!streamed) return std::make_unique<MemorySaveStream>();
        CreateFolderOf(path);
        return std::make_unique<FileSaveStream>(path + SaveStorage::kTemporarySuffix, FileSaveStream::Mode::Create,
                                                settings.bufferSize);
    }
    if (streamed) return std::make_unique<FileSaveStream>(path, FileSaveStream::Mode::Read, settings.bufferSize);
    if (!FileUtil::FileExists(path)) ThrowIO("Save file " + Quoted(path) + " does not exist");
    auto bytes = FileUtil::ReadAllBytes(path);
    if (!bytes) ThrowIO(bytes.error());
    return std::make_unique<MemorySaveStream>(std::move(*bytes));
}

}  // namespace

FileSaveStorage::FileSaveStorage(const SaveSettings& settings, bool write)
    : SaveStorage(settings, OpenFileStream(settings, write)), write_(write) {}

FileSaveStorage::FileSaveStorage(const SaveSettings& settings, Seeking)
    : SaveStorage(settings, std::make_unique<FileSaveStream>(settings.identifier.fullPath, FileSaveStream::Mode::Read,
                                                             settings.bufferSize)),
      write_(false),
      seeking_(true) {}

// Moves a file opened by OpenForSeeking into memory and closes it, so that reading no longer
// depends on the file on disk. Returns true only when the switch took place. The old stream object
// is destroyed, so pointers or references to it must not be kept across this call.
bool FileSaveStorage::MakeResident() {
    if (!seeking_) return false;
    // Taken before ReadAllBytes, which moves the position to the end.
    const int64_t position = stream_->Position();
    std::vector<uint8_t> bytes = ReadAllBytes();
    stream_->Close();
    stream_ = std::make_unique<MemorySaveStream>(std::move(bytes));
    stream_->Seek(position);
    seeking_ = false;
    return true;
}

bool FileSaveStorage::Exists() { return FileUtil::FileExists(settings_.identifier.fullPath); }

void FileSaveStorage::Commit() {
    const std::string& target = settings_.identifier.fullPath;
    // The stream's type shows that the write was streamed. write_ is needed as well, because a
    // streamed read also holds a FileSaveStream, but its path is the target itself, which
    // CommitStreamed would treat as a temporary file and delete.
    if (auto* temporary = dynamic_cast<FileSaveStream*>(stream_.get()); temporary && write_) {
        CommitStreamed(*temporary);
        return;
    }
    std::vector<uint8_t> bytes = ReadAllBytes();
    // Appending rewrites the whole file: old bytes "AB" and new bytes "C" are written as "ABC". A
    // missing target simply receives the new bytes.
    if (settings_.append && FileUtil::FileExists(target)) {
        auto old = FileUtil::ReadAllBytes(target);
        if (!old) ThrowIO(old.error());
        old->insert(old->end(), bytes.begin(), bytes.end());
        bytes = std::move(*old);
    }
    CreateFolderOf(target);
    if (FileStatus status = FileUtil::WriteAllBytes(target, bytes); !status) ThrowIO(status.error());
}

void FileSaveStorage::CommitStreamed(FileSaveStream& temporary) {
    const std::string& target = settings_.identifier.fullPath;
    const std::string temporaryPath = temporary.path();
    CreateFolderOf(target);
    try {
        if (settings_.append && FileUtil::FileExists(target)) {
            // Old content and the new bytes go to a second temporary file, which replaces the target.
            const std::string joined = temporaryPath + "-append";
            std::FILE* out = std::fopen(joined.c_str(), "wb");
            if (!out) ThrowIO("Could not create " + Quoted(joined) + ": " + std::strerror(errno));
            try {
                FileSaveStream old(target, FileSaveStream::Mode::Read, settings_.bufferSize);
                CopyChunks(old, out, ChunkSize(), target);
                // Rewinds to the first written byte and also flushes, so the copy sees everything
                // written so far.
                temporary.Seek(0);
                CopyChunks(temporary, out, ChunkSize(), target);
            } catch (...) {
                std::fclose(out);
                FileUtil::Delete(joined);
                throw;
            }
            // The last buffered bytes are written by fclose, so its result decides whether the
            // joined file is complete. The target is replaced only after that.
            if (std::fclose(out) != 0) {
                FileUtil::Delete(joined);
                ThrowIO("Could not write " + Quoted(target) + ": " + std::strerror(errno));
            }
            temporary.Close();
            FileUtil::Delete(temporaryPath);
            if (FileStatus replaced = FileUtil::ReplaceWith(joined, target); !replaced) ThrowIO(replaced.error());
            return;
        }
        // Closing writes out what is still buffered and throws if that fails, before the target is
        // touched.
        temporary.Close();
        if (FileStatus replaced = FileUtil::ReplaceWith(temporaryPath, target); !replaced) ThrowIO(replaced.error());
    } catch (...) {
        // The inner handler's exception arrives here too. If the file was closed before the
        // failure, this Close returns at once.
        temporary.Close();
        FileUtil::Delete(temporaryPath);
        throw;
    }
}

// --- PrefsSaveStorage ---------------------------------------------------------------------------

namespace {

std::vector<uint8_t> DecodePrefs(const std::string& key) {
    // A missing key reads as empty data, where a missing file throws; callers that must tell the
    // difference use Exists.
    if (!PlayerPrefs::HasKey(key)) return {};
    auto bytes = SaveEncoding::FromBase64(PlayerPrefs::GetString(key));
    if (!bytes) throw SaveFormatException("Preference key '" + key + "' does not hold Base64 save data");
    return std::move(*bytes);
}

}  // namespace

// Opening for writing does not decode the old value, so a key holding unreadable text can still be
// overwritten. An appending Commit does decode it and throws, leaving the old value in place.
PrefsSaveStorage::PrefsSaveStorage(const SaveSettings& settings, bool write)
    : SaveStorage(settings, std::make_unique<MemorySaveStream>(
                                write ? std::vector<uint8_t>() : DecodePrefs(settings.identifier.relativePath))) {}

bool PrefsSaveStorage::Exists() { return PlayerPrefs::HasKey(settings_.identifier.relativePath); }

void PrefsSaveStorage::Commit() {
    const std::string& key = settings_.identifier.relativePath;
    std::vector<uint8_t> bytes = ReadAllBytes();
    if (settings_.append && PlayerPrefs::HasKey(key)) {
        // Base64 texts cannot be joined end to end because of their padding, so the bytes are
        // joined and encoded anew: "QQ==" (A) and "Qg==" (B) become "QUI=" (AB).
        std::vector<uint8_t> old = DecodePrefs(key);
        old.insert(old.end(), bytes.begin(), bytes.end());
        bytes = std::move(old);
    }
    PlayerPrefs::SetString(key, SaveEncoding::ToBase64(bytes));
}

// --- ResourceSaveStorage ------------------------------------------------------------------------

namespace {

constexpr const char* kResourcesReadOnly = "Save data cannot be written to the resources: they are read-only";

std::vector<uint8_t> LoadResource(const SaveSettings& settings) {
    const SaveIdentifier& id = settings.identifier;
    // A wrong extension is only logged and loading goes on, since the resource path leaves the
    // extension out anyway.
    if (id.extension != SaveStorage::kResourceExtension) {
        Debug::LogError("Save data among the resources must end in '" + std::string(SaveStorage::kResourceExtension) +
                        "': '" + id.relativePath + "'");
    }
    const std::string path = id.GetResourcePath();
    Ref<TextAsset> asset = Resources::Load<TextAsset>(path);
    if (!asset) {
        Debug::LogError("No save data resource '" + path + "'");
        ThrowIO("No save data resource '" + path + "'");
    }
    const auto bytes = asset->bytes();
    // Copied so that the stream owns its bytes and does not depend on the asset staying loaded.
    return {bytes.begin(), bytes.end()};
}

}  // namespace

ResourceSaveStorage::ResourceSaveStorage(const SaveSettings& settings)
    : SaveStorage(settings, std::make_unique<MemorySaveStream>(LoadResource(settings))) {}

void ResourceSaveStorage::Commit() { Debug::LogError(kResourcesReadOnly); }

bool ResourceSaveStorage::Exists() {
    Debug::LogError(kResourcesReadOnly);
    return false;
}

// --- MemorySaveStorage --------------------------------------------------------------------------

MemorySaveStorage::MemorySaveStorage(const SaveSettings& settings, std::vector<uint8_t> bytes)
    : SaveStorage(settings, std::make_unique<MemorySaveStream>(std::move(bytes))) {}

// The base version is named explicitly because the override below returns the earlier snapshot
// once there is one, and a second Commit would then never pick up newer bytes.
void MemorySaveStorage::Commit() { committed_ = SaveStorage::ReadAllBytes(); }

std::vector<uint8_t> MemorySaveStorage::ReadAllBytes() {
    // After a Commit, callers see the committed snapshot; later writes to the stream show only
    // after the next Commit.
    if (committed_) return *committed_;
    return SaveStorage::ReadAllBytes();
}

}  // namespace longhaul
