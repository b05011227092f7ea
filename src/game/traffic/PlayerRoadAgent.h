#pragma once
// The player's agent on the lane network, told apart from the traffic by its exact type. So far
// it keeps the junction movements it passes through; matching the truck onto the lanes comes with
// the agent.
#include <memory>
#include <vector>

#include "game/traffic/PathFollowerAgent.h"

namespace longhaul {

class PlayerRoadAgent : public PathFollowerAgent {
public:
    // The junction movements the player's agent passes through, each once.
    std::vector<std::shared_ptr<JunctionMovement>> movements;

    // Adds the movement unless present.
    void RememberMovement(const std::shared_ptr<JunctionMovement>& movement);
};

ENGINE_REFLECT_DECLARE(PlayerRoadAgent);

}  // namespace longhaul
