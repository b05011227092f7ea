#include "game/career/CareerContext.h"

#include <string>

#include "game/career/GameConfig.h"
#include "game/career/PlayerProfile.h"
#include "game/flow/GameManager.h"

namespace longhaul {

Ref<GameManager> RequireGameManager(std::string_view operation) {
    Ref<GameManager> manager = GameManager::GetInstance();
    if (!manager) Debug::LogError(std::string(operation) + ": no game manager is loaded");
    return manager;
}

std::shared_ptr<PlayerProfile> RequireCurrentProfile(std::string_view operation) {
    Ref<GameManager> manager = RequireGameManager(operation);
    if (!manager) return nullptr;
    if (!manager->profile) Debug::LogError(std::string(operation) + ": no current profile");
    return manager->profile;
}

const GameConfig& CurrentConfig(std::string_view operation) {
    static const GameConfig defaults;
    Ref<GameManager> manager = RequireGameManager(operation);
    return manager ? manager->config : defaults;
}

int GameTimeNow(const PlayerProfile& profile, std::string_view operation) {
    return profile.GetStats()->clock + CurrentConfig(operation).clockStartOffset;
}

}  // namespace longhaul
