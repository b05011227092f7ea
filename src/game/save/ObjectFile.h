#pragma once
// Object files: one value stored whole in a file of its own, for the few types the game keeps
// that way (not as tagged entries of a save file).
//
// Only types with a codec can be stored or loaded. A type opts in by defining its own
// ObjectFileCodec<T> (template <> struct ...) in namespace longhaul, next to the type or in a
// header of its own that is included before any use:
//
//   template <>
//   struct ObjectFileCodec<FuelLog> {
//       // Stored in every file and checked on load; never change it once files exist.
//       static constexpr std::string_view kTypeMark = "Longhaul.FuelLog";
//       // The fields in a fixed order, with the SaveWriter primitives and typed writes.
//       static void Write(const FuelLog& value, SaveWriter& writer) {
//           writer.WriteInt32(value.litres);
//           writer.WriteString(value.station);
//       }
//       // The same fields in the same order. Counts come from a file any process can replace:
//       // read them with reader.ReadCount(smallest element size), which refuses a count that
//       // does not fit in the bytes left. Throw SaveFormatException for a value that cannot be.
//       static FuelLog Read(SaveReader& reader) {
//           FuelLog value;
//           value.litres = reader.ReadInt32();
//           value.station = reader.ReadString();
//           return value;
//       }
//   };
//
// File layout: the 4 bytes kMagic, int32 kFormatVersion, the type mark (7-bit length + UTF-8),
// then the body the codec wrote. Loading refuses, with ObjectFileException, a file that does not
// start with kMagic, has another format version, carries another type mark than the requested
// type's, or has bytes left after the codec's Read; a body that ends early raises
// SaveFormatException. Nothing but the requested type's codec ever builds a value from a file.
//
// Saving writes the whole file to a temporary file in the same folder and renames it over the
// target, so a failed save leaves the previous file whole.
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/save/SaveFormatException.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveWriter.h"

namespace longhaul {

// Defined once per stored type (see above); the general template is never defined.
template <class T>
struct ObjectFileCodec;

template <class T>
concept ObjectFileStorable = requires(const T& value, SaveWriter& writer, SaveReader& reader) {
    { ObjectFileCodec<T>::kTypeMark } -> std::convertible_to<std::string_view>;
    ObjectFileCodec<T>::Write(value, writer);
    { ObjectFileCodec<T>::Read(reader) } -> std::same_as<T>;
};

// A file that is not an object file of the requested type.
class ObjectFileException : public SaveException {
public:
    using SaveException::SaveException;
};

namespace ObjectFile {
inline constexpr std::string_view kMagic = "LHOF";
inline constexpr int32_t kFormatVersion = 1;

// The file's bytes.
template <class T>
std::vector<uint8_t> Encode(const T& value);
// The value; ObjectFileException or SaveFormatException for bytes that are not a whole object
// file of T.
template <class T>
T Decode(std::span<const uint8_t> bytes);

// Atomic replace of the file at `path` (its folder is created when missing); SaveIOException
// when the write fails.
template <class T>
void Save(const T& value, const std::filesystem::path& path);
// SaveIOException when the file is missing or unreadable, else as Decode.
template <class T>
T Load(const std::filesystem::path& path);

// The type mark stored in the bytes; ObjectFileException when they are no object file.
std::string ReadTypeMark(std::span<const uint8_t> bytes);

// Used by the templates below.
namespace detail {
std::unique_ptr<SaveWriter> OpenBody(std::string_view typeMark);
std::vector<uint8_t> CloseBody(SaveWriter& writer);
std::unique_ptr<SaveReader> OpenBody(std::span<const uint8_t> bytes, std::string_view typeMark);
void CloseBody(SaveReader& reader, std::string_view typeMark);
void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);
}  // namespace detail
}  // namespace ObjectFile

template <class T>
std::vector<uint8_t> ObjectFile::Encode(const T& value) {
    static_assert(ObjectFileStorable<T>, "this type has no ObjectFileCodec, so it cannot be stored as an object file");
    std::unique_ptr<SaveWriter> writer = detail::OpenBody(ObjectFileCodec<T>::kTypeMark);
    ObjectFileCodec<T>::Write(value, *writer);
    return detail::CloseBody(*writer);
}

template <class T>
T ObjectFile::Decode(std::span<const uint8_t> bytes) {
    static_assert(ObjectFileStorable<T>, "this type has no ObjectFileCodec, so it cannot be loaded from an object file");
    std::unique_ptr<SaveReader> reader = detail::OpenBody(bytes, ObjectFileCodec<T>::kTypeMark);
    T value = ObjectFileCodec<T>::Read(*reader);
    detail::CloseBody(*reader, ObjectFileCodec<T>::kTypeMark);
    return value;
}

template <class T>
void ObjectFile::Save(const T& value, const std::filesystem::path& path) {
    detail::WriteFile(path, Encode(value));
}

template <class T>
T ObjectFile::Load(const std::filesystem::path& path) {
    return Decode<T>(detail::ReadFile(path));
}

}  // namespace longhaul
