#pragma once
#include "platform/input/KeyCodeList.h"

namespace engine {

// Keys and mouse buttons, with the numbers the game's data uses for them.
enum class KeyCode : int {
#define ENGINE_KEY_CODE_ENUMERATOR(name, number) name = number,
    ENGINE_KEY_CODES(ENGINE_KEY_CODE_ENUMERATOR)
#undef ENGINE_KEY_CODE_ENUMERATOR
};

// One past the largest key number.
inline constexpr int kKeyCodeCount = static_cast<int>(KeyCode::JoystickButton19) + 1;

}  // namespace engine
