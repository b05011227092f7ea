/*
 * Runs the whole path from a description file to files on disk. The generated world passes through
 * the content steps, which add to it, to the extra objects per tile and to a map of file texts;
 * rendering then turns areas and extras into one scene text per tile. Disk writes come last, after
 * every step that can refuse the world. Rendering also empties the links between areas in memory,
 * so a step that follows them has to run before it.
 */
#include "app/worldgen/WorldOutput.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

#include "app/worldgen/AmbienceContent.h"
#include "app/worldgen/CarLaneContent.h"
#include "app/worldgen/GroundContent.h"
#include "app/worldgen/PlainNetwork.h"
#include "app/worldgen/RoadMeshContent.h"
#include "app/worldgen/SceneWriter.h"
#include "app/worldgen/SignContent.h"
#include "app/worldgen/WorldContent.h"
#include "app/worldgen/WorldOverview.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/RoadArea.h"
#include "game/traffic/TrafficWaypoint.h"

namespace longhaul::worldgen {

// floor rather than a plain cast, which rounds towards zero: with tiles of 500, x = -10 belongs to
// column -1, while a cast would put it in column 0 together with x = 10. A position exactly on a
// border belongs to the higher tile.
std::string TileName(float x, float z, float tileSize) {
    const long column = static_cast<long>(std::floor(x / tileSize));
    const long row = static_cast<long>(std::floor(z / tileSize));
    return "Tile_" + std::to_string(column) + "_" + std::to_string(row);
}

bool RenderWorldFiles(GeneratedWorld& world, float tileSize, std::map<std::string, std::string>& files,
                      std::string& error, const std::map<std::string, std::vector<nlohmann::json>>& extras,
                      std::vector<std::string>* tileNames) {
    // From here on a border waypoint names its successors by nextIds only; the world is not
    // restored afterwards.
    for (const Ref<TrafficWaypoint>& border : world.borderWaypoints) border->next.clear();
    std::map<std::string, std::vector<Ref<GameObject>>> tiles;
    for (const Ref<TrafficArea>& area : world.Areas()) {
        // Both lists are rebuilt from the waypoints, so entries from an earlier fill cannot appear
        // twice.
        area->waypointIds.clear();
        area->borderWaypoints.clear();
        for (const Ref<TrafficWaypoint>& waypoint : area->GetComponentsInChildren<TrafficWaypoint>(true)) {
            area->waypointIds.push_back(WaypointIdEntry{waypoint, waypoint->id});
            if (!waypoint->nextIds.empty()) area->borderWaypoints.push_back(waypoint);
        }
        // An area goes as a whole into the tile of its own position, even where its lanes reach
        // into the next one.
        const Vector3 p = area->transform()->position();
        tiles[TileName(p.x, p.z, tileSize)].push_back(area->gameObject());
    }
    // Indexing creates the missing entries, so a tile that has extra objects but no area is
    // rendered too.
    for (const auto& [name, objects] : extras) tiles[name];
    // The map sorts names as text, so Tile_10_0 comes before Tile_2_0. On a failure the tiles
    // rendered so far stay in `files`, and the caller has to drop them.
    for (const auto& [name, roots] : tiles) {
        nlohmann::json scene;
        if (!SceneWriter::Write(roots, scene, error, "c", &world.assetPaths)) {
            error = name + ": " + error;
            return false;
        }
        const auto extra = extras.find(name);
        if (extra != extras.end()) {
            for (const nlohmann::json& object : extra->second) scene["objects"].push_back(object);
        }
        files["world/" + name + ".scene.json"] = SceneWriter::Dump(scene);
        if (tileNames) tileNames->push_back(name);
    }
    return true;
}

namespace {

// Steps up to the rendering report through a local `error`, which gets the description's path in
// front; only the loader fills `errorLine` itself. A failing tile therefore reads as path, tile
// name, reason.
int GenerateAndWrite(const std::string& descriptionPath, const std::string& outputFolder, std::string& errorLine,
                     const std::string& overviewPath, const std::string& plainFolder) {
    WorldDescription description;
    if (!LoadWorldDescription(descriptionPath, description, errorLine)) return 2;
    GeneratedWorld world;
    std::string error;
    if (!GenerateWorld(description, GeneratorSettings{}, world, error)) {
        errorLine = descriptionPath + ": " + error;
        return 2;
    }
    if (!AddRoadSurfaces(description, GeneratorSettings{}, world, error)) {
        errorLine = descriptionPath + ": " + error;
        return 2;
    }
    std::map<std::string, std::string> files;
    std::map<std::string, std::vector<nlohmann::json>> extras;
    WorldContent content(description, world);
    if (!content.Build(extras, files, error)) {
        errorLine = descriptionPath + ": " + error;
        return 2;
    }
    if (!AddCarLanes(description, GeneratorSettings{}, world, description.kept.worldObjects, error)) {
        errorLine = descriptionPath + ": " + error;
        return 2;
    }
    if (!AddSigns(description, world, content, extras, description.kept.worldObjects, files, error)) {
        errorLine = descriptionPath + ": " + error;
        return 2;
    }
    AddAmbience(description, description.kept.worldObjects);
    if (!AddGround(description, world, GroundSettings{}, extras, files, error)) {
        errorLine = descriptionPath + ": " + error;
        return 2;
    }
    std::vector<std::string> tileNames;
    // Steps that take `extras` have to run before this call, because here the extras become tile
    // text. Objects added later would be missing from the files.
    if (!RenderWorldFiles(world, description.tileSize, files, error, extras, &tileNames)) {
        errorLine = descriptionPath + ": " + error;
        return 2;
    }
    // The index needs the names of the rendered tiles, so it can only be added now.
    content.AddIndex(tileNames, files);
    std::map<std::string, std::string> plain;
    if (!plainFolder.empty()) {
        plain["network.nod.xml"] = PlainNodes(description, world);
        plain["network.edg.xml"] = PlainEdges(world);
    }
    std::vector<uint8_t> overview;
    // Drawn and encoded before the first write, so running out of memory here leaves the disk
    // untouched.
    if (!overviewPath.empty()) overview = EncodeOverview(DrawOverview(world, description.tileSize, 2048, &description));
    namespace fs = std::filesystem;
    if (!overviewPath.empty()) {
        // The picture's folder may be the output folder, which does not exist yet.
        std::error_code code;
        // The error code is not looked at: if the folder cannot be made, opening the file fails
        // and the stream check below reports it.
        if (const fs::path folder = fs::path(overviewPath).parent_path(); !folder.empty()) fs::create_directories(folder, code);
        std::ofstream out(overviewPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(overview.data()), static_cast<std::streamsize>(overview.size()));
        if (!out) {
            errorLine = overviewPath + ": cannot be written";
            return 1;
        }
    }
    // Holds pointers to the texts inside `files` and `plain`, so neither map may change until the
    // loop is done.
    std::vector<std::pair<fs::path, const std::string*>> outputs;
    for (const auto& [relative, text] : files) outputs.emplace_back(fs::path(outputFolder) / relative, &text);
    for (const auto& [name, text] : plain) outputs.emplace_back(fs::path(plainFolder) / name, &text);
    // The first failure ends the run with status 1, and files written before it stay on disk.
    for (const auto& [path, text] : outputs) {
        std::error_code code;
        fs::create_directories(path.parent_path(), code);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << *text;
        if (!out) {
            errorLine = path.string() + ": cannot be written";
            return 1;
        }
    }
    return 0;
}

}  // namespace

// Turns standard exceptions into status 2 with one line of text. bad_alloc derives from
// std::exception, so its handler has to come first to be reached.
int RunWorldTool(const std::string& descriptionPath, const std::string& outputFolder, std::string& errorLine,
                 const std::string& overviewPath, const std::string& plainFolder) {
    // A failure the checks did not foresee still ends in one line naming the file.
    try {
        return GenerateAndWrite(descriptionPath, outputFolder, errorLine, overviewPath, plainFolder);
    } catch (const std::bad_alloc&) {
        errorLine = descriptionPath + ": out of memory";
    } catch (const std::exception& e) {
        errorLine = descriptionPath + ": " + e.what();
    }
    return 2;
}

}  // namespace longhaul::worldgen
