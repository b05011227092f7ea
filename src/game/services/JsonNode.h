#pragma once
// A small, lenient JSON document model: array, object and value nodes built by a forgiving
// single-pass parser, read through accessors that never fail on missing members, written back
// as JSON text or as a compact tagged binary form (to a stream, a file or a Base64 text).
//
// Nodes are shared: adding a node to a container stores that very node. Create them with
// std::make_shared (JsonNode::Parse and the loaders do). A missing member reads as a
// placeholder (JsonLazyNode) that compares equal to null (JsonNode::IsNull) and inserts itself
// into its parent only when something is written through it:
//
//     JsonNodePtr root = JsonNode::Parse(R"({"user":{"name":"Ann"}})");
//     std::string name = root->Get("user")->Get("name")->GetValue();   // "Ann"
//     JsonNode::IsNull(root->Get("missing"));                          // true, nothing inserted
//     root->Get("stats")->Get("level")->SetAsInt(3);                   // inserts {"level":"3"}
//
// Numbers are formatted and parsed in the C locale (shortest round-trip texts).
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace longhaul {

// Node kinds; the numbers are also the tags of the binary form. Containers keep None unless a
// number or bool setter is called on them.
enum class JsonValueKind : int { None = 0, Array = 1, Object = 2, String = 3, Int = 4, Double = 5, Bool = 6, Float = 7 };

class JsonNode;
class JsonArray;
class JsonObject;
using JsonNodePtr = std::shared_ptr<JsonNode>;

// A parse error, a malformed or truncated binary form, or a file that cannot be used.
class JsonException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Little-endian binary primitives of the tagged form; a string is its UTF-8 byte count in the
// 7-bit variable-length encoding followed by the bytes.
class JsonBinaryWriter {
public:
    explicit JsonBinaryWriter(std::ostream& out) : out_(out) {}
    void WriteByte(std::uint8_t value);
    void WriteInt32(std::int32_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteString(std::string_view value);

private:
    void WriteBytes(const void* data, std::size_t size);
    std::ostream& out_;
};

class JsonBinaryReader {
public:
    explicit JsonBinaryReader(std::istream& in) : in_(in) {}
    // Each throws JsonException at the end of the stream.
    std::uint8_t ReadByte();
    std::int32_t ReadInt32();
    float ReadFloat();
    double ReadDouble();
    std::string ReadString();

private:
    void ReadBytes(void* data, std::size_t size);
    std::istream& in_;
};

class JsonNode : public std::enable_shared_from_this<JsonNode> {
public:
    // Containers nested deeper than this are refused by the parser and the binary reader.
    static constexpr int kMaxDepth = 512;

    virtual ~JsonNode() = default;

    // Container access; a value node ignores all of it (reads give null).
    virtual void Add(const std::string& key, JsonNodePtr node);
    virtual JsonNodePtr GetAt(int index);
    virtual void SetAt(int index, JsonNodePtr node);
    virtual JsonNodePtr Get(std::string_view key);
    virtual void Set(const std::string& key, JsonNodePtr node);
    virtual std::string GetValue() const { return {}; }
    virtual void SetValue(std::string text);
    virtual int Count() const { return 0; }
    // The keyed Add with the empty key.
    virtual void Add(JsonNodePtr node);
    virtual JsonNodePtr Remove(std::string_view key);
    virtual JsonNodePtr Remove(int index);
    virtual JsonNodePtr Remove(const JsonNodePtr& node);
    virtual std::vector<JsonNodePtr> Children() const { return {}; }

    // Text forms: indented by a prefix (children one indent unit further), and indented by
    // level with bare numbers and bools.
    virtual std::string ToIndentedString(const std::string& prefix) const = 0;
    virtual std::string ToJson(int level) const = 0;
    // The compact text; every value is written quoted.
    virtual std::string ToString() const = 0;

    JsonValueKind GetKind() const { return kind_; }
    void SetKind(JsonValueKind kind) { kind_ = kind; }

    // The value's text parsed as a number or bool (0 or false when it does not parse; AsBool is
    // true for any other non-empty text). The setters store the number's text and its kind.
    virtual int AsInt();
    virtual void SetAsInt(int value);
    virtual float AsFloat();
    virtual void SetAsFloat(float value);
    virtual double AsDouble();
    virtual void SetAsDouble(double value);
    virtual bool AsBool();
    virtual void SetAsBool(bool value);
    // This node as an array (object), or null.
    virtual std::shared_ptr<JsonArray> AsArray();
    virtual std::shared_ptr<JsonObject> AsObject();

    // Writes the tagged binary form.
    virtual void Serialize(JsonBinaryWriter& writer) const = 0;
    // Reads one node of the tagged binary form.
    static JsonNodePtr Deserialize(JsonBinaryReader& reader);

    // True for the placeholder of a missing member.
    virtual bool IsPlaceholder() const { return false; }

    // The root container of the text, or null when no bracket opens one. Throws JsonException
    // for too many closing brackets, unterminated quotes, an unquoted token that is no number
    // or bool, an element outside any container, a short \u escape or too deep a nesting.
    static JsonNodePtr Parse(std::string_view text);
    // JSON escapes for the quotation mark, backslash, backspace, tab, line feed, form feed and
    // carriage return; every other character is kept.
    static std::string Escape(std::string_view text);

    // A null node or a placeholder.
    static bool IsNull(const JsonNodePtr& node) { return !node || node->IsPlaceholder(); }
    // True when `other` is null and `node` is a placeholder; otherwise identity.
    static bool op_Equality(const JsonNodePtr& node, const JsonNodePtr& other);
    static bool op_Inequality(const JsonNodePtr& node, const JsonNodePtr& other) { return !op_Equality(node, other); }
    // A string value node.
    static JsonNodePtr FromString(std::string text);
    // No text for a null node or a placeholder, else GetValue.
    static std::optional<std::string> ToText(const JsonNodePtr& node);

    // The binary form to a stream (left open), a file (its folder created when missing) or
    // Base64 text (standard alphabet, padded).
    void SaveToStream(std::ostream& out) const;
    void SaveToFile(const std::filesystem::path& path) const;
    std::string SaveToBase64() const;
    // One node of the binary form; bytes after it are not read.
    static JsonNodePtr LoadFromStream(std::istream& in);
    static JsonNodePtr LoadFromFile(const std::filesystem::path& path);
    static JsonNodePtr LoadFromBase64(std::string_view text);

    // Compression is not available: each of these throws JsonException.
    void SaveToCompressedStream(std::ostream& out) const;
    void SaveToCompressedFile(const std::filesystem::path& path) const;
    std::string SaveToCompressedBase64() const;
    static JsonNodePtr LoadFromCompressedStream(std::istream& in);
    static JsonNodePtr LoadFromCompressedFile(const std::filesystem::path& path);
    static JsonNodePtr LoadFromCompressedBase64(std::string_view text);

protected:
    JsonNodePtr Self() { return shared_from_this(); }

private:
    JsonValueKind kind_ = JsonValueKind::None;
};

class JsonArray final : public JsonNode {
public:
    using JsonNode::Add;
    using JsonNode::Remove;
    using const_iterator = std::vector<JsonNodePtr>::const_iterator;

    void Add(const std::string& key, JsonNodePtr node) override;
    JsonNodePtr GetAt(int index) override;
    void SetAt(int index, JsonNodePtr node) override;
    JsonNodePtr Get(std::string_view key) override;
    void Set(const std::string& key, JsonNodePtr node) override;
    int Count() const override { return static_cast<int>(items_.size()); }
    JsonNodePtr Remove(int index) override;
    JsonNodePtr Remove(const JsonNodePtr& node) override;
    std::vector<JsonNodePtr> Children() const override { return items_; }
    std::string ToIndentedString(const std::string& prefix) const override;
    std::string ToJson(int level) const override;
    std::string ToString() const override;
    std::shared_ptr<JsonArray> AsArray() override;
    void Serialize(JsonBinaryWriter& writer) const override;

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

private:
    std::vector<JsonNodePtr> items_;
};

class JsonObject final : public JsonNode {
public:
    using JsonNode::Add;
    using JsonNode::Remove;
    using Entry = std::pair<std::string, JsonNodePtr>;
    using const_iterator = std::vector<Entry>::const_iterator;

    // An empty key adds the node under a newly generated GUID text; an existing key is replaced.
    void Add(const std::string& key, JsonNodePtr node) override;
    JsonNodePtr GetAt(int index) override;
    void SetAt(int index, JsonNodePtr node) override;
    JsonNodePtr Get(std::string_view key) override;
    void Set(const std::string& key, JsonNodePtr node) override;
    int Count() const override { return static_cast<int>(entries_.size()); }
    JsonNodePtr Remove(std::string_view key) override;
    JsonNodePtr Remove(int index) override;
    JsonNodePtr Remove(const JsonNodePtr& node) override;
    std::vector<JsonNodePtr> Children() const override;
    std::string ToIndentedString(const std::string& prefix) const override;
    std::string ToJson(int level) const override;
    std::string ToString() const override;
    std::shared_ptr<JsonObject> AsObject() override;
    void Serialize(JsonBinaryWriter& writer) const override;

    bool HasKey(std::string_view key) const { return Find(key) >= 0; }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    int Find(std::string_view key) const;
    void Put(const std::string& key, JsonNodePtr node);
    JsonNodePtr EraseAt(std::size_t index);

    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

class JsonValue final : public JsonNode {
public:
    explicit JsonValue(std::string text);
    explicit JsonValue(const char* text) : JsonValue(std::string(text)) {}
    explicit JsonValue(int value) { SetAsInt(value); }
    explicit JsonValue(float value) { SetAsFloat(value); }
    explicit JsonValue(double value) { SetAsDouble(value); }
    explicit JsonValue(bool value) { SetAsBool(value); }

    using JsonNode::Add;
    std::string GetValue() const override { return text_; }
    // Sets the text; the kind becomes String.
    void SetValue(std::string text) override;
    std::string ToIndentedString(const std::string& prefix) const override;
    std::string ToJson(int level) const override;
    std::string ToString() const override;
    void Serialize(JsonBinaryWriter& writer) const override;

private:
    std::string text_;
};

// The placeholder of a missing member (with its key) or array element (without). Reads give
// empty results and insert nothing except where noted; writes insert it into the parent once.
class JsonLazyNode final : public JsonNode {
public:
    JsonLazyNode(JsonNodePtr parent, std::optional<std::string> key)
        : parent_(std::move(parent)), key_(std::move(key)) {}

    JsonNodePtr GetAt(int index) override;
    JsonNodePtr Get(std::string_view key) override;
    // Insert an array holding the node.
    void SetAt(int index, JsonNodePtr node) override;
    void Add(JsonNodePtr node) override;
    // Insert an object holding the node under the key.
    void Set(const std::string& key, JsonNodePtr node) override;
    void Add(const std::string& key, JsonNodePtr node) override;
    // The getters insert a value of 0 (false) and return it; the setters insert the value.
    int AsInt() override;
    void SetAsInt(int value) override;
    float AsFloat() override;
    void SetAsFloat(float value) override;
    double AsDouble() override;
    void SetAsDouble(double value) override;
    bool AsBool() override;
    void SetAsBool(bool value) override;
    // Insert a new empty container and return it.
    std::shared_ptr<JsonArray> AsArray() override;
    std::shared_ptr<JsonObject> AsObject() override;

    std::string ToIndentedString(const std::string&) const override { return {}; }
    std::string ToJson(int) const override { return {}; }
    std::string ToString() const override { return {}; }
    void Serialize(JsonBinaryWriter&) const override {}
    bool IsPlaceholder() const override { return true; }

private:
    void Insert(JsonNodePtr node);

    JsonNodePtr parent_;
    std::optional<std::string> key_;
};

}  // namespace longhaul
