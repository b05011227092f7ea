// Damaged career files: a save over a damaged file, damage caught by the digest or the range
// checks and repaired from the newest clean backup, every copy damaged, transient read errors.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "game/career/SaveStore.h"
#include "game/career/TruckRecord.h"
#include "game/core/TimeUtil.h"
#include "game/save/SaveTypes.h"
#include "game/save/SaveApi.h"
#include "platform/io/FileUtil.h"
#include "platform/io/PlayerPrefs.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

namespace fs = std::filesystem;
using engine::FileUtil;
using engine::PlayerPrefs;

class SaveFaultsTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        manager->config.saveVersion = 2;
        SaveStore::AddOnSaveFailed([this](std::string message) { failures.push_back(std::move(message)); });
    }
    void TearDown() override {
        SaveStore::readFile = nullptr;
        CareerTest::TearDown();
    }
    static SaveStore& store() { return SaveStore::GetInstance(); }

    // The fixture career: two trucks, the second selected, saved twice (two backups: the
    // clock moves on between the saves).
    std::shared_ptr<PlayerProfile> FixtureCareer() {
        auto p = std::make_shared<PlayerProfile>();
        p->SetName("Ada");
        p->GetStats()->money = 5000;
        p->GetStats()->clock = 1200;
        p->trucks.push_back(std::make_shared<TruckRecord>(Ref<TruckDefinition>()));
        p->trucks.push_back(std::make_shared<TruckRecord>(Ref<TruckDefinition>()));
        p->GetStats()->selectedTruckIndex = 1;
        TimeUtil::SetLocalClock([] { return std::int64_t{1'709'251'200} * 1'000'000; });
        EXPECT_TRUE(store().SaveProfile(p));
        p->GetStats()->money = 6000;
        TimeUtil::SetLocalClock([] { return std::int64_t{1'709'251'300} * 1'000'000; });
        EXPECT_TRUE(store().SaveProfile(p));
        return p;
    }
    fs::path ProfilePath(const std::string& id) const { return dataDir() / id / "profile.sav"; }
    std::vector<std::uint8_t> Bytes(const fs::path& path) const { return FileUtil::ReadAllBytes(path).value(); }
    void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(FileUtil::WriteAllBytes(path, bytes));
    }
    std::vector<fs::path> DamagedFiles(const std::string& id) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dataDir() / id)) {
            if (entry.path().filename().string().starts_with("profile.sav.damaged-")) found.push_back(entry.path());
        }
        return found;
    }

    std::vector<std::string> failures;
};

TEST_F(SaveFaultsTest, ASaveOverADamagedFileSucceedsAndKeepsTheDamagedFileAside) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"one trailing byte", [](auto& b) { b.push_back(0x7f); }},
        {"64 KiB of junk", [](auto& b) { b.insert(b.end(), 64 * 1024, std::uint8_t{0xab}); }},
        {"a truncated entry", [](auto& b) {
             const std::vector<std::uint8_t> entry{SaveMarker::kEntry, 1, 'x', 0x40, 0, 0, 0, 1, 2};
             b.insert(b.end(), entry.begin(), entry.end());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = FixtureCareer();
        const std::string id = p->GetId();
        auto bytes = Bytes(ProfilePath(id));
        c.damage(bytes);
        Write(ProfilePath(id), bytes);
        store().ReloadProfiles();  // the next session reads the damaged file
        const int errorsBefore = CountLog(LogType::Error);
        const int damagedBefore = CountLog(LogType::Error, "is damaged at byte");

        p->GetStats()->money = 7000;
        EXPECT_TRUE(store().SaveProfile(p));
        EXPECT_TRUE(failures.empty());
        ASSERT_EQ(DamagedFiles(id).size(), 1u);
        EXPECT_EQ(Bytes(DamagedFiles(id)[0]), bytes) << "the damaged file is kept as it was";
        EXPECT_EQ(CountLog(LogType::Error) - errorsBefore, 1);
        EXPECT_EQ(CountLog(LogType::Error, "is damaged at byte") - damagedBefore, 1);
        auto loaded = SaveStore::TryLoadProfile(id, SaveStore::kProfileFileName, false);
        ASSERT_EQ(loaded.status, ProfileLoadStatus::Loaded) << loaded.error;
        EXPECT_EQ(loaded.profile->GetStats()->money, 7000);
        ASSERT_TRUE(store().DeleteProfileFiles(p));
    }
}

// Flips one bit of the value `field` inside the profile entry.
TEST_F(SaveFaultsTest, AFlippedBitIsDetectedAndTheNewestCleanBackupIsLoaded) {
    struct Case {
        const char* name;
        std::function<void(PlayerProfile&)> change;  // a value the game never writes with this field
    };
    const Case cases[] = {
        {"selectedTruckIndex", [](PlayerProfile& p) { p.GetStats()->selectedTruckIndex = 1 ^ 64; }},
        {"money", [](PlayerProfile& p) { p.GetStats()->money ^= 1 << 20; }},
        {"clock", [](PlayerProfile& p) { p.GetStats()->clock ^= 1 << 4; }},
        {"save count", [](PlayerProfile& p) { p.saveCount ^= 1 << 8; }},
        {"job expiry", [](PlayerProfile& p) { p.currentJob->offerExpiry ^= 1 << 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = FixtureCareer();
        const std::string id = p->GetId();
        const auto clean = Bytes(ProfilePath(id));
        // The same file with the one value changed and the old digest kept: a flipped bit.
        auto flipped = SaveStore::TryLoadProfile(id, SaveStore::kProfileFileName, false).profile;
        c.change(*flipped);
        const std::string identifier = id + "/profile.sav?tag=profile";
        SaveApi::Save(flipped, identifier);
        // The old digest entry is carried over after the changed profile entry.
        auto damaged = Bytes(ProfilePath(id));
        ASSERT_NE(damaged, clean);

        const int restoredBefore = CountLog(LogType::Error, "restored from the backup");
        store().ReloadProfiles();
        EXPECT_FALSE(store().IsUnreadable(id));
        auto loaded = store().GetProfile(id);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetStats()->money, 6000) << "the newest backup's values";
        EXPECT_EQ(loaded->GetStats()->selectedTruckIndex, 1);
        EXPECT_EQ(DamagedFiles(id).size(), 1u);
        EXPECT_EQ(CountLog(LogType::Error, "restored from the backup") - restoredBefore, 1);
        EXPECT_EQ(SaveStore::TryLoadProfile(id, SaveStore::kProfileFileName, false).status, ProfileLoadStatus::Loaded)
            << "the repaired profile was written back";
        ASSERT_TRUE(store().DeleteProfileFiles(loaded));
    }
}

TEST_F(SaveFaultsTest, EveryCopyDamagedLeavesTheCareerListedAndUnreadable) {
    auto p = FixtureCareer();
    const std::string id = p->GetId();
    for (const auto& entry : fs::recursive_directory_iterator(dataDir() / id)) {
        if (!entry.is_regular_file()) continue;
        auto bytes = Bytes(entry.path());
        bytes.resize(bytes.size() / 2);
        Write(entry.path(), bytes);
    }
    store().ReloadProfiles();
    EXPECT_TRUE(store().IsUnreadable(id));
    EXPECT_EQ(store().GetProfileIds(), std::vector<std::string>{id});
    EXPECT_FALSE(store().SaveProfile(store().GetProfile(id))) << "an unreadable career is not written over";
    EXPECT_EQ(PlayerPrefs::GetString(SaveStore::kIdListKey), id);
    EXPECT_TRUE(DamagedFiles(id).empty());
}

TEST_F(SaveFaultsTest, TransientReadErrorsAreRetried) {
    for (int error : {EIO, EINTR, EAGAIN}) {
        SCOPED_TRACE(error);
        auto p = FixtureCareer();
        const std::string id = p->GetId();
        int calls = 0;
        SaveStore::readFile = [&calls, error](const std::string& path, std::vector<std::uint8_t>& bytes) {
            if (++calls == 1) return error;
            auto read = FileUtil::ReadAllBytes(path);
            if (!read) return EIO;
            bytes = *read;
            return 0;
        };
        store().ReloadProfiles();
        SaveStore::readFile = nullptr;
        EXPECT_FALSE(store().IsUnreadable(id));
        EXPECT_EQ(store().GetProfile(id)->GetStats()->money, 6000);
        EXPECT_TRUE(DamagedFiles(id).empty());
        ASSERT_TRUE(store().DeleteProfileFiles(p));
    }
}

TEST_F(SaveFaultsTest, AnOversizedProfileIsRefusedBeforeItIsRead) {
    auto p = FixtureCareer();
    const std::string id = p->GetId();
    const auto limit = SaveStore::maxProfileBytes;
    SaveStore::maxProfileBytes = 16;
    bool read = false;
    SaveStore::readFile = [&read](const std::string&, std::vector<std::uint8_t>&) {
        read = true;
        return EIO;
    };
    const auto result = SaveStore::TryLoadProfile(id, SaveStore::kProfileFileName, false);
    SaveStore::maxProfileBytes = limit;
    EXPECT_EQ(result.status, ProfileLoadStatus::Unreadable);
    EXPECT_FALSE(read);
}

TEST_F(SaveFaultsTest, AnEmptyOrLostIdListIsRebuiltFromTheProfileFolders) {
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const std::string key(SaveStore::kIdListKey);
    const Case cases[] = {
        {"the key lost", [&] { PlayerPrefs::DeleteKey(key); }},
        {"an empty list", [&] { PlayerPrefs::SetString(key, ""); }},
        {"only separators", [&] { PlayerPrefs::SetString(key, "   "); }},
        {"a number in its place", [&] { PlayerPrefs::DeleteKey(key); PlayerPrefs::SetInt(key, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ids{FixtureCareer()->GetId(), FixtureCareer()->GetId()};
        std::sort(ids.begin(), ids.end());
        // Folders that are not careers: a name that is no id, an id without a profile file.
        fs::create_directories(dataDir() / "Not-An-Id");
        ASSERT_TRUE(FileUtil::WriteAllBytes(dataDir() / "Not-An-Id" / "profile.sav", Bytes(ProfilePath(ids[0]))));
        fs::create_directories(dataDir() / "abcdefghij0123456789" / "backups");
        c.damage();
        const int warnings = CountLog(LogType::Warning, "rebuilt from the 2 profile folders");

        store().ReloadProfiles();

        EXPECT_EQ(store().GetProfileIds(), ids);
        EXPECT_EQ(PlayerPrefs::GetString(key), ids[0] + " " + ids[1]) << "the rebuilt list is stored";
        EXPECT_EQ(CountLog(LogType::Warning, "rebuilt from the 2 profile folders") - warnings, 1);
        for (const std::string& id : ids) {
            EXPECT_FALSE(store().IsUnreadable(id));
            EXPECT_EQ(store().GetProfile(id)->GetStats()->money, 6000);
            ASSERT_TRUE(store().DeleteProfileFiles(store().GetProfile(id)));
        }
        fs::remove_all(dataDir() / "Not-An-Id");
        fs::remove_all(dataDir() / "abcdefghij0123456789");
    }
}

TEST_F(SaveFaultsTest, AStoredIdListDropsIdsWithoutAFolder) {
    auto p = FixtureCareer();
    std::string list = p->GetId();
    for (int i = 0; i < 100; ++i) list += " " + SaveStore::GenerateId(SaveStore::kIdLength);
    PlayerPrefs::SetString(SaveStore::kIdListKey, list);
    store().ReloadProfiles();
    EXPECT_EQ(store().GetProfileIds().size(), 101u) << "listed ids stay held until the list is stored";

    p = store().GetProfile(p->GetId());
    p->GetStats()->money = 7000;
    ASSERT_TRUE(store().SaveProfile(p));
    EXPECT_EQ(PlayerPrefs::GetString(SaveStore::kIdListKey), p->GetId());
}

TEST_F(SaveFaultsTest, StaleTemporariesOfKilledWritesAreRemovedAtStartUp) {
    const std::string id = FixtureCareer()->GetId();
    const auto now = fs::file_time_type::clock::now();
    struct Case {
        fs::path file;
        bool old;  // written before this process started
        bool removed;
    };
    const Case cases[] = {
        {dataDir() / id / ".profile.sav.tmp-4242-3", true, true},
        {dataDir() / ".prefs.json.tmp-17-1", true, true},
        {dataDir() / id / "backups" / ".1709251200.sav.tmp-99-12", true, true},
        {dataDir() / id / ".profile.sav.tmp-4242-4", false, false},      // a write of this process
        {dataDir() / id / ".profile.sav.tmp-x", true, false},            // not the writers' pattern
        {dataDir() / id / "notes.tmp-1-2", true, false},
        {dataDir() / "Not-An-Id" / ".profile.sav.tmp-1-2", true, false},  // not a career folder
    };
    for (const Case& c : cases) {
        fs::create_directories(c.file.parent_path());
        ASSERT_TRUE(FileUtil::WriteAllBytes(c.file, std::vector<std::uint8_t>{1, 2, 3}));
        fs::last_write_time(c.file, c.old ? now - std::chrono::hours(1) : now + std::chrono::minutes(1));
    }
    const auto kept = fs::last_write_time(ProfilePath(id));
    fs::last_write_time(ProfilePath(id), now - std::chrono::hours(1));

    EXPECT_EQ(SaveStore::RemoveStaleTemporaries(), 3);

    for (const Case& c : cases) EXPECT_EQ(fs::exists(c.file), !c.removed) << c.file;
    EXPECT_TRUE(fs::exists(ProfilePath(id)));
    EXPECT_EQ(CountLog(LogType::Warning, "Removed 3 temporary files"), 1);
    fs::last_write_time(ProfilePath(id), kept);
    store().ReloadProfiles();
    EXPECT_FALSE(store().IsUnreadable(id));
}

// A first save killed after its file and before the list leaves a folder that the list lacks.
TEST_F(SaveFaultsTest, AProfileFolderMissingFromAListIsListedAtTheNextLoad) {
    const std::string listed = FixtureCareer()->GetId();
    const std::string unlisted = FixtureCareer()->GetId();
    PlayerPrefs::SetString(SaveStore::kIdListKey, listed);
    ASSERT_TRUE(PlayerPrefs::Save());

    store().ReloadProfiles();

    EXPECT_EQ(store().GetProfileIds(), (std::vector<std::string>{listed, unlisted}));
    EXPECT_EQ(PlayerPrefs::GetString(SaveStore::kIdListKey), listed + " " + unlisted);
    EXPECT_FALSE(store().IsUnreadable(unlisted));
    EXPECT_EQ(CountLog(LogType::Warning, "The profile folder " + unlisted + " was not in the list"), 1);
}

}  // namespace
}  // namespace longhaul::test
