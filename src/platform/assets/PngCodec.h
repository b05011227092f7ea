#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// PNG bytes <-> 8-bit RGBA pixels. Pixel buffers hold rows bottom-up (row 0 is the bottom of
// the image, as textures store them); PNG files hold them top-down.
class PngCodec {
public:
    // Largest accepted width or height; a header above it is refused before any allocation.
    static constexpr int kMaxDimension = 16384;
    // Largest pixel buffer (width * height * 4 bytes) a decode allocates unless told otherwise.
    static constexpr std::size_t kDefaultPixelBudget = std::size_t(64) << 20;

    struct Image {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;  // width * height * 4 bytes, bottom row first
    };

    // Decodes any PNG colour type and bit depth to RGBA8 (no colour management). Returns false
    // and sets `error` on a malformed, truncated or oversized image; `out` is untouched then. A
    // header whose width * height * 4 exceeds `pixelBudget` bytes is refused before the pixel
    // buffer is allocated (callers that know the size to expect pass it).
    static bool Decode(std::span<const uint8_t> bytes, Image& out, std::string& error,
                       std::size_t pixelBudget = kDefaultPixelBudget);

    // Encodes width * height RGBA8 pixels (bottom row first). Throws std::invalid_argument on a
    // size mismatch and std::runtime_error if the encoder fails.
    static std::vector<uint8_t> Encode(std::span<const uint8_t> rgba, int width, int height);
};

}  // namespace engine
