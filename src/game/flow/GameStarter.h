#pragma once
// The menu's play button: continues the last career, or starts a new one with the typed name,
// hands the profile to the game manager and loads the game scene.
//
// First every career folder on disk is listed (SaveStore::LoadAllProfiles). Continue: the id
// stored in the game manager's profile slot (GameManager::profileSlot, whose preference is the
// last-profile key) names the last career. When the slot holds no id (lost, damaged, or never
// stored) and careers are on disk, the one saved last is continued, one line says so, and the
// slot is set to it. The store's loaded profile is
// taken, else its file is loaded (repaired from its backups when damaged). When the file is
// absent, that is logged and a new career starts instead. When no copy of it can be read, or its
// file names another career's id, an error line names the id and the file and nothing starts: the slot keeps naming that career and
// the game scene is not entered. A new career is stored in the slot once saved, so the next start
// continues it (the slot is stored with the id list once the file is on disk).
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
    static constexpr std::string_view kLastProfileUnreadableLogLine =
        "The last career cannot be read; no career is started over it";
    static constexpr std::string_view kLastProfileLostLogLine =
        "The last career is not recorded; continuing the career saved last";

    // What the player typed into the name field.
    std::string nameField;
    std::string gameSceneName{kDefaultGameSceneName};

    // How the last StartGame went. LastCareerUnreadable: the last career exists but no copy of
    // it reads; nothing was started.
    enum class Outcome { Nothing, Continued, NewCareer, LastCareerUnreadable };

    // The play button: ChooseProfile, then LoadGameScene when a career was continued or started.
    // With an empty name nothing happens (also when a last career exists).
    Outcome StartGame();
    // Makes the last career or a new one current (see above), without loading a scene. With
    // `newCareer` a new career is started whatever is on disk (the others are kept).
    Outcome ChooseProfile(bool newCareer = false);
    // Loads the game scene in single mode (which replaces the menu, this object included). False,
    // after the error line, when it did not load (StartupLoad::OnFailed is raised).
    bool LoadGameScene() const;

    // The id in the game manager's profile slot; empty without a manager, a slot or an id.
    static std::string GetLastProfileId();
    // Whether play would continue a career: a last career is named, or a career is on disk.
    static bool HasCareerToContinue();
    // The last career: held by the store, else loaded from its file. None, after a log line,
    // when there is no game manager, no id is stored or the file is absent or unreadable; then
    // `unreadable` (when given) tells whether a file exists that no copy of reads.
    static std::shared_ptr<PlayerProfile> FindLastProfile(bool* unreadable = nullptr);
    // A new career with the configured starting package and the default truck, named, made
    // current and saved. None, after a log line, without a game manager.
    static std::shared_ptr<PlayerProfile> CreateNewProfile(const std::string& name);
};

ENGINE_REFLECT_DECLARE(GameStarter);

}  // namespace longhaul
