#pragma once
// Registration of every game folder's types, bottom floor first, after the platform's
// (engine::Engine::Reset registers those). Boot and the game's test programs call it; calling it
// again changes nothing.

namespace longhaul {

void RegisterGameTypes();

}  // namespace longhaul
