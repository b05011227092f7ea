#pragma once
// The overview picture of a generated world, seen from above: the lane and waypoint gizmos
// (drawn into the debug-draw record), then the junction movements, the tile borders and the
// delivery locations on top,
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

// Movements are drawn yellow, tile borders grey; with a description, its delivery locations in
// magenta on top: the yard's outline, a cross at the marker and a small one at each drop point.
OverviewPicture DrawOverview(const GeneratedWorld& world, float tileSize, int maxSize,
                             const WorldDescription* description = nullptr);
std::vector<uint8_t> EncodeOverview(const OverviewPicture& picture);

}  // namespace longhaul::worldgen
