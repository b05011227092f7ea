// The body bytes of the engine-object handlers (material, mesh, transform, audio clip, sprite,
// texture by its base type), written out from their layouts, and reading them back.
#include <gtest/gtest.h>

#include "SaveTestUtil.h"
#include "game/save/EngineObjectSaveHandlers.h"
#include "game/save/SaveTypeTable.h"
#include "game/save/Texture2DSaveHandler.h"
#include "game/Platform.h"
#include "platform/assets/Shader.h"

namespace longhaul::test {
namespace {

// Compares each handler's output with bytes laid out by hand and then reads them back. Where an
// object nests a texture, the expected part comes from the texture handler itself, so a change in
// that format does not break these tests.
class EngineObjectSaveHandlersTest : public SaveTest {
protected:
    template <class T>
    Bytes Body(const T& value) {
        SaveWriter writer(Memory());
        writer.Write(value);
        return MemoryBytes(writer);
    }
    // Takes the settings from the caller, which the mesh test needs in order to switch the
    // optional lists.
    template <class T>
    Bytes Body(const T& value, const SaveSettings& settings) {
        SaveWriter writer(settings);
        writer.Write(value);
        return MemoryBytes(writer);
    }

    // The mesh matches kTriangleVertices and kTriangleIndices below; a change to one needs the
    // same change in the others.
    static Ref<Mesh> Triangle() {
        Ref<Mesh> mesh = Object::Create<Mesh>();
        mesh->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)});
        mesh->SetTriangles({0, 1, 2});
        return mesh;
    }

    // One red pixel at (1, 1) lets a test that reads the texture back tell its content from a
    // blank texture of the same size.
    static Ref<Texture2D> SmallTexture() {
        Ref<Texture2D> texture = Object::Create<Texture2D>(4, 2, TextureFormat::RGBA32, false);
        texture->SetPixel(1, 1, Color(1.0f, 0.0f, 0.0f, 1.0f));
        texture->Apply();
        return texture;
    }
    // The Texture2D body, as its own handler writes it.
    static Bytes TextureBody(const Ref<Texture2D>& texture) {
        // Calls the handler directly, without a lookup by type, so the result is the bare body
        // with no type hash before it.
        SaveWriter writer(Memory());
        Texture2DSaveHandler().WriteTyped(texture, writer);
        return MemoryBytes(writer);
    }
};

// Three vertices (0,0,0), (1,0,0), (0,1,0) and the triangle 0 1 2, as arrays.
constexpr const char* kTriangleVertices =
    "03 00 00 00"
    "00 00 00 00 00 00 00 00 00 00 00 00"
    "00 00 80 3F 00 00 00 00 00 00 00 00"
    "00 00 00 00 00 00 80 3F 00 00 00 00";
// The array is a four-byte count and four bytes per index: 4 + 12 = 16 bytes, against 4 + 36 = 40
// for the vertices.
constexpr const char* kTriangleIndices = "03 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00";

// Vertices and triangles are written in both cases; the other lists depend on the flags. With
// every flag on, a list the mesh lacks is still written as a zero count, while a flag that is off
// leaves out the count as well.
TEST_F(EngineObjectSaveHandlersTest, AMeshCarriesTheListsItsFlagsName) {
    Ref<Mesh> mesh = Triangle();
    mesh->SetNormals({Vector3(0, 0, -1), Vector3(0, 0, -1), Vector3(0, 0, -1)});
    mesh->SetUV({Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)});
    mesh->SetColors32({Color32(255, 0, 0, 255), Color32(255, 0, 0, 255), Color32(255, 0, 0, 255)});

    struct Case {
        const char* name;
        bool allOn;
        Bytes golden;
    };
    // With the flags off the body is 8 + 40 + 16 = 64 bytes. With them on it is 184, in the order
    // sub-meshes, bind poses and bone weights, normals, uv, uv2, tangents and colours. A normal's
    // -1 is stored as 00 00 80 BF.
    const Case cases[] = {
        {"every flag on", true,
         Concat({Hex("07 01 01 01 01 01 01 01"), Hex(kTriangleVertices), Hex(kTriangleIndices),
                 Hex("01 00 00 00"), Hex(kTriangleIndices),  // one sub-mesh
                 Hex("00 00 00 00 00 00 00 00"),             // no bind poses, no bone weights
                 Hex("03 00 00 00"
                     "00 00 00 00 00 00 00 00 00 00 80 BF"
                     "00 00 00 00 00 00 00 00 00 00 80 BF"
                     "00 00 00 00 00 00 00 00 00 00 80 BF"),  // normals
                 Hex("03 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 80 3F"),  // uv
                 Hex("00 00 00 00 00 00 00 00"),             // no uv2, no tangents
                 Hex("03 00 00 00 FF 00 00 FF FF 00 00 FF FF 00 00 FF")})},  // colours
        {"every flag off", false,
         Concat({Hex("07 00 00 00 00 00 00 00"), Hex(kTriangleVertices), Hex(kTriangleIndices)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveSettings settings = Memory();
        // Pointers to the settings members let one loop set all seven flags to the value of the
        // case.
        for (bool* flag : {&settings.saveNormals, &settings.saveUV, &settings.saveUV2, &settings.saveTangents,
                           &settings.saveSubmeshes, &settings.saveSkinning, &settings.saveColors}) {
            *flag = c.allOn;
        }
        const Bytes bytes = Body(mesh, settings);
        EXPECT_EQ(ToHex(bytes), ToHex(c.golden));

        // The reader starts with every flag on and takes the stored ones.
        SaveReader reader(bytes, Memory());
        Ref<Mesh> read = reader.Read<Ref<Mesh>>();
        ASSERT_TRUE(read);
        EXPECT_EQ(reader.BytesLeft(), 0);
        EXPECT_EQ(read->vertices(), mesh->vertices());
        EXPECT_EQ(read->triangles(), mesh->triangles());
        // Reading changes the reader's own settings, so the stored flags stay in force after the
        // mesh is done.
        EXPECT_EQ(reader.settings().saveNormals, c.allOn);
        EXPECT_EQ(reader.settings().saveColors, c.allOn);
        // Without stored normals the mesh works its own out.
        EXPECT_EQ(read->normals().size(), 3u);
        EXPECT_EQ(read->uv().size(), c.allOn ? 3u : 0u);
        EXPECT_EQ(read->colors32().size(), c.allOn ? 3u : 0u);
    }
}

// The last element of the sub-meshes and of the bone weights is checked, since a list that was cut
// short or read out of step would show there first.
TEST_F(EngineObjectSaveHandlersTest, AMeshWithSubMeshesAndSkinningReadsBackWhole) {
    Ref<Mesh> mesh = Object::Create<Mesh>();
    mesh->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0)});
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles({0, 1, 2}, 0);
    mesh->SetTriangles({2, 1, 3}, 1);
    mesh->bindposes = {Matrix4x4::identity};
    BoneWeight weight;
    weight.weight0 = 1.0f;
    // Four weights for four vertices: a bone weight belongs to one vertex.
    mesh->SetBoneWeights({weight, weight, weight, weight});
    mesh->SetTangents({Vector4(1, 0, 0, 1), Vector4(1, 0, 0, 1), Vector4(1, 0, 0, 1), Vector4(1, 0, 0, 1)});

    // Into an existing mesh whose old data goes.
    Ref<Mesh> target = Triangle();
    // The target starts with three vertices and one sub-mesh, so a count of 4 and 2 afterwards
    // means the old lists were replaced and not extended.
    SaveReader reader(Body(mesh), Memory());
    reader.ReadInto(target);
    EXPECT_EQ(reader.BytesLeft(), 0);
    EXPECT_EQ(target->vertexCount(), 4);
    ASSERT_EQ(target->subMeshCount(), 2);
    EXPECT_EQ(target->GetTriangles(1), (std::vector<int>{2, 1, 3}));
    ASSERT_EQ(target->bindposes.size(), 1u);
    EXPECT_EQ(target->bindposes[0], Matrix4x4::identity);
    ASSERT_EQ(target->boneWeights().size(), 4u);
    EXPECT_EQ(target->boneWeights()[3].weight0, 1.0f);
    EXPECT_EQ(target->tangents(), mesh->tangents());
}

TEST_F(EngineObjectSaveHandlersTest, AMeshFlagCountAboveSevenIsReported) {
    // Nine flags, all off: the reader takes the first six and leaves the colours flag as it was.
    const Bytes bytes = Concat({Hex("09 00 00 00 00 00 00 00 00 00"), Hex(kTriangleVertices), Hex(kTriangleIndices),
                                Hex("03 00 00 00 FF 00 00 FF FF 00 00 FF FF 00 00 FF")});
    // The default settings have the colours flag on, and the body carries a colour list to match.
    // Had the reader taken the seventh stored flag, which is 0, it would have left that list
    // unread.
    SaveReader reader(bytes, Memory());
    Ref<Mesh> read = reader.Read<Ref<Mesh>>();
    ASSERT_TRUE(read);
    EXPECT_EQ(CountLog(LogType::Error, "9 flags"), 1);
    EXPECT_TRUE(reader.settings().saveColors);
    EXPECT_EQ(read->colors32().size(), 3u);
    // Nothing is left over, so all nine flag bytes were consumed although only six were applied;
    // otherwise the vertex count would have been read from the wrong place.
    EXPECT_EQ(reader.BytesLeft(), 0);
}

// The shader is stored by name, and the name is a length byte and its text: 0C is 12, the length
// of \"Custom/Paint\". The byte after it counts the property groups.
TEST_F(EngineObjectSaveHandlersTest, AMaterialIsItsShaderAndItsPropertyGroups) {
    Ref<Material> material = Object::Create<Material>(Shader::Find("Custom/Paint"));
    material->SetColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    Ref<Texture2D> texture = SmallTexture();
    material->SetMainTexture(texture);
    material->SetMainTextureOffset(Vector2(0.5f, 0.0f));
    material->SetMainTextureScale(Vector2(2.0f, 1.0f));
    material->SetFloat("_Glossiness", 0.5f);

    // Optional values start with a presence byte: 01 and then the value, or a lone 00 when there
    // is none. Glossiness therefore takes five bytes and the absent metallic just one. The texture
    // entry is its property name, the texture body, the offset and the scale.
    const Bytes golden = Concat({Hex("0C 43 75 73 74 6F 6D 2F 50 61 69 6E 74"  // "Custom/Paint"
                                     "03"                                     // three groups
                                     "01 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 80 3F"  // main colour
                                     "01 00 00 00"                            // one texture
                                     "08 5F 4D 61 69 6E 54 65 78"),          // "_MainTex"
                                 TextureBody(texture),
                                 Hex("00 00 00 3F 00 00 00 00"   // offset 0.5, 0
                                     "00 00 00 40 00 00 80 3F"   // scale 2, 1
                                     "00 00 00 00"               // four colours absent
                                     "01 00 00 00 3F 00")});     // glossiness 0.5, no metallic
    const Bytes bytes = Body(material);
    EXPECT_EQ(ToHex(bytes), ToHex(golden));

    SaveReader reader(bytes, Memory());
    Ref<Material> read = reader.Read<Ref<Material>>();
    ASSERT_TRUE(read);
    EXPECT_EQ(reader.BytesLeft(), 0);
    ASSERT_TRUE(read->shader);
    EXPECT_EQ(read->shader->name(), "Custom/Paint");
    EXPECT_EQ(read->color(), Color(1.0f, 0.0f, 0.0f, 1.0f));
    // The material hands out its main texture by the base type, so a cast is needed before a pixel
    // can be read.
    Ref<Texture2D> readTexture = engine::RefCast<Texture2D>(read->mainTexture());
    ASSERT_TRUE(readTexture);
    EXPECT_EQ(readTexture->GetPixel(1, 1), Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(read->mainTextureOffset(), Vector2(0.5f, 0.0f));
    EXPECT_EQ(read->mainTextureScale(), Vector2(2.0f, 1.0f));
    EXPECT_EQ(read->GetFloat("_Glossiness"), 0.5f);
    // An absent value must not create the property when the material is read.
    EXPECT_FALSE(read->HasProperty("_Metallic"));

    // A group count of 1 reads the main colour and nothing after it.
    SaveReader prefix(Hex("0C 43 75 73 74 6F 6D 2F 50 61 69 6E 74 01 01 00 00 00 00 00 00 80 3F 00 00 00 00 00 00 80 3F"),
                      Memory());
    // After the name and the count of 1 come the presence byte and the colour 0, 1, 0, 1. The
    // input ends there, so reading a second group would run past the end.
    Ref<Material> partial = prefix.Read<Ref<Material>>();
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->color(), Color(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(partial->mainTexture());
    EXPECT_EQ(prefix.BytesLeft(), 0);
}

// The tag belongs to the game object and not to the transform, so reading a transform also changes
// the object it sits on. The body is 1 + 12 + 16 + 12 + 7 = 48 bytes, the last seven being the tag
// with its length byte.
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
    // Only the count changes. The other fields stay in the buffer unread, 35 bytes of the 48, so
    // this part makes no check that the reader reached the end.
    prefix[0] = 1;
    Ref<GameObject> other = GameObject::Create("Other");
    Ref<Transform> target = other->transform();
    SaveReader partial(prefix, Memory());
    partial.ReadInto(target);
    EXPECT_EQ(target->localPosition(), Vector3(1.0f, 2.0f, 3.0f));
    // The stored scale is 1, 1, 2, so a 1 in the third place shows that the scale was not applied.
    EXPECT_EQ(target->localScale(), Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(other->tag(), "Untagged");
}

// The count of 5 covers the name, the sample count, the channels, the frequency and the sample
// array. The frequency 8000 is 1F40 in hex and is stored as 40 1F 00 00.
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
    // The vector is given its size first, because GetData fills the elements it finds there: two
    // samples on one channel make two floats.
    std::vector<float> data(2);
    ASSERT_TRUE(read->GetData(data, 0));
    EXPECT_EQ(data, (std::vector<float>{0.5f, -0.5f}));

    // A count below five gives no clip at all, unlike the transform, where a short count sets the
    // fields it has. The second body holds the whole format and lacks only the samples.
    for (const char* shortBody : {"00", "04 04 42 65 65 70 02 00 00 00 01 00 00 00 40 1F 00 00"}) {
        SCOPED_TRACE(shortBody);
        SaveReader shortReader(Hex(shortBody), Memory());
        EXPECT_FALSE(shortReader.Read<Ref<AudioClip>>());
    }
}

// This body has no field count in front: it opens directly with the texture, and 16 + 8 + 4 + 5 =
// 33 bytes follow for the rect, pivot, scale and name.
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
    // Compared with the source sprite's pivot, so the check does not depend on the unit in which
    // pivot() reports it.
    EXPECT_EQ(read->pivot(), sprite->pivot());
    ASSERT_TRUE(read->texture());
    EXPECT_EQ(read->texture()->width(), 4);
    EXPECT_EQ(read->texture()->GetPixel(1, 1), Color(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(EngineObjectSaveHandlersTest, ATextureDeclaredByItsBaseTypeCarriesItsRunTimeTypesHash) {
    Ref<Texture2D> texture = SmallTexture();
    // The declared type selects the handler, so the same texture is now written through the one
    // for the base type. That handler has to record which concrete type it met.
    const Ref<Texture> declared = texture;
    const Bytes bytes = Body(declared);
    const int32_t hash = SaveTypeTable::HashString(std::string_view("UnityEngine.Texture2D"));
    Bytes hashBytes(4);
    // Splits the hash into bytes with the lowest first: 0x12345678 would give 78 56 34 12. The
    // cast to unsigned comes before the shift, as a hash may be negative.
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

// The lookup goes by the hash of the type name, so a renamed type fails at the handler check and a
// changed key at the comparison after it.
TEST_F(EngineObjectSaveHandlersTest, TheRowsHaveTheirKeyBytesAndTypeNames) {
    struct Row {
        const char* typeName;
        uint8_t key;
    };
    for (const Row& row : {Row{"UnityEngine.Material", 27}, Row{"UnityEngine.Mesh", 15}, Row{"UnityEngine.Transform", 16}, Row{"UnityEngine.AudioClip", 25},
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
