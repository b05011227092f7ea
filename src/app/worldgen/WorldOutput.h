#pragma once
// The files of a generated world: one tile scene per tile cell (absolute coordinates), keyed by
// file path relative to the output folder, each text in its one written form.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/worldgen/WorldGenerator.h"

namespace longhaul::worldgen {

// The tile cell of a position: "Tile_<column>_<row>", column = floor(x / size), row = floor(z / size).
std::string TileName(float x, float z, float tileSize);

// Puts the border links back to ids only (an empty next), fills each area's id and border
// lists, and renders every tile scene. False with the reason in `error`.
// `extras` adds root objects (scene-file values) per tile name; `tileNames` gets the tiles
// written, in name order.
bool RenderWorldFiles(GeneratedWorld& world, float tileSize, std::map<std::string, std::string>& files,
                      std::string& error, const std::map<std::string, std::vector<nlohmann::json>>& extras = {},
                      std::vector<std::string>* tileNames = nullptr);

// Generates the description at `descriptionPath` and writes its files below `outputFolder`.
// Every file is rendered before the first is written, so a refused world writes nothing.
// Returns the exit status: 0 written, 2 refused (one line on `errorLine`), 1 a write failed.
// With an overview path, the overview picture is written there too; with a plain folder, the
// plain node and edge files (network.nod.xml, network.edg.xml).
int RunWorldTool(const std::string& descriptionPath, const std::string& outputFolder, std::string& errorLine,
                 const std::string& overviewPath = {}, const std::string& plainFolder = {});

}  // namespace longhaul::worldgen
