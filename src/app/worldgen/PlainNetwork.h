#pragma once
// The network as plain node and edge files for an outside traffic simulator's converter: one
// node per place a road piece ends at, one edge per road piece and direction. Our left-handed
// axes seen from above map x to x and z to y.
#include <string>

#include "app/worldgen/WorldGenerator.h"

namespace longhaul::worldgen {

std::string PlainNodes(const WorldDescription& description, const GeneratedWorld& world);
std::string PlainEdges(const GeneratedWorld& world);

}  // namespace longhaul::worldgen
