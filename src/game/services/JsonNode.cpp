/*
 * Implements the in-memory JSON tree: navigation, editing and three text renderings. JsonNode
 * supplies do-nothing defaults, and arrays, objects and values override what they support. Looking
 * up a missing array item or object key yields a JsonLazyNode that remembers its parent; the first
 * write to it, or a number or bool read, builds the needed node and adds it to that parent, which
 * may itself be a placeholder, so whole paths appear on demand. Containers drop null nodes on
 * insertion, and the rendering methods rely on that when they recurse into children.
 */
#include "game/services/JsonNode.h"

#include <algorithm>
#include <random>

#include "game/services/JsonText.h"

namespace longhaul {
using namespace json_detail;
namespace {

constexpr std::string_view kIndentUnit = "  ";

// Builds a random identifier in the version 4 UUID layout, used as the key when a node is added to
// an object without one. The generator is static, so it is seeded once and later calls continue
// its sequence.
std::string NewGuidText() {
    static std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<unsigned> nibble(0, 15);
    constexpr std::string_view kPattern = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx";
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string out(kPattern);
    for (char& c : out) {
        if (c == 'x') c = kHex[nibble(engine)];
        // Maps the nibble to one of 8, 9, a or b, the variant digit of that layout: 14 & 3 = 2
        // picks kHex[10], 'a'. The preceding line cannot trigger this one, since no hex digit is
        // 'y'.
        if (c == 'y') c = kHex[8 + (nibble(engine) & 3)];
    }
    return out;
}

std::string Quoted(std::string_view text) { return "\"" + JsonNode::Escape(text) + "\""; }

// The clamp matters because a negative count cast to size_t would request an enormous string.
std::string Spaces(int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), ' '); }

// Joins the items' texts, each on its own line after `indent`, and closes at `closeIndent`.
template <class Items, class Item>
std::string Block(char open, char close, const Items& items, const std::string& indent, const std::string& closeIndent,
                  Item item) {
    // Commas go before every item except the first, so none trails. With no items the result is
    // still two lines: the opening bracket, then `closeIndent` and the closing one.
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

}  // namespace

// --- JsonNode -------------------------------------------------------------------------------

void JsonNode::Add(const std::string&, JsonNodePtr) {}
// These defaults let a caller use any node without knowing its type: reads on an unsupported node
// give null and writes are ignored.
JsonNodePtr JsonNode::GetAt(int) { return nullptr; }
void JsonNode::SetAt(int, JsonNodePtr) {}
JsonNodePtr JsonNode::Get(std::string_view) { return nullptr; }
void JsonNode::Set(const std::string&, JsonNodePtr) {}
void JsonNode::SetValue(std::string) {}
// Forwards with an empty key, which an array ignores and an object replaces by a generated
// identifier.
void JsonNode::Add(JsonNodePtr node) { Add(std::string(), std::move(node)); }
JsonNodePtr JsonNode::Remove(std::string_view) { return nullptr; }
JsonNodePtr JsonNode::Remove(int) { return nullptr; }
// Hands the argument back although nothing was removed, so the result does not tell whether the
// node was a child.
JsonNodePtr JsonNode::Remove(const JsonNodePtr& node) { return node; }

// The typed getters parse the text again at each call; nothing numeric is cached.
int JsonNode::AsInt() { return NumberOrZero<int>(GetValue()); }
float JsonNode::AsFloat() { return NumberOrZero<float>(GetValue()); }
double JsonNode::AsDouble() { return NumberOrZero<double>(GetValue()); }
bool JsonNode::AsBool() { return BoolOrNonEmpty(GetValue()); }

void JsonNode::SetAsInt(int value) {
    // SetValue must come before SetKind, here and in the setters below: JsonValue::SetValue resets
    // the kind to String, so the reverse order would make ToJson print the number in quotes.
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

// Works byte by byte and copies whatever is not listed unchanged, so multi-byte UTF-8 sequences
// pass through intact.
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

// A placeholder counts as equal to null, but only when it is the first argument. Otherwise this
// compares identity: two separate nodes with the same text are not equal.
bool JsonNode::op_Equality(const JsonNodePtr& node, const JsonNodePtr& other) {
    if (!other && node && node->IsPlaceholder()) return true;
    return node == other;
}

JsonNodePtr JsonNode::FromString(std::string text) { return std::make_shared<JsonValue>(std::move(text)); }

std::optional<std::string> JsonNode::ToText(const JsonNodePtr& node) {
    if (IsNull(node)) return std::nullopt;
    return node->GetValue();
}

// --- JsonArray ------------------------------------------------------------------------------

void JsonArray::Add(const std::string&, JsonNodePtr node) {
    if (node) items_.push_back(std::move(node));
}

// An index out of range gives a keyless placeholder that forgets the index, so writing to it
// appends. In an array of two, GetAt(7)->SetAsInt(5) creates item 2.
JsonNodePtr JsonArray::GetAt(int index) {
    if (index >= 0 && index < Count()) return items_[static_cast<std::size_t>(index)];
    return std::make_shared<JsonLazyNode>(Self(), std::nullopt);
}

void JsonArray::SetAt(int index, JsonNodePtr node) {
    if (!node) return;
    if (index >= 0 && index < Count()) {
        items_[static_cast<std::size_t>(index)] = std::move(node);
    } else {
        // As with GetAt, an index outside the array appends and leaves no gap.
        items_.push_back(std::move(node));
    }
}

// Arrays have no keys, so any key gives a placeholder whose first write appends.
JsonNodePtr JsonArray::Get(std::string_view) { return std::make_shared<JsonLazyNode>(Self(), std::nullopt); }

void JsonArray::Set(const std::string& key, JsonNodePtr node) { Add(key, std::move(node)); }

JsonNodePtr JsonArray::Remove(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    // Takes a reference before the erase, so the node outlives its slot and can be returned.
    JsonNodePtr removed = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return removed;
}

// Removes the first slot holding this very node and returns the argument whether or not it was
// found; JsonObject's counterpart returns null when it was not.
JsonNodePtr JsonArray::Remove(const JsonNodePtr& node) {
    if (auto it = std::find(items_.begin(), items_.end(), node); it != items_.end()) items_.erase(it);
    return node;
}

std::string JsonArray::ToIndentedString(const std::string& prefix) const {
    // `prefix` is the indentation of the closing bracket, and items sit one unit deeper. The
    // opening bracket gets none because it follows text already on the line.
    const std::string inner = prefix + std::string(kIndentUnit);
    return Block('[', ']', items_, inner, prefix, [&](const JsonNodePtr& n) { return n->ToIndentedString(inner); });
}

std::string JsonArray::ToJson(int level) const {
    // Items are indented by two spaces at level 0 and four at level 1. Level -1 gives none, and
    // lower levels are clamped by Spaces.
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

// --- JsonObject -----------------------------------------------------------------------------

int JsonObject::Find(std::string_view key) const {
    // Gives the position in `entries_`, or -1 for an unknown key. This holds only while `index_`
    // and `entries_` change together, as they do in Put and EraseAt.
    auto it = index_.find(std::string(key));
    return it == index_.end() ? -1 : static_cast<int>(it->second);
}

void JsonObject::Put(const std::string& key, JsonNodePtr node) {
    // A null node is ignored even when the key exists, so setting null neither removes nor clears
    // an entry.
    if (!node) return;
    if (int at = Find(key); at >= 0) {
        // Replacing a value keeps the key's place in the order, so `index_` stays valid.
        entries_[static_cast<std::size_t>(at)].second = std::move(node);
        return;
    }
    // The size before the append is the new entry's position, so this line has to run before
    // emplace_back.
    index_.emplace(key, entries_.size());
    entries_.emplace_back(key, std::move(node));
}

// The caller must pass a valid index; the Remove overloads check it first.
JsonNodePtr JsonObject::EraseAt(std::size_t index) {
    JsonNodePtr removed = std::move(entries_[index].second);
    // Needs the key still stored in the entry, so it precedes the erase from `entries_`.
    index_.erase(entries_[index].first);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    // Entries behind the gap moved down by one and must be renumbered. After removing a from a, b,
    // c, the index of b goes from 1 to 0 and that of c from 2 to 1.
    for (std::size_t i = index; i < entries_.size(); ++i) index_[entries_[i].first] = i;
    return removed;
}

// Only Add replaces an empty key; Set stores the node under the empty key itself.
void JsonObject::Add(const std::string& key, JsonNodePtr node) { Put(key.empty() ? NewGuidText() : key, std::move(node)); }

// Unlike an array, an object returns null for a bad index, since a placeholder would have no key
// to be added under.
JsonNodePtr JsonObject::GetAt(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    return entries_[static_cast<std::size_t>(index)].second;
}

// Swaps the value and keeps the key. An index out of range is ignored here, where an array would
// append.
void JsonObject::SetAt(int index, JsonNodePtr node) {
    if (node && index >= 0 && index < Count()) entries_[static_cast<std::size_t>(index)].second = std::move(node);
}

JsonNodePtr JsonObject::Get(std::string_view key) {
    if (int at = Find(key); at >= 0) return entries_[static_cast<std::size_t>(at)].second;
    // The lookup alone adds nothing; the key appears in the object only once the placeholder is
    // resolved.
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
        // Matches by identity, not by content, and stops at the first hit, so a node stored under
        // two keys loses only the earlier one.
        if (entries_[i].second == node) {
            EraseAt(i);
            return node;
        }
    }
    return nullptr;
}

// Returns a separate list, so the object may be changed while a caller walks through it.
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

// --- JsonValue ------------------------------------------------------------------------------

JsonValue::JsonValue(std::string text) { SetValue(std::move(text)); }

void JsonValue::SetValue(std::string text) {
    text_ = std::move(text);
    SetKind(JsonValueKind::String);
}

// This rendering and ToString put quotes around numbers and bools too; only ToJson looks at the
// kind.
std::string JsonValue::ToIndentedString(const std::string&) const { return Quoted(text_); }

std::string JsonValue::ToJson(int) const { return GetKind() == JsonValueKind::String ? Quoted(text_) : text_; }

std::string JsonValue::ToString() const { return Quoted(text_); }

// --- JsonLazyNode ---------------------------------------------------------------------------

void JsonLazyNode::Insert(JsonNodePtr node) {
    if (!parent_) return;
    // The parent is released before the call, so a placeholder resolves once at most and later
    // writes through it do nothing. Fetch the node again from the tree to change it further.
    JsonNodePtr parent = std::move(parent_);
    parent_.reset();
    if (key_) {
        parent->Add(*key_, std::move(node));
    } else {
        parent->Add(std::move(node));
    }
}

// A placeholder made from a placeholder links back to it, which forms the chain that Insert later
// climbs.
JsonNodePtr JsonLazyNode::GetAt(int) { return std::make_shared<JsonLazyNode>(Self(), std::nullopt); }
JsonNodePtr JsonLazyNode::Get(std::string_view key) { return std::make_shared<JsonLazyNode>(Self(), std::string(key)); }

void JsonLazyNode::SetAt(int, JsonNodePtr node) { Add(std::move(node)); }

// Adding without a key settles that the missing node is an array, while the keyed overload makes
// it an object. A null node still leaves an empty container in the tree.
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

// Reading is not passive here: the typed getters store a zero or false in the tree under the
// missing key, so a later lookup finds a real value.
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

// Keep the returned array. Once the placeholder is resolved, another call gives a new array that
// is not attached to the tree; AsObject behaves the same way.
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
