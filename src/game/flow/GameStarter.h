#pragma once
// The menu's play button: continues the last career, or starts a new one with the typed name,
// hands the profile to the game manager and loads the game scene.
//
// Continue: the id stored in the game manager's profile slot (GameManager::profileSlot, whose
// preference is the last-profile key) names the last career. The store's loaded profile is
// taken, else its file is loaded; when the file is absent or cannot be read, that is logged and a
// new career starts instead, so the game scene is never entered without a profile. A new career
// is stored in the slot once saved, so the next start continues it.
#include <memory>
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "game/career/PlayerProfile.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class GameStarter : public MonoBehaviour {
public:
    static constexpr std::string_view kDefaultGameSceneName = "Game";
    static constexpr std::string_view kLastProfileMissingLogLine =
        "The last career could not be loaded; starting a new career instead";

    // What the player typed into the name field.
    std::string nameField;
    std::string gameSceneName{kDefaultGameSceneName};

    // How the last StartGame went.
    enum class Outcome { Nothing, Continued, NewCareer };

    // The play button: ChooseProfile, then LoadGameScene unless nothing was chosen. With an
    // empty name nothing happens (also when a last career exists).
    Outcome StartGame();
    // Makes the last career or a new one current (see above), without loading a scene.
    Outcome ChooseProfile();
    // Loads the game scene in single mode (which replaces the menu, this object included).
    void LoadGameScene() const;

    // The id in the game manager's profile slot; empty without a manager, a slot or an id.
    static std::string GetLastProfileId();
    // The last career: held by the store, else loaded from its file. None, after a log line,
    // when there is no game manager, no id is stored or the file is absent or unreadable.
    static std::shared_ptr<PlayerProfile> FindLastProfile();
    // A new career with the configured starting package and the default truck, named, made
    // current and saved. None, after a log line, without a game manager.
    static std::shared_ptr<PlayerProfile> CreateNewProfile(const std::string& name);
};

ENGINE_REFLECT_DECLARE(GameStarter);

}  // namespace longhaul
