#pragma once
// The records of the save stream format:
//
//   entry := 126 tag length [cipher] [kind] 255 hash [keyHash] value 123
//
// tag: string (7-bit length prefix + UTF-8); length: int32 bytes after itself to the end of the
// entry; cipher: 127 block cipher / 121 XOR, only for enciphered values; kind: collection code,
// absent for a single value; hash: type hash of the value (element, dictionary value) type;
// keyHash: dictionaries only; value: the body, or int32 n + n cipher bytes. Little-endian, no file
// header or checksum; a 0 byte where a marker is expected ends the stream.
#include <array>
#include <cstdint>
#include <string>

#include "game/save/SaveSettings.h"

namespace longhaul {

class SaveTypeHandler;

enum class SaveCollectionKind : uint8_t {
    Array = 81,
    Dictionary = 82,
    List = 83,
    HashSet = 84,
    Queue = 85,
    Stack = 86,
    Single = 124,  // never written: a single value has no collection byte
};

// Stream bytes with a fixed meaning.
namespace SaveMarker {
constexpr uint8_t kEntry = 126;       // '~'
constexpr uint8_t kTerminator = 123;  // '{'
constexpr uint8_t kType = 255;
constexpr uint8_t kBlockCipher = 127;
constexpr uint8_t kXorCipher = 121;
constexpr uint8_t kEndOfData = 0;
constexpr uint8_t kLastKeyByte = 80;  // built-in key bytes are 0 to 80
}  // namespace SaveMarker

// The type header of one entry as a reader returns it.
struct TarnHeader {
    SaveCollectionKind collectionType = SaveCollectionKind::Single;
    int32_t keyType = 0;    // dictionaries: key type hash
    int32_t valueType = 0;  // value, element or dictionary value type hash
    // Fresh defaults whose cipher flag and type come from the entry's cipher marker.
    SaveSettings settings;
};

// Where one entry lies in its stream.
struct SaveTagEntry {
    std::string tag;
    int64_t entryStart = 0;  // the entry marker
    int64_t dataStart = 0;   // just after the length field
    int64_t nextEntry = 0;   // dataStart + length
    bool notFound = true;
};

// Built-in key bytes of a stored type, for tools that show what a stream holds.
class SaveKeyBytes {
public:
    // (kind, key byte of the value type's handler, key byte of the key type's handler); 124 for
    // each part that is absent.
    static std::array<uint8_t, 3> Make(SaveCollectionKind kind, const SaveTypeHandler* valueHandler,
                                       const SaveTypeHandler* keyHandler = nullptr);
    // "System.Int32", "System.Int32[]", "Dictionary<System.String,System.Int32>", "List<System.Int32>".
    static std::string Describe(uint8_t kind, uint8_t valueKey, uint8_t keyKey);
};

}  // namespace longhaul
