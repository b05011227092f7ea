#pragma once
// The overview picture of a generated world, seen from above: the lane and waypoint gizmos
// (drawn into the debug-draw record), then the junction movements and the tile borders on top,
// rasterised into a PNG.
#include <cstdint>
#include <vector>

#include "app/worldgen/WorldGenerator.h"

namespace longhaul::worldgen {

struct OverviewPicture {
    int width = 0;
    int height = 0;
    // Bottom row first (row 0 is the smallest z); x to the right.
    std::vector<uint8_t> rgba;
    float metresPerPixel = 1.0f;
    float minX = 0.0f;
    float minZ = 0.0f;
};

// Movements are drawn yellow, tile borders grey.
OverviewPicture DrawOverview(const GeneratedWorld& world, float tileSize, int maxSize);
std::vector<uint8_t> EncodeOverview(const OverviewPicture& picture);

}  // namespace longhaul::worldgen
