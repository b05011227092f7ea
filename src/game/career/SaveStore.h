#pragma once
// The career profiles of the device. Each profile lives in a folder named by its id under the
// persistent data folder:
//
//   <data>/<id>/profile.sav                 the profile: the serializer entries "profile", its
//                                           digest and, while a truck is worn, the trucks' conditions
//   <data>/<id>/backups/<seconds>.sav       copies made after successful saves (bounded)
//
// The ids of all saved profiles are kept, space separated, in one preference, rebuilt from the
// profile folders when it is empty or lost. A preference write that fails (the id list, a slot
// bound by BindSlotOnSave) is tried again with every later save until it is stored. Ids are exactly kIdLength characters of kIdAlphabet;
// every id that comes from outside the store (preferences, slot keys, the cloud) is checked before
// it becomes part of a path.
//
// Loading keys each profile by its listed id. A listed profile whose file is missing or cannot be
// read stays listed while its folder exists, is marked unreadable (IsUnreadable) and is never
// written over; DeleteProfileFiles drops an id from the list, and so does a stored list for an id
// whose folder is gone.
//
//   SaveStore& store = SaveStore::GetInstance();
//   store.SaveProfile(profile);            // gives a new profile its id on the first save
//   store.LoadAllProfiles();
//   for (const auto& p : store.GetProfiles()) { if (!store.IsUnreadable(p->GetId())) ... }
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <unordered_set>
#include <vector>

#include "game/Platform.h"
#include "game/career/PlayerProfile.h"
#include "game/career/ProfileSlotAsset.h"
#include "game/core/HubEvent.h"
#include "game/save/SaveSettings.h"
#include "platform/io/FileUtil.h"
#include "platform/reflect/Collections.h"
#include "platform/reflect/DateTime.h"

namespace longhaul {

class SaveReader;
class SaveWriter;

// How a profile load went.
enum class ProfileLoadStatus { Loaded, Missing, Unreadable };

struct ProfileLoadResult {
    ProfileLoadStatus status = ProfileLoadStatus::Missing;
    // The loaded profile; a fallback (default) profile when Unreadable; none when Missing.
    std::shared_ptr<PlayerProfile> profile;
    // Why the profile is missing or unreadable.
    std::string error;
};

class SaveStore {
public:
    // --- names ------------------------------------------------------------------------------------
    static constexpr char separator = ' ';                               // splits the id list
    static constexpr std::string_view kPathSeparator = "/";
    static constexpr std::string_view kProfileFileName = "profile.sav";
    static constexpr std::string_view kProfileTag = "profile";           // the entry in the file
    // The entry after it: the MD5 (hex) of the profile entry's bytes, in files of save version
    // kFirstDigestVersion and later.
    static constexpr std::string_view kDigestTag = "profileDigest";
    static constexpr int kFirstDigestVersion = 2;
    // The entry after the digest, only while some truck is below new: the trucks' conditions in
    // the order of the truck list. The profile entry keeps its layout, so a file without this
    // entry (every career saved before trucks wore) has every truck as new and keeps its bytes.
    static constexpr std::string_view kConditionsTag = "truckConditions";
    // Reads that fail with EIO, EINTR or EAGAIN are tried this often before they count.
    static constexpr int kReadAttempts = 4;
    static constexpr std::string_view kSaveSuffix = "/profile";          // id + this: the save name
    static constexpr std::string_view kCopySuffix = "/profile.sav";      // id + this: the file
    static constexpr std::string_view kBackupInfix = "/backups/";
    static constexpr std::string_view kBackupExtension = ".sav";
    static constexpr std::string_view kBackupPattern = "*.sav";
    static constexpr std::string_view kIdAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr int kIdLength = 20;
    static constexpr std::string_view kIdListKey = "career.profileIds";
    static constexpr std::string_view kCloudCopyKey = "career.cloudProfileId";
    static constexpr std::string_view kLoadErrorText = "A career profile could not be loaded";
    // Backups kept after each save: the newest kBackupsKept, plus the newest of each of the
    // kBackupDaysKept most recent days that have backups.
    // An hour of play adds a backup per autosave (every 30 s) and per career change, about 150
    // files of one profile's size; the bound keeps a long career's folder at 40 files.
    static constexpr int kBackupsKept = 10;
    static constexpr int kBackupDaysKept = 30;
    // The largest save count a career reaches: a save every ten seconds of play, day and night,
    // for three years.
    static constexpr int kMaxSaveCount = 10'000'000;
    // The career clock moves at most this many ticks between two saves (a day of play at two
    // ticks a second; the autosave comes every 30 s), plus one rest's time per save (every rest is
    // saved at once).
    static constexpr std::int64_t kMaxClockTicksPerSave = 2 * 86'400;
    // A damaged file is moved aside as "<name>.<kDamagedTag>-<n>" and never deleted by the game.
    static constexpr std::string_view kDamagedTag = "damaged";
    // A profile file above this size is damaged and is not read.
    static inline std::size_t maxProfileBytes = std::size_t{64} << 20;

    // The store, created on first use.
    static SaveStore& GetInstance();

    // Clock-seeded, created once per run. For draws that need no secrecy; ids never come from it
    // (GenerateId uses the system's entropy source).
    static std::mt19937 random;

    // The profiles by id, in insertion order; unreadable ones hold a fallback profile.
    Dictionary<std::string, std::shared_ptr<PlayerProfile>> profiles;

    // Saves the profile: OnSaveStarted; a new id on the first save, the save count, an empty job
    // in place of none, the origin, the save times; the file (atomically replaced, after the
    // background writes of the profile before it); the id list (stored when it changed, after
    // the file); an independent backup copy of the written bytes with older backups pruned; then
    // OnSaved and GameEvents::OnProfileSaved. Any failure is logged as an error and reported
    // through OnSaveFailed with its message; what changed in memory before it stays changed.
    // Refused (a failure) for a profile whose listed file could not be read, and for a fallback
    // profile whose id names an existing profile file. Returns whether the save succeeded.
    bool SaveProfile(const std::shared_ptr<PlayerProfile>& profile,
                     ProfileSaveOrigin origin = ProfileSaveOrigin::Normal);
    // The same save with the files written by the background writer, for saves in the middle of
    // play (the autosave): only the bytes are built here. The outcome (OnSaved, or the error
    // line and OnSaveFailed) is reported on the main thread when the write is done: at the next
    // frame, the next save or FinishWrites. The file and the backups stay whole when it fails.
    // A career the id list does not name yet, and a save mirrored to the cloud, are written
    // before this returns. Returns false when the save failed before its bytes were handed on.
    bool SaveProfileInBackground(const std::shared_ptr<PlayerProfile>& profile,
                                 ProfileSaveOrigin origin = ProfileSaveOrigin::Normal);
    // Names the profile in the slot with its first save whose file is on disk, in the same
    // preference write as the id list (so a career is never on disk, listed and named apart).
    // Until that write is stored the slot is bound again by every save of the profile.
    void BindSlotOnSave(const std::shared_ptr<PlayerProfile>& profile, Ref<ProfileSlotAsset> slot);
    // Names the (saved) profile in the slot and stores the preferences; a failed write is tried
    // again with every later save. False when the write failed now.
    bool NameInSlot(const std::shared_ptr<PlayerProfile>& profile, const Ref<ProfileSlotAsset>& slot);

    // The numbers of the save that OnSaved announces (valid in its callbacks): those of the bytes
    // that were written, not of the profile in memory, which may have moved on since.
    struct SaveSummary {
        std::string id;
        int saveCount = 0;
        int clock = 0;
        int money = 0;
    };
    const SaveSummary& lastSaved() const { return lastSaved_; }

    // Loads every id of the id-list preference into `profiles` under that id; ids already held
    // keep their profile. Ids that are not ids are dropped with an error line. When the list is
    // empty or unreadable, the ids of FindProfileFolders are loaded and stored as the list (one
    // warning); otherwise the ids of FindProfileFolders it lacks (a first save killed before the
    // list was stored) are added to it, a warning each.
    void LoadAllProfiles();
    // The profile <id>/profile.sav; when that file is damaged (a failed read, a digest mismatch,
    // a value out of range), missing (or something else than a file is in its place) or names
    // another career, the newest backup of the folder that loads cleanly replaces it (what was in
    // its place moved aside as "profile.sav.damaged-<n>", one error line) and is the result.
    // Unreadable when no copy loads, and when the file names another id and no backup loads (it
    // is left as it is); Missing when there is neither a file nor a backup.
    ProfileLoadResult LoadOrRepair(std::string_view id);
    // What LoadOrRepair would restore, read only: the name of the newest backup of <id> that
    // loads cleanly, when the profile file does not load as that career; empty when the file
    // loads or no backup does. `why` (when given) tells what is wrong with the file.
    static std::string FindRepairBackup(std::string_view id, ProfileLoadResult* backup = nullptr,
                                        std::string* why = nullptr);
    // The held profile that was saved last (the newest save stamp), among those that loaded;
    // none when no profile loaded.
    std::shared_ptr<PlayerProfile> NewestProfile() const;
    // The ids repaired from a backup by loads since the last call; the list is emptied.
    std::vector<std::string> TakeRepairedIds() { return std::exchange(repaired_, {}); }
    // Removes the temporaries that killed writes left (older than this process) in the data
    // folder, the profile folders and their backup folders; one warning when any were removed.
    // Called at start-up, before anything is written.
    static int RemoveStaleTemporaries();
    // The ids of the folders <data>/<id> (not links) that hold a profile file or a backup, sorted.
    static std::vector<std::string> FindProfileFolders();
    // Clears `profiles`, then LoadAllProfiles.
    void ReloadProfiles();

    // Loads <id>/<fileName> (with fromBackup: <id>/backups/<fileName>). None when the file does
    // not exist; a fallback profile with an empty id, after an error line, when it cannot be read
    // or the id or file name is refused.
    static std::shared_ptr<PlayerProfile> LoadProfile(std::string_view id, std::string_view fileName, bool fromBackup);
    // The same with the outcome spelled out; logs nothing of its own.
    static ProfileLoadResult TryLoadProfile(std::string_view id, std::string_view fileName, bool fromBackup);
    // Whether the profile object is a fallback made by a failed load.
    static bool IsLoadFallback(const std::shared_ptr<PlayerProfile>& profile);

    // The profile held under the id; none when there is none.
    std::shared_ptr<PlayerProfile> GetProfile(std::string_view id) const;
    std::vector<std::string> GetProfileIds() const { return profiles.Keys(); }
    std::vector<std::shared_ptr<PlayerProfile>> GetProfiles() const { return profiles.Values(); }
    // The ids of `profiles` in order, joined by single spaces.
    std::string GetProfileIdList() const;
    // Whether the listed profile's file was missing or could not be read at the last load.
    bool IsUnreadable(std::string_view id) const { return unreadable_.count(std::string(id)) != 0; }

    // The path of the profile file <data>/<id>/profile.sav, for messages; the id is not checked.
    static std::string ProfilePath(std::string_view id);

    // Exactly kIdLength characters of kIdAlphabet.
    static bool IsValidId(std::string_view id);
    // Throws std::invalid_argument naming the id unless it is valid.
    static void CheckId(std::string_view id);
    // n characters drawn uniformly from kIdAlphabet with the system's entropy source.
    static std::string GenerateId(int n);

    // Seconds from 1970-01-01 00:00 to the time (same clock).
    static double SecondsSince1970(engine::DateTime time);
    // The local wall-clock time (TimeUtil's clock).
    static engine::DateTime LocalNow();

    // The backup file names of the profile `name` (an id), sorted; creates the backup folder
    // when it is missing.
    static std::vector<std::string> ListSaveFiles(std::string_view name);

    // Deletes the folder <data>/<id> with everything in it, after checking the id and that the
    // folder lies inside the data folder; then drops the id from `profiles` and the id list.
    // Returns false (with an error line, nothing deleted) for a refused id or a failed deletion.
    bool DeleteProfileFiles(const std::shared_ptr<PlayerProfile>& profile);

    // Copies the profile's file to the cloud documents (CloudFiles::UploadFile) and records its
    // id under kCloudCopyKey in the cloud preferences. The cloud flag is the same afterwards as
    // before. True when the copy is in the cloud; false, with an error line and nothing uploaded,
    // when the profile has no valid id or no file or did not load, or the copy fails.
    static bool UploadProfileToCloud(const std::shared_ptr<PlayerProfile>& profile);
    // Brings the uploaded profile back as a new profile (a new id, origin CloudRestore), binds
    // it to GameManager::profileSlot and reloads the profiles. False, with an error line and
    // nothing written, when no upload is recorded, the recorded id is refused, the cloud holds
    // no copy or the copy cannot be read. The cloud flag is the same afterwards as before.
    bool RestoreProfileFromCloud();

    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnSaveStarted, Action<>)
    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnSaved, Action<>)
    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnSaveFailed, Action<std::string>)

private:
    // The save steps; throws on failure.
    bool Save(const std::shared_ptr<PlayerProfile>& profile, ProfileSaveOrigin origin, bool background);
    void WriteProfile(const std::shared_ptr<PlayerProfile>& profile, ProfileSaveOrigin origin, bool background);
    // A fresh id that names no held profile and no folder.
    std::string NewProfileId() const;
    // Stores the id list: the listed ids in order, then the held ids not listed yet, without
    // `dropped` and without ids that have no folder. Written when it changed or an earlier
    // preference write failed.
    void StoreIdList(std::string_view dropped = {});
    // Names the profile in the slot bound to it by BindSlotOnSave (in memory).
    void BindPendingSlot(const std::shared_ptr<PlayerProfile>& profile);
    bool SlotPendingFor(const std::shared_ptr<PlayerProfile>& profile) const;
public:
    // Waits for every background write and reports the outcomes. Main thread only; the quit
    // path calls it, and a load of a profile waits for that profile's writes by itself.
    void FinishWrites();
    // Reports the outcomes of the background writes that are done. Main thread only.
    void DeliverWriteOutcomes();
    // Blocks until the background writes of the profile `id` are on disk.
    static void WaitForWrites(std::string_view id);

    // For tests: reads a whole file into `bytes`; returns 0 or the errno of the failure. Unset:
    // the store's own read.
    static inline std::function<int(const std::string& path, std::vector<std::uint8_t>& bytes)> readFile;
    // A profile file's bytes: refused above maxProfileBytes before it is read, transient errors
    // retried.
    static engine::FileResult<std::vector<std::uint8_t>> ReadProfileBytes(const std::string& path);
    // A value of the record layouts outside what the game can produce, named; empty when none:
    // a save count below 0 or above kMaxSaveCount, a clock below 0 or beyond what the save count
    // allows (kMaxClockTicksPerSave and one rest per save), a selected truck outside the truck list, a meter that is
    // not finite or outside 0 to its cap, a current job whose offer expiry or deadline lies
    // before game time 0 or later after the game time now than an offer is ever made to last.
    // Money is not checked: any int value is one the wallet can hold.
    // A truck whose condition is not a number from 0 to 100 is out of range too.
    static std::string CheckRanges(const PlayerProfile& profile);
    // Writes the conditions entry when some truck of the profile is below new; otherwise marks
    // its tag as written, so that an entry of an earlier save (a truck since repaired) is not
    // carried over into the file.
    static void WriteTruckConditions(SaveWriter& writer, const PlayerProfile& profile);
    // Gives the profile's trucks the conditions of the reader's conditions entry; a file without
    // one leaves them as new. Why the entry cannot be used (a value for each truck is what it
    // holds); empty when it is whole or absent. A value outside 0 to 100 is CheckRanges' to name.
    static std::string ReadTruckConditions(SaveReader& reader, PlayerProfile& profile);

    // For tests: called by the file work of a save before each step ("profile", "backup"), on
    // the thread that does it.
    static inline std::function<void(std::string_view step)> writeStepHook;

    // One save's files, as the background writer gets them.
    struct ProfileWrite {
        std::string id;
        SaveSummary saved;
        std::string path;        // the profile file
        std::string backupName;  // the backup, relative to the data folder
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    };
    // What a background write reports back.
    struct WriteOutcome {
        std::string id;
        SaveSummary saved;        // the numbers of the bytes written
        std::string error;        // the profile file was not written
        std::string backupError;  // the file was written, its backup was not
        std::vector<std::string> warnings;
        std::vector<std::string> notes;  // plain log lines
    };

private:
    struct Outcomes {
        std::mutex mutex;
        std::vector<WriteOutcome> done;
    };

    // The profile file's bytes: the profile entry, then the entries of the file's earlier content.
    std::vector<std::uint8_t> SerialiseProfile(const std::shared_ptr<PlayerProfile>& profile,
                                               const SaveSettings& fileSettings);
    static int ReadFileOnce(const std::string& path, std::vector<std::uint8_t>& bytes);
    // Why the file's profile entry does not match its digest; empty when it does (or a file of an
    // earlier save version has none).
    static std::string CheckDigest(SaveReader& reader, const std::vector<std::uint8_t>& bytes,
                                   const PlayerProfile& profile);
    // The name of the newest backup of <id> that loads cleanly as that career; empty when none.
    static std::string NewestCleanBackup(std::string_view id, ProfileLoadResult* found);
    // Moves a damaged file aside with one error line naming it and the offset.
    static void SetAsideDamaged(const std::string& path, std::int64_t offset);
    // The file work of one save; runs on the background writer or, when waited for, here.
    static WriteOutcome WriteProfileFiles(const ProfileWrite& write);
    // The background writer's key of the profile's files.
    static std::string FolderKey(std::string_view id);
    void Deliver(WriteOutcome outcome);
    void ReportSaveFailure(const std::string& message);
    // Keeps the newest backups of the profile and one per recent day; failures become warnings.
    static void PruneBackups(std::string_view id, std::vector<std::string>& warnings,
                             std::vector<std::string>* notes = nullptr);

    std::unordered_set<std::string> unreadable_;
    // A slot to name a profile in once its file is on disk (BindSlotOnSave).
    std::weak_ptr<PlayerProfile> slotProfile_;
    Ref<ProfileSlotAsset> slot_;
    bool slotBound_ = false;  // named in memory, not stored yet
    // A preference write of the store failed; the next save writes the preferences again.
    bool prefsPending_ = false;
    SaveSummary lastSaved_;
    // The profiles whose pruned backups have been reported in this session.
    std::unordered_set<std::string> prunedReported_;
    std::vector<std::string> repaired_;
    // Per profile file, the bytes last handed to the writer.
    std::unordered_map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> lastBytes_;
    std::shared_ptr<Outcomes> outcomes_ = std::make_shared<Outcomes>();
};

}  // namespace longhaul
