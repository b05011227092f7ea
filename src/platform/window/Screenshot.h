#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// A drawn frame as a PNG file. The frame's rows run from the top (as RenderBackEnd::ReadFrame
// gives them); the picture shows them the right way up.
std::vector<uint8_t> EncodeFramePng(std::span<const uint8_t> rgbaFromTop, int width, int height);

}  // namespace engine
