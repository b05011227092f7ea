// The continue path over damaged careers: a career repaired from its backup is continued and
// reported once; a career that no copy reads is named and nothing is started over it. And the
// careers on disk are continued whatever a killed or failing write, or lost preferences, left.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "game/career/SaveStore.h"
#include "game/core/SceneSingleton.h"
#include "game/core/TimeUtil.h"
#include "platform/io/FileUtil.h"
#include "platform/io/PlayerPrefs.h"
#include "platform/io/ReadProbe.h"
#include "platform/io/WriteProbe.h"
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
        engine::WriteProbe::SetHook(nullptr);
        engine::ReadProbe::SetFaultHook(nullptr);
        StartupTest::TearDown();
    }

    // An empty data folder, as on a first run.
    void FirstRun() {
        for (const auto& entry : fs::directory_iterator(dataDir())) fs::remove_all(entry.path());
        NextStart();
    }
    // A new start of the game: the preferences as the disk has them, a new store.
    void NextStart() {
        SaveStore::GetInstance().FinishWrites();
        PlayerPrefs::Reload();
        LazyInstanceSlot<SaveStore>().reset();
        manager->profile = nullptr;
    }
    // Presses play with the name typed.
    GameStarter::Outcome Play(const std::string& name, bool newCareer = false) {
        Ref<GameStarter> starter = GameObject::Create("Starter")->AddComponent<GameStarter>();
        starter->nameField = name;
        const GameStarter::Outcome outcome = starter->ChooseProfile(newCareer);
        Object::DestroyImmediate(starter->gameObject());
        return outcome;
    }
    // What the disk holds: the careers, the id list and the slot, read as the next start reads them.
    struct OnDisk {
        std::vector<std::string> careers;
        std::vector<std::string> listed;
        std::string slot;
    };
    OnDisk ReadDisk() {
        SaveStore::GetInstance().FinishWrites();
        PlayerPrefs::Reload();
        OnDisk disk;
        disk.careers = SaveStore::FindProfileFolders();
        std::string list = PlayerPrefs::GetString(SaveStore::kIdListKey);
        for (std::size_t start = 0; start < list.size();) {
            std::size_t end = list.find(' ', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) disk.listed.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        std::sort(disk.listed.begin(), disk.listed.end());
        disk.slot = slot->GetProfileId();
        return disk;
    }
    // One career on disk, the current one, listed and named in the slot.
    void ExpectOneCareerNamed(const std::string& current) {
        const OnDisk disk = ReadDisk();
        EXPECT_EQ(disk.careers, std::vector<std::string>{current});
        EXPECT_EQ(disk.listed, std::vector<std::string>{current}) << "the list names it";
        EXPECT_EQ(disk.slot, current) << "the slot names it";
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
        bool keptAside = false;  // what was in the file's place, as profile.sav.damaged-1
    };
    const auto replaceFile = [](std::function<void(const fs::path& file)> put) {
        return [put](const fs::path& folder) {
            fs::remove(folder / "profile.sav");
            put(folder / "profile.sav");
        };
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
         GameStarter::Outcome::Continued, true, true},
        {"the file of another career copied over it, the store loaded first",
         [](const fs::path& folder) { CopyAnotherCareerInto(folder); }, true,
         GameStarter::Outcome::Continued, true, true},
        {"the file of another career copied over it, no backups",
         [](const fs::path& folder) {
             fs::remove_all(folder / "backups");
             CopyAnotherCareerInto(folder);
         },
         false, GameStarter::Outcome::LastCareerUnreadable, false},
        {"the file missing", [](const fs::path& folder) { fs::remove(folder / "profile.sav"); }, false,
         GameStarter::Outcome::Continued, true},
        {"the file missing, the store loaded first", [](const fs::path& folder) { fs::remove(folder / "profile.sav"); },
         true, GameStarter::Outcome::Continued, true},
        {"a folder in its place", replaceFile([](const fs::path& file) { fs::create_directory(file); }), false,
         GameStarter::Outcome::Continued, true, true},
        {"a pipe in its place", replaceFile([](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }),
         false, GameStarter::Outcome::Continued, true, true},
        {"a dangling link in its place",
         replaceFile([](const fs::path& file) { fs::create_symlink(file.parent_path() / "nowhere.sav", file); }), false,
         GameStarter::Outcome::Continued, true, true},
        {"a link to another career's file in its place",
         replaceFile([](const fs::path& file) {
             auto other = std::make_shared<PlayerProfile>();
             ASSERT_TRUE(SaveStore::GetInstance().SaveProfile(other));
             fs::create_symlink(SaveStore::ProfilePath(other->GetId()), file);
         }),
         false, GameStarter::Outcome::Continued, true, true},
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
        if (c.keptAside) {
            std::error_code error;
            EXPECT_TRUE(fs::exists(fs::symlink_status(Folder(id) / "profile.sav.damaged-1", error)))
                << "what was in the file's place is kept";
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Folder(id) / "profile.sav", error)));
        }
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

// The first run of the game is killed at each step of the writes of its first save (every
// create, write, flush, close, rename and folder step of the profile file, its backup and the
// preferences), one kill per run. The next start continues that career when its file reached the
// disk and starts exactly one new career otherwise; either way one career is on disk, and the
// slot and the id list on disk name it.
TEST_F(ContinueFaultsTest, AFirstSaveKilledAfterAnyStepOrphansNoCareer) {
    int kills = 0;
    int continued = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("killed at write step " + std::to_string(step));
        FirstRun();
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::alarm(30);  // a hang ends the child with another signal
            auto steps = std::make_shared<int>(0);
            engine::WriteProbe::SetHook([step, steps](const fs::path&, engine::WriteProbe::Step) {
                if (++*steps == step) ::raise(SIGKILL);
                return 0;
            });
            Play("Ada");
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3) break;  // the run took fewer steps
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
        ++kills;
        const std::vector<std::string> killed = SaveStore::FindProfileFolders();
        ASSERT_LE(killed.size(), 1u);

        NextStart();
        SaveStore::RemoveStaleTemporaries();
        const GameStarter::Outcome outcome = Play("Bea");
        ASSERT_TRUE(currentProfile());
        const std::string current = currentProfile()->GetId();
        if (!killed.empty()) {
            EXPECT_EQ(outcome, GameStarter::Outcome::Continued);
            EXPECT_EQ(current, killed.front());
            EXPECT_EQ(currentProfile()->GetName(), "Ada");
            ++continued;
        } else {
            EXPECT_EQ(outcome, GameStarter::Outcome::NewCareer);
            EXPECT_EQ(currentProfile()->GetName(), "Bea");
        }
        ExpectOneCareerNamed(current);
        // And the start after it continues the same career.
        NextStart();
        EXPECT_EQ(Play("Cid"), GameStarter::Outcome::Continued);
        ASSERT_TRUE(currentProfile());
        EXPECT_EQ(currentProfile()->GetId(), current);
    }
    EXPECT_GE(kills, 12) << "every step of the profile file, its backup and the preferences";
    EXPECT_GT(continued, 0);
    std::cout << "[ kills    ] " << kills << " kills of a first save: " << continued << " careers continued, "
              << kills - continued << " killed before the profile file was on disk (one new career each)\n";
}

// One I/O error at each write step of the first save (one error per run) costs nothing: the
// session plays on, a later save stores what the failed one did not, and the next start
// continues the career, listed and named in the slot.
TEST_F(ContinueFaultsTest, OneWriteErrorAtAnyStepOfTheFirstSaveLosesNoCareer) {
    int errors = 0;
    int continued = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("an error at write step " + std::to_string(step));
        FirstRun();
        auto steps = std::make_shared<int>(0);
        engine::WriteProbe::SetHook([step, steps](const fs::path&, engine::WriteProbe::Step) {
            return ++*steps == step ? EIO : 0;
        });
        Play("Ada");
        engine::WriteProbe::SetHook(nullptr);
        if (*steps < step) break;  // the save took fewer steps
        ++errors;
        ASSERT_TRUE(currentProfile());
        const auto career = currentProfile();
        // A later save of the session (the autosave).
        career->GetStats()->money = 4321;
        EXPECT_TRUE(SaveStore::GetInstance().SaveProfileInBackground(career));
        SaveStore::GetInstance().FinishWrites();

        NextStart();
        EXPECT_EQ(Play("Bea"), GameStarter::Outcome::Continued);
        ASSERT_TRUE(currentProfile());
        EXPECT_EQ(currentProfile()->GetId(), career->GetId());
        EXPECT_EQ(currentProfile()->GetStats()->money, 4321);
        continued += currentProfile()->GetId() == career->GetId();
        ExpectOneCareerNamed(career->GetId());
    }
    EXPECT_GE(errors, 12);
    EXPECT_EQ(continued, errors);
    std::cout << "[ errors   ] " << errors << " write errors in a first save: " << continued << " careers continued\n";
}

// The preferences cannot be read in a session (every read fails): the career started in it is
// saved but neither listed nor named in the slot. The next start, with readable preferences,
// lists it; it continues it when no other career is named.
TEST_F(ContinueFaultsTest, ACareerStartedWhileThePreferencesCannotBeReadIsListedNextTime) {
    for (bool olderCareer : {false, true}) {
        SCOPED_TRACE(olderCareer ? "an older career is the last one" : "the first career");
        FirstRun();
        std::string older;
        if (olderCareer) {
            Play("Old");
            older = currentProfile()->GetId();
        } else {
            PlayerPrefs::SetInt("settings.volume", 7);
            ASSERT_TRUE(PlayerPrefs::Save());
        }
        NextStart();
        const fs::path prefs = dataDir() / PlayerPrefs::kFileName;
        engine::ReadProbe::SetFaultHook([prefs](const fs::path& path, engine::ReadProbe::Step) {
            return path == prefs ? EIO : 0;
        });
        Play("Ada", olderCareer);  // a new career as asked
        ASSERT_TRUE(currentProfile());
        const std::string ada = currentProfile()->GetId();
        EXPECT_EQ(currentProfile()->GetName(), "Ada");
        SaveStore::GetInstance().SaveProfile(currentProfile());
        engine::ReadProbe::SetFaultHook(nullptr);

        NextStart();
        EXPECT_EQ(Play("Bea"), GameStarter::Outcome::Continued);
        ASSERT_TRUE(currentProfile());
        EXPECT_EQ(currentProfile()->GetId(), olderCareer ? older : ada);
        const OnDisk disk = ReadDisk();
        std::vector<std::string> careers{ada};
        if (olderCareer) careers.push_back(older);
        std::sort(careers.begin(), careers.end());
        EXPECT_EQ(disk.careers, careers);
        EXPECT_EQ(disk.listed, careers) << "the career of that session is listed";
        EXPECT_EQ(disk.slot, olderCareer ? older : ada);
    }
}

// The preferences lost whole, or only the slot damaged: the career saved last is continued (one
// line says so), not replaced by a new one; the list is rebuilt and the slot names it again.
TEST_F(ContinueFaultsTest, ALostLastCareerSlotContinuesTheCareerSavedLast) {
    const fs::path prefs = dataDir() / PlayerPrefs::kFileName;
    const auto writePrefs = [prefs](const std::string& text) {
        fs::remove_all(prefs);
        ASSERT_TRUE(FileUtil::WriteAllText(prefs, text));
    };
    const auto setSlot = [prefs](const std::string& entry) {
        std::string text = FileUtil::ReadAllText(prefs).value();
        const std::string key = "\"test.last.profileId\"";
        const std::size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << text;
        const std::size_t end = text.find('}', at);
        text.replace(at, end + 1 - at, entry.empty() ? std::string("\"removed\": {\"type\": \"int\", \"value\": 1}")
                                                     : key + ": " + entry);
        ASSERT_TRUE(FileUtil::WriteAllText(prefs, text));
    };
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"the preferences empty", [&] { writePrefs(""); }},
        {"the preferences not JSON", [&] { writePrefs("{ this is not"); }},
        {"a folder in their place", [&] {
             fs::remove(prefs);
             fs::create_directory(prefs);
         }},
        {"the preferences too large", [&] { writePrefs(std::string(std::size_t{20} << 20, ' ') + "{}"); }},
        {"the slot of another type", [&] { setSlot("{\"type\": \"int\", \"value\": 5}"); }},
        {"the slot not valid UTF-8", [&] { setSlot("{\"type\": \"string\", \"value\": \"\xff\xfe\"}"); }},
        {"the slot climbing out", [&] { setSlot("{\"type\": \"string\", \"value\": \"../abcdefghij0123456789\"}"); }},
        {"the slot removed", [&] { setSlot(""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirstRun();
        TimeUtil::SetLocalClock([] { return std::int64_t{1'709'251'200} * 1'000'000; });
        Play("Ada");
        const auto ada = currentProfile();
        TimeUtil::SetLocalClock([] { return std::int64_t{1'709'251'300} * 1'000'000; });
        Play("Bea", true);
        const auto bea = currentProfile();
        // Ada is played again and saved last.
        NextStart();
        TimeUtil::SetLocalClock([] { return std::int64_t{1'709'251'400} * 1'000'000; });
        ASSERT_EQ(Play("Ada", false), GameStarter::Outcome::Continued);
        ASSERT_EQ(currentProfile()->GetId(), bea->GetId()) << "the slot names the last new career";
        const auto loadedAda = SaveStore::GetInstance().GetProfile(ada->GetId());
        ASSERT_TRUE(loadedAda);
        loadedAda->GetStats()->money = 777;
        ASSERT_TRUE(SaveStore::GetInstance().SaveProfile(loadedAda));  // the slot still names Bea
        SaveStore::GetInstance().FinishWrites();

        NextStart();
        c.damage();
        const int lines = CountLog(LogType::Warning, GameStarter::kLastProfileLostLogLine);
        EXPECT_EQ(Play("Cid"), GameStarter::Outcome::Continued);
        ASSERT_TRUE(currentProfile());
        EXPECT_EQ(currentProfile()->GetId(), ada->GetId()) << "the career saved last";
        EXPECT_EQ(currentProfile()->GetStats()->money, 777);
        EXPECT_EQ(CountLog(LogType::Warning, GameStarter::kLastProfileLostLogLine), lines + 1);
        const OnDisk disk = ReadDisk();
        std::vector<std::string> both{ada->GetId(), bea->GetId()};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(disk.careers, both) << "no new career";
        EXPECT_EQ(disk.listed, both) << "the list is rebuilt";
        EXPECT_EQ(disk.slot, ada->GetId());
    }
    TimeUtil::SetLocalClock(nullptr);
}

}  // namespace
}  // namespace longhaul::test
