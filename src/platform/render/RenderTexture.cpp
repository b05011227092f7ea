/*
 * Keeps a render target's pixels in ordinary memory as one row-major array of 8-bit colours. The
 * constructor sizes that array once, and filling or storing later overwrites its entries without
 * resizing, so width x height stays the pixel count that reads and size checks rely on. The shared
 * active target is a static reference that a reset hook clears.
 */
#include "platform/render/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/assets/Texture2D.h"
#include "platform/core/Reset.h"
#include "platform/io/Debug.h"

namespace engine {

Ref<RenderTexture> RenderTexture::active;

namespace {
ResetHook resetHook([] { RenderTexture::active.reset(); });

// Runs in the base-class initialiser, so a bad size throws before the Texture part or the pixel
// array exists.
int CheckedSize(int size) {
    if (size < 1 || size > Texture2D::kMaxSize)
        throw std::invalid_argument("RenderTexture: a size of " + std::to_string(size) + " is outside 1.." +
                                    std::to_string(Texture2D::kMaxSize));
    return size;
}
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth)
    : Texture(CheckedSize(width), CheckedSize(height)), depth_(depth) {
    if (depth != 0 && depth != 16 && depth != 24 && depth != 32)
        throw std::invalid_argument("RenderTexture: a depth buffer of " + std::to_string(depth) + " bits");
    pixels_.assign(size_t(width) * size_t(height), Color32(0, 0, 0, 0));
}

Color32 RenderTexture::GetPixel(int x, int y) const {
    // Coordinates outside the image take the nearest edge pixel: with a width of 4, x = 9 reads
    // column 3.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return pixels_[size_t(y) * size_t(width_) + size_t(x)];
}

void RenderTexture::Fill(const Color& color) {
    // A render target stores the nearest 8-bit value, as a GPU writes it (37/255 stays 37).
    auto byte = [](float channel) {
        // Written as a negated comparison so that NaN, like zero and negatives, gives 0 instead of
        // reaching lround.
        if (!(channel > 0.0f)) return uint8_t(0);
        return uint8_t(std::lround(std::min(channel, 1.0f) * 255.0f));
    };
    std::fill(pixels_.begin(), pixels_.end(), Color32(byte(color.r), byte(color.g), byte(color.b), byte(color.a)));
}

void RenderTexture::StorePixels(std::span<const uint8_t> rgba) {
    if (rgba.size() != pixels_.size() * 4) {
        Debug::LogError("RenderTexture " + name() + ": " + std::to_string(rgba.size()) + " bytes stored for " +
                        std::to_string(width_) + "x" + std::to_string(height_) + " pixels");
        return;
    }
    for (size_t i = 0; i < pixels_.size(); ++i)
        pixels_[i] = Color32(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]);
}

ENGINE_REFLECT_DEFINE(RenderTexture, EngineType("RenderTexture"), Base<Texture>());

}  // namespace engine
