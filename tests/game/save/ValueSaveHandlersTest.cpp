// The body bytes of the built-in value handlers, and reading them back.
#include <gtest/gtest.h>

#include "SaveTestUtil.h"
#include "game/save/SaveTypeTable.h"
#include "game/save/Texture2DSaveHandler.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/Object.h"
#include "platform/math/Bounds.h"
#include "platform/math/Gradient.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Rect.h"

namespace longhaul::test {

// Pins the byte layout of saved values and checks that the same bytes read back as equal values.
// Body and ExpectBody carry the simple cases: a value goes through an untagged write, its bytes
// are compared with golden hex, and a reader consumes them again. Numbers of several bytes are
// little-endian. Larger types, objects with a type hash, enums and textures have tests of their
// own, and the last two tests write tagged entries and show what a failed read or write leaves
// untouched.
enum class Gear : int32_t { Low = 1, High = 7 };
// A one-byte enum beside the 32-bit Gear, with which the enum test shows that the object path
// refuses the narrower width.
enum class Lane : uint8_t { Left, Right };
ENGINE_REFLECT(Gear, "Longhaul.Tests.Gear", Enumerator("Low", Gear::Low), Enumerator("High", Gear::High));
ENGINE_REFLECT(Lane, "Longhaul.Tests.Lane", Enumerator("Left", Lane::Left), Enumerator("Right", Lane::Right));

namespace {

class ValueSaveHandlersTest : public SaveTest {
protected:
    // Returns the bare body bytes. The write carries no tag, so no length, type key or closing
    // byte surrounds the value: true gives the single byte 01.
    template <class T>
    Bytes Body(const T& value) {
        SaveWriter writer(Memory());
        writer.Write(value);
        return MemoryBytes(writer);
    }

    // Writes the value's body, compares it with the golden hex, and reads it back.
    template <class T>
    void ExpectBody(const char* name, const T& value, std::string_view hex) {
        SCOPED_TRACE(name);
        const Bytes bytes = Body(value);
        // Both sides go through ToHex, so spacing in the golden text does not matter; the Bounds
        // row has a double space between its two vectors.
        EXPECT_EQ(ToHex(bytes), ToHex(Hex(hex)));
        SaveReader reader(bytes, Memory());
        EXPECT_TRUE(reader.Read<T>() == value);
        // A handler that reads too few bytes could still return an equal value; the count of bytes
        // left catches it.
        EXPECT_EQ(reader.BytesLeft(), 0);
    }
};

TEST_F(ValueSaveHandlersTest, ValueBodiesHaveTheirFixedBytes) {
    ExpectBody("bool", true, "01");
    ExpectBody("byte", uint8_t{0xAB}, "AB");
    ExpectBody("sbyte", int8_t{-2}, "FE");
    ExpectBody("char ascii", u'A', "41");
    // A char is stored as UTF-8, so its length varies: U+00E9 becomes C3 A9 and U+20AC becomes E2
    // 82 AC.
    ExpectBody("char two bytes", u'\u00E9', "C3 A9");
    ExpectBody("char three bytes", u'\u20AC', "E2 82 AC");
    ExpectBody("int16", int16_t{-2}, "FE FF");
    ExpectBody("uint16", uint16_t{0x1234}, "34 12");
    ExpectBody("int32", int32_t{5}, "05 00 00 00");
    ExpectBody("uint32", uint32_t{0xDEADBEEF}, "EF BE AD DE");
    ExpectBody("int64", int64_t{-1}, "FF FF FF FF FF FF FF FF");
    ExpectBody("uint64", uint64_t{0x0102030405060708}, "08 07 06 05 04 03 02 01");
    ExpectBody("float", 1.0f, "00 00 80 3F");
    ExpectBody("double", 2.0, "00 00 00 00 00 00 00 40");
    ExpectBody("decimal", engine::Decimal{1, 2, 3, 0x80020000u}, "01 00 00 00 02 00 00 00 03 00 00 00 00 00 02 80");
    // The length prefix counts UTF-8 bytes, not characters: five letters, two of them accented and
    // two bytes long, give 07.
    ExpectBody("string", std::string("d\xC3\xA9p\xC3\xB4t"), "07 64 C3 A9 70 C3 B4 74");
    ExpectBody("empty string", std::string(), "00");
    ExpectBody("date-time", engine::DateTime{0x08D0000000000001}, "01 00 00 00 00 00 D0 08");
    ExpectBody("Vector2", engine::Vector2(1, 2), "00 00 80 3F 00 00 00 40");
    ExpectBody("Vector3", engine::Vector3(1, 2, 3), "00 00 80 3F 00 00 00 40 00 00 40 40");
    ExpectBody("Vector4", engine::Vector4(1, 2, 3, 4), "00 00 80 3F 00 00 00 40 00 00 40 40 00 00 80 40");
    ExpectBody("Quaternion", engine::Quaternion(0, 0, 0, 1), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F");
    ExpectBody("Color", engine::Color(1, 0, 0, 1), "00 00 80 3F 00 00 00 00 00 00 00 00 00 00 80 3F");
    ExpectBody("Color32", engine::Color32(1, 2, 3, 4), "01 02 03 04");
    ExpectBody("Rect", engine::Rect(1, 2, 3, 4), "00 00 80 3F 00 00 00 40 00 00 40 40 00 00 80 40");
    // Centre, then size (twice the extents).
    ExpectBody("Bounds", engine::Bounds(engine::Vector3(1, 0, 0), engine::Vector3(2, 4, 0)),
               "00 00 80 3F 00 00 00 00 00 00 00 00  00 00 00 40 00 00 80 40 00 00 00 00");
    ExpectBody("enum", Gear::High, "07 00 00 00");
}

TEST_F(ValueSaveHandlersTest, MatricesAreWrittenColumnByColumn) {
    engine::Matrix4x4 m;
    // Each element holds its own index, so a row-by-row writer would put 4 in second place, where
    // 1 is expected.
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);  // column-major index
    const Bytes bytes = Body(m);
    ASSERT_EQ(bytes.size(), 64u);
    SaveReader reader(bytes, Memory());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(reader.ReadFloat(), static_cast<float>(i));
    SaveReader back(bytes, Memory());
    EXPECT_EQ(back.Read<engine::Matrix4x4>(), m);
}

TEST_F(ValueSaveHandlersTest, BoneWeightsAreFourIndicesThenFourWeights) {
    engine::BoneWeight weight;
    weight.boneIndex0 = 1;
    weight.boneIndex3 = 4;
    weight.weight0 = 0.5f;
    weight.weight3 = 1.0f;
    const Bytes bytes = Body(weight);
    // The two middle indices and weights were not set and are expected as zero. Setting the first
    // and last of each group pins both ends of the order in the 16 + 16 bytes.
    EXPECT_EQ(ToHex(bytes), ToHex(Hex("01 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00"
                                      "00 00 00 3F 00 00 00 00 00 00 00 00 00 00 80 3F")));
    SaveReader reader(bytes, Memory());
    const auto back = reader.Read<engine::BoneWeight>();
    EXPECT_EQ(back.boneIndex3, 4);
    EXPECT_EQ(back.weight0, 0.5f);
}

TEST_F(ValueSaveHandlersTest, GradientsStoreColourKeysThenAlphaKeys) {
    engine::Gradient gradient;
    gradient.SetKeys({{engine::Color(1, 0, 0, 1), 0.0f}, {engine::Color(0, 0, 1, 1), 1.0f}}, {{0.5f, 0.25f}});
    gradient.mode = engine::GradientMode::Fixed;
    const Bytes bytes = Body(gradient);
    // int32 2, two times (four colour floats, one time), int32 1, one alpha-time pair.
    ASSERT_EQ(bytes.size(), 4u + 2 * 20 + 4 + 8);
    SaveReader reader(bytes, Memory());
    EXPECT_EQ(reader.ReadInt32(), 2);
    SaveReader back(bytes, Memory());
    const auto read = back.Read<engine::Gradient>();
    ASSERT_EQ(read.colorKeys().size(), 2u);
    EXPECT_EQ(read.colorKeys()[1].color, engine::Color(0, 0, 1, 1));
    ASSERT_EQ(read.alphaKeys().size(), 1u);
    EXPECT_EQ(read.alphaKeys()[0].time, 0.25f);
    EXPECT_EQ(read.mode, engine::GradientMode::Blend);  // the blend mode is not stored
}

TEST_F(ValueSaveHandlersTest, ObjectsCarryTheirRunTimeTypeHash) {
    const engine::Array<Value> mixed{Value(int32_t{5}), Value(std::string("km"))};
    const Bytes bytes = Body(mixed);
    // An int32 count of 2, then a four-byte hash and a body for each element: 5 takes four bytes,
    // km takes the length 02 and two letters. The hash lets the reader pick the handler without
    // being told the element types.
    EXPECT_EQ(ToHex(bytes), ToHex(Hex("02 00 00 00  56 08 A8 E2 05 00 00 00  EE F1 E9 FD 02 6B 6D")));
    SaveReader reader(bytes, Memory());
    const auto back = reader.ReadArray<Value>();
    ASSERT_EQ(back.Length(), 2u);
    EXPECT_EQ(back[0].Get<int32_t>(), 5);
    EXPECT_EQ(back[1].Get<std::string>(), "km");

    // A type without a handler cannot be saved as an object: writing nothing would break the
    // enclosing body, so the save stops with an error.
    SaveWriter writer(Memory());
    EXPECT_THROW(writer.Write(engine::Array<Value>{Value(engine::LayerMask{})}), SaveException);

    // Reading is more lenient than writing: a hash that matches no known type gives a null value
    // and one logged error, not an exception.
    SaveReader unknown(Hex("01 02 03 04"), Memory());
    EXPECT_TRUE(unknown.Read<Value>().IsNull());
    EXPECT_EQ(CountLog(engine::LogType::Error, "does not know"), 1);
}

TEST_F(ValueSaveHandlersTest, EnumsAreInt32UnderTheEnumHash) {
    SaveWriter writer(Memory());
    writer.Write(Gear::Low, "gear");
    const Bytes bytes = MemoryBytes(writer);
    const int32_t enumHash = SaveTypeTable::HashString(std::string_view("System.Enum"));
    // The int32 0A after the name counts the bytes that follow it: FF, four hash bytes, four value
    // bytes and the closing 7B, so 1 + 4 + 4 + 1 = 10.
    Bytes expected = Hex("7E 04 67 65 61 72 0A 00 00 00 FF 00 00 00 00 01 00 00 00 7B");
    // Puts the hash into bytes 11 to 14, low byte first, right after the FF at byte 10. The hash
    // is that of System.Enum, not of the reflected name of Gear.
    for (int i = 0; i < 4; ++i) expected[11 + i] = static_cast<uint8_t>(static_cast<uint32_t>(enumHash) >> (8 * i));
    EXPECT_EQ(ToHex(bytes), ToHex(expected));
    SaveReader reader(bytes, Memory());
    EXPECT_EQ(reader.Read<Gear>("gear"), Gear::Low);

    // Through the object path an enum is its int32 value under the same hash; only enums over a
    // 32-bit integer can be written.
    Bytes object = Hex("01 00 00 00 00 00 00 00 07 00 00 00");
    for (int i = 0; i < 4; ++i) object[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(enumHash) >> (8 * i));
    EXPECT_EQ(ToHex(Body(engine::Array<Value>{Value(Gear::High)})), ToHex(object));
    SaveReader objects(object, Memory());
    // The stored hash tells only that the value is an enum, so the caller has to name Gear to get
    // it back.
    EXPECT_EQ(objects.ReadArray<Value>()[0].As<Gear>(), Gear::High);
    SaveWriter narrow(Memory());
    EXPECT_THROW(narrow.Write(engine::Array<Value>{Value(Lane::Right)}), engine::BadValueCast);
}

TEST_F(ValueSaveHandlersTest, TexturesStoreAPngAndFourSamplingProperties) {
    Ref<engine::Texture2D> texture = engine::Object::Create<engine::Texture2D>(3, 2);
    // The marked pixel sits in a corner of a 3 x 2 picture, so flipped rows or columns would move
    // it and fail the read-back.
    texture->SetPixel(2, 1, engine::Color(1, 0, 0, 1));
    texture->filterMode = engine::FilterMode::Point;
    texture->anisoLevel = 4;
    texture->wrapMode = engine::TextureWrapMode::Clamp;
    texture->mipMapBias = 0.5f;
    const Bytes bytes = Body(texture);
    const std::vector<uint8_t> png = texture->EncodeToPNG();
    // One count byte, four bytes ahead of the picture, the PNG, then four properties of four
    // bytes: filter mode 0, level 4, wrap mode 1 and bias 0.5.
    ASSERT_EQ(bytes.size(), 1 + 4 + png.size() + 16);
    EXPECT_EQ(bytes[0], 6);
    EXPECT_EQ(ToHex(Bytes(bytes.end() - 16, bytes.end())),
              ToHex(Hex("00 00 00 00 04 00 00 00 01 00 00 00 00 00 00 3F")));

    SaveReader reader(bytes, Memory());
    Ref<engine::Texture2D> back = reader.Read<Ref<engine::Texture2D>>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 3);
    EXPECT_EQ(back->height(), 2);
    EXPECT_EQ(back->GetPixel(2, 1), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(back->filterMode, engine::FilterMode::Point);
    EXPECT_EQ(back->anisoLevel, 4);
    EXPECT_EQ(back->wrapMode, engine::TextureWrapMode::Clamp);
    EXPECT_EQ(back->mipMapBias, 0.5f);
    EXPECT_EQ(reader.BytesLeft(), 0);
}

TEST_F(ValueSaveHandlersTest, ATextureReadIntoAnExistingTextureTakesThePicturesSize) {
    Ref<engine::Texture2D> texture = engine::Object::Create<engine::Texture2D>(4, 4);
    texture->anisoLevel = 9;
    texture->wrapMode = engine::TextureWrapMode::Mirror;
    Bytes bytes = Body(texture);

    // A thumbnail slot as the truck record makes it: 2 x 2, no mip-maps.
    Ref<engine::Texture2D> thumbnail =
        engine::Object::Create<engine::Texture2D>(2, 2, engine::TextureFormat::RGBA32, false);
    bytes[0] = 3;  // a shorter count reads the picture, the filter mode and the level only
    SaveReader reader(bytes, Memory());
    reader.ReadInto(thumbnail);
    EXPECT_EQ(thumbnail->width(), 4);
    EXPECT_EQ(thumbnail->anisoLevel, 9);
    // The source was Mirror, but a count of 3 stops before the wrap mode, so the target keeps the
    // one it had.
    EXPECT_EQ(thumbnail->wrapMode, engine::TextureWrapMode::Repeat);
}

TEST_F(ValueSaveHandlersTest, AStoredArrayOfTexturesFillsTheFirstElementsOfAnExistingArray) {
    using engine::Texture2D;
    SaveWriter writer(Memory());
    writer.Write(engine::Array<Ref<Texture2D>>{engine::Object::Create<Texture2D>(3, 3), engine::Object::Create<Texture2D>(5, 1)},
                 "shots");
    SaveReader reader(MemoryBytes(writer), Memory());
    engine::Array<Ref<Texture2D>> existing{engine::Object::Create<Texture2D>(1, 1), engine::Object::Create<Texture2D>(1, 1),
                                           engine::Object::Create<Texture2D>(2, 2)};
    const Texture2D* first = existing[0].get();
    reader.ReadInto("shots", existing);
    EXPECT_EQ(existing[0].get(), first);  // filled in place
    EXPECT_EQ(existing[0]->width(), 3);
    EXPECT_EQ(existing[1]->width(), 5);
    EXPECT_EQ(existing[2]->width(), 2);

    engine::Array<Ref<Texture2D>> tooShort{engine::Object::Create<Texture2D>(1, 1)};
    // The same reader finds the tag a second time. One slot cannot take two pictures, and the
    // throw comes before the first is filled, as the unchanged width shows.
    EXPECT_THROW(reader.ReadInto("shots", tooShort), SaveFormatException);
    EXPECT_EQ(tooShort[0]->width(), 1);
}

TEST_F(ValueSaveHandlersTest, ANullTextureStopsTheSaveAndKeepsTheStoredData) {
    WriteFile("truck.sav", Fixture("acd.bin"));
    {
        // The inner scope destroys the writer before the file is compared, so a write made at the
        // end of its life would be noticed.
        SaveWriter writer(SaveSettings::FromIdentifier("truck.sav?tag=thumb"));
        writer.Write(int32_t{1}, "before");
        EXPECT_THROW(writer.Write(Ref<engine::Texture2D>(), "thumb"), engine::NullReferenceException);
        // The failed entry left nothing behind in the writer.
        EXPECT_EQ(writer.writtenTags(), std::vector<std::string>{"before"});
        // The size of one entry laid out like gear above, with a six-letter tag: 1 + 1 + 6 + 4 + 1
        // + 4 + 4 + 1 = 22.
        EXPECT_EQ(MemoryBytes(writer).size(), 22u);
    }
    EXPECT_EQ(ToHex(FileBytes("truck.sav")), ToHex(Fixture("acd.bin")));
}

}  // namespace
}  // namespace longhaul::test
