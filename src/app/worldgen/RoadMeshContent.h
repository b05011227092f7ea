#pragma once
// The visible road: every road area, junction area and yard of the generated world gets a flat
// surface (a RoadSurface with its MeshFilter and a MeshRenderer with the road material), which is
// also the area's renderer and so gives the area its box. The static ground colliders below stay
// as they are: the surface is only seen.
// - A road area's surface is a strip along its stretch of the piece's centre line, as wide as its
//   lanes both ways plus an edge on each side, just above the line.
// - A junction's is a disc over the road ends that meet it (within its ground square), a little
//   higher, so that it covers them.
// - A yard's is its rectangle, just above the yard's ground and below the road that ends there.
#include <string>

#include <nlohmann/json.hpp>

#include "app/worldgen/WorldGenerator.h"

namespace longhaul::worldgen {

// The pack path of the material every surface is drawn with.
inline constexpr const char* kRoadMaterial = "materials/world/Road";

// Adds the surfaces to the road and junction areas and notes the material's pack path in
// `world.assetPaths`. False with one line when the material cannot be loaded or an area does not
// match its piece.
bool AddRoadSurfaces(const WorldDescription& description, const GeneratorSettings& settings, GeneratedWorld& world,
                     std::string& error);

// The yard's surface components, added to the yard's ground object (a scene-file value) whose
// position is the yard's centre.
void AddYardSurface(const LocationDesc& location, nlohmann::json& yardObject);

}  // namespace longhaul::worldgen
