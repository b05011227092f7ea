#pragma once
// The ground: a height grid per tile cell over the whole world, from the cells under its places to
// the outermost ones, drawn and collided with as one mesh (a MeshFilter, a MeshRenderer with one
// material per surface kind, a MeshCollider on the terrain layer), stored as a height grid file
// under world/ground/ and placed by a "Ground" root object at the tile's corner.
// - Heights follow the paved pieces (the road, junction and yard ground boxes and the
//   description's road-layer boxes): under and just beside a piece the ground lies a margin below
//   its top, so the wheels keep meeting the road; farther out it slopes to the lie of the land (the
//   places' heights blended by distance) no steeper than the embankment slope, so a raised road
//   stands on an embankment and a lowered one in a cutting. Under the description's water planes
//   it lies below the water.
// - A tile's edge heights are computed from the same grid points as its neighbour's, so the
//   ground has no gaps.
// - Towards the world's bounds the ground rises, and a wall on each outer edge keeps everything
//   inside.
// - Surface kinds: grass, dirt beside the paved pieces, sand by the water.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/worldgen/WorldGenerator.h"

namespace longhaul::worldgen {

// The pack paths of the ground's materials, in the order of its surface kinds.
inline constexpr const char* kGroundMaterials[3] = {"materials/world/Grass", "materials/world/Dirt",
                                                    "materials/world/Sand"};
inline constexpr int kTerrainLayer = 9;

struct GroundSettings {
    // The ground under a paved piece lies this far below its top (m).
    float margin = 0.25f;
    // Steepest slope of embankments and cuttings (rise over run).
    float slope = 0.3f;
    // The ground lies at the piece's height this far past its edge before it slopes (m).
    float verge = 4.0f;
    // Depth of the ground under a water plane (m).
    float waterDepth = 1.0f;
    // The last stretch before the world's bounds rises by riseHeight over riseWidth (m).
    float riseWidth = 150.0f;
    float riseHeight = 25.0f;
    float wallHeight = 150.0f;
    // Wanted grid spacing (m); a tile holds a whole number of cells, at most 256 a side.
    float cellSize = 10.0f;
};

// Adds the ground of every tile cell within the world's bounds: the height grid files to `files`
// and the ground and wall objects to `tiles` (a tile with no other objects gets its own scene).
// False with one line when a grid cannot be written.
bool AddGround(const WorldDescription& description, const GeneratedWorld& world, const GroundSettings& settings,
               std::map<std::string, std::vector<nlohmann::json>>& tiles, std::map<std::string, std::string>& files,
               std::string& error);

}  // namespace longhaul::worldgen
