#pragma once
// The scene loads along the start-up (intro, start scene, menu, game scene). A load that fails
// leaves the game on a scene with nothing to move it on, so besides the scene manager's error
// line it is announced: a session ends at once instead of waiting.
#include <string>
#include <string_view>

#include "platform/core/Event.h"

namespace longhaul::StartupLoad {

// Loads the scene in single mode before returning (which may destroy the caller). False, after
// OnFailed, when it did not load.
bool LoadScene(std::string_view name);
// Raised with the name of a scene that did not load; cleared by the engine reset.
engine::Event<std::string>& OnFailed();

}  // namespace longhaul::StartupLoad
