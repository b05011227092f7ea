#include "game/traffic/PlayerRoadAgent.h"

#include <algorithm>

#include "game/traffic/JunctionMovement.h"

namespace longhaul {

void PlayerRoadAgent::RememberMovement(const std::shared_ptr<JunctionMovement>& movement) {
    if (std::find(movements.begin(), movements.end(), movement) == movements.end()) movements.push_back(movement);
}

ENGINE_REFLECT_DEFINE(PlayerRoadAgent, "PlayerRoadAgent", Base<PathFollowerAgent>());

}  // namespace longhaul
