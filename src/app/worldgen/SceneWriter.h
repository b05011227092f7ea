#pragma once
// Writes generated objects as a scene file. Only the authored fields of each component type are
// written (a table per type); values go through the type registry, and a reference names a
// component of the same file by its id (a waypoint's id is its own stable id). A reference to
// anything outside the file is a mistake.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/Platform.h"

namespace longhaul::worldgen {

// The shortest text that reads back as the same float, held as the double of that text, so the
// file shows 27.777779 rather than the float's exact binary value.
nlohmann::json ShortFloat(float x);

class SceneWriter {
public:
    // The roots with their children. False with the reason in `error`.
    // Component ids are `idPrefix` and a number (waypoints keep their own). A reference to an
    // object listed in `assets` is written as that asset of the content pack.
    static bool Write(const std::vector<Ref<GameObject>>& roots, nlohmann::json& scene, std::string& error,
                      const std::string& idPrefix = "c",
                      const std::map<const engine::Object*, std::string>* assets = nullptr);
    // The one text form of every written file: sorted keys, two-space indent, a final newline.
    static std::string Dump(const nlohmann::json& document);
};

}  // namespace longhaul::worldgen
