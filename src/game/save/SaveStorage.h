#pragma once
// Where the bytes of a save target live, and the byte stream that writers and readers use.
// Writers never touch the target: they fill the storage's own stream, and the target changes only
// in Commit. Every commit of a file replaces it atomically (temporary file in the same folder,
// flushed, renamed over the target), so a failed or interrupted save leaves the old file whole.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/save/SaveSettings.h"

namespace longhaul {

// A seekable, readable and writable byte stream. Failures throw SaveIOException.
class SaveStream {
public:
    virtual ~SaveStream() = default;
    virtual int64_t Length() const = 0;
    virtual void SetLength(int64_t length) = 0;
    virtual int64_t Position() const = 0;
    virtual void Seek(int64_t position) = 0;
    // Reads up to out.size() bytes at the position; returns how many were read.
    virtual std::size_t Read(std::span<uint8_t> out) = 0;
    virtual void Write(std::span<const uint8_t> bytes) = 0;
    virtual void Close() {}
};

class MemorySaveStream final : public SaveStream {
public:
    MemorySaveStream() = default;
    explicit MemorySaveStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    int64_t Length() const override { return static_cast<int64_t>(bytes_.size()); }
    void SetLength(int64_t length) override;
    int64_t Position() const override { return position_; }
    void Seek(int64_t position) override;
    std::size_t Read(std::span<uint8_t> out) override;
    void Write(std::span<const uint8_t> bytes) override;

    const std::vector<uint8_t>& bytes() const { return bytes_; }

    // Inline forms of Write and Read for the writers' and readers' per-value paths (no virtual
    // call); the same effect as the virtual ones.
    void Put(const uint8_t* data, std::size_t count) {
        const auto position = static_cast<std::size_t>(position_);
        // Room beyond a large block too, so that the bytes after it do not copy it all again.
        const std::size_t needed = std::max(position + count, bytes_.size());
        if (needed > bytes_.capacity()) bytes_.reserve(std::max(2 * bytes_.capacity(), needed + needed / 8 + 64));
        if (position == bytes_.size()) {
            bytes_.insert(bytes_.end(), data, data + count);
        } else {
            if (position + count > bytes_.size()) bytes_.resize(position + count);
            std::memcpy(bytes_.data() + position, data, count);
        }
        position_ += static_cast<int64_t>(count);
    }
    // Copies exactly `count` bytes from the position; the caller has checked that they are there.
    void Take(uint8_t* out, std::size_t count) {
        std::memcpy(out, bytes_.data() + position_, count);
        position_ += static_cast<int64_t>(count);
    }

private:
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

// A file opened for reading (the file must exist) or created/truncated for reading and writing.
class FileSaveStream final : public SaveStream {
public:
    enum class Mode { Read, Create };
    FileSaveStream(const std::string& path, Mode mode, int bufferSize);
    ~FileSaveStream() override;
    FileSaveStream(const FileSaveStream&) = delete;
    FileSaveStream& operator=(const FileSaveStream&) = delete;

    int64_t Length() const override { return length_; }
    void SetLength(int64_t length) override;
    int64_t Position() const override { return position_; }
    void Seek(int64_t position) override;
    std::size_t Read(std::span<uint8_t> out) override;
    void Write(std::span<const uint8_t> bytes) override;
    void Close() override;
    // Pushes buffered bytes to the file and the file to the disk.
    void Sync();

    const std::string& path() const { return path_; }

private:
    void Check(bool ok, const char* what) const;
    void RequireOpen() const;

    std::string path_;
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    int64_t length_ = 0;
    int64_t position_ = 0;
};

class SaveStorage {
public:
    // Suffix of the temporary file a streamed (storage mode 1) file write goes through.
    static constexpr const char* kTemporarySuffix = ".tmp";
    // File ending of save data kept among the content pack's resources.
    static constexpr const char* kResourceExtension = ".bytes";

    virtual ~SaveStorage() = default;

    // The storage of the settings' target; `write` picks the writing stream where kinds differ.
    // A web address always gets memory. Opening a file for reading fails (SaveIOException) when
    // it does not exist.
    static std::unique_ptr<SaveStorage> OpenStream(const SaveSettings& settings, bool write);
    // Memory holding the given bytes.
    static std::unique_ptr<SaveStorage> OpenBytes(std::vector<uint8_t> bytes, const SaveSettings& settings);
    // Like OpenStream for reading, except that a file the settings would read into memory at once
    // is opened for seeking instead, until MakeResident.
    static std::unique_ptr<SaveStorage> OpenForSeeking(const SaveSettings& settings);

    static SaveLocation GetDefaultLocation();
    // The persistent data path, asked once and kept (until the platform reset).
    static const std::string& GetDefaultFolder();

    // Makes the target's content equal to the stream, or appends the stream with `append`.
    virtual void Commit() = 0;
    // Whether the target exists (decides whether a writer merges older entries).
    virtual bool Exists() = 0;
    // All bytes of the stream.
    virtual std::vector<uint8_t> ReadAllBytes();
    // A storage opened for seeking reads the target's bytes where they are asked for; this loads
    // them all into memory at once (the position is kept), for walks over the whole stream.
    // Nothing to do for every other storage. True when the stream was replaced.
    virtual bool MakeResident() { return false; }

    SaveStream& stream() { return *stream_; }
    int64_t Length() const { return stream_->Length(); }
    void SetLength(int64_t length) { stream_->SetLength(length); }
    int64_t Position() const { return stream_->Position(); }
    void SetPosition(int64_t position) { stream_->Seek(position); }
    void Close() { stream_->Close(); }

    const SaveSettings& settings() const { return settings_; }

protected:
    SaveStorage(const SaveSettings& settings, std::unique_ptr<SaveStream> stream)
        : settings_(settings), stream_(std::move(stream)) {}

    // The chunk size of copies: the settings' buffer size, or the default when it is not positive.
    std::size_t ChunkSize() const;

    SaveSettings settings_;
    std::unique_ptr<SaveStream> stream_;
};

class FileSaveStorage final : public SaveStorage {
public:
    FileSaveStorage(const SaveSettings& settings, bool write);
    // A storage for reading over the file opened for seeking (see OpenForSeeking).
    struct Seeking {};
    FileSaveStorage(const SaveSettings& settings, Seeking);
    void Commit() override;
    bool Exists() override;
    bool MakeResident() override;

private:
    void CommitStreamed(FileSaveStream& temporary);
    bool write_;
    bool seeking_ = false;
};

class PrefsSaveStorage final : public SaveStorage {
public:
    PrefsSaveStorage(const SaveSettings& settings, bool write);
    void Commit() override;
    bool Exists() override;
};

class ResourceSaveStorage final : public SaveStorage {
public:
    explicit ResourceSaveStorage(const SaveSettings& settings);
    void Commit() override;
    bool Exists() override;
};

class MemorySaveStorage final : public SaveStorage {
public:
    explicit MemorySaveStorage(const SaveSettings& settings, std::vector<uint8_t> bytes = {});
    void Commit() override;
    bool Exists() override { return false; }
    std::vector<uint8_t> ReadAllBytes() override;

    const std::optional<std::vector<uint8_t>>& committedBytes() const { return committed_; }

private:
    std::optional<std::vector<uint8_t>> committed_;
};

}  // namespace longhaul
