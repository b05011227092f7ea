#pragma once
// Save handlers of engine objects: transforms, audio clips, sprites and textures declared by
// their base type.
//
// Bodies (little-endian, nested values as their own handler's body):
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
#include "platform/assets/Sprite.h"
#include "platform/assets/Texture.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/Transform.h"

namespace longhaul {

class TransformSaveHandler final : public TypedSaveHandler<Ref<engine::Transform>> {
public:
    static constexpr uint8_t kKey = 16;
    static constexpr uint8_t kPropertyCount = 4;
    // The object a plain read creates to hold the transform.
    static constexpr std::string_view kReadObjectName = "Loaded Transform";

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
