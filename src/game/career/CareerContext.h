#pragma once
// How career code reaches the scene's game manager, the current profile and the configuration.
// A missing manager or profile writes one error line naming the operation, and the caller goes
// on with its default.
#include <memory>
#include <string_view>

#include "game/Platform.h"

namespace longhaul {

class GameManager;
class PlayerProfile;
struct GameConfig;

// The scene's game manager, or none.
Ref<GameManager> RequireGameManager(std::string_view operation);
// The current profile (GameManager::profile), or none.
std::shared_ptr<PlayerProfile> RequireCurrentProfile(std::string_view operation);
// The manager's configuration, or the defaults when no manager is loaded.
const GameConfig& CurrentConfig(std::string_view operation);
// Game time: the profile's career clock plus GameConfig::clockStartOffset.
int GameTimeNow(const PlayerProfile& profile, std::string_view operation);

}  // namespace longhaul
