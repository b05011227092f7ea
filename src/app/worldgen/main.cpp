// longhaul-worldgen: generates the world of the content pack from a compact description.
//   longhaul-worldgen DESCRIPTION OUTPUT_FOLDER [--overview PICTURE.png] [--plain-xml FOLDER]
// and merges a prefab's meshes into a new prefab of the pack (FOLDER is a folder of the pack):
//   longhaul-worldgen --combine-lods PREFAB FOLDER [LEVELS]
//   longhaul-worldgen --combine-materials PREFAB FOLDER
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "app/worldgen/MeshCombineTool.h"
#include "app/worldgen/WorldOutput.h"
#include "game/flow/GameTypes.h"
#include "platform/core/Engine.h"

namespace {

// The mesh commands; -1 when the arguments name none.
int RunMeshCommand(int argc, char** argv) {
    if (argc < 2) return -1;
    const std::string command = argv[1];
    const bool levels = command == "--combine-lods";
    if (!levels && command != "--combine-materials") return -1;
    int count = 0;
    if (argc == 5 && levels) {
        try {
            count = std::stoi(argv[4]);
        } catch (const std::exception&) {
            count = -1;
        }
    }
    if (argc < 4 || argc > (levels ? 5 : 4) || count < 0 || count > 9) {
        std::fprintf(stderr, "usage: longhaul-worldgen --combine-lods PREFAB FOLDER [LEVELS 0..9]\n"
                             "       longhaul-worldgen --combine-materials PREFAB FOLDER\n");
        return 2;
    }
    engine::Engine::RegisterTypes();
    longhaul::RegisterGameTypes();
    engine::Engine::Reset();
    std::string error;
    const int status = longhaul::worldgen::RunCombineTool(
        levels ? longhaul::worldgen::CombineMode::KeepLevels : longhaul::worldgen::CombineMode::ByMaterial, argv[2],
        argv[3], count, error);
    if (status != 0) std::fprintf(stderr, "%s\n", error.c_str());
    return status;
}

}  // namespace

namespace {

int Run(int argc, char** argv) {
    if (const int status = RunMeshCommand(argc, argv); status >= 0) return status;
    std::string overview;
    std::string plain;
    bool usage = argc < 3 || argc % 2 == 0;
    for (int i = 3; !usage && i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--overview") {
            overview = argv[i + 1];
        } else if (option == "--plain-xml") {
            plain = argv[i + 1];
        } else {
            usage = true;
        }
    }
    if (usage) {
        std::fprintf(stderr, "usage: longhaul-worldgen DESCRIPTION OUTPUT_FOLDER [--overview PICTURE.png] [--plain-xml FOLDER]\n");
        return 2;
    }
    engine::Engine::RegisterTypes();
    longhaul::RegisterGameTypes();
    engine::Engine::Reset();
    std::string error;
    const int status = longhaul::worldgen::RunWorldTool(argv[1], argv[2], error, overview, plain);
    if (status != 0) std::fprintf(stderr, "%s\n", error.c_str());
    return status;
}

}  // namespace

// Whatever fails on the way ends in one line naming the file, never in an abort.
int main(int argc, char** argv) {
    const std::string file = argc >= 2 ? argv[1] : "longhaul-worldgen";
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", file.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: failed\n", file.c_str());
    }
    return 2;
}
