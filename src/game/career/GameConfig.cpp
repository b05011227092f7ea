/*
 * Turns the authored career settings into a new career's starting values, an optional debug
 * profile and the save folders, and lists the fields under which the record is reflected.
 * ApplyStartingPackage writes into a profile the caller already has, while CreateDebugProfile
 * builds its own and hands it to the career state. The save folder path is derived from the
 * persistent path at each call, so nothing is cached between them.
 */
#include "game/career/GameConfig.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlacedRecord.h"

namespace longhaul {

// The stored field stays as authored; code that reads startRotation directly does not get this
// conversion.
Quaternion GameConfig::GetStartRotation() const { return UsableRotation(startRotation); }

// The profile must already have its stats, since the pointer is dereferenced here. Balances are
// assigned, not added, so whatever the profile held before is replaced.
void GameConfig::ApplyStartingPackage(PlayerProfile& profile, bool routesUnlocked) const {
    PlayerStats& stats = *profile.GetStats();
    stats.money = routesUnlocked ? unlockedStartingMoney : startingMoney;
    stats.secondCurrency = routesUnlocked ? unlockedStartingSecondCurrency : startingSecondCurrency;
    stats.skillPoints = routesUnlocked ? unlockedStartingSkillPoints : startingSkillPoints;
    // Without unlocked routes the experience already in the stats is kept, so a later call with
    // false does not take back an earlier 200.
    if (routesUnlocked) stats.experience = kUnlockedStartingExperience;
}

// Both conditions must hold, so a flag left on in the authored data has no effect outside a debug
// build.
bool GameConfig::IsDebugProfileEnabled() const { return useDebugProfile && Debug::isDebugBuild(); }

void GameConfig::CreateDebugProfile() const {
    if (!IsDebugProfileEnabled()) return;
    CareerState* manager = CareerContext::Get();
    // Reached only when the debug profile is enabled, so a missing manager raises no error
    // otherwise.
    if (!manager) throw std::runtime_error("GameConfig.CreateDebugProfile: no game manager is loaded");
    auto profile = std::make_shared<PlayerProfile>();
    profile->SetSaveVersion(std::string(kDebugProfileVersion));
    // The stats must be attached before the next line reaches through them to set the money.
    profile->SetStats(std::make_shared<PlayerStats>());
    profile->GetStats()->money = kDebugProfileMoney;
    // Assigned last, once the profile is filled in; it replaces the profile the manager held.
    manager->profile = profile;
}

std::string GameConfig::GetPersistentPath() { return Application::persistentDataPath(); }

// The path operator adds a separator where one is needed, so /data becomes /data/saves. An empty
// persistent path would give the relative path saves, which is why EnsureSaveFolders rejects that
// case first.
std::string GameConfig::GetSaveFolderPath() {
    return (std::filesystem::path(GetPersistentPath()) / std::string(kSaveFolderName)).string();
}

void GameConfig::EnsureSaveFolders() {
    const std::string persistent = GetPersistentPath();
    if (persistent.empty()) throw std::runtime_error(std::string(kNoPersistentPathMessage));
    // With an error code the calls report failure here instead of throwing their own exception
    // type. A folder that already exists is not an error, so the function can be called
    // repeatedly.
    std::error_code ec;
    std::filesystem::create_directories(persistent, ec);
    // Skipped after a failure, because a second call would overwrite the first error in ec.
    if (!ec) std::filesystem::create_directories(GetSaveFolderPath(), ec);
    if (ec) throw std::runtime_error("The save folder " + GetSaveFolderPath() + " could not be created: " + ec.message());
}

// The configuration record; useTestProfile and jobTimeMargin are second names of two fields.
ENGINE_REFLECT_DEFINE(GameConfig, "GameConfig", Field("useDebugProfile", &GameConfig::useDebugProfile),
                      Field("useTestProfile", &GameConfig::useDebugProfile),
                      Field("routeScreenTexts", &GameConfig::routeScreenTexts),
                      Field("menuScreenAsset", &GameConfig::menuScreenAsset), Field("linkTexts", &GameConfig::linkTexts),
                      Field("shareTexts", &GameConfig::shareTexts), Field("startingMoney", &GameConfig::startingMoney),
                      Field("unlockedStartingMoney", &GameConfig::unlockedStartingMoney),
                      Field("startingSecondCurrency", &GameConfig::startingSecondCurrency),
                      Field("unlockedStartingSecondCurrency", &GameConfig::unlockedStartingSecondCurrency),
                      Field("startingSkillPoints", &GameConfig::startingSkillPoints),
                      Field("unlockedStartingSkillPoints", &GameConfig::unlockedStartingSkillPoints),
                      Field("startingTruck", &GameConfig::startingTruck), Field("startPosition", &GameConfig::startPosition),
                      Field("startRotation", &GameConfig::startRotation), Field("servicePrices", &GameConfig::servicePrices),
                      Field("clockStartOffset", &GameConfig::clockStartOffset),
                      Field("jobTimeMargin", &GameConfig::clockStartOffset), Field("restTime", &GameConfig::restTime),
                      Field("saveVersion", &GameConfig::saveVersion), Field("distanceScale", &GameConfig::distanceScale),
                      Field("tutorialPages", &GameConfig::tutorialPages),
                      Field("stateOneBonusMoney", &GameConfig::stateOneBonusMoney),
                      Field("stateOneBonusExperience", &GameConfig::stateOneBonusExperience),
                      Field("stateTwoBonusMoney", &GameConfig::stateTwoBonusMoney),
                      Field("stateTwoBonusExperience", &GameConfig::stateTwoBonusExperience));

}  // namespace longhaul
