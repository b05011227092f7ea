/*
 * Stores a JSON node tree in a compact binary form and reads it back, through streams, files or
 * Base64 text. Writing recurses through the Serialize overrides: a node emits one tag byte, then
 * its payload, and containers emit a count followed by their children. DeserializeAt mirrors that
 * layout, so a change to a Serialize override needs the matching change there. JsonBinaryWriter
 * and JsonBinaryReader fix the byte layout, and the file and Base64 entry points only wrap the
 * stream ones. Malformed input ends in a JsonException, not in a partial tree.
 */
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "game/services/JsonNode.h"
#include "game/services/JsonText.h"
#include "platform/io/FileUtil.h"

namespace longhaul {
using namespace json_detail;
namespace {

constexpr const char* kCompressionUnavailable = "JSON compression is not available";
// Strings of the binary form are read in pieces of at most this many bytes, so that a corrupt
// length fails at the end of the stream instead of allocating it up front.
constexpr std::size_t kReadChunk = 64 * 1024;

// Reads one node and, for containers, its children by recursion. The root is at depth 0 and
// children are one deeper; the depth bound keeps hostile or damaged nesting from exhausting the
// call stack.
JsonNodePtr DeserializeAt(JsonBinaryReader& reader, int depth) {
    const std::uint8_t tag = reader.ReadByte();
    // Shared by both container cases. The depth test sits here and not at the top of the function,
    // so plain values are still accepted at depth kMaxDepth while a further container is refused.
    const auto readCount = [&] {
        if (depth >= JsonNode::kMaxDepth) {
            throw JsonException("JSON binary: containers nested deeper than " + std::to_string(JsonNode::kMaxDepth));
        }
        const std::int32_t count = reader.ReadInt32();
        if (count < 0) throw JsonException("JSON binary: negative count " + std::to_string(count));
        return count;
    };
    switch (static_cast<JsonValueKind>(tag)) {
        case JsonValueKind::Array: {
            auto array = std::make_shared<JsonArray>();
            // The count is never used to reserve memory. An exaggerated count just runs on until a
            // child's tag byte is missing and ReadByte throws.
            for (std::int32_t n = readCount(); n > 0; --n) array->Add(DeserializeAt(reader, depth + 1));
            return array;
        }
        case JsonValueKind::Object: {
            auto object = std::make_shared<JsonObject>();
            for (std::int32_t n = readCount(); n > 0; --n) {
                // The key is read in its own statement because the evaluation order of function
                // arguments is unspecified, and the key precedes the value in the stream.
                std::string key = reader.ReadString();
                // JsonObject::Add sets the rules here: a repeated key replaces the earlier value
                // in its old position, and an empty key is stored under a newly generated one.
                object->Add(key, DeserializeAt(reader, depth + 1));
            }
            return object;
        }
        case JsonValueKind::String: return std::make_shared<JsonValue>(reader.ReadString());
        case JsonValueKind::Int: return std::make_shared<JsonValue>(static_cast<int>(reader.ReadInt32()));
        case JsonValueKind::Double: return std::make_shared<JsonValue>(reader.ReadDouble());
        case JsonValueKind::Bool: return std::make_shared<JsonValue>(reader.ReadByte() != 0);
        case JsonValueKind::Float: return std::make_shared<JsonValue>(reader.ReadFloat());
        default: break;
    }
    throw JsonException("Error deserializing JSON: unknown tag " + std::to_string(tag));
}

// --- Base64 ---------------------------------------------------------------------------------

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and cuts them into four 6-bit digits. A final group of n bytes
// yields n + 1 digits and is filled up with '='. "A" gives chunk 0x410000, whose first two digits
// are 16 and 16, so the result is "QQ==".
std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t chunk = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            chunk = (chunk << 8) | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            out += k <= n ? kBase64Alphabet[(chunk >> (18 - 6 * k)) & 0x3F] : '=';
        }
    }
    return out;
}

// Accepts blanks, tabs and line breaks anywhere, but insists on padding: "QQ==" decodes and "QQ"
// throws.
std::string DecodeBase64(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') digits += c;
    }
    std::size_t padding = 0;
    // At most two '=' are taken off. A third stays among the digits and is refused below, by the
    // length test or as an invalid character.
    while (!digits.empty() && digits.back() == '=' && padding < 2) {
        digits.pop_back();
        ++padding;
    }
    if ((digits.size() + padding) % 4 != 0 || digits.size() % 4 == 1) {
        throw JsonException("Base64: the text's length is not a multiple of four");
    }
    std::string out;
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (char c : digits) {
        const auto value = kBase64Alphabet.find(c);
        if (value == std::string_view::npos) throw JsonException(std::string("Base64: invalid character '") + c + "'");
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        // A byte is emitted as soon as eight bits are gathered. For "QQ" the bits are 16 * 64 + 16
        // = 1040 after 12 bits; shifting by the remaining 4 gives 65, 'A'. Those last 4 bits are
        // dropped unchecked. Older bits pushed off the top of the 32-bit accumulator have already
        // been output.
        if (bitCount >= 8) {
            bitCount -= 8;
            out += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    return out;
}

}  // namespace

// --- binary primitives ----------------------------------------------------------------------

void JsonBinaryWriter::WriteBytes(const void* data, std::size_t size) {
    out_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void JsonBinaryWriter::WriteByte(std::uint8_t value) { WriteBytes(&value, 1); }

// Lowest byte first, whatever the byte order of the machine: 258 becomes 02 01 00 00. Shifting an
// unsigned copy keeps negative values well defined.
void JsonBinaryWriter::WriteInt32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                   static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    WriteBytes(bytes, 4);
}

// Stores the bit pattern and not a converted number, so ReadFloat gets back the identical value.
void JsonBinaryWriter::WriteFloat(float value) { WriteInt32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(value))); }

void JsonBinaryWriter::WriteDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    // The low half goes first; ReadDouble depends on this order.
    WriteInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
    WriteInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32)));
}

// The length prefix counts bytes, not characters, and uses seven bits per byte, lowest group
// first, with the high bit meaning that more follow. 300 is written as AC 02: 300 & 0x7F is 0x2C,
// plus the 0x80 flag, then 300 >> 7 = 2.
void JsonBinaryWriter::WriteString(std::string_view value) {
    auto length = static_cast<std::uint32_t>(value.size());
    while (length >= 0x80) {
        WriteByte(static_cast<std::uint8_t>(length | 0x80));
        length >>= 7;
    }
    WriteByte(static_cast<std::uint8_t>(length));
    WriteBytes(value.data(), value.size());
}

void JsonBinaryReader::ReadBytes(void* data, std::size_t size) {
    in_.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    // A short read is judged by the number of bytes delivered, so reading exactly up to the end of
    // the stream succeeds.
    if (static_cast<std::size_t>(in_.gcount()) != size) {
        throw JsonException("JSON binary: unable to read beyond the end of the stream");
    }
}

std::uint8_t JsonBinaryReader::ReadByte() {
    std::uint8_t value = 0;
    ReadBytes(&value, 1);
    return value;
}

std::int32_t JsonBinaryReader::ReadInt32() {
    std::uint8_t b[4];
    ReadBytes(b, 4);
    return static_cast<std::int32_t>(std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
                                     (std::uint32_t{b[3]} << 24));
}

float JsonBinaryReader::ReadFloat() { return std::bit_cast<float>(static_cast<std::uint32_t>(ReadInt32())); }

double JsonBinaryReader::ReadDouble() {
    // Two statements, because inside one expression the order of the two reads would be
    // unspecified and the halves could be swapped.
    const auto low = static_cast<std::uint32_t>(ReadInt32());
    const auto high = static_cast<std::uint32_t>(ReadInt32());
    return std::bit_cast<double>(std::uint64_t{low} | (std::uint64_t{high} << 32));
}

std::string JsonBinaryReader::ReadString() {
    std::uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
        // A 32-bit length needs at most five groups, at shifts 0 to 28. A sixth would shift by 35,
        // which is undefined for a 32-bit value.
        if (shift > 28) throw JsonException("JSON binary: bad string length");
        const std::uint8_t b = ReadByte();
        // Reverses WriteString: AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
        length |= std::uint32_t{b & 0x7Fu} << shift;
        if ((b & 0x80) == 0) break;
    }
    if (length > 0x7FFFFFFFu) throw JsonException("JSON binary: bad string length");
    std::string out;
    while (out.size() < length) {
        // A length of 150000 is read as 65536, 65536 and 18928 bytes.
        const std::size_t piece = std::min<std::size_t>(kReadChunk, length - out.size());
        const std::size_t at = out.size();
        out.resize(at + piece);
        ReadBytes(out.data() + at, piece);
    }
    return out;
}

// --- nodes in binary form ---------------------------------------------------------------------

JsonNodePtr JsonNode::Deserialize(JsonBinaryReader& reader) { return DeserializeAt(reader, 0); }

void JsonNode::SaveToStream(std::ostream& out) const {
    JsonBinaryWriter writer(out);
    Serialize(writer);
}

void JsonNode::SaveToFile(const std::filesystem::path& path) const {
    // The whole tree is serialised in memory first, so an exception during serialisation leaves
    // the target file untouched.
    std::ostringstream bytes(std::ios::binary);
    SaveToStream(bytes);
    const std::string data = bytes.str();
    // A bare file name has no parent path, and then there is no directory to create.
    if (path.has_parent_path()) {
        if (auto made = engine::FileUtil::CreateDirectories(path.parent_path()); !made) {
            throw JsonException(made.error());
        }
    }
    const auto* begin = reinterpret_cast<const std::uint8_t*>(data.data());
    if (auto written = engine::FileUtil::WriteAllBytes(path, std::span(begin, data.size())); !written) {
        throw JsonException(written.error());
    }
}

std::string JsonNode::SaveToBase64() const {
    std::ostringstream bytes(std::ios::binary);
    SaveToStream(bytes);
    return EncodeBase64(bytes.str());
}

// Reads one root node and stops right behind it. Later bytes stay unread in the stream, which also
// means that LoadFromFile and LoadFromBase64 do not complain about trailing data.
JsonNodePtr JsonNode::LoadFromStream(std::istream& in) {
    JsonBinaryReader reader(in);
    return Deserialize(reader);
}

JsonNodePtr JsonNode::LoadFromFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw JsonException("JSON binary: cannot open " + path.string());
    return LoadFromStream(in);
}

JsonNodePtr JsonNode::LoadFromBase64(std::string_view text) {
    std::istringstream in(DecodeBase64(text), std::ios::binary);
    return LoadFromStream(in);
}

// The compressed variants throw at once, before touching any stream, file or text.
void JsonNode::SaveToCompressedStream(std::ostream&) const { throw JsonException(kCompressionUnavailable); }

void JsonNode::SaveToCompressedFile(const std::filesystem::path&) const { throw JsonException(kCompressionUnavailable); }

std::string JsonNode::SaveToCompressedBase64() const { throw JsonException(kCompressionUnavailable); }

JsonNodePtr JsonNode::LoadFromCompressedStream(std::istream&) { throw JsonException(kCompressionUnavailable); }

JsonNodePtr JsonNode::LoadFromCompressedFile(const std::filesystem::path&) { throw JsonException(kCompressionUnavailable); }

JsonNodePtr JsonNode::LoadFromCompressedBase64(std::string_view) { throw JsonException(kCompressionUnavailable); }

void JsonArray::Serialize(JsonBinaryWriter& writer) const {
    writer.WriteByte(static_cast<std::uint8_t>(JsonValueKind::Array));
    writer.WriteInt32(Count());
    // Items can be dereferenced without a test because JsonArray's Add and SetAt drop null nodes.
    for (const JsonNodePtr& item : items_) item->Serialize(writer);
}

void JsonObject::Serialize(JsonBinaryWriter& writer) const {
    writer.WriteByte(static_cast<std::uint8_t>(JsonValueKind::Object));
    writer.WriteInt32(Count());
    // Entries go out in insertion order, so a reloaded object lists its keys in the same order.
    for (const Entry& e : entries_) {
        writer.WriteString(e.first);
        e.second->Serialize(writer);
    }
}

// The node's kind is not consulted, only its text. A string node holding "42" is therefore written
// as Int and comes back as a number, which ToJson then prints without quotes.
void JsonValue::Serialize(JsonBinaryWriter& writer) const {
    // The first number or bool type whose text round trip gives back the text exactly.
    if (const int i = NumberOrZero<int>(text_); NumberText(i) == text_) {
        writer.WriteByte(static_cast<std::uint8_t>(JsonValueKind::Int));
        writer.WriteInt32(i);
    } else if (const float f = NumberOrZero<float>(text_); NumberText(f) == text_) {
        writer.WriteByte(static_cast<std::uint8_t>(JsonValueKind::Float));
        writer.WriteFloat(f);
    } else if (const double d = NumberOrZero<double>(text_); NumberText(d) == text_) {
        writer.WriteByte(static_cast<std::uint8_t>(JsonValueKind::Double));
        writer.WriteDouble(d);
    } else if (const bool b = BoolOrNonEmpty(text_); BoolText(b) == text_) {
        writer.WriteByte(static_cast<std::uint8_t>(JsonValueKind::Bool));
        writer.WriteByte(b ? 1 : 0);
    } else {
        writer.WriteByte(static_cast<std::uint8_t>(JsonValueKind::String));
        writer.WriteString(text_);
    }
}

}  // namespace longhaul
