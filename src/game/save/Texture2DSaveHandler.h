#pragma once
// Textures as byte 6 (a property count), then five properties: int32 byte count and the pixels as
// PNG; int32 filter mode; int32 anisotropic level; int32 wrap mode; float mip-map bias. A reader
// takes the properties the count covers, in that order, and stops after the fifth.
#include <cstddef>

#include "game/save/SaveTypeHandler.h"
#include "platform/assets/Texture2D.h"

namespace longhaul {

class Texture2DSaveHandler final : public TypedSaveHandler<Ref<engine::Texture2D>> {
public:
    static constexpr uint8_t kKey = 17;
    // Written as the property count, though five properties follow.
    static constexpr uint8_t kPropertyCount = 6;

    Texture2DSaveHandler();

    // The texture must be readable; a null texture throws NullReferenceException.
    void WriteTyped(const Ref<engine::Texture2D>& value, SaveWriter& writer) const override;
    // A new RGBA32 texture with mip-maps, sized by the stored PNG.
    Ref<engine::Texture2D> ReadTyped(SaveReader& reader) const override;
    // Loads the stored picture into an existing texture (which takes the picture's size) and
    // sets its sampling properties.
    void ReadIntoTyped(SaveReader& reader, Ref<engine::Texture2D>& target) const override;

    // While one lives, the pictures read on its thread decode to at most `bytes` bytes of pixels
    // (width x height x 4); a larger picture is refused before its pixels are allocated, with
    // one error line, and the texture stays as it was. Otherwise PngCodec's default budget holds.
    class PixelBudget {
    public:
        explicit PixelBudget(std::size_t bytes);
        ~PixelBudget();
        PixelBudget(const PixelBudget&) = delete;
        PixelBudget& operator=(const PixelBudget&) = delete;

    private:
        std::size_t previous_;
    };
};

}  // namespace longhaul
