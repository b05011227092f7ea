#include "game/save/EngineObjectSaveHandlers.h"

#include <string>
#include <vector>

#include "game/Platform.h"
#include "game/save/SaveFormatException.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveTypeTable.h"
#include "game/save/SaveWriter.h"
#include "game/save/Texture2DSaveHandler.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace longhaul {

// --- Transform ---------------------------------------------------------------------------------

TransformSaveHandler::TransformSaveHandler() : TypedSaveHandler(kKey, "Transform") {}

void TransformSaveHandler::WriteTyped(const Ref<Transform>& value, SaveWriter& writer) const {
    const Transform& transform = *value;
    writer.WriteByte(kPropertyCount);
    writer.Write(transform.localPosition());
    writer.Write(transform.localRotation());
    writer.Write(transform.localScale());
    writer.Write(transform.gameObject()->tag());
}

Ref<Transform> TransformSaveHandler::ReadTyped(SaveReader& reader) const {
    Ref<Transform> transform = GameObject::Create(std::string(kReadObjectName))->transform();
    ReadIntoTyped(reader, transform);
    return transform;
}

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

void AudioClipSaveHandler::WriteTyped(const Ref<AudioClip>& value, SaveWriter& writer) const {
    const AudioClip& clip = *value;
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

void SpriteSaveHandler::WriteTyped(const Ref<Sprite>& value, SaveWriter& writer) const {
    const Sprite& sprite = *value;
    const Ref<Texture2D> texture = sprite.texture();
    const Bounds bounds = sprite.bounds();
    const Rect rect = sprite.rect();
    // The pivot and the scale as the sprite's bounds give them.
    const Vector2 pivot(0.5f - bounds.center().x / bounds.extents().x * 0.5f,
                        0.5f - bounds.center().y / bounds.extents().y * 0.5f);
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
    const std::string name = reader.Read<std::string>();
    if (sprite) sprite->SetName(name);
    return sprite;
}

// --- Texture (by its run-time type) ------------------------------------------------------------

TextureSaveHandler::TextureSaveHandler() : TypedSaveHandler(kNoKey, "Texture") {}

void TextureSaveHandler::WriteTyped(const Ref<Texture>& value, SaveWriter& writer) const {
    Ref<Texture2D> texture2D = engine::RefCast<Texture2D>(value);
    SaveTypeTable::Handler handler = texture2D ? SaveTypeTable::GetHandlerFor<Ref<Texture2D>>() : nullptr;
    const auto* typed = dynamic_cast<const TypedSaveHandler<Ref<Texture2D>>*>(handler.get());
    if (!typed) {
        throw SaveException("Cannot save the texture '" + (value ? value->name() : std::string()) +
                            "': no save handler supports its type");
    }
    writer.WriteInt32(typed->hash());
    typed->WriteTyped(texture2D, writer);
}

namespace {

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

void TextureSaveHandler::ReadIntoTyped(SaveReader& reader, Ref<Texture>& target) const {
    const auto* typed = TextureHandlerByHash(reader.ReadInt32());
    if (!typed) return;
    Ref<Texture2D> texture2D = engine::RefCast<Texture2D>(target);
    if (!texture2D) throw SaveException("A stored 2D texture cannot be read into a texture of another kind");
    typed->ReadIntoTyped(reader, texture2D);
}

}  // namespace longhaul
