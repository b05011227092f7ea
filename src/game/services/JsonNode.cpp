#include "game/services/JsonNode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "platform/io/FileUtil.h"
#include "platform/io/NumberFormat.h"

namespace longhaul {
namespace {

constexpr std::string_view kTrueText = "true";
constexpr std::string_view kFalseText = "false";
constexpr std::string_view kIndentUnit = "  ";
constexpr const char* kCompressionUnavailable = "JSON compression is not available";
// Strings of the binary form are read in pieces of at most this many bytes, so that a corrupt
// length fails at the end of the stream instead of allocating it up front.
constexpr std::size_t kReadChunk = 64 * 1024;

// --- number and bool texts (C locale) -------------------------------------------------------

template <class T>
std::string NumberText(T value) {
    return engine::NumberFormat::Shortest(value);
}

std::string BoolText(bool value) { return std::string(value ? kTrueText : kFalseText); }

std::string_view Trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

// The whole text (surrounding white space and a leading '+' allowed) as a number.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    text = Trim(text);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    if (text.empty()) return false;
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool ParseBool(std::string_view text, bool& out) {
    text = Trim(text);
    if (EqualsIgnoreCase(text, kTrueText)) return out = true, true;
    if (EqualsIgnoreCase(text, kFalseText)) return out = false, true;
    return false;
}

template <class T>
T NumberOrZero(std::string_view text) {
    T value{};
    return ParseNumber(text, value) ? value : T{};
}

bool BoolOrNonEmpty(std::string_view text) {
    bool value = false;
    return ParseBool(text, value) ? value : !text.empty();
}

std::string NewGuidText() {
    static std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<unsigned> nibble(0, 15);
    constexpr std::string_view kPattern = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx";
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string out(kPattern);
    for (char& c : out) {
        if (c == 'x') c = kHex[nibble(engine)];
        if (c == 'y') c = kHex[8 + (nibble(engine) & 3)];
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Quoted(std::string_view text) { return "\"" + JsonNode::Escape(text) + "\""; }

std::string Spaces(int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), ' '); }

// Joins the items' texts, each on its own line after `indent`, and closes at `closeIndent`.
template <class Items, class Item>
std::string Block(char open, char close, const Items& items, const std::string& indent, const std::string& closeIndent,
                  Item item) {
    std::string out(1, open);
    bool first = true;
    for (const auto& entry : items) {
        if (!first) out += ',';
        first = false;
        out += '\n';
        out += indent;
        out += item(entry);
    }
    out += '\n';
    out += closeIndent;
    out += close;
    return out;
}

// --- parser ---------------------------------------------------------------------------------

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    JsonNodePtr Run() {
        for (i_ = 0; i_ < text_.size(); ++i_) Step(text_[i_]);
        if (inQuotes_) throw JsonException("JSON parse: quotation mark not closed");
        return current_;
    }

private:
    void Step(char c) {
        if (inQuotes_ && c != '"' && c != '\\' && c != '\n' && c != '\r') {
            token_ += c;
            return;
        }
        switch (c) {
            case '{':
            case '[': Open(c == '{' ? JsonNodePtr(std::make_shared<JsonObject>()) : std::make_shared<JsonArray>()); break;
            case '}':
            case ']': Close(); break;
            case ':':
                name_ = token_;
                token_.clear();
                quoted_ = false;
                break;
            case ',':
                if (!token_.empty()) AddElement(name_);
                name_.clear();
                token_.clear();
                quoted_ = false;
                break;
            case '"':
                inQuotes_ = !inQuotes_;
                if (inQuotes_) quoted_ = true;
                break;
            case '\n':
            case '\r':
            case ' ':
            case '\t': break;
            case '\\':
                if (inQuotes_) {
                    Escaped();
                } else {
                    ++i_;  // the backslash and the character after it are skipped
                }
                break;
            default: token_ += c; break;
        }
    }

    void Open(JsonNodePtr node) {
        if (static_cast<int>(stack_.size()) >= JsonNode::kMaxDepth) {
            throw JsonException("JSON parse: containers nested deeper than " + std::to_string(JsonNode::kMaxDepth));
        }
        stack_.push_back(node);
        if (current_) {
            if (current_->AsArray()) {
                current_->Add(node);
            } else if (std::string name(Trim(name_)); !name.empty()) {
                current_->Add(name, node);
            }
        }
        name_.clear();
        token_.clear();
        current_ = std::move(node);
    }

    void Close() {
        if (stack_.empty()) throw JsonException("JSON parse: too many closing brackets");
        stack_.pop_back();
        if (!token_.empty()) {
            AddElement(std::string(Trim(name_)));
            quoted_ = false;
        }
        name_.clear();
        token_.clear();
        if (!stack_.empty()) current_ = stack_.back();
    }

    void Escaped() {
        if (++i_ >= text_.size()) return;  // ends inside quotes: reported at the end
        switch (char c = text_[i_]) {
            case 't': token_ += '\t'; break;
            case 'r': token_ += '\r'; break;
            case 'n': token_ += '\n'; break;
            case 'b': token_ += '\b'; break;
            case 'f': token_ += '\f'; break;
            case 'u': AppendUtf8(token_, CodeUnitsAt()); break;
            default: token_ += c; break;
        }
    }

    // The \u escape at i_ (pointing at 'u'), pairing a high surrogate with a following \u low
    // surrogate; a lone surrogate becomes U+FFFD.
    char32_t CodeUnitsAt() {
        char32_t unit = HexUnit(i_ + 1);
        i_ += 4;
        if (unit >= 0xD800 && unit <= 0xDBFF && i_ + 6 < text_.size() && text_[i_ + 1] == '\\' &&
            text_[i_ + 2] == 'u') {
            const char32_t low = HexUnit(i_ + 3);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i_ += 6;
                return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        return (unit >= 0xD800 && unit <= 0xDFFF) ? char32_t{0xFFFD} : unit;
    }

    char32_t HexUnit(std::size_t at) const {
        if (at + 4 > text_.size()) throw JsonException("JSON parse: \\u escape needs four hexadecimal digits");
        unsigned value = 0;
        auto [end, ec] = std::from_chars(text_.data() + at, text_.data() + at + 4, value, 16);
        if (ec != std::errc() || end != text_.data() + at + 4) {
            throw JsonException("JSON parse: bad \\u escape '" + std::string(text_.substr(at, 4)) + "'");
        }
        return value;
    }

    void AddElement(const std::string& name) {
        if (!current_) throw JsonException("JSON parse: value '" + token_ + "' outside any container");
        JsonNodePtr value;
        int asInt = 0;
        double asDouble = 0;
        bool asBool = false;
        if (quoted_) {
            value = std::make_shared<JsonValue>(token_);
        } else if (ParseNumber(token_, asInt)) {
            value = std::make_shared<JsonValue>(asInt);
        } else if (ParseNumber(token_, asDouble)) {
            value = std::make_shared<JsonValue>(asDouble);
        } else if (ParseBool(token_, asBool)) {
            value = std::make_shared<JsonValue>(asBool);
        } else {
            throw JsonException("JSON parse: unquoted value '" + token_ + "' is no number or bool");
        }
        if (current_->AsArray()) {
            current_->Add(value);
        } else {
            current_->Add(name, value);
        }
    }

    std::string_view text_;
    std::size_t i_ = 0;
    std::vector<JsonNodePtr> stack_;
    JsonNodePtr current_;
    std::string token_;
    std::string name_;
    bool inQuotes_ = false;
    bool quoted_ = false;
};

JsonNodePtr DeserializeAt(JsonBinaryReader& reader, int depth) {
    const std::uint8_t tag = reader.ReadByte();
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
            for (std::int32_t n = readCount(); n > 0; --n) array->Add(DeserializeAt(reader, depth + 1));
            return array;
        }
        case JsonValueKind::Object: {
            auto object = std::make_shared<JsonObject>();
            for (std::int32_t n = readCount(); n > 0; --n) {
                std::string key = reader.ReadString();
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

std::string EncodeBase64(std::string_view bytes) {
    std::string out;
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

std::string DecodeBase64(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') digits += c;
    }
    std::size_t padding = 0;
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

void JsonBinaryWriter::WriteInt32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                   static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    WriteBytes(bytes, 4);
}

void JsonBinaryWriter::WriteFloat(float value) { WriteInt32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(value))); }

void JsonBinaryWriter::WriteDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    WriteInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
    WriteInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32)));
}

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
    const auto low = static_cast<std::uint32_t>(ReadInt32());
    const auto high = static_cast<std::uint32_t>(ReadInt32());
    return std::bit_cast<double>(std::uint64_t{low} | (std::uint64_t{high} << 32));
}

std::string JsonBinaryReader::ReadString() {
    std::uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
        if (shift > 28) throw JsonException("JSON binary: bad string length");
        const std::uint8_t b = ReadByte();
        length |= std::uint32_t{b & 0x7Fu} << shift;
        if ((b & 0x80) == 0) break;
    }
    if (length > 0x7FFFFFFFu) throw JsonException("JSON binary: bad string length");
    std::string out;
    while (out.size() < length) {
        const std::size_t piece = std::min<std::size_t>(kReadChunk, length - out.size());
        const std::size_t at = out.size();
        out.resize(at + piece);
        ReadBytes(out.data() + at, piece);
    }
    return out;
}

// --- JsonNode -------------------------------------------------------------------------------

void JsonNode::Add(const std::string&, JsonNodePtr) {}
JsonNodePtr JsonNode::GetAt(int) { return nullptr; }
void JsonNode::SetAt(int, JsonNodePtr) {}
JsonNodePtr JsonNode::Get(std::string_view) { return nullptr; }
void JsonNode::Set(const std::string&, JsonNodePtr) {}
void JsonNode::SetValue(std::string) {}
void JsonNode::Add(JsonNodePtr node) { Add(std::string(), std::move(node)); }
JsonNodePtr JsonNode::Remove(std::string_view) { return nullptr; }
JsonNodePtr JsonNode::Remove(int) { return nullptr; }
JsonNodePtr JsonNode::Remove(const JsonNodePtr& node) { return node; }

int JsonNode::AsInt() { return NumberOrZero<int>(GetValue()); }
float JsonNode::AsFloat() { return NumberOrZero<float>(GetValue()); }
double JsonNode::AsDouble() { return NumberOrZero<double>(GetValue()); }
bool JsonNode::AsBool() { return BoolOrNonEmpty(GetValue()); }

void JsonNode::SetAsInt(int value) {
    SetValue(NumberText(value));
    SetKind(JsonValueKind::Int);
}
void JsonNode::SetAsFloat(float value) {
    SetValue(NumberText(value));
    SetKind(JsonValueKind::Float);
}
void JsonNode::SetAsDouble(double value) {
    SetValue(NumberText(value));
    SetKind(JsonValueKind::Double);
}
void JsonNode::SetAsBool(bool value) {
    SetValue(BoolText(value));
    SetKind(JsonValueKind::Bool);
}

std::shared_ptr<JsonArray> JsonNode::AsArray() { return nullptr; }
std::shared_ptr<JsonObject> JsonNode::AsObject() { return nullptr; }

JsonNodePtr JsonNode::Deserialize(JsonBinaryReader& reader) { return DeserializeAt(reader, 0); }

JsonNodePtr JsonNode::Parse(std::string_view text) { return Parser(text).Run(); }

std::string JsonNode::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default: out += c; break;
        }
    }
    return out;
}

bool JsonNode::op_Equality(const JsonNodePtr& node, const JsonNodePtr& other) {
    if (!other && node && node->IsPlaceholder()) return true;
    return node == other;
}

JsonNodePtr JsonNode::FromString(std::string text) { return std::make_shared<JsonValue>(std::move(text)); }

std::optional<std::string> JsonNode::ToText(const JsonNodePtr& node) {
    if (IsNull(node)) return std::nullopt;
    return node->GetValue();
}

void JsonNode::SaveToStream(std::ostream& out) const {
    JsonBinaryWriter writer(out);
    Serialize(writer);
}

void JsonNode::SaveToFile(const std::filesystem::path& path) const {
    std::ostringstream bytes(std::ios::binary);
    SaveToStream(bytes);
    const std::string data = bytes.str();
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

void JsonNode::SaveToCompressedStream(std::ostream&) const { throw JsonException(kCompressionUnavailable); }
void JsonNode::SaveToCompressedFile(const std::filesystem::path&) const { throw JsonException(kCompressionUnavailable); }
std::string JsonNode::SaveToCompressedBase64() const { throw JsonException(kCompressionUnavailable); }
JsonNodePtr JsonNode::LoadFromCompressedStream(std::istream&) { throw JsonException(kCompressionUnavailable); }
JsonNodePtr JsonNode::LoadFromCompressedFile(const std::filesystem::path&) { throw JsonException(kCompressionUnavailable); }
JsonNodePtr JsonNode::LoadFromCompressedBase64(std::string_view) { throw JsonException(kCompressionUnavailable); }

// --- JsonArray ------------------------------------------------------------------------------

void JsonArray::Add(const std::string&, JsonNodePtr node) {
    if (node) items_.push_back(std::move(node));
}

JsonNodePtr JsonArray::GetAt(int index) {
    if (index >= 0 && index < Count()) return items_[static_cast<std::size_t>(index)];
    return std::make_shared<JsonLazyNode>(Self(), std::nullopt);
}

void JsonArray::SetAt(int index, JsonNodePtr node) {
    if (!node) return;
    if (index >= 0 && index < Count()) {
        items_[static_cast<std::size_t>(index)] = std::move(node);
    } else {
        items_.push_back(std::move(node));
    }
}

JsonNodePtr JsonArray::Get(std::string_view) { return std::make_shared<JsonLazyNode>(Self(), std::nullopt); }

void JsonArray::Set(const std::string& key, JsonNodePtr node) { Add(key, std::move(node)); }

JsonNodePtr JsonArray::Remove(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    JsonNodePtr removed = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return removed;
}

JsonNodePtr JsonArray::Remove(const JsonNodePtr& node) {
    if (auto it = std::find(items_.begin(), items_.end(), node); it != items_.end()) items_.erase(it);
    return node;
}

std::string JsonArray::ToIndentedString(const std::string& prefix) const {
    const std::string inner = prefix + std::string(kIndentUnit);
    return Block('[', ']', items_, inner, prefix, [&](const JsonNodePtr& n) { return n->ToIndentedString(inner); });
}

std::string JsonArray::ToJson(int level) const {
    const std::string indent = Spaces(2 * (level + 1));
    return Block('[', ']', items_, indent, indent, [&](const JsonNodePtr& n) { return n->ToJson(level + 1); });
}

std::string JsonArray::ToString() const {
    std::string out = "[";
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) out += ',';
        out += items_[i]->ToString();
    }
    return out + "]";
}

std::shared_ptr<JsonArray> JsonArray::AsArray() { return std::static_pointer_cast<JsonArray>(Self()); }

void JsonArray::Serialize(JsonBinaryWriter& writer) const {
    writer.WriteByte(static_cast<std::uint8_t>(JsonValueKind::Array));
    writer.WriteInt32(Count());
    for (const JsonNodePtr& item : items_) item->Serialize(writer);
}

// --- JsonObject -----------------------------------------------------------------------------

int JsonObject::Find(std::string_view key) const {
    auto it = index_.find(std::string(key));
    return it == index_.end() ? -1 : static_cast<int>(it->second);
}

void JsonObject::Put(const std::string& key, JsonNodePtr node) {
    if (!node) return;
    if (int at = Find(key); at >= 0) {
        entries_[static_cast<std::size_t>(at)].second = std::move(node);
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(key, std::move(node));
}

JsonNodePtr JsonObject::EraseAt(std::size_t index) {
    JsonNodePtr removed = std::move(entries_[index].second);
    index_.erase(entries_[index].first);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::size_t i = index; i < entries_.size(); ++i) index_[entries_[i].first] = i;
    return removed;
}

void JsonObject::Add(const std::string& key, JsonNodePtr node) { Put(key.empty() ? NewGuidText() : key, std::move(node)); }

JsonNodePtr JsonObject::GetAt(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    return entries_[static_cast<std::size_t>(index)].second;
}

void JsonObject::SetAt(int index, JsonNodePtr node) {
    if (node && index >= 0 && index < Count()) entries_[static_cast<std::size_t>(index)].second = std::move(node);
}

JsonNodePtr JsonObject::Get(std::string_view key) {
    if (int at = Find(key); at >= 0) return entries_[static_cast<std::size_t>(at)].second;
    return std::make_shared<JsonLazyNode>(Self(), std::string(key));
}

void JsonObject::Set(const std::string& key, JsonNodePtr node) { Put(key, std::move(node)); }

JsonNodePtr JsonObject::Remove(std::string_view key) {
    const int at = Find(key);
    return at < 0 ? nullptr : EraseAt(static_cast<std::size_t>(at));
}

JsonNodePtr JsonObject::Remove(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    return EraseAt(static_cast<std::size_t>(index));
}

JsonNodePtr JsonObject::Remove(const JsonNodePtr& node) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].second == node) {
            EraseAt(i);
            return node;
        }
    }
    return nullptr;
}

std::vector<JsonNodePtr> JsonObject::Children() const {
    std::vector<JsonNodePtr> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.push_back(e.second);
    return out;
}

std::string JsonObject::ToIndentedString(const std::string& prefix) const {
    const std::string inner = prefix + std::string(kIndentUnit);
    return Block('{', '}', entries_, inner, prefix,
                 [&](const Entry& e) { return Quoted(e.first) + " : " + e.second->ToIndentedString(inner); });
}

std::string JsonObject::ToJson(int level) const {
    const std::string indent = Spaces(2 * (level + 1));
    return Block('{', '}', entries_, indent, indent,
                 [&](const Entry& e) { return Quoted(e.first) + ": " + e.second->ToJson(level + 1); });
}

std::string JsonObject::ToString() const {
    std::string out = "{";
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i > 0) out += ',';
        out += Quoted(entries_[i].first) + ":" + entries_[i].second->ToString();
    }
    return out + "}";
}

std::shared_ptr<JsonObject> JsonObject::AsObject() { return std::static_pointer_cast<JsonObject>(Self()); }

void JsonObject::Serialize(JsonBinaryWriter& writer) const {
    writer.WriteByte(static_cast<std::uint8_t>(JsonValueKind::Object));
    writer.WriteInt32(Count());
    for (const Entry& e : entries_) {
        writer.WriteString(e.first);
        e.second->Serialize(writer);
    }
}

// --- JsonValue ------------------------------------------------------------------------------

JsonValue::JsonValue(std::string text) { SetValue(std::move(text)); }

void JsonValue::SetValue(std::string text) {
    text_ = std::move(text);
    SetKind(JsonValueKind::String);
}

std::string JsonValue::ToIndentedString(const std::string&) const { return Quoted(text_); }

std::string JsonValue::ToJson(int) const { return GetKind() == JsonValueKind::String ? Quoted(text_) : text_; }

std::string JsonValue::ToString() const { return Quoted(text_); }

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

// --- JsonLazyNode ---------------------------------------------------------------------------

void JsonLazyNode::Insert(JsonNodePtr node) {
    if (!parent_) return;
    JsonNodePtr parent = std::move(parent_);
    parent_.reset();
    if (key_) {
        parent->Add(*key_, std::move(node));
    } else {
        parent->Add(std::move(node));
    }
}

JsonNodePtr JsonLazyNode::GetAt(int) { return std::make_shared<JsonLazyNode>(Self(), std::nullopt); }
JsonNodePtr JsonLazyNode::Get(std::string_view key) { return std::make_shared<JsonLazyNode>(Self(), std::string(key)); }

void JsonLazyNode::SetAt(int, JsonNodePtr node) { Add(std::move(node)); }

void JsonLazyNode::Add(JsonNodePtr node) {
    auto array = std::make_shared<JsonArray>();
    array->Add(std::move(node));
    Insert(array);
}

void JsonLazyNode::Set(const std::string& key, JsonNodePtr node) { Add(key, std::move(node)); }

void JsonLazyNode::Add(const std::string& key, JsonNodePtr node) {
    auto object = std::make_shared<JsonObject>();
    object->Add(key, std::move(node));
    Insert(object);
}

int JsonLazyNode::AsInt() {
    Insert(std::make_shared<JsonValue>(0));
    return 0;
}
void JsonLazyNode::SetAsInt(int value) { Insert(std::make_shared<JsonValue>(value)); }
float JsonLazyNode::AsFloat() {
    Insert(std::make_shared<JsonValue>(0.0f));
    return 0.0f;
}
void JsonLazyNode::SetAsFloat(float value) { Insert(std::make_shared<JsonValue>(value)); }
double JsonLazyNode::AsDouble() {
    Insert(std::make_shared<JsonValue>(0.0));
    return 0.0;
}
void JsonLazyNode::SetAsDouble(double value) { Insert(std::make_shared<JsonValue>(value)); }
bool JsonLazyNode::AsBool() {
    Insert(std::make_shared<JsonValue>(false));
    return false;
}
void JsonLazyNode::SetAsBool(bool value) { Insert(std::make_shared<JsonValue>(value)); }

std::shared_ptr<JsonArray> JsonLazyNode::AsArray() {
    auto array = std::make_shared<JsonArray>();
    Insert(array);
    return array;
}

std::shared_ptr<JsonObject> JsonLazyNode::AsObject() {
    auto object = std::make_shared<JsonObject>();
    Insert(object);
    return object;
}

}  // namespace longhaul
