// The menu's play button: a new career, continuing the last one, and the recovery when the last
// career cannot be loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/career/GameServices.h"
#include "game/career/PartShop.h"
#include "game/career/TruckRecord.h"
#include "game/flow/StartupLoad.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

namespace fs = std::filesystem;

// Fixture with a starter ready to be pressed. Tests that start a game more than once make a
// further starter for each pass.
class GameStarterTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        starter = GameObject::Create("Starter")->AddComponent<GameStarter>();
    }

    // A saved career that the slot names as the last one.
    std::shared_ptr<PlayerProfile> SaveLastCareer(const std::string& name, int clock) {
        // The clock is set before saving so that it reaches the file, where a later load can be
        // recognised by it. Saving is also what makes the slot name this career, which the check
        // confirms for the tests that rely on it.
        auto career = GameStarter::CreateNewProfile(name);
        career->GetStats()->clock = clock;
        SaveStore::GetInstance().SaveProfile(career);
        EXPECT_EQ(slot->GetProfileId(), career->GetId());
        return career;
    }

    fs::path ProfileFile(const std::string& id) const { return dataDir() / id / std::string(SaveStore::kProfileFileName); }

    Ref<GameStarter> starter;
};

TEST_F(GameStarterTest, ANewCareerHasTheConfiguredPackageAndTheStartingTruckWithItsDefaultParts) {
    starter->nameField = "Ann";
    EXPECT_EQ(starter->StartGame(), GameStarter::Outcome::NewCareer);

    ASSERT_TRUE(currentProfile());
    const PlayerStats& stats = *currentProfile()->GetStats();
    EXPECT_EQ(stats.money, kStartingMoney);
    EXPECT_EQ(stats.secondCurrency, kStartingSecondCurrency);
    EXPECT_EQ(stats.skillPoints, kStartingSkillPoints);
    EXPECT_EQ(currentProfile()->GetName(), "Ann");
    // Counts how often a career was made current; starting a new one must do so once.
    EXPECT_EQ(profileLoads, 1);

    ASSERT_EQ(currentProfile()->GetTrucks().size(), 1u);
    EXPECT_EQ(stats.selectedTruckIndex, 0);
    const TruckRecord& truck = *currentProfile()->GetTrucks()[0];
    EXPECT_EQ(truck.definition, definition);
    EXPECT_EQ(truck.GetPosition(), manager->config.startPosition);

    // Expected records in order: slot by slot, the gearbox slot whole (its first installed),
    // every other non-empty slot its entry 0, installed; the empty slot nothing.
    struct Expected {
        std::string part;
        bool installed;
    };
    // Five records come from three filled slots: one from the first, three from the gearbox and
    // one from the last. E1, Auto and Red are installed, which leaves one installed part for each
    // filled slot.
    const std::vector<Expected> expected = {
        {"E1", true}, {"Auto", true}, {"Manual", false}, {"Clutch", false}, {"Red", true}};
    // The sizes must match before the loop runs, as it indexes both lists with the same counter.
    ASSERT_EQ(truck.parts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(truck.parts[i]->definition) << i;
        EXPECT_EQ(truck.parts[i]->definition->name(), expected[i].part) << i;
        EXPECT_EQ(truck.parts[i]->installed, expected[i].installed) << expected[i].part;
    }
    // The same result is asked again through the shop, slot by slot. This catches a part filed
    // under the wrong slot, which the flat list above would not show.
    const PartShop& shop = GameServices::GetPartShop();
    for (const auto& truckSlot : definition->slots) {
        const size_t installed = shop.GetInstalledPartsOfSlot(truckSlot.get(), truck).size();
        EXPECT_EQ(installed, truckSlot->parts.empty() ? 0u : 1u) << truckSlot->name();
    }

    // Saved, remembered as the last career, and the game scene is loaded.
    EXPECT_TRUE(SaveStore::IsValidId(currentProfile()->GetId()));
    // A count of 1 means that the new career was written exactly once while it was being set up.
    EXPECT_EQ(currentProfile()->GetSaveCount(), 1);
    EXPECT_TRUE(fs::exists(ProfileFile(currentProfile()->GetId())));
    EXPECT_EQ(slot->GetProfileId(), currentProfile()->GetId());
    EXPECT_TRUE(IsActive("Game"));
}

// A game scene that does not load leaves the menu in place; the failure is announced once (a
// session ends on it) besides the scene manager's error line.
TEST_F(GameStarterTest, AGameSceneThatDoesNotLoadIsAnnouncedAndTheMenuStays) {
    std::vector<std::string> failed;
    StartupLoad::OnFailed().Add([&failed](const std::string& scene) { failed.push_back(scene); });
    const Scene sceneBefore = SceneManager::GetActiveScene();
    starter->nameField = "Ann";
    starter->gameSceneName = "Nowhere";

    // The outcome tells which career was chosen, not whether the scene came up, so it is still a
    // new career here. The failed load is reported through the announcement instead.
    EXPECT_EQ(starter->StartGame(), GameStarter::Outcome::NewCareer);

    EXPECT_EQ(failed, std::vector<std::string>{"Nowhere"});
    EXPECT_EQ(SceneManager::GetActiveScene(), sceneBefore);
    EXPECT_EQ(CountLog(LogType::Error, "Nowhere"), 1);
    ASSERT_TRUE(starter) << "the menu is still there";
    // With a valid name the same starter can load the scene, so the earlier failure left it
    // usable. The list staying at one entry shows that a successful load announces no failure.
    starter->gameSceneName = "Game";
    EXPECT_TRUE(starter->LoadGameScene());
    EXPECT_EQ(failed.size(), 1u);
}

TEST_F(GameStarterTest, AnEmptyNameDoesNothingWithOrWithoutALastCareer) {
    // The pass without a last career has to come first, since saving one makes the slot name it
    // from then on.
    for (bool withLastCareer : {false, true}) {
        SCOPED_TRACE(withLastCareer ? "with a last career" : "without a last career");
        std::shared_ptr<PlayerProfile> before;
        if (withLastCareer) before = SaveLastCareer("Bea", 40);
        // The current profile is null in the first pass and the saved career in the second, so the
        // check below covers both keeping nothing and keeping something.
        manager->profile = before;
        // The counts are taken after the career was saved, because that save is counted too and
        // would otherwise look like one made by the button.
        const int loadsBefore = profileLoads;
        const int savesBefore = saves;
        const std::string slotBefore = slot->GetProfileId();
        const Scene sceneBefore = SceneManager::GetActiveScene();

        starter->nameField = "";
        EXPECT_EQ(starter->StartGame(), GameStarter::Outcome::Nothing);

        EXPECT_EQ(manager->profile, before);
        EXPECT_EQ(profileLoads, loadsBefore);
        EXPECT_EQ(saves, savesBefore);
        EXPECT_EQ(slot->GetProfileId(), slotBefore);
        EXPECT_EQ(SceneManager::GetActiveScene(), sceneBefore);
    }
}

TEST_F(GameStarterTest, TheLastCareerIsContinuedFromTheStoreOrFromItsFileAndTheTypedNameIsIgnored) {
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "loaded from its file" : "held by the store");
        auto last = SaveLastCareer("Cyd", 321);
        // Emptying the store's list leaves the file as the one source for the career, so this pass
        // goes through reading it back.
        if (fromFile) SaveStore::GetInstance().profiles.Clear();
        manager->profile = nullptr;
        const int loadsBefore = profileLoads;
        const int savesBefore = saves;
        // Each pass needs its own starter, because the pass before ended in the game scene and the
        // menu it belonged to is gone.
        Ref<GameStarter> menuStarter = GameObject::Create("Starter")->AddComponent<GameStarter>();
        menuStarter->nameField = "Someone Else";

        EXPECT_EQ(menuStarter->StartGame(), GameStarter::Outcome::Continued);

        ASSERT_TRUE(currentProfile());
        EXPECT_EQ(currentProfile()->GetId(), last->GetId());
        EXPECT_EQ(currentProfile()->GetName(), "Cyd");
        EXPECT_EQ(currentProfile()->GetStats()->clock, 321);
        // This compares the objects, not their contents. A career held by the store is handed over
        // as the same object, while one read from its file is a new object with the same id, name
        // and clock.
        EXPECT_EQ(currentProfile() == last, !fromFile);
        EXPECT_EQ(profileLoads, loadsBefore + 1);
        EXPECT_EQ(saves, savesBefore) << "continuing saves nothing";
        EXPECT_TRUE(IsActive("Game"));
    }
}

// A missing file starts a new career; a file that exists but does not read (no backup to repair
// from) starts nothing, so the slot keeps naming it.
TEST_F(GameStarterTest, ALastCareerThatCannotBeLoadedStartsANewCareerOnlyWhenItsFileIsMissing) {
    struct Case {
        const char* what;
        std::function<void(const std::string& id)> damage;
        // True where a new career is expected, false where the start must be refused and the slot
        // left as it is.
        bool startsNew;
    };
    // The cases separate a missing file from one that is present but unusable; an empty file
    // belongs to the second kind. In the last case the saved file stays intact, and it is the slot
    // that is pointed at an id without a file.
    const std::vector<Case> cases = {
        {"its file is gone", [&](const std::string& id) { fs::remove(ProfileFile(id)); }, true},
        {"its file is not a save", [&](const std::string& id) { std::ofstream(ProfileFile(id), std::ios::trunc) << "not a save"; }, false},
        {"its file is empty", [&](const std::string& id) { std::ofstream(ProfileFile(id), std::ios::trunc); }, false},
        {"it was never saved", [&](const std::string&) { slot->SetProfileId("abcdefghij0123456789"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto last = SaveLastCareer("Dee", 55);
        // No backup to repair from (repairs are the fault suite's).
        fs::remove_all(fs::path(ProfileFile(last->GetId())).parent_path() / "backups");
        // The damage follows the save, which would otherwise rewrite the file, and comes before
        // the start. Clearing the store afterwards matters as well: a career still held in memory
        // would be continued without its file being looked at.
        c.damage(last->GetId());
        SaveStore::GetInstance().profiles.Clear();
        manager->profile = nullptr;
        // Read after the damage, since one of the cases changes the slot itself.
        const std::string slotBefore = slot->GetProfileId();
        // Both log counts run on through the cases, so each pass is measured against its own
        // start. A missing file must add a warning and an unreadable one an error.
        const int warnings = CountLog(LogType::Warning, GameStarter::kLastProfileMissingLogLine);
        const int unreadableErrors = CountLog(LogType::Error, GameStarter::kLastProfileUnreadableLogLine);
        const Scene sceneBefore = SceneManager::GetActiveScene();
        Ref<GameStarter> menuStarter = GameObject::Create("Starter")->AddComponent<GameStarter>();
        menuStarter->nameField = "Eve";

        if (!c.startsNew) {
            EXPECT_EQ(menuStarter->StartGame(), GameStarter::Outcome::LastCareerUnreadable);
            EXPECT_FALSE(currentProfile());
            EXPECT_EQ(slot->GetProfileId(), slotBefore) << "the slot still names the unreadable career";
            EXPECT_EQ(CountLog(LogType::Error, GameStarter::kLastProfileUnreadableLogLine), unreadableErrors + 1);
            EXPECT_EQ(CountLog(LogType::Warning, GameStarter::kLastProfileMissingLogLine), warnings);
            // The scene is compared with the one active before the start and not with the menu by
            // name, because an earlier case has already entered the game scene.
            EXPECT_EQ(SceneManager::GetActiveScene(), sceneBefore);
            continue;
        }
        EXPECT_EQ(menuStarter->StartGame(), GameStarter::Outcome::NewCareer);

        ASSERT_TRUE(currentProfile()) << "the game scene is never entered without a profile";
        EXPECT_EQ(currentProfile()->GetName(), "Eve");
        // A fresh id keeps the new career from being saved over the old one, whose file is still
        // there in the last case.
        EXPECT_NE(currentProfile()->GetId(), last->GetId());
        EXPECT_EQ(currentProfile()->GetStats()->money, kStartingMoney);
        EXPECT_EQ(currentProfile()->GetTrucks().size(), 1u);
        EXPECT_EQ(slot->GetProfileId(), currentProfile()->GetId()) << "the new career is the last one now";
        EXPECT_EQ(CountLog(LogType::Warning, GameStarter::kLastProfileMissingLogLine), warnings + 1);
        EXPECT_TRUE(IsActive("Game"));
    }
}

}  // namespace
}  // namespace longhaul::test
