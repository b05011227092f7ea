#pragma once
#include <cstdint>
#include <span>

#include "platform/input/KeyCode.h"

namespace engine {

// One row of the keyboard table: an SDL key symbol and the engine's key code for it.
struct SdlKeyRow {
    int32_t sdlKey;
    KeyCode key;
};

// Every SDL key the window feeds into the input state.
std::span<const SdlKeyRow> SdlKeyTable();
// The engine key for an SDL key symbol; KeyCode::None for keys outside the table.
KeyCode KeyFromSdl(int32_t sdlKey);
// The input state's mouse button index (0 left, 1 right, 2 middle, ...); -1 beyond.
int MouseButtonFromSdl(int sdlButton);

}  // namespace engine
