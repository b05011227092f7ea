/*
 * Stores a texture as its picture in PNG form followed by its sampling settings, and restores it
 * from them. ReadTyped creates a small texture and passes it to ReadIntoTyped, so new and existing
 * textures go through the same parser. Properties carry no tags: position alone identifies them,
 * so the write order and the switch cases must change together.
 */
#include "game/save/Texture2DSaveHandler.h"

#include <vector>

#include "game/Platform.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveWriter.h"
#include "platform/assets/PngCodec.h"

namespace longhaul {
namespace {

// Bounds the read loop as well as the stored count. With a count of 6, i runs from 0 to 4 and no
// sixth value is taken from the reader; with a count of 2, the picture and filter mode are read
// and the other settings stay as the texture had them.
constexpr uint8_t kKnownProperties = 5;

// One value per thread, so a budget set around a load on one thread does not change loads on
// another.
thread_local std::size_t pixelBudget = engine::PngCodec::kDefaultPixelBudget;

}  // namespace

// previous_ is initialised before the body overwrites the budget, so scopes nest: an inner one
// hands back the outer one's limit when it ends.
Texture2DSaveHandler::PixelBudget::PixelBudget(std::size_t bytes) : previous_(pixelBudget) { pixelBudget = bytes; }

Texture2DSaveHandler::PixelBudget::~PixelBudget() { pixelBudget = previous_; }

Texture2DSaveHandler::Texture2DSaveHandler() : TypedSaveHandler<Ref<Texture2D>>(kKey, "Texture2D") {}

void Texture2DSaveHandler::WriteTyped(const Ref<Texture2D>& value, SaveWriter& writer) const {
    const Texture2D& texture = *value;
    const std::vector<uint8_t> png = texture.EncodeToPNG();
    writer.WriteByte(kPropertyCount);
    writer.WriteInt32(static_cast<int32_t>(png.size()));
    writer.WriteRaw(png);
    writer.WriteInt32(static_cast<int32_t>(texture.filterMode));
    writer.WriteInt32(texture.anisoLevel);
    writer.WriteInt32(static_cast<int32_t>(texture.wrapMode));
    writer.WriteFloat(texture.mipMapBias);
}

Ref<Texture2D> Texture2DSaveHandler::ReadTyped(SaveReader& reader) const {
    // The picture gives the size; a texture cannot be made empty, so it starts at 1 x 1.
    Ref<Texture2D> texture = Object::Create<Texture2D>(1, 1, TextureFormat::RGBA32, true);
    ReadIntoTyped(reader, texture);
    return texture;
}

void Texture2DSaveHandler::ReadIntoTyped(SaveReader& reader, Ref<Texture2D>& target) const {
    Texture2D& texture = *target;
    const uint8_t count = reader.ReadByte();
    for (uint8_t i = 0; i < count && i < kKnownProperties; ++i) {
        switch (i) {
            case 0: {
                const int32_t size = reader.ReadCount(1);
                const std::vector<uint8_t> png = reader.ReadBytes(static_cast<std::size_t>(size));
                // The PNG bytes have already been taken from the reader here, so a refused picture
                // does not shift the properties that follow it.
                texture.LoadImage(png, false, pixelBudget);
                break;
            }
            case 1:
                texture.filterMode = static_cast<FilterMode>(reader.ReadInt32());
                break;
            case 2:
                texture.anisoLevel = reader.ReadInt32();
                break;
            case 3:
                texture.wrapMode = static_cast<TextureWrapMode>(reader.ReadInt32());
                break;
            case 4:
                texture.mipMapBias = reader.ReadFloat();
                break;
        }
    }
}

}  // namespace longhaul
