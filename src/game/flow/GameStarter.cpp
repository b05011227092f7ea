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

GameStarter::Outcome GameStarter::ChooseProfile(bool newCareer) {
    if (nameField.empty()) return Outcome::Nothing;
    Ref<GameManager> manager = RequireGameManager("GameStarter.StartGame");
    if (!manager) return Outcome::Nothing;
    // Every career on disk is listed, also one whose first save was cut short before the list.
    SaveStore& store = SaveStore::GetInstance();
    store.LoadAllProfiles();
    if (newCareer) return CreateNewProfile(nameField) ? Outcome::NewCareer : Outcome::Nothing;
    if (GetLastProfileId().empty()) {
        // The slot is lost (or was never stored) while careers are on disk: the one saved last
        // is continued and named in the slot, rather than a new career taking its place.
        if (std::shared_ptr<PlayerProfile> newest = store.NewestProfile()) {
            Debug::LogWarning(std::string(kLastProfileLostLogLine) + ": '" + newest->GetName() + "' (id " +
                                  newest->GetId() + "), saved " + newest->lastSaveTime,
                              this);
            if (manager->profileSlot) store.NameInSlot(newest, manager->profileSlot);
            manager->SetProfile(newest);
            return Outcome::Continued;
        }
    } else {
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

bool GameStarter::HasCareerToContinue() {
    return !GetLastProfileId().empty() || !SaveStore::FindProfileFolders().empty();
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
    // The next start continues this career: the slot is stored with the id list, in one write
    // once the profile file is on disk (or with the first later save that gets that far).
    SaveStore& store = SaveStore::GetInstance();
    if (manager->profileSlot) store.BindSlotOnSave(profile, manager->profileSlot);
    store.SaveProfile(profile);
    return profile;
}

ENGINE_REFLECT_DEFINE(GameStarter, "GameStarter", Base<MonoBehaviour>(), Field("nameField", &GameStarter::nameField),
                      Field("gameSceneName", &GameStarter::gameSceneName));

}  // namespace longhaul
