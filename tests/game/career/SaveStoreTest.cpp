// The profile save store: profile files, the id list, ids, loading with unreadable profiles,
// deletion, backups, the cloud copy, the autosave and the profile slots; and a save interrupted
// at many points of its writes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/career/AutosaveRoutine.h"
#include "game/career/ProfileSlotAsset.h"
#include "game/career/SaveStore.h"
#include "game/career/TruckRecord.h"
#include "game/core/TimeUtil.h"
#include "game/save/CloudFiles.h"
#include "game/save/CloudPrefs.h"
#include "platform/io/FileUtil.h"
#include "platform/io/PlayerPrefs.h"
#include "platform/math/Random.h"
#include "platform/services/CloudStore.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

namespace fs = std::filesystem;
using engine::FileUtil;
using engine::PlayerPrefs;

// The clock that TimeUtil takes counts microseconds, while the tests reckon in whole seconds.
constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kDay = 86'400;
// 2024-03-01 00:00 as seconds since 1970.
constexpr std::int64_t kMarch2024 = 1'709'251'200;

// Every file under a folder with its bytes.
std::map<std::string, std::vector<uint8_t>> Snapshot(const fs::path& root) {
    std::map<std::string, std::vector<uint8_t>> files;
    // A missing folder gives an empty result instead of an error from the iterator.
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        // Folders are entered too, with no bytes, so a stray empty folder makes two snapshots
        // differ just as a changed file does.
        files[relative] = entry.is_regular_file() ? FileUtil::ReadAllBytes(entry.path()).value() : std::vector<uint8_t>();
    }
    return files;
}

// Limits the size of the files this process writes for its lifetime; restores the old limit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends a process that writes past the limit. Ignoring it makes the
        // write fail with an error instead, and it has to be ignored before the limit is lowered.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit goes down. The hard limit stays as it was, because an ordinary
        // process could not raise it again in the destructor.
        rlimit limit{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the handler comes back, so there is no moment at which a
        // large write could end the test process.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit old_{};
    void (*previousHandler_)(int) = nullptr;
};

class SaveStoreTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        manager->config.saveVersion = 3;
        // A failed save returns false and passes its reason to this listener; the tests count and
        // read the messages here.
        SaveStore::AddOnSaveFailed([this](std::string message) { failures.push_back(std::move(message)); });
        // Backup names and the save time come from this clock, so a fixed noon makes them exact.
        // It stands still until a test sets it again.
        SetClockSeconds(kMarch2024 + 12 * 3600);
    }

    static SaveStore& store() { return SaveStore::GetInstance(); }

    static void SetClockSeconds(std::int64_t seconds) {
        TimeUtil::SetLocalClock([seconds] { return seconds * kMicrosPerSecond; });
    }

    static std::shared_ptr<PlayerProfile> MakeProfile(std::string name, int money = 100) {
        // The profile starts without an id; its first save gives it one.
        auto p = std::make_shared<PlayerProfile>();
        p->SetName(std::move(name));
        p->GetStats()->money = money;
        return p;
    }

    // A saved profile.
    std::shared_ptr<PlayerProfile> Saved(std::string name, int money = 100) {
        auto p = MakeProfile(std::move(name), money);
        // An EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns one. The last failure message is printed to show why the save was refused.
        EXPECT_TRUE(store().SaveProfile(p)) << (failures.empty() ? "" : failures.back());
        return p;
    }

    fs::path ProfilePath(const std::string& id) const { return dataDir() / id / "profile.sav"; }
    fs::path BackupFolder(const std::string& id) const { return dataDir() / id / "backups"; }

    std::set<std::string> BackupNames(const std::string& id) const {
        std::set<std::string> names;
        for (const auto& name : SaveStore::ListSaveFiles(id)) names.insert(name);
        return names;
    }

    // The cloud folder lies inside the data folder, so snapshots of the data folder cover the
    // cloud copy as well.
    void UseCloud() { engine::CloudStore::UseFolder(dataDir() / "cloud"); }

    std::vector<std::string> failures;
};

// --- saving and loading --------------------------------------------------------------------------

TEST_F(SaveStoreTest, TheFirstSaveGivesAnIdTheFileAndTheIdList) {
    std::vector<std::string> events;
    SaveStore::AddOnSaveStarted([&] { events.push_back("started"); });
    SaveStore::AddOnSaved([&] { events.push_back("saved"); });
    GameEvents::AddOnProfileSaved([&] { events.push_back("profile saved"); });

    auto p = Saved("Ada", 1234);
    const std::string id = p->GetId();
    EXPECT_EQ(id.size(), 20u);
    EXPECT_TRUE(SaveStore::IsValidId(id));
    EXPECT_EQ(p->GetSaveCount(), 1);
    EXPECT_EQ(store().GetProfile(id), p);
    EXPECT_EQ(PlayerPrefs::GetString(SaveStore::kIdListKey), id);
    EXPECT_EQ(events, (std::vector<std::string>{"started", "saved", "profile saved"}));
    EXPECT_TRUE(fs::is_regular_file(ProfilePath(id)));
    EXPECT_EQ(p->lastSaveTime, "2024-03-01 12:00:00");
    EXPECT_EQ(p->GetStats()->GetLastSaveSeconds(), "226065600");  // 2017-01-01 to 2024-03-01 12:00
    // The id list reached the preferences file, so a crash right after the save keeps it.
    const auto prefs = FileUtil::ReadAllText(dataDir() / PlayerPrefs::kFileName);
    ASSERT_TRUE(prefs);
    EXPECT_NE(prefs->find(id), std::string::npos);

    auto second = Saved("Bob");
    // The list is one string with a space between the ids, in the order in which the profiles were
    // first saved.
    EXPECT_EQ(PlayerPrefs::GetString(SaveStore::kIdListKey), id + " " + second->GetId());
    EXPECT_EQ(store().GetProfileIdList(), id + " " + second->GetId());

    store().ReloadProfiles();
    ASSERT_EQ(store().GetProfileIds(), (std::vector<std::string>{id, second->GetId()}));
    const auto loaded = store().GetProfile(id);
    ASSERT_TRUE(loaded);
    // A reload builds new profile objects. Pointers taken before it still work but are no longer
    // the store's entries, so they must be fetched again by id.
    EXPECT_NE(loaded, p);
    EXPECT_EQ(loaded->GetName(), "Ada");
    EXPECT_EQ(loaded->GetStats()->money, 1234);
    EXPECT_EQ(loaded->GetSaveCount(), 1);
    EXPECT_EQ(store().GetProfile(second->GetId())->GetName(), "Bob");
    EXPECT_FALSE(store().IsUnreadable(id));
    EXPECT_TRUE(failures.empty());
}

TEST_F(SaveStoreTest, AnEmptyOrMissingIdListLoadsNothing) {
    store().LoadAllProfiles();
    EXPECT_TRUE(store().GetProfiles().empty());
    PlayerPrefs::SetString(SaveStore::kIdListKey, "");
    store().LoadAllProfiles();
    EXPECT_TRUE(store().GetProfiles().empty());
}

TEST_F(SaveStoreTest, AHeldIdKeepsItsEntryAndALaterSaveKeepsTheId) {
    auto p = Saved("Ada");
    auto other = MakeProfile("Other");
    // Two profile objects now claim one id. Saving the second succeeds, yet the store goes on
    // handing out the first.
    other->SetId(p->GetId());
    EXPECT_TRUE(store().SaveProfile(other));
    EXPECT_EQ(store().GetProfile(p->GetId()), p) << "the entry is not replaced";

    EXPECT_TRUE(store().SaveProfile(p));
    EXPECT_EQ(p->GetId(), other->GetId());
    // The save count belongs to the profile object: the other object's save under the same id did
    // not raise it, so the third save of this id brings this profile only to 2.
    EXPECT_EQ(p->GetSaveCount(), 2);
    EXPECT_EQ(store().GetProfileIds().size(), 1u);
}

TEST_F(SaveStoreTest, ListedIdsOfAnEarlierRunStayListedWhenOnlyANewProfileIsSaved) {
    auto a = Saved("Ada");
    // This store has nothing in memory. If it wrote out only the profiles it holds, Ada's id would
    // drop off the list, so it must keep what the preference already names.
    SaveStore nextRun;  // the profiles were never loaded in this run
    auto b = MakeProfile("Bob");
    EXPECT_TRUE(nextRun.SaveProfile(b));
    EXPECT_EQ(PlayerPrefs::GetString(SaveStore::kIdListKey), a->GetId() + " " + b->GetId());
}

// --- ids -----------------------------------------------------------------------------------------

TEST_F(SaveStoreTest, OnlyTwentyCharactersOfTheAlphabetAreIds) {
    struct Case {
        std::string id;
        bool valid;
    };
    // Several wrong ids have exactly 20 characters, so only a character can rule them out. The
    // last one holds a zero byte and needs the explicit length, because a plain C string would end
    // there. Its literal is split so that the digits after \0 are not read as part of an octal
    // escape.
    const Case cases[] = {
        {"abcdefghij0123456789", true},
        {"zzzzzzzzzzzzzzzzzzzz", true},
        {"", false},
        {"abcdefghij012345678", false},                        // 19
        {"abcdefghij0123456789a", false},                      // 21
        {"ABCDEFGHIJ0123456789", false},                       // upper case
        {"../x", false},
        {"abcdefghij/123456789", false},
        {"..bcdefghij012345678", false},
        {"abcdefghij 123456789", false},
        {std::string("abcdefghij\0" "123456789", 20), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveStore::IsValidId(c.id), c.valid) << c.id;
        if (!c.valid) {
            // IsValidId only answers, while CheckId throws, for callers about to build a path from
            // the id.
            EXPECT_THROW(SaveStore::CheckId(c.id), std::invalid_argument) << c.id;
        }
    }
}

TEST_F(SaveStoreTest, NewIdsComeFromTheSystemsEntropyNotFromTheGameGenerators) {
    std::set<std::string> ids;
    std::set<char> seen;
    for (int i = 0; i < 2000; ++i) {
        // Reseeding the clock-seeded generator and the engine generator does not repeat ids.
        SaveStore::random.seed(7);
        engine::Random::InitState(7);
        const std::string id = SaveStore::GenerateId(SaveStore::kIdLength);
        ASSERT_TRUE(SaveStore::IsValidId(id)) << id;
        ids.insert(id);
        seen.insert(id.begin(), id.end());
    }
    // Both generators are reseeded before each draw. Ids taken from either one would repeat, and
    // the set would hold a single id instead of 2000.
    EXPECT_EQ(ids.size(), 2000u);
    // 2000 ids of 20 characters make 40,000 draws, enough that a character missing here means the
    // draw leaves out part of the alphabet.
    EXPECT_EQ(seen.size(), SaveStore::kIdAlphabet.size()) << "every character of the alphabet is drawn";
    EXPECT_EQ(SaveStore::GenerateId(0), "");
    EXPECT_EQ(SaveStore::GenerateId(5).size(), 5u);
    EXPECT_THROW(SaveStore::GenerateId(-1), std::invalid_argument);
}

TEST_F(SaveStoreTest, IdsFromOutsideAreCheckedBeforeAnyPathIsBuilt) {
    const std::string bad = "../x";
    UseCloud();
    const auto before = Snapshot(dataDir());

    // A profile carrying a bad id.
    auto p = MakeProfile("Bad");
    p->SetId(bad);
    // Saving does not let the exception out: it returns false and reports the message to the
    // failure listener.
    EXPECT_FALSE(store().SaveProfile(p));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("Not a profile id"), std::string::npos);

    // Loading by a bad id or file name gives a fallback, never a file outside.
    for (auto [id, file] : {std::pair<std::string, std::string>{bad, "profile.sav"},
                            {"abcdefghij0123456789", "../../x.sav"},
                            {"abcdefghij0123456789", "profile.sav?tag=x"}}) {
        // Loading answers with a status and a fallback profile instead of throwing, unlike
        // ListSaveFiles below. The fallback has an empty id, so it does not pass for the profile
        // that was asked for.
        const ProfileLoadResult result = SaveStore::TryLoadProfile(id, file, false);
        EXPECT_EQ(result.status, ProfileLoadStatus::Unreadable) << id << " " << file;
        ASSERT_TRUE(result.profile);
        EXPECT_EQ(result.profile->GetId(), "");
    }
    EXPECT_THROW(SaveStore::ListSaveFiles(bad), std::invalid_argument);

    // The id list, a slot preference and the cloud-copy key holding it.
    PlayerPrefs::SetString(SaveStore::kIdListKey, bad);
    store().LoadAllProfiles();
    EXPECT_TRUE(store().GetProfiles().empty());
    EXPECT_EQ(CountLog(LogType::Error, "not a profile id"), 1);

    auto slot = ScriptableObject::CreateInstance<ProfileSlotAsset>();
    slot->key = "slot1";
    // The bad id is put straight into the preference, because SetProfileId would refuse it.
    // Reading the slot then has to treat it as no profile.
    PlayerPrefs::SetString(slot->GetPreferenceKey(), bad);
    EXPECT_EQ(slot->GetProfileId(), "");
    EXPECT_THROW(slot->SetProfileId(bad), std::invalid_argument);
    EXPECT_EQ(PlayerPrefs::GetString(slot->GetPreferenceKey()), bad) << "nothing is written";

    // The preferences set above do not show up here, since setting one changes only memory and
    // leaves the preferences file alone.
    EXPECT_EQ(Snapshot(dataDir()), before) << "nothing was written";
    {
        CloudScope cloud;
        CloudPrefs::SetString(SaveStore::kCloudCopyKey, bad);
    }
    // Writing the cloud key changed the folder, so the restore is measured against a new snapshot.
    const auto withKey = Snapshot(dataDir());
    EXPECT_FALSE(store().RestoreProfileFromCloud());
    EXPECT_FALSE(CloudPrefs::useCloud);
    EXPECT_EQ(CountLog(LogType::Error, "Restoring the profile from the cloud failed: Not a profile id: '../x'"), 1);
    EXPECT_EQ(Snapshot(dataDir()), withKey) << "the refused restore wrote nothing";
    // Joined to the data folder, "../x" would land next to it, so this is where a stray file would
    // appear.
    EXPECT_FALSE(fs::exists(dataDir().parent_path() / "x"));
}

// --- deleting ------------------------------------------------------------------------------------

TEST_F(SaveStoreTest, DeletingRemovesOnlyTheProfilesFolderAndRefusesNonIds) {
    auto keep = Saved("Keep");
    auto gone = Saved("Gone");
    FileUtil::WriteAllText(dataDir() / "settings.json", "{}");
    const auto keepBytes = FileUtil::ReadAllBytes(ProfilePath(keep->GetId())).value();

    // Joined to the data folder, the empty id and "." mean the folder itself, ".." and "../.." the
    // folders above it, and "/" the root. Removing any of these would take far more than one
    // profile, so each is refused before a path is used.
    for (const std::string id : {"", ".", "..", "../..", "/", "abc"}) {
        auto fallback = MakeProfile("Fallback");
        fallback->SetId(id);
        const auto before = Snapshot(dataDir());
        EXPECT_FALSE(store().DeleteProfileFiles(fallback)) << "'" << id << "'";
        EXPECT_EQ(Snapshot(dataDir()), before) << "'" << id << "'";
    }
    EXPECT_FALSE(store().DeleteProfileFiles(nullptr));

    // A profile folder that is a link elsewhere is not followed.
    auto linked = MakeProfile("Linked");
    // This id has 20 permitted characters and passes the id check, so the refusal can only come
    // from the folder being a link. Following it would delete the files of the profile that is to
    // be kept.
    linked->SetId("linkedlinkedlinked00");
    fs::create_directory_symlink(dataDir() / keep->GetId(), dataDir() / linked->GetId());
    EXPECT_FALSE(store().DeleteProfileFiles(linked));
    EXPECT_TRUE(fs::exists(ProfilePath(keep->GetId())));

    EXPECT_TRUE(store().DeleteProfileFiles(gone));
    EXPECT_FALSE(fs::exists(dataDir() / gone->GetId()));
    EXPECT_EQ(FileUtil::ReadAllBytes(ProfilePath(keep->GetId())).value(), keepBytes);
    EXPECT_TRUE(fs::exists(dataDir() / "settings.json"));
    // A delete removes the id from the list and from the store, whereas a profile that merely
    // cannot be read keeps both.
    EXPECT_EQ(PlayerPrefs::GetString(SaveStore::kIdListKey), keep->GetId()) << "an explicit delete drops the id";
    EXPECT_EQ(store().GetProfile(gone->GetId()), nullptr);
    store().ReloadProfiles();
    EXPECT_EQ(store().GetProfileIds(), (std::vector<std::string>{keep->GetId()}));
}

// --- unreadable profiles -------------------------------------------------------------------------

TEST_F(SaveStoreTest, AnUnreadableProfileStaysListedAndIsNeverWrittenOver) {
    struct Case {
        const char* name;
        void (*damage)(const fs::path& file);
    };
    const Case cases[] = {
        {"corrupt", [](const fs::path& f) { ASSERT_TRUE(FileUtil::WriteAllText(f, "~not a save file at all")); }},
        {"empty", [](const fs::path& f) { ASSERT_TRUE(FileUtil::WriteAllText(f, "")); }},
        {"missing", [](const fs::path& f) { fs::remove(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is shared by all three cases, so its entries and the id list are cleared
        // before the next one.
        store().profiles.Clear();
        PlayerPrefs::DeleteKey(SaveStore::kIdListKey);
        // The careers of the case before are gone (a load lists every profile folder).
        for (const auto& entry : fs::directory_iterator(dataDir())) {
            if (SaveStore::IsValidId(entry.path().filename().string())) fs::remove_all(entry.path());
        }
        auto a = Saved("Ada");
        // Two profiles are damaged because a failed load yields a profile with an empty id.
        // Entered under that id, the second would collide with the first; the store has to use the
        // listed ids.
        auto c2 = Saved("Cyd");
        const std::string idA = a->GetId(), idC = c2->GetId();
        // No backup to repair from: the profiles have no copy that reads.
        fs::remove_all(BackupFolder(idA));
        fs::remove_all(BackupFolder(idC));
        c.damage(ProfilePath(idA));
        c.damage(ProfilePath(idC));
        // A missing file has no bytes to compare, so that case checks instead that refused saves
        // do not create one.
        const bool missing = !fs::exists(ProfilePath(idA));
        const auto damaged = missing ? std::vector<uint8_t>() : FileUtil::ReadAllBytes(ProfilePath(idA)).value();

        store().ReloadProfiles();
        ASSERT_EQ(store().GetProfileIds(), (std::vector<std::string>{idA, idC})) << "two unreadable ids do not clash";
        EXPECT_TRUE(store().IsUnreadable(idA));
        EXPECT_TRUE(store().IsUnreadable(idC));
        const auto placeholder = store().GetProfile(idA);
        ASSERT_TRUE(placeholder) << "an unreadable listed id is never none";
        EXPECT_EQ(placeholder->GetId(), idA);
        // Errors add up over the cases, so only a lower limit can be checked.
        EXPECT_GE(CountLog(LogType::Error, std::string(SaveStore::kLoadErrorText)), 2);

        // Saving profile B keeps A listed and A's file as it was.
        auto b = Saved("Bob");
        EXPECT_EQ(PlayerPrefs::GetString(SaveStore::kIdListKey), idA + " " + idC + " " + b->GetId());
        failures.clear();
        EXPECT_FALSE(store().SaveProfile(placeholder));
        EXPECT_EQ(failures.size(), 1u);
        // This is an ordinary new profile and not the store's placeholder, so the refusal has to
        // depend on the id and not on the object.
        auto stray = MakeProfile("Default");
        stray->SetId(idA);
        EXPECT_FALSE(store().SaveProfile(stray)) << "no profile object writes over an unreadable id";
        EXPECT_EQ(fs::exists(ProfilePath(idA)), !missing);
        if (!missing) {
            EXPECT_EQ(FileUtil::ReadAllBytes(ProfilePath(idA)).value(), damaged);
        }

        // After another load from disk the profile is still unreadable and Bob's is intact, so the
        // refused saves changed neither.
        store().ReloadProfiles();
        EXPECT_TRUE(store().IsUnreadable(idA));
        EXPECT_EQ(store().GetProfile(b->GetId())->GetName(), "Bob");
        failures.clear();
    }
}

TEST_F(SaveStoreTest, AFallbackProfileIsNeverWrittenOverAnExistingFile) {
    auto a = Saved("Ada");
    const std::string id = a->GetId();
    ASSERT_TRUE(FileUtil::WriteAllText(ProfilePath(id), "~damaged"));

    auto fallback = SaveStore::LoadProfile(id, SaveStore::kProfileFileName, false);
    ASSERT_TRUE(fallback);
    // LoadProfile tells two failures apart: a damaged file gives a marked fallback without an id,
    // a missing file gives null. Callers must handle both.
    EXPECT_TRUE(SaveStore::IsLoadFallback(fallback));
    EXPECT_EQ(fallback->GetId(), "");
    EXPECT_EQ(CountLog(LogType::Error, std::string(SaveStore::kLoadErrorText)), 1);

    SaveStore nextRun;  // knows nothing of the failed load but the fallback itself
    fallback->SetId(id);  // as a profile slot labels it
    EXPECT_FALSE(nextRun.SaveProfile(fallback));
    EXPECT_EQ(FileUtil::ReadAllText(ProfilePath(id)).value(), "~damaged");
    // The upload is refused too; otherwise the fallback could take the place of a good cloud copy.
    EXPECT_FALSE(SaveStore::UploadProfileToCloud(fallback));

    EXPECT_EQ(SaveStore::LoadProfile("abcdefghij0123456789", SaveStore::kProfileFileName, false), nullptr)
        << "a missing file gives none";
}

// --- atomic writes and backups -------------------------------------------------------------------

TEST_F(SaveStoreTest, AFailedWriteKeepsThePreviousFileAndMakesNoBackup) {
    auto p = Saved("Old");
    const std::string id = p->GetId();
    const auto old = FileUtil::ReadAllBytes(ProfilePath(id)).value();
    // An hour later, a backup made by the failing save would get a name of its own and raise the
    // count to two.
    SetClockSeconds(kMarch2024 + 13 * 3600);
    p->SetName("New");
    {
        // Half the old size is too little for the new file. Writing straight over profile.sav
        // would leave it cut off there, so the old bytes survive only if the new ones go elsewhere
        // first. The block ends the limit before the checks.
        FileSizeLimit limit(old.size() / 2);
        EXPECT_FALSE(store().SaveProfile(p));
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(FileUtil::ReadAllBytes(ProfilePath(id)).value(), old);
    EXPECT_EQ(BackupNames(id).size(), 1u) << "only the successful save made a backup";
    EXPECT_EQ(SaveStore::LoadProfile(id, SaveStore::kProfileFileName, false)->GetName(), "Old");
}

TEST_F(SaveStoreTest, SavesInOneSecondMakeOneBackupAndABackupLoads) {
    auto p = Saved("First");
    const std::string id = p->GetId();
    p->SetName("Second");
    ASSERT_TRUE(store().SaveProfile(p));
    // A backup is named after the clock's seconds. The two saves share one second and so one name,
    // and the later save replaces the earlier one, which is why the backup loads as "Second" with
    // a save count of 2.
    const std::string second = std::to_string(kMarch2024 + 12 * 3600) + ".sav";
    EXPECT_EQ(BackupNames(id), (std::set<std::string>{second}));

    SetClockSeconds(kMarch2024 + 12 * 3600 + 1);
    p->SetName("Third");
    ASSERT_TRUE(store().SaveProfile(p));
    EXPECT_EQ(BackupNames(id).size(), 2u);
    const auto backup = SaveStore::LoadProfile(id, second, true);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->GetName(), "Second");
    EXPECT_EQ(backup->GetSaveCount(), 2);
}

TEST_F(SaveStoreTest, BackupsKeepTheNewestTenAndOnePerRecentDay) {
    struct Case {
        const char* name;
        int days;
        int savesPerDay;
        std::size_t kept;
    };
    // Three days of 15 saves: 10 of the last day, plus the newest of the two days before.
    // Forty days of one save: the 30 most recent days.
    const Case cases[] = {{"busy days", 3, 15, 12}, {"many days", 40, 1, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = MakeProfile(c.name);
        std::set<std::string> newestOfDay;
        std::vector<std::string> all;
        for (int day = 0; day < c.days; ++day) {
            for (int save = 0; save < c.savesPerDay; ++save) {
                // Saves start at 08:00 and are a minute apart, so even 15 of them stay within one
                // day and each gets its own backup name.
                const std::int64_t seconds = kMarch2024 + day * kDay + 8 * 3600 + save * 60;
                SetClockSeconds(seconds);
                ASSERT_TRUE(store().SaveProfile(p));
                all.push_back(std::to_string(seconds) + ".sav");
            }
            newestOfDay.insert(all.back());
        }
        const std::set<std::string> kept = BackupNames(p->GetId());
        EXPECT_EQ(kept.size(), c.kept);
        // The minimum keeps the unsigned subtraction from wrapping round with fewer than ten
        // saves. For the busy days there are 45 names, and the loop covers the last ten, 35 to 44.
        for (std::size_t i = all.size() - std::min<std::size_t>(10, all.size()); i < all.size(); ++i) {
            EXPECT_TRUE(kept.count(all[i])) << all[i];
        }
        int daysKept = 0;
        for (const auto& name : newestOfDay) daysKept += static_cast<int>(kept.count(name));
        // With 3 days each day's newest backup survives; with 40 days only those of the last 30
        // do.
        EXPECT_EQ(daysKept, std::min(c.days, SaveStore::kBackupDaysKept));
    }
}

// What keeping every backup would cost, and what the bound keeps: an hour of play saves every
// 30 s (the autosave) and at every career change (here every two minutes), each in a second of
// its own, so each save leaves a backup: 150 files an hour, every hour, without end. With the
// bound a day's play leaves 10 backups, and weeks of it 40 at most.
TEST_F(SaveStoreTest, AnHourOfPlayAddsOneHundredAndFiftyBackupsAndTheBoundKeepsForty) {
    auto p = MakeProfile("Long");
    for (int truck = 0; truck < 3; ++truck) p->trucks.push_back(std::make_shared<TruckRecord>(Ref<TruckDefinition>()));
    const auto folderBytes = [&] {
        std::uintmax_t bytes = 0;
        for (const auto& name : BackupNames(p->GetId())) bytes += fs::file_size(BackupFolder(p->GetId()) / name);
        return bytes;
    };
    std::int64_t seconds = kMarch2024 + 8 * 3600;
    int made = 0;
    std::uintmax_t madeBytes = 0;
    const auto save = [&](std::int64_t at) {
        SetClockSeconds(at);
        // A failed ASSERT leaves only this lambda and not the test. The save is then not counted,
        // so the total of 150 below would show it.
        ASSERT_TRUE(store().SaveProfile(p));
        ++made;
        madeBytes += fs::file_size(ProfilePath(p->GetId()));
    };
    // The first hour.
    for (int half = 0; half < 120; ++half) {
        save(seconds + half * 30);
        // Every fourth half-minute has a second save, 120 plus 30 in all. It comes ten seconds
        // later because a save in the same second would reuse the backup name and leave no extra
        // file.
        if (half % 4 == 3) save(seconds + half * 30 + 10);
    }
    EXPECT_EQ(made, 150) << "backups an hour of play makes";
    EXPECT_EQ(BackupNames(p->GetId()).size(), static_cast<std::size_t>(SaveStore::kBackupsKept));
    std::cout << "[ backups  ] an hour of play: " << made << " backups, " << madeBytes << " bytes; kept "
              << BackupNames(p->GetId()).size() << " files, " << folderBytes() << " bytes\n";
    // Then a session on each of the next 35 days.
    std::size_t most = 0;
    for (int day = 1; day <= 35; ++day) {
        // Twelve saves a day are more than the ten newest that are kept, so those ten always come
        // from the latest day.
        for (int half = 0; half < 12; ++half) save(seconds + day * kDay + half * 30);
        most = std::max(most, BackupNames(p->GetId()).size());
    }
    const std::size_t bound = static_cast<std::size_t>(SaveStore::kBackupsKept + SaveStore::kBackupDaysKept);
    EXPECT_LE(most, bound);
    // The newest backup of the last day is also one of the newest ten. Counted once, the total is
    // 10 plus 29, or 39, one below the bound of 40.
    EXPECT_EQ(BackupNames(p->GetId()).size(), static_cast<std::size_t>(SaveStore::kBackupsKept + SaveStore::kBackupDaysKept - 1))
        << "the newest ten (of the last day) and the newest of each of the 29 days before";
    std::cout << "[ backups  ] 36 days of play: " << made << " backups made, " << madeBytes << " bytes; kept "
              << BackupNames(p->GetId()).size() << " files, " << folderBytes() << " bytes\n";
    // The removal is noted once in the session, not at every save.
    EXPECT_EQ(CountLog(LogType::Log, "older backups of profile " + p->GetId()), 1);
}

// --- the cloud copy ------------------------------------------------------------------------------

TEST_F(SaveStoreTest, UploadAndRestoreLeaveTheCloudFlagAsTheyFoundIt) {
    UseCloud();
    auto slot = ScriptableObject::CreateInstance<ProfileSlotAsset>();
    slot->key = "slot2";
    // The restore writes the new profile's id into this slot, and the checks below find the
    // restored profile through it.
    manager->profileSlot = slot;
    auto p = Saved("Cloudy", 777);
    slot->SetProfileId(p->GetId());
    // A worn truck comes back worn: its condition is an entry of its own in the copied file.
    p->trucks = {std::make_shared<TruckRecord>(Ref<TruckDefinition>())};
    p->trucks[0]->condition = 40.0f;
    ASSERT_TRUE(store().SaveProfile(p));

    // Both starting values are tried because a call that simply switched the flag off when done
    // would pass with only the first.
    for (bool before : {false, true}) {
        SCOPED_TRACE(before ? "cloud on before" : "cloud off before");
        CloudPrefs::useCloud = before;
        EXPECT_TRUE(SaveStore::UploadProfileToCloud(p));
        EXPECT_EQ(CloudPrefs::useCloud, before);
        EXPECT_EQ(engine::CloudStore::GetString(SaveStore::kCloudCopyKey), p->GetId());

        CloudPrefs::useCloud = before;
        const auto idsBefore = store().GetProfileIds();
        ASSERT_TRUE(store().RestoreProfileFromCloud());
        EXPECT_EQ(CloudPrefs::useCloud, before);
        // The flag is global, so it is cleared before the checks below and before the next round
        // sets its own value.
        CloudPrefs::useCloud = false;

        const std::string restoredId = slot->GetProfileId();
        EXPECT_TRUE(SaveStore::IsValidId(restoredId));
        EXPECT_NE(restoredId, p->GetId()) << "the restored profile never replaces the local one";
        const auto restored = store().GetProfile(restoredId);
        ASSERT_TRUE(restored) << "the store was reloaded with the restored profile";
        EXPECT_EQ(restored->GetName(), "Cloudy");
        EXPECT_EQ(restored->GetStats()->money, 777);
        EXPECT_EQ(restored->saveOrigin, ProfileSaveOrigin::CloudRestore);
        ASSERT_EQ(restored->trucks.size(), 1u);
        EXPECT_EQ(restored->trucks[0]->condition, 40.0f);
        // Each restore adds a profile under a new id, so the second round ends with one more than
        // the first.
        EXPECT_EQ(store().GetProfileIds().size(), idsBefore.size() + 1);
        EXPECT_EQ(SaveStore::LoadProfile(p->GetId(), SaveStore::kProfileFileName, false)->GetName(), "Cloudy")
            << "the local profile is untouched";
    }
}

TEST_F(SaveStoreTest, ARestoreWithoutACloudCopyStopsWithAnError) {
    UseCloud();
    for (bool before : {false, true}) {
        SCOPED_TRACE(before ? "cloud on before" : "cloud off before");
        {
            CloudScope cloud;
            // The key names a valid id, but no profile was uploaded under it. The restore passes
            // the id check and must then stop at the missing copy.
            CloudPrefs::SetString(SaveStore::kCloudCopyKey, "abcdefghij0123456789");
        }
        const auto files = Snapshot(dataDir());
        CloudPrefs::useCloud = before;
        EXPECT_FALSE(store().RestoreProfileFromCloud());
        EXPECT_EQ(CloudPrefs::useCloud, before);
        CloudPrefs::useCloud = false;
        EXPECT_EQ(Snapshot(dataDir()), files);
        EXPECT_TRUE(store().GetProfiles().empty());
    }
    EXPECT_EQ(CountLog(LogType::Error, "no usable copy"), 2);

    PlayerPrefs::DeleteKey(SaveStore::kCloudCopyKey);
    EXPECT_FALSE(store().RestoreProfileFromCloud()) << "nothing was ever uploaded";
    EXPECT_FALSE(SaveStore::UploadProfileToCloud(MakeProfile("Never saved")));
}

// --- autosave ------------------------------------------------------------------------------------

TEST_F(SaveStoreTest, TheAutosaveSavesAtOnceThenEveryThirtySecondsAndSkipsWithoutAProfile) {
    // The autosave's files are written in the background; its outcome is counted once written.
    auto FinishedSaves = [this] {
        // The writes run in the background, so the counter may only be read after waiting for
        // them; without the wait the counts below would depend on timing.
        store().FinishWrites();
        return saves;
    };
    manager->profile = nullptr;
    auto routine = GameObject::Create("Autosave")->AddComponent<AutosaveRoutine>();
    // The routine keeps its 30-second rhythm while there is no profile. Its turns at 0, 30 and 60
    // seconds pass without a save and without a failure message.
    Seconds(65.0);
    EXPECT_EQ(FinishedSaves(), 0);
    EXPECT_TRUE(failures.empty()) << "no profile is no failure";

    manager->profile = profile;
    // This reaches 95 seconds and includes only the turn at 90, hence one save.
    Seconds(30.0);
    EXPECT_EQ(FinishedSaves(), 1);
    routine->gameObject()->SetActive(false);
    // Reactivating starts the rhythm anew: a save at once, none by 29 seconds, and the next by 31.
    routine->gameObject()->SetActive(true);  // starts again with a save at once
    EXPECT_EQ(FinishedSaves(), 2);
    Seconds(29.0);
    EXPECT_EQ(FinishedSaves(), 2);
    Seconds(2.0);
    EXPECT_EQ(FinishedSaves(), 3);
    EXPECT_EQ(profile->GetSaveCount(), 3);
    routine->gameObject()->SetActive(false);
    Seconds(65.0);
    EXPECT_EQ(FinishedSaves(), 3);
    EXPECT_TRUE(failures.empty());
}

// --- profile slots -------------------------------------------------------------------------------

TEST_F(SaveStoreTest, ASlotKeepsItsProfileIdInItsPreference) {
    auto slot = ScriptableObject::CreateInstance<ProfileSlotAsset>();
    slot->key = "slot3";
    EXPECT_EQ(slot->GetPreferenceKey(), "slot3" + std::string(ProfileSlotAsset::kKeySuffix));
    EXPECT_EQ(slot->GetProfileId(), "");
    slot->SetProfileId("abcdefghij0123456789");
    EXPECT_EQ(slot->GetProfileId(), "abcdefghij0123456789");
    // An empty id means no profile. It removes the preference instead of storing an empty text,
    // and reading the missing key gives an empty id again.
    slot->SetProfileId("");
    EXPECT_FALSE(PlayerPrefs::HasKey(slot->GetPreferenceKey()));
    EXPECT_EQ(slot->GetProfileId(), "");
}

// --- interrupted saves ---------------------------------------------------------------------------

// A child process saves the profile with its file writes limited to `limit` bytes: with `kill`
// the process dies at the limit, otherwise the write fails there. Returns the child's status.
int SaveInChild(const std::shared_ptr<PlayerProfile>& profile, rlim_t limit, bool kill) {
    const pid_t child = fork();
    if (child == 0) {
        // Half of the children are ended by a signal on purpose, and none of them should leave a
        // core file behind.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, kill ? SIG_DFL : SIG_IGN);
        // The child may lower its hard limit as well, because it ends right after the save and
        // never has to raise it again.
        rlimit size{limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
        // After the fork the child works on its own copy of memory. The parent's profile keeps its
        // save count, and only the files on disk carry the result over.
        const bool saved = SaveStore::GetInstance().SaveProfile(profile);
        // _exit ends the child without exit handlers, static destructors or a flush of copied
        // output buffers. Returning instead would let a second process carry on with the tests.
        _exit(saved ? 0 : 1);
    }
    int status = 0;
    // The parent waits for the child to end, so the files no longer change while they are checked.
    waitpid(child, &status, 0);
    return status;
}

TEST_F(SaveStoreTest, ASaveInterruptedAnywhereLeavesTheOldOrTheNewProfile) {
    auto p = MakeProfile("version-old");
    // The long text makes the file large enough for each of the hundred limits to fall on a
    // different byte count.
    p->SetExtraText(std::string(3000, 'x'));
    p->trucks.push_back(std::make_shared<TruckRecord>());
    p->trucks.push_back(std::make_shared<TruckRecord>());
    ASSERT_TRUE(store().SaveProfile(p));
    const std::string id = p->GetId();
    const auto size = static_cast<rlim_t>(fs::file_size(ProfilePath(id)));
    ASSERT_GT(size, 1000u) << "the file is large enough for a hundred distinct points";

    int killed = 0, failed = 0, completed = 0;
    for (int point = 0; point < 100; ++point) {
        SCOPED_TRACE(point);
        // The old state is read from disk each time, because an earlier round may have replaced
        // the first version.
        const ProfileLoadResult before = SaveStore::TryLoadProfile(id, SaveStore::kProfileFileName, false);
        ASSERT_EQ(before.status, ProfileLoadStatus::Loaded);
        // A name of its own for each round shows whether the file loaded afterwards is from before
        // or from this save.
        const std::string next = "version-" + std::to_string(point);
        p->SetName(next);
        SetClockSeconds(kMarch2024 + point);

        // The limit grows from 0 bytes at point 0 to the full size at point 95 and slightly more
        // after that. Even points end the child at the limit, odd points make the write fail
        // there.
        const rlim_t limit = size * static_cast<rlim_t>(point) / 95;  // the last few complete
        const int status = SaveInChild(p, limit, point % 2 == 0);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
            ++killed;
        } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            ++completed;
        } else {
            ++failed;
        }

        const ProfileLoadResult after = SaveStore::TryLoadProfile(id, SaveStore::kProfileFileName, false);
        ASSERT_EQ(after.status, ProfileLoadStatus::Loaded) << after.error;
        // An interrupted save may leave either version, but a file that fails to load or has lost
        // its trucks is an error. The new name is accepted because the child can be stopped after
        // the new file is in place.
        EXPECT_TRUE(after.profile->GetName() == before.profile->GetName() || after.profile->GetName() == next)
            << after.profile->GetName();
        EXPECT_EQ(after.profile->GetTrucks().size(), 2u);
        // Here only the new version will do: a save that reports success must be on disk.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            EXPECT_EQ(after.profile->GetName(), next);
        }
    }
    // All three outcomes have to occur. If the file size or the limits changed so that one never
    // did, the loop would pass without having tested it.
    EXPECT_GT(killed, 0);
    EXPECT_GT(failed, 0);
    EXPECT_GT(completed, 0);
    store().ReloadProfiles();
    EXPECT_FALSE(store().IsUnreadable(id));
}

}  // namespace
}  // namespace longhaul::test
