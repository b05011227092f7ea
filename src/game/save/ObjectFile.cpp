/*
 * Wraps a single saved value as a self-describing object file: a mark, a format version, a type
 * mark and then the value's body. Writing opens a body, lets the caller write the value, and
 * closes it to get the bytes. Reading runs the same way, with the header checked on opening and
 * the end on closing. Separate functions move the bytes to and from disk.
 */
#include "game/save/ObjectFile.h"

#include <algorithm>

#include "game/Platform.h"
#include "platform/io/FileUtil.h"

namespace longhaul {
namespace {

// Writer and reader share these settings, so the header and body are stored unencrypted and both
// sides agree on the form.
SaveSettings PlainMemory() {
    SaveSettings settings(SaveLocation::Memory);
    settings.encrypt = false;
    return settings;
}

std::span<const uint8_t> MagicBytes() {
    return {reinterpret_cast<const uint8_t*>(ObjectFile::kMagic.data()), ObjectFile::kMagic.size()};
}

// A reader over the bytes, past the magic and the format version.
std::unique_ptr<SaveReader> OpenHeader(std::span<const uint8_t> bytes) {
    const std::span<const uint8_t> magic = MagicBytes();
    // The length is compared first, so that the comparison cannot run past the end of short input.
    if (bytes.size() < magic.size() || !std::equal(magic.begin(), magic.end(), bytes.begin())) {
        throw ObjectFileException("Not an object file: it does not start with the object file mark");
    }
    // The reader gets its own copy of the bytes, so it can outlive the span it was opened from.
    auto reader = std::make_unique<SaveReader>(std::vector<uint8_t>(bytes.begin(), bytes.end()), PlainMemory());
    reader->Skip(magic.size());
    if (reader->BytesLeft() < 4) throw ObjectFileException("Not an object file: it ends inside its header");
    const int32_t version = reader->ReadInt32();
    // Only an exact match passes; older and newer versions are both refused.
    if (version != ObjectFile::kFormatVersion) {
        throw ObjectFileException("Object file format version " + std::to_string(version) + " is not supported (this program reads version " +
                                  std::to_string(ObjectFile::kFormatVersion) + ")");
    }
    return reader;
}

}  // namespace

// The order here is the one OpenHeader and the type mark checks read back. The returned writer
// stands where the value's body begins.
std::unique_ptr<SaveWriter> ObjectFile::detail::OpenBody(std::string_view typeMark) {
    auto writer = std::make_unique<SaveWriter>(PlainMemory());
    writer->WriteRaw(MagicBytes());
    writer->WriteInt32(kFormatVersion);
    writer->WriteString(typeMark);
    return writer;
}

std::vector<uint8_t> ObjectFile::detail::CloseBody(SaveWriter& writer) { return writer.storage().ReadAllBytes(); }

// Reads no further than the type mark, so a caller can learn what a file holds before choosing a
// type to read.
std::string ObjectFile::ReadTypeMark(std::span<const uint8_t> bytes) {
    std::unique_ptr<SaveReader> reader = OpenHeader(bytes);
    try {
        return reader->ReadString();
    } catch (const SaveFormatException&) {
        throw ObjectFileException("Not an object file: its type mark is damaged");
    }
}

std::unique_ptr<SaveReader> ObjectFile::detail::OpenBody(std::span<const uint8_t> bytes, std::string_view typeMark) {
    std::unique_ptr<SaveReader> reader = OpenHeader(bytes);
    std::string stored;
    // A format error in the mark is reported as an object file error, so callers see one kind of
    // exception for a bad header.
    try {
        stored = reader->ReadString();
    } catch (const SaveFormatException&) {
        throw ObjectFileException("Not an object file: its type mark is damaged");
    }
    // Checked before any of the value is read, so a body is not parsed as the wrong type.
    if (stored != typeMark) {
        throw ObjectFileException("The object file holds a " + stored + ", not the requested " + std::string(typeMark));
    }
    return reader;
}

// Bytes left over mean the value read does not match the one stored, so they count as an error.
void ObjectFile::detail::CloseBody(SaveReader& reader, std::string_view typeMark) {
    if (reader.BytesLeft() != 0) {
        throw ObjectFileException("The object file of " + std::string(typeMark) + " has " +
                                  std::to_string(reader.BytesLeft()) + " bytes after its value");
    }
}

void ObjectFile::detail::WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    // A bare file name such as "a.bin" has no parent path, so there is no folder to create.
    if (path.has_parent_path()) {
        const engine::FileStatus folder = FileUtil::CreateDirectories(path.parent_path());
        if (!folder) throw SaveIOException("Creating the folder of an object file failed: " + folder.error());
    }
    const engine::FileStatus status = FileUtil::WriteAllBytes(path, bytes);
    if (!status) throw SaveIOException("Writing an object file failed: " + status.error());
}

std::vector<uint8_t> ObjectFile::detail::ReadFile(const std::filesystem::path& path) {
    auto bytes = FileUtil::ReadAllBytes(path);
    if (!bytes) throw SaveIOException("Reading an object file failed: " + bytes.error());
    // Moves the bytes out of the result instead of copying them.
    return std::move(*bytes);
}

}  // namespace longhaul
