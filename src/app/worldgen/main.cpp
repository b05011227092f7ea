// longhaul-worldgen: generates the world of the content pack from a compact description.
//   longhaul-worldgen DESCRIPTION OUTPUT_FOLDER [--overview PICTURE.png]
#include <cstdio>
#include <string>

#include "app/worldgen/WorldOutput.h"
#include "game/flow/GameTypes.h"
#include "platform/core/Engine.h"

int main(int argc, char** argv) {
    std::string overview;
    if (argc == 5 && std::string(argv[3]) == "--overview") overview = argv[4];
    if (argc != 3 && overview.empty()) {
        std::fprintf(stderr, "usage: longhaul-worldgen DESCRIPTION OUTPUT_FOLDER [--overview PICTURE.png]\n");
        return 2;
    }
    engine::Engine::RegisterTypes();
    longhaul::RegisterGameTypes();
    engine::Engine::Reset();
    std::string error;
    const int status = longhaul::worldgen::RunWorldTool(argv[1], argv[2], error, overview);
    if (status != 0) std::fprintf(stderr, "%s\n", error.c_str());
    return status;
}
