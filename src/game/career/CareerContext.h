#pragma once
// How career code reaches the career state (held by the scene's game manager), the current
// profile and the configuration. A missing state or profile writes one error line naming the
// operation, and the caller goes on with its default.
#include <memory>
#include <string_view>

#include "game/Platform.h"

namespace longhaul {

struct CareerState;
class PlayerProfile;
struct GameConfig;

// The registration point of the career state: the game manager sets itself when it wakes and
// clears the slot when it is destroyed. The platform reset empties it.
class CareerContext {
public:
    static void Set(CareerState* state);
    // The registered state, or none; writes nothing.
    static CareerState* Get();
};

// The registered career state, or none (with an error line).
CareerState* RequireCareerState(std::string_view operation);
// The current profile (GameManager::profile), or none.
std::shared_ptr<PlayerProfile> RequireCurrentProfile(std::string_view operation);
// The manager's configuration, or the defaults when no manager is loaded.
const GameConfig& CurrentConfig(std::string_view operation);
// Game time: the profile's career clock plus GameConfig::clockStartOffset.
int GameTimeNow(const PlayerProfile& profile, std::string_view operation);

}  // namespace longhaul
