#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/assets/PngCodec.h"
#include "platform/assets/Texture.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"

namespace engine {

// Pixel layouts a texture may declare. Pixels are kept as 8-bit RGBA whatever the format;
// writes drop what the format cannot hold (alpha of RGB24, colour of Alpha8, the low bits of
// RGB565), and float formats are limited to 0..1 at 8-bit precision.
enum class TextureFormat { Alpha8, RGB24, RGBA32, ARGB32, RGB565, R8, RFloat, RGBAFloat, DXT1, DXT5 };

// A 2D image. Pixel (0, 0) is the bottom-left; pixel lists run row by row from the bottom row.
// Pixel access on a texture made non-readable logs an error and reads as clear.
class Texture2D : public Texture {
public:
    // Largest width or height.
    static constexpr int kMaxSize = 16384;

    // Starts with every pixel clear (0, 0, 0, 0). Throws std::invalid_argument unless both
    // sizes are in 1..kMaxSize.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true);

    TextureFormat format() const { return format_; }
    int mipmapCount() const;
    bool isReadable() const { return readable_; }
    // Times Apply has run (LoadImage applies too): how often the pixels went to the renderer.
    int applyCount() const { return applyCount_; }

    // Coordinates outside the texture are wrapped or clamped by wrapMode.
    Color GetPixel(int x, int y) const;
    // Bilinear sample at normalised coordinates; texel centres are at (i + 0.5) / size.
    Color GetPixelBilinear(float u, float v) const;
    std::vector<Color> GetPixels() const;
    // A block inside the texture; an empty list (and an error) when the block does not fit.
    std::vector<Color> GetPixels(int x, int y, int blockWidth, int blockHeight) const;
    std::vector<Color32> GetPixels32() const;

    // Writes outside the texture are dropped.
    void SetPixel(int x, int y, const Color& color);
    // Lists must hold exactly width * height (or block) colours; otherwise an error is logged
    // and nothing changes.
    void SetPixels(std::span<const Color> colors);
    void SetPixels(int x, int y, int blockWidth, int blockHeight, std::span<const Color> colors);
    void SetPixels32(std::span<const Color32> colors);

    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);

    // Copies the block `source` (pixel units, whole pixels) of the active render texture to
    // (destX, destY) of this texture; pixels that fall outside this texture are dropped. Apply
    // is left to the caller. Without an active render texture, or with a block that does not lie
    // inside it, an error is logged and nothing changes.
    void ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps = true);

    // New size (and optionally format and mip chain) with every pixel clear. False, with an
    // error logged and nothing changed, for a size outside 1..kMaxSize.
    bool Reinitialize(int width, int height);
    bool Reinitialize(int width, int height, TextureFormat format, bool hasMipMap);
    bool Resize(int width, int height) { return Reinitialize(width, height); }
    bool Resize(int width, int height, TextureFormat format, bool hasMipMap) {
        return Reinitialize(width, height, format, hasMipMap);
    }

    // Replaces size and pixels with a decoded PNG (format becomes RGBA32) and applies. A bad
    // image, or one whose width x height x 4 bytes exceed `pixelBudget` (refused before its
    // pixels are allocated), logs an error, returns false and leaves the texture as it was.
    // JPEG is not read.
    bool LoadImage(std::span<const uint8_t> data, bool markNonReadable = false,
                   std::size_t pixelBudget = PngCodec::kDefaultPixelBudget);
    // The same without the log line: false with `error` set.
    bool TryLoadImage(std::span<const uint8_t> data, std::string& error, bool markNonReadable = false,
                      std::size_t pixelBudget = PngCodec::kDefaultPixelBudget);
    // The pixels as an 8-bit RGBA PNG file. The file is kept until the pixels change, so an
    // unchanged texture is encoded once however often it is saved.
    std::vector<uint8_t> EncodeToPNG() const;
    // Counts every change of the pixels (writes, resizes, loaded images).
    uint64_t pixelVersion() const { return pixelVersion_; }

    // The pixels for the renderer, readable or not.
    std::span<const Color32> pixelData() const { return pixels_; }

private:
    static bool ValidSize(int width, int height) {
        return width >= 1 && height >= 1 && width <= kMaxSize && height <= kMaxSize;
    }
    bool CheckReadable(const char* operation) const;
    // Logs and returns false unless the block lies inside the texture and, when given, `count`
    // matches its pixel count.
    bool CheckBlock(const char* operation, int x, int y, int blockWidth, int blockHeight,
                    std::optional<size_t> count) const;
    Color32 Stored(Color32 color) const;
    std::vector<uint8_t> EncodePixels() const;
    // Index of (x, y) after the wrap mode is applied.
    size_t WrappedIndex(int x, int y) const;

    TextureFormat format_;
    bool mipChain_;
    bool readable_ = true;
    int applyCount_ = 0;
    std::vector<Color32> pixels_;
    uint64_t pixelVersion_ = 0;
    mutable uint64_t encodedVersion_ = 0;
    mutable std::vector<uint8_t> encodedPng_;
};

}  // namespace engine
