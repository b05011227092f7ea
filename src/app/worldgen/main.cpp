// longhaul-worldgen: generates the world of the content pack from a compact description.
//   longhaul-worldgen DESCRIPTION OUTPUT_FOLDER [--overview PICTURE.png] [--plain-xml FOLDER]
#include <cstdio>
#include <string>

#include "app/worldgen/WorldOutput.h"
#include "game/flow/GameTypes.h"
#include "platform/core/Engine.h"

int main(int argc, char** argv) {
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
