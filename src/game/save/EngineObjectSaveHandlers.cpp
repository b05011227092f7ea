/*
 * Turns materials, meshes, transforms, audio clips, sprites and base-typed textures into save
 * bodies and back. A body holds its fields in a fixed order, so each write method and its read
 * counterpart must change together. For materials, meshes and transforms, a plain read makes a
 * fresh object and hands it to the read-into method, which does the parsing. Materials and sprites
 * embed 2D textures through the Texture2D handler, while base-typed textures look their handler up
 * in the type table. The mesh code also depends on the settings of the writer or reader, which
 * decide the sections that follow.
 */
#include "game/save/EngineObjectSaveHandlers.h"

#include <array>
#include <string>
#include <vector>

#include "game/Platform.h"
#include "game/save/SaveFormatException.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveTypeTable.h"
#include "game/save/SaveWriter.h"
#include "game/save/Texture2DSaveHandler.h"
#include "platform/assets/Shader.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace longhaul {

// --- Material ----------------------------------------------------------------------------------

namespace {

constexpr std::string_view kMainColor = "_Color";
// The texture properties a material body carries, in body order.
constexpr std::array<std::string_view, 27> kTextureProperties = {
    "_MainTex",     "_BumpMap",     "_DetailAlbedoMap", "_DetailNormalMap", "_DetailMask",    "_MetallicGlossMap",
    "_SpecGlossMap", "_OcclusionMap", "_ParallaxMap",   "_EmissionMap",     "_DecalTex",      "_Detail",
    "_LightMap",    "_Illum",       "_ReflectionTex",   "_ShadowTex",       "_FalloffTex",    "_MaskTex",
    "_BlendTex",    "_SplatMap",    "_Splat0",          "_Splat1",          "_Splat2",        "_Splat3",
    "_Emission",    "_Normal0",     "_Normal1"};
// The fourth colour shares its name with the 25th texture property.
constexpr std::array<std::string_view, 4> kColorProperties = {"_SpecColor", "_EmissionColor", "_ReflectColor",
                                                              kTextureProperties[24]};
// These values are stored without names, so their order here, and that of the colours above, is
// part of the format. Reordering or inserting an entry would make stored values land on other
// properties.
constexpr std::array<std::string_view, 2> kFloatProperties = {"_Glossiness", "_Metallic"};

// The flag goes out even when the property is absent, because the reader takes one bool per colour
// and reads a Color only after a true one.
void WriteOptionalColor(const Material& material, std::string_view property, SaveWriter& writer) {
    const bool present = material.HasProperty(property);
    writer.WriteBool(present);
    if (present) writer.Write(material.GetColor(property));
}

}  // namespace

MaterialSaveHandler::MaterialSaveHandler() : TypedSaveHandler(kKey, "Material") {}

// The groups follow in the order the reader's switch expects: main colour, textures, then the
// remaining colours and floats. Only properties the material reports having have their values
// stored.
void MaterialSaveHandler::WriteTyped(const Ref<Material>& value, SaveWriter& writer) const {
    const Material& material = *value;
    // A material without a shader stores an empty name, which makes the reader keep the shader its
    // target already has.
    writer.Write(material.shader ? material.shader->name() : std::string());
    writer.WriteByte(kGroupCount);

    WriteOptionalColor(material, kMainColor, writer);

    // The textures are gathered first because their count precedes them in the body. Properties
    // the shader lacks, unset ones and textures that are not 2D drop out. With five properties
    // present, one of them unset and one holding another kind of texture, the count is 3.
    std::vector<std::pair<std::string_view, Ref<Texture2D>>> textures;
    for (std::string_view property : kTextureProperties) {
        if (!material.HasProperty(property)) continue;
        if (Ref<Texture2D> texture = engine::RefCast<Texture2D>(material.GetTexture(property))) {
            textures.emplace_back(property, std::move(texture));
        }
    }
    writer.WriteInt32(static_cast<int32_t>(textures.size()));
    const Texture2DSaveHandler textureHandler;
    for (const auto& [property, texture] : textures) {
        // Unlike the colours, each texture carries its property name, so the reader does not
        // depend on the order or length of kTextureProperties.
        writer.Write(std::string(property));
        textureHandler.WriteTyped(texture, writer);
        writer.Write(material.GetTextureOffset(property));
        writer.Write(material.GetTextureScale(property));
    }

    for (std::string_view property : kColorProperties) WriteOptionalColor(material, property, writer);
    for (std::string_view property : kFloatProperties) {
        const bool present = material.HasProperty(property);
        writer.WriteBool(present);
        if (present) writer.WriteFloat(material.GetFloat(property));
    }
}

// The default shader only gives the new material something to start on; it stays in use when the
// stored shader name is empty.
Ref<Material> MaterialSaveHandler::ReadTyped(SaveReader& reader) const {
    Ref<Material> material = Object::Create<Material>(Shader::Find(kDefaultShader));
    ReadIntoTyped(reader, material);
    return material;
}

// Applies the stored values over the target. A property whose flag is false, or whose group the
// count does not cover, is not set here and no default is put in its place.
void MaterialSaveHandler::ReadIntoTyped(SaveReader& reader, Ref<Material>& target) const {
    Material& material = *target;
    const std::string shaderName = reader.Read<std::string>();
    // The shader is chosen before the values are set, so that they are applied to the material
    // with its stored shader.
    if (!shaderName.empty()) material.shader = Shader::Find(shaderName);
    const uint8_t groups = reader.ReadByte();
    // The count limits how far the body is read: a count of 2 covers the main colour and the
    // textures and leaves the colours and floats of group 2 alone.
    for (uint8_t group = 0; group < groups && group < kGroupCount; ++group) {
        switch (group) {
            case 0:
                if (reader.ReadBool()) material.SetColor(kMainColor, reader.Read<Color>());
                break;
            case 1: {
                const int32_t count = reader.ReadCount(1);
                const Texture2DSaveHandler textureHandler;
                for (int32_t i = 0; i < count; ++i) {
                    const std::string property = reader.Read<std::string>();
                    // Texture, offset and scale are read in separate statements, which fixes their
                    // order. As arguments of one call they could be evaluated in another order and
                    // take each other's bytes.
                    material.SetTexture(property, textureHandler.ReadTyped(reader));
                    material.SetTextureOffset(property, reader.Read<Vector2>());
                    material.SetTextureScale(property, reader.Read<Vector2>());
                }
                break;
            }
            case 2:
                // The loops run over the same arrays as the writer, and the stored flag alone
                // decides whether a value follows; the target is not asked whether it has the
                // property.
                for (std::string_view property : kColorProperties) {
                    if (reader.ReadBool()) material.SetColor(property, reader.Read<Color>());
                }
                for (std::string_view property : kFloatProperties) {
                    if (reader.ReadBool()) material.SetFloat(property, reader.ReadFloat());
                }
                break;
        }
    }
}

// --- Mesh --------------------------------------------------------------------------------------

namespace {

// Wraps a copy of the items in an engine array, so that they go out in the writer's array form,
// the one ReadItems takes back.
template <class T>
void WriteItems(SaveWriter& writer, const std::vector<T>& items) {
    writer.Write(engine::Array<T>(items));
}

template <class T>
std::vector<T> ReadItems(SaveReader& reader) {
    const engine::Array<T> items = reader.ReadArray<T>();
    return std::vector<T>(items.begin(), items.end());
}

}  // namespace

MeshSaveHandler::MeshSaveHandler() : TypedSaveHandler(kKey, "Mesh") {}

// The flags come first because nothing else in the body tells which sections follow. Vertices and
// the full triangle list are stored whatever the settings are.
void MeshSaveHandler::WriteTyped(const Ref<Mesh>& value, SaveWriter& writer) const {
    const Mesh& mesh = *value;
    const SaveSettings& settings = writer.settings();
    // Seven flags always follow, so the count byte says seven whatever the settings hold.
    writer.WriteByte(kFlagCount);
    // The order of these flags must match the indices the reader uses, with tangents at index 3
    // for example. It differs from the order of the sections, where sub-meshes and skinning come
    // before the normals.
    for (bool flag : {settings.saveNormals, settings.saveUV, settings.saveUV2, settings.saveTangents,
                      settings.saveSubmeshes, settings.saveSkinning, settings.saveColors}) {
        writer.WriteBool(flag);
    }
    WriteItems(writer, mesh.vertices());
    WriteItems(writer, mesh.triangles());
    // The lists per sub-mesh are stored in addition to the full triangle list above, so these
    // indices appear twice in the body.
    if (settings.saveSubmeshes) {
        writer.WriteInt32(mesh.subMeshCount());
        for (int i = 0; i < mesh.subMeshCount(); ++i) WriteItems(writer, mesh.GetTriangles(i));
    }
    if (settings.saveSkinning) {
        WriteItems(writer, mesh.bindposes);
        WriteItems(writer, mesh.boneWeights());
    }
    if (settings.saveNormals) WriteItems(writer, mesh.normals());
    if (settings.saveUV) WriteItems(writer, mesh.uv());
    if (settings.saveUV2) WriteItems(writer, mesh.uv2());
    if (settings.saveTangents) WriteItems(writer, mesh.tangents());
    if (settings.saveColors) WriteItems(writer, mesh.colors32());
}

Ref<Mesh> MeshSaveHandler::ReadTyped(SaveReader& reader) const {
    Ref<Mesh> mesh = Object::Create<Mesh>();
    ReadIntoTyped(reader, mesh);
    return mesh;
}

// Takes the flags into the reader's settings first and then lets those settings choose the
// sections, in exactly the writer's order. The settings are held by reference, so the change
// outlasts this call.
void MeshSaveHandler::ReadIntoTyped(SaveReader& reader, Ref<Mesh>& target) const {
    SaveSettings& settings = reader.settings();
    const uint8_t count = reader.ReadByte();
    // Every announced flag byte is consumed, including those past the seventh, so that the vertex
    // array starts where it is expected.
    std::vector<bool> flags(count);
    for (uint8_t i = 0; i < count; ++i) flags[i] = reader.ReadBool();
    // Flags a shorter list lacks leave the matching settings as they were. A count of 5 sets the
    // first four and the sub-mesh flag, while skinning and colours follow the reader's earlier
    // settings. A count below 4 changes no setting at all.
    if (count >= 4) {
        settings.saveNormals = flags[0];
        settings.saveUV = flags[1];
        settings.saveUV2 = flags[2];
        settings.saveTangents = flags[3];
    }
    if (count >= 5) settings.saveSubmeshes = flags[4];
    if (count >= 6) settings.saveSkinning = flags[5];
    if (count == kFlagCount) settings.saveColors = flags[6];
    if (count > kFlagCount) Debug::LogError("A stored mesh has " + std::to_string(count) + " flags; at most 7 are known");

    Mesh& mesh = *target;
    // The old data goes first, so that no old triangle can refer to a vertex the new array lacks.
    // Vertices then precede triangles, because the triangles are indices into them.
    mesh.Clear(false);
    mesh.SetVertices(ReadItems<Vector3>(reader));
    mesh.SetTriangles(ReadItems<int32_t>(reader));
    if (settings.saveSubmeshes) {
        const int32_t subMeshes = reader.ReadCount(4);
        // The number of sub-meshes is set before the lists, since each list is assigned to a
        // sub-mesh by its index.
        mesh.SetSubMeshCount(subMeshes);
        for (int32_t i = 0; i < subMeshes; ++i) mesh.SetTriangles(ReadItems<int32_t>(reader), i);
    }
    if (settings.saveSkinning) {
        mesh.bindposes = ReadItems<Matrix4x4>(reader);
        mesh.SetBoneWeights(ReadItems<BoneWeight>(reader));
    }
    if (settings.saveNormals) {
        mesh.SetNormals(ReadItems<Vector3>(reader));
    } else {
        // A body without normals gets them computed from the geometry, which is why this step has
        // to come after the vertices and triangles are in place.
        mesh.RecalculateNormals();
    }
    if (settings.saveUV) mesh.SetUV(ReadItems<Vector2>(reader));
    if (settings.saveUV2) mesh.SetUV2(ReadItems<Vector2>(reader));
    if (settings.saveTangents) mesh.SetTangents(ReadItems<Vector4>(reader));
    if (settings.saveColors) mesh.SetColors32(ReadItems<Color32>(reader));
}

// --- Transform ---------------------------------------------------------------------------------

TransformSaveHandler::TransformSaveHandler() : TypedSaveHandler(kKey, "Transform") {}

// Position, rotation and scale are relative to the parent; which parent that is does not get
// stored. The tag belongs to the game object, so the transform must have one.
void TransformSaveHandler::WriteTyped(const Ref<Transform>& value, SaveWriter& writer) const {
    const Transform& transform = *value;
    writer.WriteByte(kPropertyCount);
    writer.Write(transform.localPosition());
    writer.Write(transform.localRotation());
    writer.Write(transform.localScale());
    writer.Write(transform.gameObject()->tag());
}

Ref<Transform> TransformSaveHandler::ReadTyped(SaveReader& reader) const {
    Ref<Transform> transform = CreateComponent<Transform>();
    ReadIntoTyped(reader, transform);
    return transform;
}

// A count of 3 restores position, rotation and scale and leaves the game object's tag untouched.
// The case numbers are the positions in the body and must keep the writer's order.
void TransformSaveHandler::ReadIntoTyped(SaveReader& reader, Ref<Transform>& target) const {
    Transform& transform = *target;
    const uint8_t count = reader.ReadByte();
    for (uint8_t i = 0; i < count && i < kPropertyCount; ++i) {
        switch (i) {
            case 0: transform.SetLocalPosition(reader.Read<Vector3>()); break;
            case 1: transform.SetLocalRotation(reader.Read<Quaternion>()); break;
            case 2: transform.SetLocalScale(reader.Read<Vector3>()); break;
            case 3: transform.gameObject()->SetTag(reader.Read<std::string>()); break;
        }
    }
}

// --- AudioClip ---------------------------------------------------------------------------------

AudioClipSaveHandler::AudioClipSaveHandler() : TypedSaveHandler(kKey, "AudioClip") {}

// The samples are fetched before the first byte is written, so a clip that cannot be read throws
// without leaving half a body in the writer.
void AudioClipSaveHandler::WriteTyped(const Ref<AudioClip>& value, SaveWriter& writer) const {
    const AudioClip& clip = *value;
    // The clip counts samples per channel, so 1000 samples in 2 channels need 2000 floats. An
    // empty clip skips GetData and stores an empty array.
    std::vector<float> samples(static_cast<std::size_t>(clip.samples()) * static_cast<std::size_t>(clip.channels()));
    if (!samples.empty() && !clip.GetData(samples, 0)) {
        throw SaveException("The samples of the audio clip '" + clip.name() + "' cannot be read");
    }
    writer.WriteByte(kPropertyCount);
    writer.Write(clip.name());
    writer.WriteInt32(clip.samples());
    writer.WriteInt32(clip.channels());
    writer.WriteInt32(clip.frequency());
    writer.Write(engine::Array<float>(std::move(samples)));
}

// The first four properties are only collected in locals, as the clip cannot be created until its
// name, length, channels and frequency are all known.
Ref<AudioClip> AudioClipSaveHandler::ReadTyped(SaveReader& reader) const {
    const uint8_t count = reader.ReadByte();
    std::string name;
    int32_t samples = 0;
    int32_t channels = 0;
    int32_t frequency = 0;
    Ref<AudioClip> clip;
    for (uint8_t i = 0; i < count && i < kPropertyCount; ++i) {
        switch (i) {
            case 0: name = reader.Read<std::string>(); break;
            case 1: samples = reader.ReadInt32(); break;
            case 2: channels = reader.ReadInt32(); break;
            case 3: frequency = reader.ReadInt32(); break;
            case 4: {
                clip = AudioClip::Create(name, samples, channels, frequency, false);
                // The array is read even if no clip could be created, so that the reader still
                // moves past the samples.
                const engine::Array<float> data = reader.ReadArray<float>();
                if (clip && !data.empty()) clip->SetData(std::span<const float>(data.data(), data.size()), 0);
                break;
            }
        }
    }
    return clip;
}

// --- Sprite ------------------------------------------------------------------------------------

SpriteSaveHandler::SpriteSaveHandler() : TypedSaveHandler(kKey, "Sprite") {}

// The pivot is derived from where the bounds lie around the sprite's origin. With half-width 1, a
// centre at 0 gives 0.5, the middle, and a centre at 1 gives 0.5 - 0.5 = 0, the left edge. The
// bounds need a width and height above zero, as both are divisors.
void SpriteSaveHandler::WriteTyped(const Ref<Sprite>& value, SaveWriter& writer) const {
    const Sprite& sprite = *value;
    const Ref<Texture2D> texture = sprite.texture();
    const Bounds bounds = sprite.bounds();
    const Rect rect = sprite.rect();
    // The pivot and the scale as the sprite's bounds give them.
    const Vector2 pivot(0.5f - bounds.center().x / bounds.extents().x * 0.5f,
                        0.5f - bounds.center().y / bounds.extents().y * 0.5f);
    // Pixels on the texture over width in units: a rect 100 wide on bounds 2 wide gives 50.
    const float pixelsPerUnit = rect.width / bounds.size().x;
    Texture2DSaveHandler().WriteTyped(texture, writer);
    writer.Write(rect);
    writer.Write(pivot);
    writer.WriteFloat(pixelsPerUnit);
    writer.Write(sprite.name());
}

Ref<Sprite> SpriteSaveHandler::ReadTyped(SaveReader& reader) const {
    Ref<Texture2D> texture = Texture2DSaveHandler().ReadTyped(reader);
    const Rect rect = reader.Read<Rect>();
    const Vector2 pivot = reader.Read<Vector2>();
    const float pixelsPerUnit = reader.ReadFloat();
    Ref<Sprite> sprite = Sprite::Create(texture, rect, pivot, pixelsPerUnit);
    // The name is read whether or not the sprite was created, which keeps the reader in step with
    // the body.
    const std::string name = reader.Read<std::string>();
    if (sprite) sprite->SetName(name);
    return sprite;
}

// --- Texture (by its run-time type) ------------------------------------------------------------

TextureSaveHandler::TextureSaveHandler() : TypedSaveHandler(kNoKey, "Texture") {}

// A null texture and one that is not 2D both end without a handler and throw here, before anything
// is written.
void TextureSaveHandler::WriteTyped(const Ref<Texture>& value, SaveWriter& writer) const {
    Ref<Texture2D> texture2D = engine::RefCast<Texture2D>(value);
    SaveTypeTable::Handler handler = texture2D ? SaveTypeTable::GetHandlerFor<Ref<Texture2D>>() : nullptr;
    const auto* typed = dynamic_cast<const TypedSaveHandler<Ref<Texture2D>>*>(handler.get());
    if (!typed) {
        throw SaveException("Cannot save the texture '" + (value ? value->name() : std::string()) +
                            "': no save handler supports its type");
    }
    // The hash goes ahead of the body because the reader knows only the base type and picks the
    // handler by it.
    writer.WriteInt32(typed->hash());
    typed->WriteTyped(texture2D, writer);
}

namespace {

// Gives null both for an unknown hash and for a hash whose handler serves something other than 2D
// textures, so callers need only one check.
const TypedSaveHandler<Ref<Texture2D>>* TextureHandlerByHash(int32_t hash) {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerByHash(hash);
    const auto* typed = dynamic_cast<const TypedSaveHandler<Ref<Texture2D>>*>(handler.get());
    if (!typed) Debug::LogError("A saved texture names a type this program cannot read (hash " + std::to_string(hash) + ")");
    return typed;
}

}  // namespace

Ref<Texture> TextureSaveHandler::ReadTyped(SaveReader& reader) const {
    const auto* typed = TextureHandlerByHash(reader.ReadInt32());
    if (!typed) return {};
    return typed->ReadTyped(reader);
}

// With no handler for the hash the target stays as it is. The target's kind is checked before the
// body is read, and the target reference itself is not reassigned here.
void TextureSaveHandler::ReadIntoTyped(SaveReader& reader, Ref<Texture>& target) const {
    const auto* typed = TextureHandlerByHash(reader.ReadInt32());
    if (!typed) return;
    Ref<Texture2D> texture2D = engine::RefCast<Texture2D>(target);
    if (!texture2D) throw SaveException("A stored 2D texture cannot be read into a texture of another kind");
    typed->ReadIntoTyped(reader, texture2D);
}

}  // namespace longhaul
