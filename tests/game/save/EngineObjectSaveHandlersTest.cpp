// The body bytes of the engine-object handlers (transform, audio clip, sprite, texture by its base
// type), written out from their layouts, and reading them back.
#include <gtest/gtest.h>

#include "SaveTestUtil.h"
#include "game/save/EngineObjectSaveHandlers.h"
#include "game/save/SaveTypeTable.h"
#include "game/save/Texture2DSaveHandler.h"
#include "game/Platform.h"

namespace longhaul::test {
namespace {

class EngineObjectSaveHandlersTest : public SaveTest {
protected:
    template <class T>
    Bytes Body(const T& value) {
        SaveWriter writer(Memory());
        writer.Write(value);
        return MemoryBytes(writer);
    }

    static Ref<Texture2D> SmallTexture() {
        Ref<Texture2D> texture = Object::Create<Texture2D>(4, 2, TextureFormat::RGBA32, false);
        texture->SetPixel(1, 1, Color(1.0f, 0.0f, 0.0f, 1.0f));
        texture->Apply();
        return texture;
    }
    // The Texture2D body, as its own handler writes it.
    static Bytes TextureBody(const Ref<Texture2D>& texture) {
        SaveWriter writer(Memory());
        Texture2DSaveHandler().WriteTyped(texture, writer);
        return MemoryBytes(writer);
    }
};

TEST_F(EngineObjectSaveHandlersTest, ATransformIsItsLocalPoseAndItsObjectsTag) {
    Ref<GameObject> object = GameObject::Create("Crate");
    object->SetTag("Player");
    object->transform()->SetLocalPosition(Vector3(1.0f, 2.0f, 3.0f));
    object->transform()->SetLocalScale(Vector3(1.0f, 1.0f, 2.0f));
    const Bytes bytes = Body(object->transform());
    EXPECT_EQ(ToHex(bytes), ToHex(Hex("04"
                                      "00 00 80 3F 00 00 00 40 00 00 40 40"               // position
                                      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F"   // rotation
                                      "00 00 80 3F 00 00 80 3F 00 00 00 40"               // scale
                                      "06 50 6C 61 79 65 72")));                          // "Player"

    SaveReader reader(bytes, Memory());
    Ref<Transform> read = reader.Read<Ref<Transform>>();
    ASSERT_TRUE(read);
    EXPECT_NE(read, object->transform()) << "a plain read makes a new object";
    EXPECT_EQ(read->localPosition(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(read->localScale(), Vector3(1.0f, 1.0f, 2.0f));
    EXPECT_EQ(read->gameObject()->tag(), "Player");
    EXPECT_EQ(reader.BytesLeft(), 0);

    // A count of 1 sets the position only and leaves the rest of the target as it was.
    Bytes prefix = bytes;
    prefix[0] = 1;
    Ref<GameObject> other = GameObject::Create("Other");
    Ref<Transform> target = other->transform();
    SaveReader partial(prefix, Memory());
    partial.ReadInto(target);
    EXPECT_EQ(target->localPosition(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(target->localScale(), Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(other->tag(), "Untagged");
}

TEST_F(EngineObjectSaveHandlersTest, AnAudioClipIsItsFormatAndItsSamplesAndAShortCountReadsAsNone) {
    Ref<AudioClip> clip = AudioClip::Create("Beep", 2, 1, 8000, false);
    const float samples[] = {0.5f, -0.5f};
    ASSERT_TRUE(clip->SetData(samples, 0));
    const char* golden =
        "05 04 42 65 65 70"                  // count 5, "Beep"
        "02 00 00 00 01 00 00 00 40 1F 00 00"  // samples, channels, frequency 8000
        "02 00 00 00 00 00 00 3F 00 00 00 BF";  // the sample array
    const Bytes bytes = Body(clip);
    EXPECT_EQ(ToHex(bytes), ToHex(Hex(golden)));

    SaveReader reader(bytes, Memory());
    Ref<AudioClip> read = reader.Read<Ref<AudioClip>>();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name(), "Beep");
    EXPECT_EQ(read->samples(), 2);
    EXPECT_EQ(read->channels(), 1);
    EXPECT_EQ(read->frequency(), 8000);
    std::vector<float> data(2);
    ASSERT_TRUE(read->GetData(data, 0));
    EXPECT_EQ(data, (std::vector<float>{0.5f, -0.5f}));

    for (const char* shortBody : {"00", "04 04 42 65 65 70 02 00 00 00 01 00 00 00 40 1F 00 00"}) {
        SCOPED_TRACE(shortBody);
        SaveReader shortReader(Hex(shortBody), Memory());
        EXPECT_FALSE(shortReader.Read<Ref<AudioClip>>());
    }
}

TEST_F(EngineObjectSaveHandlersTest, ASpriteIsItsTextureRectPivotScaleAndName) {
    Ref<Texture2D> texture = SmallTexture();
    Ref<Sprite> sprite = Sprite::Create(texture, Rect(0.0f, 0.0f, 4.0f, 2.0f), Vector2(0.25f, 0.5f), 2.0f);
    ASSERT_TRUE(sprite);
    sprite->SetName("Icon");
    const Bytes bytes = Body(sprite);
    const Bytes golden = Concat({TextureBody(texture),
                                 Hex("00 00 00 00 00 00 00 00 00 00 80 40 00 00 00 40"  // rect 0, 0, 4, 2
                                     "00 00 80 3E 00 00 00 3F"                          // pivot 0.25, 0.5
                                     "00 00 00 40"                                      // 2 pixels per unit
                                     "04 49 63 6F 6E")});                               // "Icon"
    EXPECT_EQ(ToHex(bytes), ToHex(golden));

    SaveReader reader(bytes, Memory());
    Ref<Sprite> read = reader.Read<Ref<Sprite>>();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name(), "Icon");
    EXPECT_EQ(read->rect().width, 4.0f);
    EXPECT_EQ(read->pixelsPerUnit(), 2.0f);
    EXPECT_EQ(read->pivot(), sprite->pivot());
    ASSERT_TRUE(read->texture());
    EXPECT_EQ(read->texture()->width(), 4);
    EXPECT_EQ(read->texture()->GetPixel(1, 1), Color(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(EngineObjectSaveHandlersTest, ATextureDeclaredByItsBaseTypeCarriesItsRunTimeTypesHash) {
    Ref<Texture2D> texture = SmallTexture();
    const Ref<Texture> declared = texture;
    const Bytes bytes = Body(declared);
    const int32_t hash = SaveTypeTable::HashString(std::string_view("UnityEngine.Texture2D"));
    Bytes hashBytes(4);
    for (int i = 0; i < 4; ++i) hashBytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(hash) >> (8 * i));
    EXPECT_EQ(ToHex(bytes), ToHex(Concat({hashBytes, TextureBody(texture)})));

    SaveReader reader(bytes, Memory());
    Ref<Texture> read = reader.Read<Ref<Texture>>();
    Ref<Texture2D> read2D = engine::RefCast<Texture2D>(read);
    ASSERT_TRUE(read2D);
    EXPECT_EQ(read2D->width(), 4);
    EXPECT_EQ(reader.BytesLeft(), 0);

    // A stored hash that names no texture type reads as none, with an error line.
    SaveReader unknown(Hex("01 02 03 04"), Memory());
    EXPECT_FALSE(unknown.Read<Ref<Texture>>());
    EXPECT_EQ(CountLog(LogType::Error, "cannot read"), 1);
}

TEST_F(EngineObjectSaveHandlersTest, TheRowsHaveTheirKeyBytesAndTypeNames) {
    struct Row {
        const char* typeName;
        uint8_t key;
    };
    for (const Row& row : {Row{"UnityEngine.Transform", 16}, Row{"UnityEngine.AudioClip", 25},
                           Row{"UnityEngine.Sprite", 31}, Row{"UnityEngine.Texture", 255}}) {
        SCOPED_TRACE(row.typeName);
        SaveTypeTable::Handler handler =
            SaveTypeTable::GetHandlerByHash(SaveTypeTable::HashString(std::string_view(row.typeName)));
        ASSERT_TRUE(handler);
        EXPECT_EQ(handler->key(), row.key);
    }
}

}  // namespace
}  // namespace longhaul::test
