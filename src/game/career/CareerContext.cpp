/*
 * Holds one pointer to the career state and derives the current profile, configuration and game
 * time from it. The pointer owns nothing, so whoever sets it must clear it before the state goes
 * away.
 */
#include "game/career/CareerContext.h"

#include <string>

#include "game/career/CareerState.h"
#include "game/career/GameConfig.h"
#include "game/career/PlayerProfile.h"

namespace longhaul {
namespace {

CareerState*& Registered() {
    static CareerState* state = nullptr;
    // Installed on first use together with the slot, so a platform reset leaves no stale pointer.
    static ResetHook hook([] { state = nullptr; });
    return state;
}

}  // namespace

void CareerContext::Set(CareerState* state) { Registered() = state; }

CareerState* CareerContext::Get() { return Registered(); }

CareerState* RequireCareerState(std::string_view operation) {
    CareerState* state = CareerContext::Get();
    if (!state) Debug::LogError(std::string(operation) + ": no game manager is loaded");
    return state;
}

std::shared_ptr<PlayerProfile> RequireCurrentProfile(std::string_view operation) {
    CareerState* state = RequireCareerState(operation);
    if (!state) return nullptr;
    if (!state->profile) Debug::LogError(std::string(operation) + ": no current profile");
    return state->profile;
}

const GameConfig& CurrentConfig(std::string_view operation) {
    // Static because a reference to it is returned.
    static const GameConfig defaults;
    CareerState* state = RequireCareerState(operation);
    return state ? state->config : defaults;
}

int GameTimeNow(const PlayerProfile& profile, std::string_view operation) {
    // A career clock of 100 with an offset of 480 gives 580.
    return profile.GetStats()->clock + CurrentConfig(operation).clockStartOffset;
}

}  // namespace longhaul
