#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The outcome of a file operation: success, or the reason it failed.
class FileStatus {
public:
    FileStatus() = default;
    static FileStatus Failure(std::string error) {
        FileStatus status;
        status.error_ = error.empty() ? "unknown error" : std::move(error);
        return status;
    }
    bool ok() const { return error_.empty(); }
    explicit operator bool() const { return ok(); }
    // Empty on success.
    const std::string& error() const { return error_; }

private:
    std::string error_;
};

// A value, or the reason there is none.
template <class T>
class FileResult {
public:
    FileResult(T value) : value_(std::move(value)) {}
    FileResult(const FileStatus& failure) : error_(failure.ok() ? "unknown error" : failure.error()) {}
    static FileResult Failure(std::string error) { return FileResult(FileStatus::Failure(std::move(error))); }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

    // Throw std::logic_error when there is no value.
    const T& value() const { return Check(), *value_; }
    T& value() { return Check(), *value_; }
    const T& operator*() const { return value(); }
    T& operator*() { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

private:
    void Check() const {
        if (!value_) throw std::logic_error("no value: " + error_);
    }
    std::optional<T> value_;
    std::string error_;
};

// File helpers. Whole-file writes are atomic: the data goes to a temporary file in the same
// folder, which is flushed to disk and renamed over the target, so a failed write leaves the
// old file as it was and no partial file behind. Error texts name the path.
class FileUtil {
public:
    using Path = std::filesystem::path;
    static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

    // Reads the whole file; fails if it is larger than `maxBytes`. An open or read that fails with
    // EIO, EINTR or EAGAIN is tried again a few times before the failure counts.
    static FileResult<std::vector<std::uint8_t>> ReadAllBytes(const Path& path, std::size_t maxBytes = kNoLimit);
    static FileResult<std::string> ReadAllText(const Path& path, std::size_t maxBytes = kNoLimit);

    static FileStatus WriteAllBytes(const Path& path, std::span<const std::uint8_t> bytes);
    static FileStatus WriteAllText(const Path& path, std::string_view text);
    // Appends, creating the file if needed (not atomic: for logs and journals).
    static FileStatus AppendAllText(const Path& path, std::string_view text);

    static bool Exists(const Path& path);
    static bool FileExists(const Path& path);
    static bool DirectoryExists(const Path& path);

    // Deletes a file; a file that is not there counts as deleted.
    static FileStatus Delete(const Path& path);
    // Deletes a folder; with `recursive` false it must be empty. A missing folder counts as deleted.
    static FileStatus DeleteDirectory(const Path& path, bool recursive = false);
    // Moves a file or folder. Without `overwrite`, an existing target is an error and stays as it was.
    static FileStatus Move(const Path& from, const Path& to, bool overwrite = false);
    // Copies a file (atomically at the target). Without `overwrite`, an existing target is an error.
    static FileStatus Copy(const Path& from, const Path& to, bool overwrite = false);
    // Puts a finished, closed `temporary` file in place of `target`: flushes it to disk, renames it
    // over the target and makes the rename durable. Keep the temporary in the target's folder. On
    // failure the target stays as it was and the temporary is removed.
    static FileStatus ReplaceWith(const Path& temporary, const Path& target);
    // Moves `path` to "<path>.<tag>-<n>" with the first n from 1 that is free (nothing is ever
    // overwritten) and returns the new path.
    static FileResult<Path> MoveAside(const Path& path, std::string_view tag);
    // Creates the folder and any missing parents; an existing folder is fine.
    static FileStatus CreateDirectories(const Path& path);

    // Regular files directly in `folder` whose names match `pattern`, sorted by name.
    static FileResult<std::vector<Path>> ListFiles(const Path& folder, std::string_view pattern = "*");
    // Sub-folders directly in `folder`, sorted by name.
    static FileResult<std::vector<Path>> ListDirectories(const Path& folder);
    // Whether `name` is a temporary of the atomic writes: ".<file>.tmp-<pid>-<n>".
    static bool IsWriteTemporaryName(std::string_view name);
    // Removes the write temporaries directly in `folder` last modified before this process
    // started (left by killed writes); returns how many were removed. Failures are skipped.
    static int RemoveStaleTemporaries(const Path& folder);
    // `*` matches any run of characters, `?` exactly one; everything else matches itself.
    static bool MatchesGlob(std::string_view name, std::string_view pattern);

    // Joins a path that comes from outside the program onto `root`. Fails when `relative` is
    // empty, contains NUL, is absolute, starts with a drive letter or a backslash, names the root
    // itself, climbs out of the root with "..", or resolves (following links) outside it.
    // On success, the resolved absolute path.
    static FileResult<Path> ResolveInside(const Path& root, std::string_view relative);

    // Name checks for names that come from outside the program; each caller words its own refusal.
    // One file name: not empty, not "." or "..", no '/', '\\' or NUL, none of `alsoForbidden`.
    static bool IsPlainName(std::string_view name, std::string_view alsoForbidden = {});
    // A relative path that stays below its folder (it may name sub-folders): not empty, no NUL, no
    // root ('/', a leading backslash or a drive letter), no ".." part, none of `alsoForbidden`.
    static bool IsRelativeInside(std::string_view path, std::string_view alsoForbidden = {});
};

}  // namespace engine
