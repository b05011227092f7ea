#pragma once
// For the window tests: why no window can be opened here, empty when one can.
#include <SDL.h>

#include <string>

#include "platform/window/SdlWindow.h"

namespace engine::test {

inline std::string DisplayMissing() {
    if (!SdlWindow::DisplayNamed()) return "no display";
    // A display named but not reachable counts as none.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("the display cannot be opened: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return {};
}

}  // namespace engine::test
