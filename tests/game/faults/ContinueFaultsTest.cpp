// The continue path over damaged careers: a career repaired from its backup is continued and
// reported once; a career that no copy reads is named and nothing is started over it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/career/SaveStore.h"
#include "game/core/TimeUtil.h"
#include "platform/io/FileUtil.h"
#include "platform/io/PlayerPrefs.h"
#include "platform/io/ReadProbe.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

namespace fs = std::filesystem;
using engine::FileUtil;
using engine::PlayerPrefs;

class ContinueFaultsTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        manager->config.saveVersion = 2;
    }
    void TearDown() override {
        SaveStore::readFile = nullptr;
        StartupTest::TearDown();
    }

    // The last career, saved twice a minute apart (two backups); the newest backup has money 6000.
    std::string LastCareer() {
        TimeUtil::SetLocalClock([] { return std::int64_t{1'709'251'200} * 1'000'000; });
        auto career = GameStarter::CreateNewProfile("Ada");
        career->GetStats()->money = 6000;
        TimeUtil::SetLocalClock([] { return std::int64_t{1'709'251'300} * 1'000'000; });
        EXPECT_TRUE(SaveStore::GetInstance().SaveProfile(career));
        EXPECT_EQ(slot->GetProfileId(), career->GetId());
        return career->GetId();
    }
    fs::path Folder(const std::string& id) const { return dataDir() / id; }
    static void Truncate(const fs::path& file) {
        auto bytes = FileUtil::ReadAllBytes(file).value();
        bytes.resize(bytes.size() / 2);
        ASSERT_TRUE(FileUtil::WriteAllBytes(file, bytes));
    }
    // Saves a second career and copies its file over the folder's own.
    static void CopyAnotherCareerInto(const fs::path& folder) {
        auto other = std::make_shared<PlayerProfile>();
        ASSERT_TRUE(SaveStore::GetInstance().SaveProfile(other));
        const auto bytes = FileUtil::ReadAllBytes(folder.parent_path() / other->GetId() / "profile.sav").value();
        ASSERT_TRUE(FileUtil::WriteAllBytes(folder / "profile.sav", bytes));
    }
    // The ids of the career folders that hold a profile file, sorted.
    std::vector<std::string> CareerIds() const {
        std::vector<std::string> ids;
        for (const auto& entry : fs::directory_iterator(dataDir())) {
            const std::string name = entry.path().filename().string();
            if (SaveStore::IsValidId(name) && fs::exists(entry.path() / "profile.sav")) ids.push_back(name);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    int CareerFolders() const {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(dataDir())) n += SaveStore::IsValidId(entry.path().filename().string());
        return n;
    }
};

TEST_F(ContinueFaultsTest, ADamagedLastCareerIsRepairedAndContinuedOrNamedAndNothingStarts) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> damage;  // of the career
        bool loadedByTheStoreFirst;  // the menu's store load has met the damage already
        GameStarter::Outcome outcome;
        bool repaired;  // from its backup
    };
    const Case cases[] = {
        {"the file truncated, its backups clean",
         [](const fs::path& folder) { Truncate(folder / "profile.sav"); }, false,
         GameStarter::Outcome::Continued, true},
        {"the file truncated, its backups clean, the store loaded first",
         [](const fs::path& folder) { Truncate(folder / "profile.sav"); }, true,
         GameStarter::Outcome::Continued, true},
        {"one EIO on the first open",
         [](const fs::path&) {
             auto calls = std::make_shared<int>(0);
             SaveStore::readFile = [calls](const std::string& path, std::vector<std::uint8_t>& bytes) {
                 if (++*calls == 1) return EIO;
                 auto read = FileUtil::ReadAllBytes(path);
                 if (!read) return EIO;
                 bytes = *read;
                 return 0;
             };
         },
         false, GameStarter::Outcome::Continued, false},
        {"one EIO on the first open of the preferences",
         [](const fs::path& folder) {
             const fs::path prefs = folder.parent_path() / PlayerPrefs::kFileName;
             auto calls = std::make_shared<int>(0);
             engine::ReadProbe::SetFaultHook([prefs, calls](const fs::path& path, engine::ReadProbe::Step step) {
                 return path == prefs && step == engine::ReadProbe::Step::Open && ++*calls == 1 ? EIO : 0;
             });
             PlayerPrefs::Reload();  // the next start reads them from disk
         },
         false, GameStarter::Outcome::Continued, false},
        {"the file of another career copied over it",
         [](const fs::path& folder) { CopyAnotherCareerInto(folder); }, false,
         GameStarter::Outcome::LastCareerUnreadable, false},
        {"the file of another career copied over it, the store loaded first",
         [](const fs::path& folder) { CopyAnotherCareerInto(folder); }, true,
         GameStarter::Outcome::LastCareerUnreadable, false},
        {"every copy truncated",
         [](const fs::path& folder) {
             for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                 if (entry.is_regular_file()) Truncate(entry.path());
             }
         },
         false, GameStarter::Outcome::LastCareerUnreadable, false},
        {"every copy truncated, the store loaded first",
         [](const fs::path& folder) {
             for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                 if (entry.is_regular_file()) Truncate(entry.path());
             }
         },
         true, GameStarter::Outcome::LastCareerUnreadable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = LastCareer();
        SaveStore::GetInstance().profiles.Clear();
        manager->profile = nullptr;
        c.damage(Folder(id));
        const int restoredBefore = CountLog(LogType::Error, "restored from the backup");
        const int namedBefore = CountLog(LogType::Error, SaveStore::ProfilePath(id));
        const int unreadableBefore = CountLog(LogType::Error, GameStarter::kLastProfileUnreadableLogLine);
        if (c.loadedByTheStoreFirst) SaveStore::GetInstance().ReloadProfiles();
        const std::string idList = PlayerPrefs::GetString(SaveStore::kIdListKey);
        const int folders = CareerFolders();
        const int savesBefore = saves;
        Ref<GameStarter> starter = GameObject::Create("Starter")->AddComponent<GameStarter>();
        starter->nameField = "Someone Else";

        EXPECT_EQ(starter->StartGame(), c.outcome);
        SaveStore::readFile = nullptr;
        engine::ReadProbe::SetFaultHook(nullptr);

        EXPECT_EQ(slot->GetProfileId(), id) << "the slot still names the last career";
        EXPECT_EQ(PlayerPrefs::GetString(SaveStore::kIdListKey), idList);
        EXPECT_EQ(CareerFolders(), folders) << "no new career";
        EXPECT_EQ(saves, savesBefore);
        EXPECT_EQ(CountLog(LogType::Error, "restored from the backup") - restoredBefore, c.repaired ? 1 : 0)
            << "a repair is reported once";
        if (c.outcome == GameStarter::Outcome::Continued) {
            ASSERT_TRUE(currentProfile());
            EXPECT_EQ(currentProfile()->GetId(), id);
            EXPECT_EQ(currentProfile()->GetStats()->money, 6000);
            EXPECT_TRUE(IsActive("Game"));
        } else {
            EXPECT_FALSE(currentProfile());
            EXPECT_EQ(CountLog(LogType::Error, GameStarter::kLastProfileUnreadableLogLine) - unreadableBefore, 1);
            EXPECT_GE(CountLog(LogType::Error, SaveStore::ProfilePath(id)) - namedBefore, 1) << "the line names the file";
        }
    }
}

// The first run of the game is killed after each step of its first save (the profile file, the
// id list, the last-career slot). The next start continues that career or starts exactly one new
// one, and every career on disk is listed and reads.
TEST_F(ContinueFaultsTest, AFirstSaveKilledAfterAnyStepOrphansNoCareer) {
    enum class Kill { BeforeTheFile, AfterTheFile, AfterTheIdList, AfterTheSlot };
    struct Case {
        const char* name;
        Kill kill;
        GameStarter::Outcome next;
        std::size_t careers;  // after the next start
    };
    const Case cases[] = {
        {"before the file", Kill::BeforeTheFile, GameStarter::Outcome::NewCareer, 1},
        {"after the file", Kill::AfterTheFile, GameStarter::Outcome::NewCareer, 2},
        {"after the id list", Kill::AfterTheIdList, GameStarter::Outcome::NewCareer, 2},
        {"after the slot", Kill::AfterTheSlot, GameStarter::Outcome::Continued, 1},
    };
    SaveStore& store = SaveStore::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dataDir())) fs::remove_all(entry.path());
        PlayerPrefs::Reload();
        store.profiles.Clear();
        manager->profile = nullptr;

        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::alarm(30);  // a hang ends the child with another signal
            const auto kill = [](auto&&...) { ::raise(SIGKILL); };
            if (c.kill == Kill::BeforeTheFile) {
                SaveStore::writeStepHook = [](std::string_view step) {
                    if (step == "profile") ::raise(SIGKILL);
                };
            } else if (c.kill == Kill::AfterTheFile) {
                SaveStore::writeStepHook = [](std::string_view step) {
                    if (step == "backup") ::raise(SIGKILL);
                };
            } else if (c.kill == Kill::AfterTheIdList) {
                SaveStore::AddOnSaved(kill);  // raised once the list is stored
            }
            GameStarter::CreateNewProfile("Ada");
            if (c.kill == Kill::AfterTheSlot) kill();
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
        const std::vector<std::string> killed = CareerIds();

        // The next start: the preferences as the disk has them, an empty store.
        PlayerPrefs::Reload();
        SaveStore::RemoveStaleTemporaries();
        Ref<GameStarter> starter = GameObject::Create("Starter")->AddComponent<GameStarter>();
        starter->nameField = "Bea";
        EXPECT_EQ(starter->ChooseProfile(), c.next);

        ASSERT_TRUE(currentProfile());
        const std::string current = currentProfile()->GetId();
        EXPECT_EQ(currentProfile()->GetName(), c.next == GameStarter::Outcome::Continued ? "Ada" : "Bea");
        if (c.next == GameStarter::Outcome::Continued) {
            EXPECT_EQ(killed, std::vector<std::string>{current});
        }
        const std::vector<std::string> careers = CareerIds();
        EXPECT_EQ(careers.size(), c.careers);
        // And the start after it: the slot names the current career; the listing holds them all.
        PlayerPrefs::Reload();
        EXPECT_EQ(slot->GetProfileId(), current);
        store.ReloadProfiles();
        std::vector<std::string> listed = store.GetProfileIds();
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, careers) << "no career is left out of the list";
        for (const std::string& id : careers) EXPECT_FALSE(store.IsUnreadable(id)) << id;
        Object::DestroyImmediate(starter->gameObject());
    }
}

}  // namespace
}  // namespace longhaul::test
