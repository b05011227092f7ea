#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/assets/Texture.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace engine {

// A texture a camera renders into. Headless, its pixels are what the cameras' renders leave:
// each render clears it to the camera's background colour; a window back end stores what it drew.
// Pixel (0, 0) is the bottom-left; pixels run row by row from the bottom row.
class RenderTexture final : public Texture {
public:
    // Starts clear (0, 0, 0, 0). Throws std::invalid_argument unless both sizes are in
    // 1..Texture2D::kMaxSize and the depth is 0, 16, 24 or 32 bits.
    RenderTexture(int width, int height, int depth = 0);

    // Bits of the depth buffer: 0 (none), 16, 24 or 32.
    int depth() const { return depth_; }
    // Asks the back end for power-of-two storage; the size stays as made.
    bool isPowerOfTwo = false;

    // Where ReadPixels reads from; null reads nothing.
    static Ref<RenderTexture> active;

    Color32 GetPixel(int x, int y) const;
    std::span<const Color32> pixels() const { return pixels_; }
    // Every pixel set to one colour.
    void Fill(const Color& color);
    // What a drawing back end rendered: RGBA bytes, bottom row first. A list of another size
    // than width x height x 4 is refused with an error line.
    void StorePixels(std::span<const uint8_t> rgba);

private:
    int depth_;
    std::vector<Color32> pixels_;
};

ENGINE_REFLECT_DECLARE(RenderTexture);

}  // namespace engine
