/*
 * Reads, writes, moves, lists and deletes files, and reports failures as results that carry a
 * message. Whole-file writes go to a temporary file beside the target, which is flushed and then
 * renamed into place, so a reader finds the old content or the new, not a part of it. ReadProbe
 * and WriteProbe can supply an errno at named steps, which is then handled like a real failure.
 * The last functions judge names and relative paths, some by their text alone and one by resolving
 * links on the disk.
 */
#include "platform/io/FileUtil.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/io/ReadProbe.h"
#include "platform/io/WriteProbe.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

// When this process started (near enough: static initialisation), for stale temporaries.
const fs::file_time_type kProcessStart = fs::file_time_type::clock::now();

std::string ErrnoText(int error) { return std::generic_category().message(error); }

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

FileStatus Fail(std::string_view what, const fs::path& path, int error) {
    return FileStatus::Failure(std::string(what) + " " + Quoted(path) + ": " + ErrnoText(error));
}

FileStatus Fail(std::string_view what, const fs::path& path, const std::error_code& error) {
    return FileStatus::Failure(std::string(what) + " " + Quoted(path) + ": " + error.message());
}

// Closes a descriptor on every path out of a function.
class Descriptor {
public:
    // Takes over the descriptor. A negative one is accepted and not closed, so the result of a
    // failed open can be passed straight in.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now; returns 0 or the errno of a failed close.
    int Close() {
        // Not retried on EINTR: on Linux the descriptor is released even then, and a second close
        // could hit a file another thread has just opened.
        const int result = ::close(fd_);
        // Cleared so that the destructor does not close the same number again.
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// O_CLOEXEC keeps the descriptor from being inherited by programs started with exec, and an open
// interrupted by a signal is simply repeated.
int OpenRetrying(const fs::path& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes everything; returns 0 or the errno of the failure.
int WriteFully(int fd, const std::uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // write may take less than it was given: if 4096 of 10000 bytes went out, the next round
        // starts 4096 bytes on with 5904 left.
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

// The outcome of one attempt at reading a file: the data, or the failure and its errno.
template <class Container>
struct ReadAttempt {
    FileResult<Container> result;
    int error = 0;  // errno of a failed open or read; 0 otherwise
};

template <class Container>
ReadAttempt<Container> ReadOnce(const fs::path& path, size_t maxBytes) {
    auto failed = [&path](std::string_view what, int error) {
        return ReadAttempt<Container>{Fail(what, path, error), error};
    };
    int injected = ReadProbe::Fault(path, ReadProbe::Step::Open);
    // An injected fault skips the real open, and the invalid descriptor then takes the same way
    // out as a failed one; errno means nothing in that case, so the injected number is reported.
    Descriptor file(injected ? -1 : OpenRetrying(path, O_RDONLY));
    if (!file.valid()) return failed("Could not open", injected ? injected : errno);
    Container data;
    // Files under /proc report a size of 0, so read until the end rather than trusting fstat.
    struct stat info {};
    // The size serves only to refuse a large file early and to reserve memory; the loop below does
    // not depend on it.
    if (::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
            // An error of 0 marks the failure as final, so ReadInto does not try again: a file
            // that is too large stays too large.
            return {FileStatus::Failure("File " + Quoted(path) + " is larger than " + std::to_string(maxBytes) +
                                        " bytes"),
                    0};
        }
        ReadProbe::NoteAllocation("FileUtil", static_cast<size_t>(info.st_size));
        data.reserve(static_cast<size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        if ((injected = ReadProbe::Fault(path, ReadProbe::Step::Read)) != 0) return failed("Could not read", injected);
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failed("Could not read", errno);
        }
        if (got == 0) break;
        // Checked again before each insert, because the file may have grown since fstat or
        // reported no size at all. The data therefore does not pass maxBytes.
        if (data.size() + static_cast<size_t>(got) > maxBytes) {
            return {FileStatus::Failure("File " + Quoted(path) + " is larger than " + std::to_string(maxBytes) +
                                        " bytes"),
                    0};
        }
        data.insert(data.end(), buffer, buffer + got);
    }
    return {std::move(data), 0};
}

bool IsTransient(int error) { return error == EIO || error == EINTR || error == EAGAIN || error == EWOULDBLOCK; }

// Reads the whole file; an open or read that fails with a transient error is tried again from the
// start a few times, a little later each time, before the failure counts.
template <class Container>
FileResult<Container> ReadInto(const fs::path& path, size_t maxBytes) {
    // The waits are 2, 4 and 6 ms, so a file that keeps failing costs about 12 ms of sleep over
    // its four tries.
    constexpr int kAttempts = 4;
    for (int attempt = 1;; ++attempt) {
        ReadAttempt<Container> read = ReadOnce<Container>(path, maxBytes);
        // The std::move is needed because a member of a local variable is not moved by a plain
        // return; the file's data would be copied.
        if (read.result || !IsTransient(read.error) || attempt == kAttempts) return std::move(read.result);
        ::usleep(static_cast<useconds_t>(2000 * attempt));
    }
}

fs::path FolderOf(const fs::path& path) {
    // A bare name such as "save.dat" has an empty parent, which cannot be opened as a folder; "."
    // stands for the working directory.
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Makes a rename in `folder` durable. Best effort: some file systems refuse fsync on folders.
void SyncFolder(const fs::path& folder) {
    if (WriteProbe::Fault(folder, WriteProbe::Step::SyncFolder) != 0) return;
    Descriptor dir(OpenRetrying(folder, O_RDONLY | O_DIRECTORY));
    // The result is dropped because the rename has already taken place and there is nothing to
    // undo.
    if (dir.valid()) ::fsync(dir.get());
}

// Writes `bytes` to a new temporary file beside `target`, flushed to disk.
FileResult<fs::path> WriteTemporary(const fs::path& target, std::span<const std::uint8_t> bytes) {
    // A path such as "saves/" ends in a separator and so has no file name.
    if (target.filename().empty()) return FileStatus::Failure("Not a file path: " + Quoted(target));
    static std::atomic<unsigned> counter{0};
    // For "saves/a.json" in process 812 the third temporary is "saves/.a.json.tmp-812-3". The
    // shared folder keeps the later rename within one file system, and the process ID and counter
    // keep writers apart. IsWriteTemporaryName recognises this pattern, so the two must change
    // together.
    const fs::path temp = FolderOf(target) / ("." + target.filename().string() + ".tmp-" +
                                               std::to_string(::getpid()) + "-" + std::to_string(++counter));
    int injected = WriteProbe::Fault(temp, WriteProbe::Step::Create);
    // O_EXCL makes the open fail on a name that already exists, rather than write into someone
    // else's file. The mode 0666 is narrowed by the process's umask.
    Descriptor file(injected ? -1 : OpenRetrying(temp, O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (!file.valid()) return Fail("Could not create a temporary file for", target, injected ? injected : errno);
    int error = WriteProbe::Fault(temp, WriteProbe::Step::Write);
    if (error == 0) error = WriteFully(file.get(), bytes.data(), bytes.size());
    if (error == 0) error = WriteProbe::Fault(temp, WriteProbe::Step::Sync);
    // The data must reach the disk before the rename does; otherwise a power loss could leave the
    // target's name on an empty or partial file.
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (error == 0) error = WriteProbe::Fault(temp, WriteProbe::Step::Close);
    // The close happens whatever went before, but its error counts only if nothing failed earlier,
    // so the first cause is the one reported.
    if (const int closeError = file.Close(); error == 0) error = closeError;
    if (error != 0) {
        ::unlink(temp.c_str());
        return Fail("Could not write", target, error);
    }
    return temp;
}

// Renames without replacing an existing target; returns 0 or an errno (EEXIST when taken).
int RenameNoReplace(const fs::path& from, const fs::path& to) {
    // The kernel does the check and the rename as one step, so no other process can create the
    // target in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two errors mean that the kernel or the file system lacks the flag; any other is the
    // real outcome and is returned.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // The file system cannot rename without replacing: a hard link fails on an existing name.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(to, ignored))) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool StartsWithDriveLetter(std::string_view path) {
    return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
}

// Puts a finished temporary file in place of `target`.
FileStatus CommitTemporary(const fs::path& temp, const fs::path& target, bool overwrite) {
    // Takes charge of the temporary: it is either renamed into place or unlinked here, so callers
    // do no cleaning up of their own.
    int error = WriteProbe::Fault(target, WriteProbe::Step::Rename);
    if (error == 0) {
        error = overwrite ? (::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno) : RenameNoReplace(temp, target);
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        return Fail(error == EEXIST ? "Will not overwrite" : "Could not replace", target, error);
    }
    SyncFolder(FolderOf(target));
    return {};
}

FileStatus WriteAtomically(const fs::path& target, std::span<const std::uint8_t> bytes, bool overwrite) {
    auto temp = WriteTemporary(target, bytes);
    if (!temp) return FileStatus::Failure(temp.error());
    return CommitTemporary(*temp, target, overwrite);
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    // The span looks at the text's own memory, so the text must outlive it.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}


// A path's components without "." and empty ones (a trailing separator).
std::vector<fs::path> Components(const fs::path& path) {
    std::vector<fs::path> parts;
    for (const fs::path& part : path) {
        // "a/./b/" yields just "a" and "b".
        if (!part.empty() && part != ".") parts.push_back(part);
    }
    return parts;
}

template <class Keep>
FileResult<std::vector<fs::path>> ListEntries(const fs::path& folder, Keep keep) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return Fail("Could not list", folder, error);
    std::vector<fs::path> found;
    // A failed increment turns the iterator into the end iterator, so the loop stops and the check
    // after it reports the error instead of returning a shortened list.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (keep(*it)) found.push_back(it->path());
    }
    if (error) return Fail("Could not list", folder, error);
    // The system lists entries in no fixed order, so sorting by name makes the result repeatable.
    std::sort(found.begin(), found.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return found;
}

}  // namespace

FileResult<std::vector<std::uint8_t>> FileUtil::ReadAllBytes(const Path& path, std::size_t maxBytes) {
    return ReadInto<std::vector<std::uint8_t>>(path, maxBytes);
}

FileResult<std::string> FileUtil::ReadAllText(const Path& path, std::size_t maxBytes) {
    return ReadInto<std::string>(path, maxBytes);
}

FileStatus FileUtil::WriteAllBytes(const Path& path, std::span<const std::uint8_t> bytes) {
    return WriteAtomically(path, bytes, true);
}

FileStatus FileUtil::WriteAllText(const Path& path, std::string_view text) {
    return WriteAtomically(path, AsBytes(text), true);
}

FileStatus FileUtil::AppendAllText(const Path& path, std::string_view text) {
    // Unlike the whole-file writes, this goes straight to the file with no temporary and no flush,
    // so a failure midway can leave part of the text in it.
    Descriptor file(OpenRetrying(path, O_WRONLY | O_CREAT | O_APPEND, 0666));
    if (!file.valid()) return Fail("Could not open", path, errno);
    const auto bytes = AsBytes(text);
    int error = WriteFully(file.get(), bytes.data(), bytes.size());
    if (const int closeError = file.Close(); error == 0) error = closeError;
    if (error != 0) return Fail("Could not append to", path, error);
    return {};
}

bool FileUtil::Exists(const Path& path) {
    // Failing to look, for example in a folder that may not be searched, counts as "does not
    // exist" here and in the two checks that follow.
    std::error_code error;
    return fs::exists(path, error);
}

bool FileUtil::FileExists(const Path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool FileUtil::DirectoryExists(const Path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

FileStatus FileUtil::Delete(const Path& path) {
    std::error_code error;
    // Looks at a link itself, not at what it points to: a link to a folder passes, and unlink then
    // removes only the link.
    if (fs::is_directory(fs::symlink_status(path, error))) {
        return FileStatus::Failure("Not deleting " + Quoted(path) + ": it is a folder");
    }
    // A file that is already gone counts as deleted, so calling this twice is no error.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Fail("Could not delete", path, errno);
    return {};
}

FileStatus FileUtil::DeleteDirectory(const Path& path, bool recursive) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    // A missing folder counts as deleted. The status does not follow links, so a link to a folder
    // is refused below as not being a folder.
    if (!fs::exists(status)) return {};
    if (!fs::is_directory(status)) return FileStatus::Failure("Not deleting " + Quoted(path) + ": not a folder");
    // Without `recursive`, a folder that still has entries makes the removal fail and is left as
    // it was.
    if (recursive) fs::remove_all(path, error);
    else fs::remove(path, error);
    if (error) return Fail("Could not delete", path, error);
    return {};
}

FileStatus FileUtil::Move(const Path& from, const Path& to, bool overwrite) {
    if (const int injected = WriteProbe::Fault(to, WriteProbe::Step::Move); injected != 0) {
        return FileStatus::Failure("Could not move " + Quoted(from) + " to " + Quoted(to) + ": " + ErrnoText(injected));
    }
    int error = overwrite ? (::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno) : RenameNoReplace(from, to);
    // EXDEV means that a rename cannot cross file systems. Only a regular file can be copied
    // instead; a folder falls through to the error message below.
    if (error == EXDEV && FileExists(from)) {
        // Another file system: copy, then remove the source once the copy is in place.
        if (FileStatus copied = Copy(from, to, overwrite); !copied) return copied;
        // If this fails, the copy is already in place and the source remains too, and the caller
        // gets the failure.
        return Delete(from);
    }
    if (error == EEXIST) return Fail("Will not overwrite", to, error);
    if (error != 0) return FileStatus::Failure("Could not move " + Quoted(from) + " to " + Quoted(to) + ": " +
                                               ErrnoText(error));
    SyncFolder(FolderOf(to));
    return {};
}

FileStatus FileUtil::Copy(const Path& from, const Path& to, bool overwrite) {
    // The whole file passes through memory, and only its bytes are carried over, not its
    // permissions or times. The target appears by rename, as with any other write.
    auto bytes = ReadAllBytes(from);
    if (!bytes) return FileStatus::Failure(bytes.error());
    return WriteAtomically(to, *bytes, overwrite);
}

FileStatus FileUtil::ReplaceWith(const Path& temporary, const Path& target) {
    // The caller hands over a finished file, which is unlinked if anything here fails. It must lie
    // on the target's file system, because the commit is a plain rename with no copy to fall back
    // on.
    Descriptor file(OpenRetrying(temporary, O_RDONLY));
    if (!file.valid()) {
        // Saved first, because the unlink may overwrite errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        return Fail("Could not open", temporary, error);
    }
    // fsync acts on the file and not on one descriptor, so a read-only one also flushes what was
    // written earlier through another.
    int error = ::fsync(file.get()) == 0 ? 0 : errno;
    if (const int closeError = file.Close(); error == 0) error = closeError;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return Fail("Could not write", target, error);
    }
    return CommitTemporary(temporary, target, true);
}

FileResult<FileUtil::Path> FileUtil::MoveAside(const Path& path, std::string_view tag) {
    for (int n = 1; n <= 10000; ++n) {
        Path aside = path;
        // With the tag "bad", "slot1.json" becomes "slot1.json.bad-1", or "slot1.json.bad-2" if
        // that name is taken.
        aside += "." + std::string(tag) + "-" + std::to_string(n);
        int error = WriteProbe::Fault(aside, WriteProbe::Step::Move);
        if (error == 0) error = RenameNoReplace(path, aside);
        if (error == 0) {
            // Both names lie in the same folder, so one flush covers the old entry and the new.
            SyncFolder(FolderOf(path));
            return aside;
        }
        // Only a taken name is worth another number; other errors end the search at once.
        if (error != EEXIST) {
            return FileStatus::Failure("Could not move " + Quoted(path) + " aside: " + ErrnoText(error));
        }
    }
    return FileStatus::Failure("Could not move " + Quoted(path) + " aside: no free name");
}

FileStatus FileUtil::CreateDirectories(const Path& path) {
    if (const int injected = WriteProbe::Fault(path, WriteProbe::Step::MakeFolder); injected != 0) {
        return Fail("Could not create the folder", path, injected);
    }
    std::error_code error;
    // Folders that already exist are not an error.
    fs::create_directories(path, error);
    if (error) return Fail("Could not create the folder", path, error);
    return {};
}

FileResult<std::vector<FileUtil::Path>> FileUtil::ListFiles(const Path& folder, std::string_view pattern) {
    return ListEntries(folder, [pattern](const fs::directory_entry& entry) {
        std::error_code error;
        // An entry whose type cannot be read, perhaps because it has just been removed, is left
        // out rather than failing the whole list.
        return entry.is_regular_file(error) && MatchesGlob(entry.path().filename().string(), pattern);
    });
}

FileResult<std::vector<FileUtil::Path>> FileUtil::ListDirectories(const Path& folder) {
    return ListEntries(folder, [](const fs::directory_entry& entry) {
        std::error_code error;
        return entry.is_directory(error);
    });
}

bool FileUtil::IsWriteTemporaryName(std::string_view name) {
    constexpr std::string_view kMarker = ".tmp-";
    // The last marker is the one WriteTemporary added, since the target's own name may contain the
    // same text.
    const std::size_t marker = name.rfind(kMarker);
    // At least one character must stand between the leading dot and the marker. In ".a.tmp-812-3"
    // the marker is at 2 and the tail is "812-3", which passes; ".tmp-812-3" has it at 0 and is
    // refused.
    if (name.size() < 2 || name[0] != '.' || marker == std::string_view::npos || marker < 2) return false;
    const std::string_view tail = name.substr(marker + kMarker.size());
    const std::size_t dash = tail.find('-');
    // Both numbers must be present; the digit check below would accept an empty text.
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == tail.size()) return false;
    auto digits = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return digits(tail.substr(0, dash)) && digits(tail.substr(dash + 1));
}

int FileUtil::RemoveStaleTemporaries(const Path& folder) {
    std::error_code error;
    // A folder that cannot be opened gives a count of 0, with no error reported.
    fs::directory_iterator it(folder, error);
    int removed = 0;
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || !IsWriteTemporaryName(it->path().filename().string())) continue;
        const auto written = it->last_write_time(entryError);
        // A temporary written since this process started may belong to a write still under way, so
        // only older ones are removed.
        if (entryError || written >= kProcessStart) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

bool FileUtil::MatchesGlob(std::string_view name, std::string_view pattern) {
    // Greedy match that backtracks to the last `*` on a mismatch.
    size_t n = 0, p = 0;
    // For "a.b.json" and "*.json" the star first takes "a", the match fails at "b", and the star
    // grows until it covers "a.b", after which ".json" fits.
    size_t starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            // Only the latest star is widened; an earlier one need not be, since the later star
            // can take up whatever the earlier one would have.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern left over means the name ended too soon, as with "a" against "a?".
    return p == pattern.size();
}

FileResult<FileUtil::Path> FileUtil::ResolveInside(const Path& root, std::string_view relative) {
    auto refuse = [relative](std::string_view why) {
        std::string shown(relative);
        // A NUL would cut the message short wherever it is handled as a C string.
        std::replace(shown.begin(), shown.end(), '\0', '?');
        return FileResult<Path>::Failure("Refused path '" + shown + "': " + std::string(why));
    };
    if (root.empty()) return refuse("no root folder");
    if (relative.empty()) return refuse("it is empty");
    if (relative.find('\0') != std::string_view::npos) return refuse("it contains a NUL character");
    if (relative.front() == '/') return refuse("it is absolute");
    // To Linux a backslash or a drive letter is plain text, but on Windows either can lead away
    // from the root, so both are refused here as well.
    if (relative.front() == '\\') return refuse("it starts with a backslash");
    if (StartsWithDriveLetter(relative)) return refuse("it starts with a drive letter");

    const Path rel(relative);
    int depth = 0;
    for (const Path& part : Components(rel)) {
        // Counts how deep the path stands after each part. "a/../b" goes 1, 0, 1 and passes;
        // "a/../../b" goes 1, 0, -1 and is refused, whatever follows.
        depth += part == ".." ? -1 : 1;
        if (depth < 0) return refuse("it climbs out of the folder");
    }
    if (depth == 0) return refuse("it names the folder itself");

    std::error_code error;
    // Links are resolved for the part of the path that exists and the rest is kept by name, so
    // neither the folder nor the file has to exist yet.
    const Path base = fs::weakly_canonical(fs::absolute(root, error), error);
    if (error) return refuse("the folder cannot be resolved: " + error.message());
    // The count above sees only text: "link/x" has depth 2 yet may lead anywhere if "link" is a
    // symbolic link. Resolving it shows the real place for the comparison below.
    const Path resolved = fs::weakly_canonical(base / rel, error);
    if (error) return refuse("it cannot be resolved: " + error.message());

    const std::vector<Path> baseParts = Components(base);
    const std::vector<Path> resolvedParts = Components(resolved);
    // Compares whole components, because as text "/data/mods2/x" begins with "/data/mods" although
    // it lies outside it. The size test demands something below the folder, so a link back to the
    // folder itself is refused.
    const bool inside = resolvedParts.size() > baseParts.size() &&
                        std::equal(baseParts.begin(), baseParts.end(), resolvedParts.begin());
    if (!inside) return refuse("it leads outside the folder");
    return resolved;
}

bool FileUtil::IsPlainName(std::string_view name, std::string_view alsoForbidden) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length is given because the literal contains a NUL, which would otherwise end it after
    // two characters.
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
    return name.find_first_of(alsoForbidden) == std::string_view::npos;
}

// Judges the text without touching the disk, so symbolic links go unnoticed. It is stricter than
// ResolveInside about "..": "a/../b" is refused here, while the depth count there lets it through.
bool FileUtil::IsRelativeInside(std::string_view path, std::string_view alsoForbidden) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return false;
    if (path.front() == '/' || path.front() == '\\' || StartsWithDriveLetter(path)) return false;
    if (path.find_first_of(alsoForbidden) != std::string_view::npos) return false;
    for (const Path& part : Path(path)) {
        if (part == "..") return false;
    }
    return true;
}

}  // namespace engine
