#pragma once
// Save handlers of engine objects: materials, meshes, transforms, audio clips, sprites and
// textures declared by their base type.
//
// Bodies (little-endian, nested values as their own handler's body; an array is int32 count and
// the element bodies):
//   Material   string shader name; byte 3 (group count); group 0: bool + Color main colour;
//              group 1: int32 count, per 2D texture string property, Texture2D, Vector2 offset,
//              Vector2 scale; group 2: four (bool + Color) colours, two (bool + float) floats
//   Mesh       byte 7; seven flag bytes (normals, uv, uv2, tangents, sub-meshes, skinning,
//              colours); Vector3 array of vertices; int32 array of all triangles; then as the
//              flags say: int32 sub-mesh count and an int32 array per sub-mesh; Matrix4x4 array of
//              bind poses and BoneWeight array; Vector3 array of normals; Vector2 arrays of uv and
//              uv2; Vector4 array of tangents; Color32 array of colours
//   Transform  byte 4; Vector3 local position; Quaternion local rotation; Vector3 local scale;
//              string tag of its game object
//   AudioClip  byte 5; string name; int32 samples per channel; int32 channels; int32 frequency;
//              float array (int32 count, values) of all samples, interleaved
//   Sprite     Texture2D; Rect on the texture; Vector2 pivot (normalised); float pixels per unit;
//              string name
//   Texture    int32 hash of the value's run-time type, then that type's body
//
// Transform and audio-clip bodies start with a property count: a reader takes the properties the
// count covers in that order and stops at the first it does not know. An audio clip is made at
// its fifth property, so a shorter count reads as none.
#include <string_view>

#include "game/save/SaveTypeHandler.h"
#include "platform/assets/AudioClip.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Sprite.h"
#include "platform/assets/Texture.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/Transform.h"

namespace longhaul {

class MaterialSaveHandler final : public TypedSaveHandler<Ref<engine::Material>> {
public:
    static constexpr uint8_t kKey = 27;
    static constexpr uint8_t kGroupCount = 3;
    // The shader a plain read makes its material on, before the stored shader replaces it.
    static constexpr std::string_view kDefaultShader = "Standard";

    MaterialSaveHandler();
    void WriteTyped(const Ref<engine::Material>& value, SaveWriter& writer) const override;
    Ref<engine::Material> ReadTyped(SaveReader& reader) const override;
    void ReadIntoTyped(SaveReader& reader, Ref<engine::Material>& target) const override;
    std::size_t MinimumBodySize() const override { return 2; }
};

// Which parts of a mesh its body carries, from the writer's settings; a reader copies the stored
// flags into its own settings, where they stay for its later reads.
class MeshSaveHandler final : public TypedSaveHandler<Ref<engine::Mesh>> {
public:
    static constexpr uint8_t kKey = 15;
    static constexpr uint8_t kFlagCount = 7;

    MeshSaveHandler();
    void WriteTyped(const Ref<engine::Mesh>& value, SaveWriter& writer) const override;
    Ref<engine::Mesh> ReadTyped(SaveReader& reader) const override;
    // Replaces the target's vertex data and triangles with the stored ones.
    void ReadIntoTyped(SaveReader& reader, Ref<engine::Mesh>& target) const override;
    std::size_t MinimumBodySize() const override { return 17; }
};

class TransformSaveHandler final : public TypedSaveHandler<Ref<engine::Transform>> {
public:
    static constexpr uint8_t kKey = 16;
    static constexpr uint8_t kPropertyCount = 4;

    TransformSaveHandler();
    void WriteTyped(const Ref<engine::Transform>& value, SaveWriter& writer) const override;
    Ref<engine::Transform> ReadTyped(SaveReader& reader) const override;
    void ReadIntoTyped(SaveReader& reader, Ref<engine::Transform>& target) const override;
    std::size_t MinimumBodySize() const override { return 1; }
};

class AudioClipSaveHandler final : public TypedSaveHandler<Ref<engine::AudioClip>> {
public:
    static constexpr uint8_t kKey = 25;
    static constexpr uint8_t kPropertyCount = 5;

    AudioClipSaveHandler();
    void WriteTyped(const Ref<engine::AudioClip>& value, SaveWriter& writer) const override;
    // None for a count below 5 (the clip is made at the fifth property).
    Ref<engine::AudioClip> ReadTyped(SaveReader& reader) const override;
};

class SpriteSaveHandler final : public TypedSaveHandler<Ref<engine::Sprite>> {
public:
    static constexpr uint8_t kKey = 31;

    SpriteSaveHandler();
    // A sprite without a texture throws NullReferenceException.
    void WriteTyped(const Ref<engine::Sprite>& value, SaveWriter& writer) const override;
    Ref<engine::Sprite> ReadTyped(SaveReader& reader) const override;
    std::size_t MinimumBodySize() const override { return 2; }
};

class TextureSaveHandler final : public TypedSaveHandler<Ref<engine::Texture>> {
public:
    TextureSaveHandler();
    // Throws SaveException for a texture whose run-time type has no handler.
    void WriteTyped(const Ref<engine::Texture>& value, SaveWriter& writer) const override;
    // None, with an error line, for a stored hash without a texture handler.
    Ref<engine::Texture> ReadTyped(SaveReader& reader) const override;
    void ReadIntoTyped(SaveReader& reader, Ref<engine::Texture>& target) const override;
    std::size_t MinimumBodySize() const override { return 4; }
};

}  // namespace longhaul
