#pragma once
// The game's configuration record, held by value in GameManager::config and authored with the
// game manager in the scene. The defaults below are the constructor's.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class PlayerProfile;
class TruckDefinition;

struct GameConfig {
    // The save version text of the debug profile.
    static constexpr std::string_view kDebugProfileVersion = "debug";
    static constexpr int kDebugProfileMoney = 500000;
    // The folder under the persistent data folder that holds the profile folders.
    static constexpr std::string_view kSaveFolderName = "saves";
    static constexpr std::string_view kNoPersistentPathMessage = "The persistent data folder is not known";
    // A career started once the routes are unlocked also starts at level 1.
    static constexpr int kUnlockedStartingExperience = 200;

    // Developer builds only: start with a test profile. useTestProfile() is the same flag.
    bool useDebugProfile = false;
    // Texts of the route and job screen.
    std::vector<std::string> routeScreenTexts{"Pickup", "Destination", "Distance", "Deadline"};
    // An asset one menu screen shows.
    Ref<Object> menuScreenAsset;
    // The link entries of the settings and about screens.
    std::vector<std::string> linkTexts{"https://longhaul.invalid/", "https://longhaul.invalid/support",
                                       "https://longhaul.invalid/privacy", "https://longhaul.invalid/terms",
                                       "https://longhaul.invalid/credits"};
    // Texts handed to the social service for sharing.
    std::vector<std::string> shareTexts{"Longhaul", "I am hauling cargo across the country.",
                                        "https://longhaul.invalid/"};

    // A new career's starting package; the unlocked one applies when the tutorial pages that
    // unlock the routes have been seen.
    int startingMoney = 8000;
    int unlockedStartingMoney = 23000;
    int startingSecondCurrency = 5;
    int unlockedStartingSecondCurrency = 8;
    int startingSkillPoints = 0;
    int unlockedStartingSkillPoints = 1;
    Ref<TruckDefinition> startingTruck;
    Vector3 startPosition;
    // The identity by default; a stored rotation of zero length is read as the identity.
    Quaternion startRotation = Quaternion::identity;

    // Prices shown by the service-point panel.
    std::vector<int> servicePrices{400, 10, 1000, 50};
    // Added to the career clock to give the time of day. jobTimeMargin() is the same value.
    int clockStartOffset = 480;
    // Career-clock ticks a full rest takes.
    int restTime = 1200;
    int saveVersion = 0;
    // Road metres / 1000 / distanceScale is a job's distance.
    float distanceScale = 0.012478066f;
    // Tutorial pages after which routes other than the tutorial job unlock (any one of them).
    std::vector<std::string> tutorialPages;
    // The delivery report's line for a delivery to a drop point of kind 1 or 2.
    int stateOneBonusMoney = 0;
    int stateOneBonusExperience = 0;
    int stateTwoBonusMoney = 0;
    int stateTwoBonusExperience = 0;

    bool& useTestProfile() { return useDebugProfile; }
    bool useTestProfile() const { return useDebugProfile; }
    int& jobTimeMargin() { return clockStartOffset; }
    int jobTimeMargin() const { return clockStartOffset; }

    // startRotation as a usable rotation.
    Quaternion GetStartRotation() const;

    // Sets a new career's money, second currency and skill points from the starting package
    // (the unlocked one also sets 200 experience). These are direct writes, not wallet changes.
    void ApplyStartingPackage(PlayerProfile& profile, bool routesUnlocked) const;

    // useDebugProfile in a debug build.
    bool IsDebugProfileEnabled() const;
    // When enabled: a new profile with money 500000 becomes the game manager's profile directly
    // (no profile-loaded event).
    void CreateDebugProfile() const;

    static std::string GetPersistentPath();
    static std::string GetSaveFolderPath();
    // Throws std::runtime_error when the persistent folder is not known; creates it and the save
    // folder when missing.
    static void EnsureSaveFolders();
};

ENGINE_REFLECT_DECLARE(GameConfig);

}  // namespace longhaul
