#pragma once
// The world tool's mesh commands: a prefab of the content pack merged by the mesh combiner (per
// level of detail and material, or per material only) and written back into the pack as a new
// prefab with one mesh asset per merged piece.
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "game/Platform.h"

namespace longhaul::worldgen {

enum class CombineMode { KeepLevels, ByMaterial };

// Loads the prefab at the pack path `prefab`, merges an instance of it and writes
// <pack>/<folder>/<result>.prefab.json and <pack>/<folder>/meshes/<piece>.asset.json. `folder` is
// a path inside the pack (no '..', not absolute). Returns 0, or 1 with the reason in `error`.
int RunCombineTool(CombineMode mode, const std::string& prefab, const std::string& folder, int levels,
                   std::string& error);

// The prefab document of a combined object whose meshes are written under `meshFolder` (a pack
// path), with the materials named by the pack paths in `materialPaths` (by material name). False
// with `error` for a material without a path.
bool WriteCombinedPrefab(const Ref<GameObject>& combined, const std::string& meshFolder,
                         const std::map<std::string, std::string>& materialPaths, nlohmann::json& prefab,
                         std::map<std::string, nlohmann::json>& meshes, std::string& error);

// A name made safe as one file name: letters, digits, '_' and '-' kept, anything else '_'.
std::string FileNameOf(const std::string& name);

}  // namespace longhaul::worldgen
