#include "game/flow/GameStarter.h"

#include "game/career/CareerContext.h"
#include "game/career/DefaultTruckFactory.h"
#include "game/career/SaveStore.h"
#include "game/flow/GameManager.h"
#include "game/flow/StartupLoad.h"
#include "platform/io/PlayerPrefs.h"

namespace longhaul {

GameStarter::Outcome GameStarter::StartGame() {
    const Outcome outcome = ChooseProfile();
    // A single-mode load destroys this object: nothing of it is touched afterwards.
    if (outcome == Outcome::Continued || outcome == Outcome::NewCareer) LoadGameScene();
    return outcome;
}

GameStarter::Outcome GameStarter::ChooseProfile() {
    if (nameField.empty()) return Outcome::Nothing;
    Ref<GameManager> manager = RequireGameManager("GameStarter.StartGame");
    if (!manager) return Outcome::Nothing;
    if (!GetLastProfileId().empty()) {
        bool unreadable = false;
        if (std::shared_ptr<PlayerProfile> profile = FindLastProfile(&unreadable)) {
            manager->SetProfile(profile);
            return Outcome::Continued;
        }
        // A career that exists but does not read stays the last one: a new career would point
        // the slot away from it.
        if (unreadable) {
            Debug::LogError(std::string(kLastProfileUnreadableLogLine) + " (" + GetLastProfileId() + ", " +
                                SaveStore::ProfilePath(GetLastProfileId()) + ")",
                            this);
            return Outcome::LastCareerUnreadable;
        }
        Debug::LogWarning(kLastProfileMissingLogLine, this);
    }
    return CreateNewProfile(nameField) ? Outcome::NewCareer : Outcome::Nothing;
}

bool GameStarter::LoadGameScene() const {
    return StartupLoad::LoadScene(gameSceneName);  // which destroys this object
}

std::string GameStarter::GetLastProfileId() {
    Ref<GameManager> manager = GameManager::GetInstance();
    if (!manager || !manager->profileSlot) return {};
    return manager->profileSlot->GetProfileId();
}

std::shared_ptr<PlayerProfile> GameStarter::FindLastProfile(bool* unreadable) {
    if (unreadable) *unreadable = false;
    const std::string id = GetLastProfileId();
    if (id.empty()) return nullptr;
    SaveStore& store = SaveStore::GetInstance();
    if (auto held = store.GetProfile(id); held && !store.IsUnreadable(id) && !SaveStore::IsLoadFallback(held)) {
        return held;
    }
    ProfileLoadResult result = SaveStore::GetInstance().LoadOrRepair(id);
    if (result.status != ProfileLoadStatus::Loaded || !result.profile) {
        if (unreadable) *unreadable = result.status == ProfileLoadStatus::Unreadable && SaveStore::IsValidId(id);
        Debug::LogError("GameStarter: the last career '" + id + "' " +
                        (result.status == ProfileLoadStatus::Missing ? "has no save file" : "could not be read") +
                        (result.error.empty() ? std::string() : ": " + result.error));
        return nullptr;
    }
    return result.profile;
}

std::shared_ptr<PlayerProfile> GameStarter::CreateNewProfile(const std::string& name) {
    Ref<GameManager> manager = RequireGameManager("GameStarter.CreateNewProfile");
    if (!manager) return nullptr;
    auto profile = std::make_shared<PlayerProfile>();
    manager->SetProfile(profile);
    manager->config.ApplyStartingPackage(*profile, false);
    DefaultTruckFactory::CreateDefaultTruck();
    profile->SetName(name);
    SaveStore::GetInstance().SaveProfile(profile);
    // The next start continues this career: the slot reaches the disk after the file and the list.
    if (manager->profileSlot && SaveStore::IsValidId(profile->GetId())) {
        manager->profileSlot->SetProfileId(profile->GetId());
        if (!PlayerPrefs::Save()) Debug::LogError("The last career could not be stored; the next start may not continue it");
    }
    return profile;
}

ENGINE_REFLECT_DEFINE(GameStarter, "GameStarter", Base<MonoBehaviour>(), Field("nameField", &GameStarter::nameField),
                      Field("gameSceneName", &GameStarter::gameSceneName));

}  // namespace longhaul
