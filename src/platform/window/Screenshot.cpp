/*
 * Turns an RGBA frame into PNG bytes, reversing the order of its rows before encoding.
 */
#include "platform/window/Screenshot.h"

#include <algorithm>

#include "platform/assets/PngCodec.h"

namespace engine {

std::vector<uint8_t> EncodeFramePng(std::span<const uint8_t> rgbaFromTop, int width, int height) {
    // The encoder takes the bottom row first.
    const size_t row = size_t(std::max(width, 0)) * 4;
    std::vector<uint8_t> bottomUp(rgbaFromTop.size());
    // With height 3, row 0 lands in row 2 and row 1 stays in place.
    for (int y = 0; y < height && size_t(y + 1) * row <= rgbaFromTop.size(); ++y)
        std::copy_n(rgbaFromTop.data() + size_t(y) * row, row, bottomUp.data() + size_t(height - 1 - y) * row);
    return PngCodec::Encode(bottomUp, width, height);
}

}  // namespace engine
