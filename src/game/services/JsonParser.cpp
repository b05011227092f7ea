/*
 * Turns JSON text into a tree of nodes, one character at a time. Run hands each character to Step,
 * which gathers text in token_, moves it to name_ at a colon, and turns it into a value at a comma
 * or closing bracket. Open and Close keep the stack of open containers, and current_ is the one
 * that receives elements. The helpers share the index i_ and leave it on the last character they
 * used, because the loop in Run then advances it.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "game/services/JsonNode.h"
#include "game/services/JsonText.h"

namespace longhaul {
using namespace json_detail;
namespace {

// Writes one code point as one to four bytes: U+20AC takes the three-byte branch and gives E2 82
// AC. CodeUnitsAt has already replaced lone surrogates, so none arrives here.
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

// The forgiving single-pass parser behind JsonNode::Parse.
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
        // Inside quotes, brackets, commas, colons and blanks are plain text. A raw line break
        // still reaches the switch and is dropped there.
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
                // The quotes seen so far belonged to the name; without this reset the 3 in
                // "level":3 would become a string.
                quoted_ = false;
                break;
            case ',':
                // The token is empty after a nested container or a doubled comma, so nothing is
                // added then.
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
        // With 512 containers open, the next bracket is refused.
        if (static_cast<int>(stack_.size()) >= JsonNode::kMaxDepth) {
            throw JsonException("JSON parse: containers nested deeper than " + std::to_string(JsonNode::kMaxDepth));
        }
        stack_.push_back(node);
        if (current_) {
            if (current_->AsArray()) {
                // The container is attached to its parent before it is filled, which works because
                // both hold the same shared node.
                current_->Add(node);
            } else if (std::string name(Trim(name_)); !name.empty()) {
                // A container without a name inside an object is parsed but not attached; adding
                // it with an empty key would store it under a generated GUID.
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
        // The last element has no comma after it, so the bracket must add it.
        if (!token_.empty()) {
            AddElement(std::string(Trim(name_)));
            quoted_ = false;
        }
        name_.clear();
        token_.clear();
        // When the outermost container closes, current_ stays on it, and that is what Run returns.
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
        // Leaves i_ on the fourth digit.
        i_ += 4;
        // The second escape occupies i_ + 1 to i_ + 6, so its last digit must lie inside the text.
        if (unit >= 0xD800 && unit <= 0xDBFF && i_ + 6 < text_.size() && text_[i_ + 1] == '\\' &&
            text_[i_ + 2] == 'u') {
            const char32_t low = HexUnit(i_ + 3);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i_ += 6;
                // Each half carries ten bits: D83D and DE00 give 10000 + F400 + 200 = 1F600 in
                // hexadecimal. If the second unit is no low surrogate, i_ has not moved and that
                // escape is read again on its own.
                return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        return (unit >= 0xD800 && unit <= 0xDFFF) ? char32_t{0xFFFD} : unit;
    }

    char32_t HexUnit(std::size_t at) const {
        if (at + 4 > text_.size()) throw JsonException("JSON parse: \\u escape needs four hexadecimal digits");
        unsigned value = 0;
        auto [end, ec] = std::from_chars(text_.data() + at, text_.data() + at + 4, value, 16);
        // Parsing stops early at a character that is no digit, as in 12G4, so the end position is
        // checked too.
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
            // Quoted text stays a string even when it looks like a number.
            value = std::make_shared<JsonValue>(token_);
        } else if (ParseNumber(token_, asInt)) {
            // The int attempt must come before the double one, which would accept whole numbers as
            // well. 3 becomes an Int, while 3.5 and 3000000000 fail as int and become Double.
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
    // The open containers, outermost first; its size is the nesting depth.
    std::vector<JsonNodePtr> stack_;
    JsonNodePtr current_;
    std::string token_;
    std::string name_;
    bool inQuotes_ = false;
    // Set once the current token has had an opening quotation mark; AddElement uses it to skip
    // number and bool detection.
    bool quoted_ = false;
};

}  // namespace

JsonNodePtr JsonNode::Parse(std::string_view text) { return Parser(text).Run(); }

}  // namespace longhaul
