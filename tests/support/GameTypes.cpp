/*
 * Registers the platform's types first and the game's after them, for test programs.
 */
#include "support/GameTypes.h"

#include "game/flow/GameTypes.h"
#include "platform/core/Engine.h"

namespace longhaul::test {

void RegisterGameTypes() {
    engine::Engine::RegisterTypes();
    longhaul::RegisterGameTypes();
}

}  // namespace longhaul::test
