// The continue path over damaged careers: a career repaired from its backup is continued and
// reported once; a career that no copy reads is named and nothing is started over it.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/career/SaveStore.h"
#include "game/core/TimeUtil.h"
#include "platform/io/FileUtil.h"
#include "platform/io/PlayerPrefs.h"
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

}  // namespace
}  // namespace longhaul::test
