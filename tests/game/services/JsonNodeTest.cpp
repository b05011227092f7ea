/*
 * Pins down how the JSON model parses, changes, prints and stores its trees, quirks included. Many
 * checks turn a tree into one line with Describe, which puts a letter for the kind beside each
 * text, so that i:1 and s:1 can be told apart. The large table holds functions instead of results,
 * and Outcome runs them one by one, so that a JsonException becomes an expected text and does not
 * stop the other rows. The later tests cover placeholders, containers, getters, the text forms and
 * the binary form, where a value's kind is chosen anew from its text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "game/services/JsonNode.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

// A compact description that shows the kinds: i:1 s:1 d:0.5 f:0.1 b:true, ['key'=...] objects.
std::string Describe(const JsonNodePtr& node) {
    // A null pointer is an ordinary result here: parsing text that opens no container and holds no
    // separator gives one.
    if (!node) return "<null>";
    if (auto array = node->AsArray()) {
        std::string out = "[";
        // The opening bracket makes the length 1, so a greater length means that an item has been
        // written and a comma is due.
        for (const auto& item : *array) out += (out.size() > 1 ? "," : "") + Describe(item);
        return out + "]";
    }
    if (auto object = node->AsObject()) {
        std::string out = "{";
        for (const auto& [key, value] : *object) out += (out.size() > 1 ? "," : "") + ("'" + key + "'=") + Describe(value);
        return out + "}";
    }
    // The letter stands at the index of the enum value, so this string has to follow the enum's
    // order. The binary rows below show the same numbers as tags: 3 is s, 4 is i, 5 is d, 6 is b
    // and 7 is f.
    const char* kinds = "?aosidbf";
    return std::string(1, kinds[static_cast<int>(node->GetKind())]) + ":" + node->GetValue();
}

// What a row's run gives: a description, or "fails" for a JsonException.
std::string Outcome(const std::function<std::string()>& run) {
    // Another type of exception is let through, so the test fails instead of matching a row that
    // expects a failure.
    try {
        return run();
    } catch (const JsonException&) {
        return "fails";
    }
}

std::function<std::string()> Parsed(std::string text) {
    // Parsing waits until Outcome calls the function. Done while the table is being built, a
    // failure would be thrown outside the try block.
    return [text] { return Describe(JsonNode::Parse(text)); };
}

// The tag the binary form gives a value of that text, and the value read back.
std::function<std::string()> BinaryOf(std::string text) {
    return [text] {
        std::ostringstream out;
        // The tag goes to a type whose own text equals the given one. 1 fits an int; 0.1 fits a
        // float; 0.1234567891 has too many digits for a float and becomes a double. -0 would come
        // back from an int as 0, so it is a float. 01 and True match no number or bool exactly and
        // stay strings.
        JsonValue(text).SaveToStream(out);
        std::istringstream in(out.str());
        // The tag is the first byte written. It goes through unsigned char so that it prints as a
        // number, and the reader gets the whole text, tag included.
        return "tag " + std::to_string(static_cast<unsigned char>(out.str().at(0))) + " " +
               Describe(JsonNode::LoadFromStream(in));
    };
}

// The tree after a read through the placeholder of a missing member.
std::function<std::string()> AfterReading(std::string text, std::function<void(const JsonNodePtr&)> read) {
    return [text, read] {
        JsonNodePtr root = JsonNode::Parse(text);
        read(root);
        // The root is described after the read, so a member that the read itself inserted becomes
        // visible.
        return Describe(root);
    };
}

TEST(JsonQuirksTest, TheModelReadsAndWritesAsGiven) {
    struct Case {
        const char* what;
        std::function<std::string()> run;
        std::string expected;
    };
    // Separators and closing brackets hand over the collected token, which explains several rows.
    // In a,b the comma hands over a token while no container is open, which fails; abc meets no
    // separator and gives null. In [1] 2, the comma adds 2 to the array already closed. A key's
    // trailing space is kept when a comma ends the element and trimmed when a closing bracket
    // does. 3000000000 is above the int limit of 2147483647, so it becomes a double and prints as
    // 3e+09.
    const Case cases[] = {
        // Leniency of the parser.
        {"bare and quoted numbers", Parsed(R"({"a":1,"b":"1"})"), "{'a'=i:1,'b'=s:1}"},
        {"a quoted empty string is dropped", Parsed(R"({"a":""})"), "{}"},
        {"bare null", Parsed(R"({"a":null})"), "fails"},
        {"white space inside a bare value", Parsed("{a:12 34}"), "{'a'=i:1234}"},
        {"a curly brace closes an array", Parsed("[1,2}"), "[i:1,i:2]"},
        {"a closing bracket alone", Parsed("]"), "fails"},
        {"too many closing brackets", Parsed("[1]]"), "fails"},
        {"letters only", Parsed("abc"), "<null>"},
        {"an element outside any container", Parsed("a,b"), "fails"},
        {"a key ending in a space before a comma", Parsed(R"({"k ":1,"x":2})"), "{'k '=i:1,'x'=i:2}"},
        {"a key ending in a space before the closing bracket", Parsed(R"({"x":2,"k ":1})"), "{'x'=i:2,'k'=i:1}"},
        {"unterminated quotes", Parsed(R"({"a":"open})"), "fails"},
        {"unicode escapes", Parsed(R"(["\u00e9\u0041\ud83d\ude00"])"), "[s:\xC3\xA9" "A\xF0\x9F\x98\x80]"},
        {"a short unicode escape", Parsed(R"(["\u00"])"), "fails"},
        {"escapes", Parsed(R"(["a\tb\"c\\d\/e\q"])"), "[s:a\tb\"c\\d/eq]"},
        {"doubles and bools", Parsed("[1.5,1e3,TRUE,false]"), "[d:1.5,d:1000,b:true,b:false]"},
        {"a number too large for an int", Parsed("[3000000000]"), "[d:3e+09]"},
        {"a quoted number stays a string", Parsed(R"(["5"])"), "[s:5]"},
        {"line breaks are dropped, also inside quotes", Parsed("[\"a\nb\",\r\n2]"), "[s:ab,i:2]"},
        {"spaces inside quotes are kept", Parsed(R"({"a" : " x y "})"), "{'a'=s: x y }"},
        {"a backslash outside quotes skips the next character", Parsed("[1\\x2]"), "[i:12]"},
        {"nesting", Parsed(R"({"a":[1,{"b":[]}]})"), "{'a'=[i:1,{'b'=[]}]}"},
        {"a container under an empty name is not attached", Parsed(R"({{"a":1}})"), "{}"},
        {"a token after the outermost container joins it", Parsed("[1] 2,"), "[i:1,i:2]"},
        {"a second outermost container is the result", Parsed("[1] [2]"), "[i:2]"},
        {"too deep a nesting", Parsed(std::string(JsonNode::kMaxDepth + 1, '[')), "fails"},
        // Placeholders for missing members.
        {"reading the int of a missing member inserts 0",
         AfterReading(R"({"a":1})", [](const JsonNodePtr& r) { r->Get("n")->AsInt(); }), "{'a'=i:1,'n'=i:0}"},
        {"reading the text of a missing member inserts nothing",
         AfterReading(R"({"a":1})", [](const JsonNodePtr& r) { r->Get("n")->Get("m")->GetValue(); }), "{'a'=i:1}"},
        {"writing through a chain of placeholders",
         AfterReading("{}", [](const JsonNodePtr& r) { r->Get("a")->Get("b")->SetAsBool(true); }), "{'a'={'b'=b:true}}"},
        {"an array's missing element is appended when written",
         AfterReading("[1]", [](const JsonNodePtr& r) { r->GetAt(9)->SetAsFloat(0.5f); }), "[i:1,f:0.5]"},
        {"adding to a missing member makes it an array",
         AfterReading("{}", [](const JsonNodePtr& r) { r->Get("l")->Add(JsonNode::FromString("x")); }), "{'l'=[s:x]}"},
        // Binary tags, chosen by the text round trip.
        {"an int text", BinaryOf("1"), "tag 4 i:1"},
        {"a negative int text", BinaryOf("-7"), "tag 4 i:-7"},
        {"a short fraction", BinaryOf("0.1"), "tag 7 f:0.1"},
        {"negative zero", BinaryOf("-0"), "tag 7 f:-0"},
        {"a long fraction", BinaryOf("0.1234567891"), "tag 5 d:0.1234567891"},
        {"a bool text", BinaryOf("false"), "tag 6 b:false"},
        {"a bool text in other letter case", BinaryOf("True"), "tag 3 s:True"},
        {"a number with a leading zero", BinaryOf("01"), "tag 3 s:01"},
        {"an empty text", BinaryOf(""), "tag 3 s:"},
        {"a quoted number comes back as a number",
         [] { return Describe(JsonNode::LoadFromBase64(JsonNode::Parse(R"({"b":"1"})")->SaveToBase64())); },
         "{'b'=i:1}"},
    };
    for (const Case& c : cases) EXPECT_EQ(Outcome(c.run), c.expected) << c.what;
}

// The line feed and the carriage return must be escaped for this to hold, because the parser drops
// raw line breaks even inside quotes. The control character 1 and the UTF-8 bytes pass through
// both ways unchanged.
TEST(JsonParseTest, EscapeAndParseGiveTheTextBack) {
    const std::string text = "tab\there \"quoted\" back\\slash\nline\r\f\b \x01 \xC3\xA9";
    const std::string escaped = JsonNode::Escape(text);
    EXPECT_EQ(JsonNode::Escape("a\t\"b"), "a\\t\\\"b");
    EXPECT_NE(escaped.find("\x01"), std::string::npos) << "other control characters are kept";
    EXPECT_EQ(JsonNode::Parse("[\"" + escaped + "\"]")->GetAt(0)->GetValue(), text);
}

TEST(JsonModelTest, APlaceholderComparesEqualToNullAndInsertsItselfOnlyOnce) {
    auto root = JsonNode::Parse(R"({"a":{"b":1}})");
    // This is a real object and not a null pointer, so members can be called on it, yet the
    // model's own comparisons treat it as null. Code that tests the raw pointer would take the
    // member as present.
    JsonNodePtr missing = root->Get("nope");
    EXPECT_TRUE(JsonNode::IsNull(missing));
    EXPECT_TRUE(JsonNode::op_Equality(missing, nullptr));
    EXPECT_TRUE(JsonNode::op_Inequality(root->Get("a"), nullptr));
    EXPECT_FALSE(JsonNode::ToText(missing).has_value());
    EXPECT_EQ(JsonNode::ToText(root->Get("a")->Get("b")), "1");
    EXPECT_EQ(missing->ToString(), "");

    // The first write puts the value 1 into the root. After it the old pointer no longer reaches
    // the tree, so the 2 is not seen there; a later change needs a fresh Get.
    missing->SetAsInt(1);
    missing->SetAsInt(2);
    EXPECT_EQ(Describe(root->Get("nope")), "i:1") << "later writes through the same placeholder insert nothing";

    auto array = JsonNode::Parse("[1]");
    // An array has no keys, so Get ignores the key and gives a placeholder for a new element.
    // Asking that placeholder for an object is enough to append an empty one.
    EXPECT_EQ(Describe(array->Get("key ignored")->AsObject()), "{}");
    EXPECT_EQ(Describe(array), "[i:1,{}]");
}

// Four adds give three members: the second a replaces the first in place, and the two adds without
// a usable key get generated keys that differ, so neither overwrites the other.
TEST(JsonModelTest, ContainersAddReplaceAndRemoveByKeyIndexAndIdentity) {
    auto object = std::make_shared<JsonObject>();
    object->Add("a", std::make_shared<JsonValue>(1));
    object->Add("a", std::make_shared<JsonValue>(2));
    object->Add("", std::make_shared<JsonValue>(3));
    object->Add(std::make_shared<JsonValue>(4));
    ASSERT_EQ(object->Count(), 3);
    EXPECT_EQ(object->GetAt(0)->AsInt(), 2) << "an existing key is replaced";
    // A GUID in text form has 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(object->begin()[1].first.size(), 36u) << "an empty key gets a GUID";
    EXPECT_NE(object->begin()[1].first, object->begin()[2].first);
    // An object gives null past its end, whereas an array gives a placeholder that appends when it
    // is written to.
    EXPECT_EQ(object->GetAt(3), nullptr);

    JsonNodePtr third = object->GetAt(2);
    EXPECT_EQ(object->Remove(third), third);
    // The node has left the object, so looking for it by identity finds nothing and gives null.
    EXPECT_EQ(object->Remove(third), nullptr);
    EXPECT_EQ(object->Remove("a")->AsInt(), 2);
    EXPECT_EQ(object->Remove("a"), nullptr);
    EXPECT_EQ(object->Count(), 1);
    // The members 4 and 2 are gone, so the one with the first generated key has moved to index 0.
    EXPECT_EQ(object->Remove(0)->AsInt(), 3);

    auto array = std::make_shared<JsonArray>();
    auto shared = std::make_shared<JsonValue>("x");
    array->Add(shared);
    array->Add(std::make_shared<JsonValue>("x"));
    array->Add(shared);
    array->SetAt(1, std::make_shared<JsonValue>("y"));
    // Removal goes by identity and takes the first match: x, y, x becomes y, x. The same node held
    // a second time stays.
    array->Remove(shared);
    EXPECT_EQ(Describe(array), "[s:y,s:x]");
    EXPECT_EQ(array->Remove(7), nullptr);

    auto value = std::make_shared<JsonValue>("v");
    // A plain value has no children, so its lookups give null and not a placeholder; a chain
    // through it must check first.
    EXPECT_EQ(value->Get("k"), nullptr);
    EXPECT_EQ(value->GetAt(0), nullptr);
    EXPECT_EQ(value->AsArray(), nullptr);
}

TEST(JsonModelTest, ValueGettersParseTheText) {
    struct Case {
        const char* text;
        int asInt;
        double asDouble;
        bool asBool;
    };
    // The int getter wants a whole number and gives 0 for 2.5, while the double getter accepts it
    // with spaces around it. For a bool, text that is neither false nor empty counts as true, so
    // 12 and word are both true.
    for (const Case& c : {Case{"12", 12, 12, true}, Case{" 2.5 ", 0, 2.5, true}, Case{"True", 0, 0, true},
                          Case{" false ", 0, 0, false}, Case{"word", 0, 0, true}, Case{"", 0, 0, false}}) {
        JsonValue value(c.text);
        EXPECT_EQ(value.AsInt(), c.asInt) << c.text;
        EXPECT_DOUBLE_EQ(value.AsDouble(), c.asDouble) << c.text;
        EXPECT_EQ(value.AsBool(), c.asBool) << c.text;
    }
    auto array = std::make_shared<JsonArray>();
    // The write changes the reported kind but stores no text, so reading it back gives 0.
    array->SetAsInt(5);
    EXPECT_EQ(array->AsInt(), 0) << "a container has no text";
    EXPECT_EQ(array->GetKind(), JsonValueKind::Int);
}

TEST(JsonTextTest, CompactIndentedAndLevelForms) {
    auto root = JsonNode::Parse(R"({"a":[1,"x",true],"q\"k":{}})");
    // This form quotes numbers and bools too, so parsing it again gives strings. ToJson below
    // leaves them bare and so keeps their kinds.
    EXPECT_EQ(root->ToString(), R"({"a":["1","x","true"],"q\"k":{}})");
    // The closing brackets stand at the depth of the content here, while ToIndentedString puts
    // them one step back.
    EXPECT_EQ(root->ToJson(0),
              "{\n  \"a\": [\n    1,\n    \"x\",\n    true\n    ],\n  \"q\\\"k\": {\n    }\n  }");
    EXPECT_EQ(root->ToIndentedString(""), "{\n  \"a\" : [\n    \"1\",\n    \"x\",\n    \"true\"\n  ],\n  \"q\\\"k\" : {\n  }\n}");
    EXPECT_EQ(JsonValue(true).ToJson(0), "true");
    // The level affects line breaks inside containers, so a plain value prints without indentation
    // even at level 3.
    EXPECT_EQ(JsonValue("t\"").ToJson(3), "\"t\\\"\"");
    EXPECT_EQ(JsonNode::Parse("[1]")->Get("missing")->ToString(), "");

    // Keys holding a quote or a backslash come back from every text form.
    auto tricky = std::make_shared<JsonObject>();
    tricky->Add("say \"hi\" \\ now", std::make_shared<JsonValue>("v"));
    for (const std::string& text : {tricky->ToString(), tricky->ToJson(0), tricky->ToIndentedString("")}) {
        EXPECT_EQ(Describe(JsonNode::Parse(text)), "{'say \"hi\" \\ now'=s:v}") << text;
    }
}

TEST(JsonBinaryTest, ARoundTripKeepsTheTreeAndTurnsNumericTextsIntoNumbers) {
    auto root = JsonNode::Parse(R"({"a":1,"b":"1","list":[0.5,"x",false,{"deep":[]}],"":"k"})");
    const std::string base64 = root->SaveToBase64();
    auto back = JsonNode::LoadFromBase64(base64);
    // The member with the empty name got a generated key while parsing, so the expected text has
    // to read that key from the original tree.
    EXPECT_EQ(Describe(back), "{'a'=i:1,'b'=i:1,'list'=[f:0.5,s:x,b:false,{'deep'=[]}],'" +
                                  root->AsObject()->begin()[3].first + "'=s:k}");
    // The kinds differ after the round trip, as b went from string to int, but this form quotes
    // each value and hides the difference.
    EXPECT_EQ(back->ToString(), root->ToString());
}

TEST(JsonBinaryTest, MalformedBinaryFormsFailWithAnError) {
    auto tagged = [](std::string bytes) {
        std::istringstream in(bytes);
        return JsonNode::LoadFromStream(in);
    };
    EXPECT_THROW(tagged(""), JsonException);
    EXPECT_THROW(tagged(std::string("\x04\x01\x00", 3)), JsonException) << "truncated int";
    // The tag 3 announces five characters and two follow. The literal is split because the letters
    // a and b are hexadecimal digits and would otherwise join the escape before them.
    EXPECT_THROW(tagged(std::string("\x03\x05" "ab", 4)), JsonException) << "truncated string";
    // Four bytes of ff read as a signed 32-bit count are -1.
    EXPECT_THROW(tagged(std::string("\x01\xff\xff\xff\xff", 5)), JsonException) << "negative count";
    std::string deep;
    // Each group of five bytes is an array tag and a little-endian count of 1, so each array holds
    // the next. The loop includes its limit and so goes one level past it. The length is given
    // because the literal contains zero bytes.
    for (int i = 0; i <= JsonNode::kMaxDepth; ++i) deep += std::string("\x01\x01\x00\x00\x00", 5);
    EXPECT_THROW(tagged(deep), JsonException) << "too deep";
    // Written out instead of EXPECT_THROW because the message has to name the tag.
    try {
        tagged("\x09");
        ADD_FAILURE() << "unknown tag accepted";
    } catch (const JsonException& e) {
        EXPECT_NE(std::string(e.what()).find('9'), std::string::npos) << e.what();
    }
    EXPECT_THROW(JsonNode::LoadFromBase64("not base64!"), JsonException);
    // Base64 comes in groups of four characters, and this text has three.
    EXPECT_THROW(JsonNode::LoadFromBase64("QQ="), JsonException);
}

class JsonFileTest : public engine::test::PlatformTest {};

TEST_F(JsonFileTest, AShorterFormSavedOverALongerFileLoadsAlone) {
    const auto path = dataDir() / "made" / "folder" / "doc.bin";
    // The folders made and folder do not exist yet, so the save has to create them.
    JsonNode::Parse(R"({"long":["a","b","c","d"],"more":"text"})")->SaveToFile(path);
    JsonNode::Parse("[1]")->SaveToFile(path);
    EXPECT_EQ(Describe(JsonNode::LoadFromFile(path)), "[i:1]");
    EXPECT_THROW(JsonNode::LoadFromFile(dataDir() / "missing.bin"), JsonException);
}

TEST_F(JsonFileTest, CompressedFormsAreNotAvailable) {
    auto node = JsonNode::Parse("[1]");
    std::ostringstream out;
    std::istringstream in("x");
    EXPECT_THROW(node->SaveToCompressedStream(out), JsonException);
    EXPECT_THROW(node->SaveToCompressedFile(dataDir() / "c.bin"), JsonException);
    EXPECT_THROW(node->SaveToCompressedBase64(), JsonException);
    EXPECT_THROW(JsonNode::LoadFromCompressedStream(in), JsonException);
    EXPECT_THROW(JsonNode::LoadFromCompressedFile(dataDir() / "c.bin"), JsonException);
    EXPECT_THROW(JsonNode::LoadFromCompressedBase64("AA=="), JsonException);
    // The refusal has to come before the file is opened for writing, or an empty file would be
    // left behind.
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "c.bin"));
}

}  // namespace
}  // namespace longhaul
