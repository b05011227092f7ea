/*
 * Keeps careers on disk: each has a folder named by its id, with one profile file and dated backup
 * copies. A save serialises the profile on the calling thread, then writes the bytes at once or on
 * the background writer; outcomes come back through a locked queue and are reported by Deliver. A
 * load checks digest, truck conditions and ranges, and LoadOrRepair falls back to the newest
 * backup that passes. The id list in the preferences follows the files, so a file must reach the
 * disk before its id is listed. Careers that did not load are replaced by marked fallback objects,
 * which the save path refuses to write over a file.
 */
#include "game/career/SaveStore.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <stdexcept>
#include <system_error>
#include <tuple>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/GameConfig.h"
#include "game/career/ProfileSlotAsset.h"
#include "game/career/TruckRecord.h"
#include "game/core/SceneSingleton.h"
#include "game/core/TimeUtil.h"
#include "game/save/CloudFiles.h"
#include "game/save/CloudPrefs.h"
#include "game/events/GameEvents.h"
#include "game/save/SaveApi.h"
#include "game/save/SaveFormatException.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveWriter.h"
#include "game/save/SaveTypeTable.h"
#include "game/save/Md5Digest.h"
#include "game/career/CareerSaveHandlers.h"
#include "platform/io/BackgroundFileWriter.h"
#include "platform/io/FileUtil.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/io/NumberFormat.h"
#include "platform/io/PlayerPrefs.h"
#include "platform/io/ReadProbe.h"

namespace longhaul {
namespace {

namespace fs = std::filesystem;

using ProfilePtr = std::shared_ptr<PlayerProfile>;

// One tick is 100 nanoseconds, so a second holds ten million ticks and a microsecond holds ten.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerMicrosecond = 10;
// 1970-01-01 00:00 in ticks since 0001-01-01 00:00.
constexpr std::int64_t kTicksAt1970 = 621'355'968'000'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

// The seed comes from the steady clock, which gives each run a different sequence. Profile ids do
// not use this generator; GenerateId draws from the kernel.
std::mt19937 ClockSeeded() {
    return std::mt19937(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

engine::ResetHook randomReset([] { SaveStore::random = ClockSeeded(); });
// Writes of the previous data folder finish before the next test or session starts.
engine::ResetHook writesReset([] { engine::BackgroundFileWriter::Shared().WaitAll(); });

// The fallback profiles handed out by failed loads, so that none is ever written over a file.
std::vector<std::weak_ptr<PlayerProfile>>& Fallbacks() {
    // The list holds weak pointers, so being listed here does not keep a fallback alive. The hook
    // is declared after the vector and is therefore destroyed before it.
    static std::vector<std::weak_ptr<PlayerProfile>> fallbacks;
    static engine::ResetHook hook([] { fallbacks.clear(); });
    return fallbacks;
}

// A fallback is an empty profile that IsLoadFallback recognises by pointer identity. Expired
// entries are dropped on each call, so the list does not grow with every failed load of a long
// session.
ProfilePtr MakeFallback() {
    auto profile = std::make_shared<PlayerProfile>();
    auto& fallbacks = Fallbacks();
    std::erase_if(fallbacks, [](const std::weak_ptr<PlayerProfile>& p) { return p.expired(); });
    fallbacks.push_back(profile);
    return profile;
}

using engine::NumberFormat::Shortest;

// Whole seconds as stored in a profile: rounded, no decimals.
std::string WholeSecondsText(double seconds) { return engine::NumberFormat::Fixed(seconds, 0).value_or(std::string()); }

// The padding keeps the parts of a time text at a fixed width, which lets NewestProfile compare
// two such texts as strings: "09" sorts before "10", while "9" would sort after it.
std::string TwoDigits(unsigned value) { return value < 10 ? "0" + Shortest(value) : Shortest(value); }

// "yyyy-MM-dd HH:mm:ss" of a local time given as microseconds since 1970.
std::string FormatLocalTime(std::int64_t micros) {
    using namespace std::chrono;
    const sys_time<microseconds> time{microseconds(micros)};
    // Rounding goes down, not toward zero, so times before 1970 come out right as well: -1
    // microsecond falls on day -1 with 86,399 whole seconds left and reads 1969-12-31 23:59:59.
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{floor<seconds>(time - day)};
    return Shortest(static_cast<int>(date.year())) + "-" + TwoDigits(static_cast<unsigned>(date.month())) + "-" +
           TwoDigits(static_cast<unsigned>(date.day())) + " " + TwoDigits(static_cast<unsigned>(clock.hours().count())) +
           ":" + TwoDigits(static_cast<unsigned>(clock.minutes().count())) + ":" +
           TwoDigits(static_cast<unsigned>(clock.seconds().count()));
}

// Cuts the stored list at the separator and skips empty pieces. With a comma as separator,
// "ab,,cd" gives "ab" from 0 to 2, nothing at 3, and "cd" from 4 to 6; the next start, 7, lies
// past the size and ends the loop. An empty text gives no pieces, which LoadAllProfiles takes as a
// lost list.
std::vector<std::string> SplitIds(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(SaveStore::separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// A file name without folders or identifier syntax.
bool IsPlainFileName(std::string_view name) { return FileUtil::IsPlainName(name, "?&="); }

// Path of the profile file relative to the data folder. LocalFile turns it into a full path, and
// ProfilePath and the load, delete and upload code all build on it.
std::string ProfileFile(std::string_view id) { return std::string(id) + std::string(SaveStore::kCopySuffix); }

// Appends the profile tag to the file name as a query, in the form "file?key=tag". This is why
// IsPlainFileName refuses "?", "&" and "=": such a character in a name would be read as part of
// the query.
std::string LoadIdentifier(std::string_view file) {
    return std::string(file) + "?" + std::string(SaveSettings::kTagKey) + "=" + std::string(SaveStore::kProfileTag);
}

fs::path DataFolder() { return fs::path(Application::persistentDataPath()); }

// The store's local files, named relative to the data folder.
fs::path LocalFile(std::string_view name) { return DataFolder() / std::string(name); }

bool LocalFileExists(std::string_view name) { return FileUtil::FileExists(LocalFile(name)); }

fs::path BackupFolder(std::string_view id) {
    std::string relative = std::string(id) + std::string(SaveStore::kBackupInfix);
    relative.pop_back();  // the infix ends with the separator
    return DataFolder() / relative;
}

// The save seconds of a backup file name "<seconds>.sav".
std::optional<std::int64_t> BackupSeconds(std::string_view name) {
    // The whole stem must be a number: "1700000000.sav" gives 1700000000, while ".sav" has no stem
    // and "12a.sav" stops at the letter, so both give nothing. Files that fail here are neither
    // pruned nor used for a repair.
    if (name.size() <= SaveStore::kBackupExtension.size() || !name.ends_with(SaveStore::kBackupExtension)) return {};
    name.remove_suffix(SaveStore::kBackupExtension.size());
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), seconds);
    if (error != std::errc() || end != name.data() + name.size()) return {};
    return seconds;
}

// Division that rounds down for negative values too, so that each day covers the same number of
// seconds. For -1 and 86,400 the plain quotient is 0 with a remainder of -1; the signs differ, so
// 1 is taken off and the result is -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::mt19937 SaveStore::random = ClockSeeded();

// The store is made on the first call and owned by the slot. The job that background writes post
// to the main thread comes through here to reach it.
SaveStore& SaveStore::GetInstance() {
    auto& slot = LazyInstanceSlot<SaveStore>();
    if (!slot) slot = std::make_unique<SaveStore>();
    return *slot;
}

// --- ids and times ---------------------------------------------------------------------------------

bool SaveStore::IsValidId(std::string_view id) {
    // The length is tested along with the characters, so an id can hold neither a path separator
    // nor dots. The code that joins ids into paths relies on this.
    return id.size() == static_cast<std::size_t>(kIdLength) &&
           id.find_first_not_of(kIdAlphabet) == std::string_view::npos;
}

void SaveStore::CheckId(std::string_view id) {
    if (IsValidId(id)) return;
    // The rejected text may come from a damaged preference or file, so it is cut to 64 characters.
    // Zero bytes are replaced because what() hands out a C string, which would end at the first
    // one.
    std::string shown(id.substr(0, 64));
    std::replace(shown.begin(), shown.end(), '\0', '?');
    throw std::invalid_argument("Not a profile id: '" + shown + "' (an id is " + Shortest(kIdLength) +
                                " characters of a-z and 0-9)");
}

std::string SaveStore::GenerateId(int n) {
    if (n < 0) throw std::invalid_argument("SaveStore.GenerateId: negative length " + Shortest(n));
    // The limit is a multiple of the alphabet size. With 36 characters, UINT32_MAX % 36 is 3, so
    // the limit is 4,294,967,292 and the three highest values are among those redrawn.
    const auto size = static_cast<std::uint32_t>(kIdAlphabet.size());
    // Draws at or above the largest multiple of the alphabet size are redrawn, so that every
    // character is equally likely.
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % size;
    std::string id;
    id.reserve(static_cast<std::size_t>(n));
    // The eight spare draws make up for rejected ones. If more are rejected, the outer loop
    // fetches a fresh batch and goes on filling the same id. A length of 0 skips the loop and
    // gives an empty text.
    std::vector<std::uint32_t> draws(static_cast<std::size_t>(n) + 8);
    while (id.size() < static_cast<std::size_t>(n)) {
        auto* bytes = reinterpret_cast<unsigned char*>(draws.data());
        std::size_t filled = 0;
        const std::size_t wanted = draws.size() * sizeof(std::uint32_t);
        while (filled < wanted) {
            // getrandom may deliver fewer bytes than asked for or be interrupted by a signal. The
            // loop asks for the rest until the buffer is full, so no draw is used while part of it
            // is still zero.
            const ssize_t got = ::getrandom(bytes + filled, wanted - filled, 0);
            if (got < 0) {
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category(), "Drawing a profile id failed");
            }
            filled += static_cast<std::size_t>(got);
        }
        for (std::uint32_t draw : draws) {
            if (id.size() == static_cast<std::size_t>(n)) break;
            if (draw < limit) id.push_back(kIdAlphabet[draw % size]);
        }
    }
    return id;
}

// Draws until an id is free in three places: the loaded careers, the ids whose files could not be
// read, and the data folder. The disk check also covers folders that are not loaded, which a new
// career would otherwise share.
std::string SaveStore::NewProfileId() const {
    for (;;) {
        std::string id = GenerateId(kIdLength);
        if (!profiles.ContainsKey(id) && !IsUnreadable(id) && !FileUtil::Exists(DataFolder() / id)) return id;
    }
}

double SaveStore::SecondsSince1970(engine::DateTime time) {
    // The ticks are shifted to 1970 before the division: a time 15,000,000 ticks after that point
    // gives 1.5 seconds. No time zone is applied, so a local time gives local seconds.
    return static_cast<double>(time.ticks - kTicksAt1970) / static_cast<double>(kTicksPerSecond);
}

engine::DateTime SaveStore::LocalNow() {
    return engine::DateTime{kTicksAt1970 + TimeUtil::LocalMicrosecondsSinceEpoch() * kTicksPerMicrosecond};
}

// --- saving ----------------------------------------------------------------------------------------

bool SaveStore::SaveProfile(const std::shared_ptr<PlayerProfile>& profile, ProfileSaveOrigin origin) {
    return Save(profile, origin, false);
}

bool SaveStore::SaveProfileInBackground(const std::shared_ptr<PlayerProfile>& profile, ProfileSaveOrigin origin) {
    return Save(profile, origin, true);
}

// The common path of both public saves. Outcomes of earlier background writes are delivered first,
// so their events come before this save's start event. True means written for a direct save, but
// for a background save it may mean just queued; a later write failure arrives through
// OnSaveFailed. Exceptions end here and become an error line and that event.
bool SaveStore::Save(const std::shared_ptr<PlayerProfile>& profile, ProfileSaveOrigin origin, bool background) {
    DeliverWriteOutcomes();
    OnSaveStarted.Raise();
    try {
        WriteProfile(profile, origin, background);
        return true;
    } catch (const std::exception& e) {
        ReportSaveFailure(e.what());
        return false;
    }
}

void SaveStore::ReportSaveFailure(const std::string& message) {
    Debug::LogError("Saving the profile failed: " + message);
    OnSaveFailed.Raise(message);
}

// Runs on the calling thread or on the background writer, so it works from the ProfileWrite alone
// and puts errors and log texts in the outcome instead of reporting them. A failed profile write
// ends the save with no backup made; a failed backup goes into a field of its own, because the
// profile is on disk by then.
SaveStore::WriteOutcome SaveStore::WriteProfileFiles(const ProfileWrite& write) {
    WriteOutcome outcome;
    outcome.id = write.id;
    outcome.saved = write.saved;
    const fs::path target(write.path);
    if (FileStatus made = FileUtil::CreateDirectories(target.parent_path()); !made) {
        outcome.error = made.error();
        return outcome;
    }
    if (writeStepHook) writeStepHook("profile");
    if (FileStatus written = FileUtil::WriteAllBytes(target, *write.bytes); !written) {
        outcome.error = written.error();
        return outcome;
    }
    if (writeStepHook) writeStepHook("backup");
    const fs::path backup = LocalFile(write.backupName);
    FileStatus copied = FileUtil::CreateDirectories(backup.parent_path());
    if (copied) copied = FileUtil::WriteAllBytes(backup, *write.bytes);
    if (!copied) {
        outcome.backupError = "Writing '" + write.backupName + "' failed: " + copied.error();
        return outcome;
    }
    // Pruning comes after the new backup has been written. If that write fails, the function has
    // already returned and the older backups stay.
    PruneBackups(write.id, outcome.warnings, &outcome.notes);
    return outcome;
}

// Builds the complete file in memory: the profile entry, its digest, the truck conditions, then
// the entries carried over from the previous contents. It runs on the calling thread, so the game
// can go on changing the profile while the finished bytes wait to be written.
std::vector<std::uint8_t> SaveStore::SerialiseProfile(const std::shared_ptr<PlayerProfile>& profile,
                                                      const SaveSettings& fileSettings) {
    SaveSettings memory = fileSettings;
    memory.location = SaveLocation::Memory;
    memory.storageMode = 0;
    memory.append = false;
    SaveWriter writer(memory);
    // The profile has to be the first entry written: the digest below covers everything in the
    // storage at that moment, and CheckDigest later recomputes it over the profile entry alone.
    writer.Write(profile, writer.settings().tag());
    // The digest of the profile entry's bytes, as one more entry after it.
    const std::int64_t end = writer.storage().Position();
    // The position is noted before the storage is read and restored after it, so the digest entry
    // is placed directly behind the profile entry.
    const std::vector<std::uint8_t> entry = writer.storage().ReadAllBytes();
    writer.storage().SetPosition(end);
    writer.Write(Md5Digest::ComputeHex(entry), kDigestTag);
    WriteTruckConditions(writer, *profile);
    const std::string& path = fileSettings.identifier.fullPath;
    // The file's other entries are carried over: from the bytes last handed to the writer, or,
    // when this session has written none, from the file itself.
    if (auto last = lastBytes_.find(path); last != lastBytes_.end()) {
        // Bytes remembered from an earlier save win over the file, because that save may still be
        // waiting in the background queue and the file may be one save behind.
        writer.CommitOver(*last->second);
    } else if (FileUtil::FileExists(path)) {
        auto old = FileUtil::ReadAllBytes(path, maxProfileBytes);
        // A file that exists but cannot be read stops the save. Going on would replace it with one
        // that lacks its other entries.
        if (!old) throw SaveIOException("Reading '" + path + "' failed: " + old.error());
        writer.CommitOver(*old);
        // Damage is detected while the old entries are merged. The damaged file is moved away at
        // that point, before the new bytes are written under its name.
        if (writer.damageOffset()) SetAsideDamaged(path, *writer.damageOffset());
    } else {
        writer.Commit(false);
    }
    return writer.storage().ReadAllBytes();
}

void SaveStore::SetAsideDamaged(const std::string& path, std::int64_t offset) {
    auto aside = FileUtil::MoveAside(path, kDamagedTag);
    // Failing to move the file throws, which ends the save and leaves the damaged file where it
    // is.
    if (!aside) {
        throw SaveIOException("The damaged file '" + path + "' could not be moved aside: " + aside.error());
    }
    Debug::LogError("The save file '" + path + "' is damaged at byte " + Shortest(offset) + "; it is kept as '" +
                    aside->string() + "' and the save writes the entries before the damage anew");
}

// Works in a fixed order: refuse what must not be written, stamp the profile, serialise it, then
// write now or queue. A profile without an id gets one first, since the checks and paths need it.
void SaveStore::WriteProfile(const std::shared_ptr<PlayerProfile>& profile, ProfileSaveOrigin origin, bool background) {
    if (!profile) throw std::invalid_argument("SaveStore.SaveProfile: no profile to save");
    if (profile->GetId().empty()) profile->SetId(NewProfileId());
    const std::string id = profile->GetId();
    CheckId(id);
    if (IsUnreadable(id)) {
        throw std::runtime_error("The file of profile " + id + " could not be read; it is not written over");
    }
    // Code may give a fallback the id of a real career, as LoadAllProfiles does. Its contents are
    // then defaults, and writing them would wipe out the progress in the file. With no file under
    // that id there is nothing to lose, and the save goes ahead.
    if (IsLoadFallback(profile) && LocalFileExists(ProfileFile(id))) {
        throw std::runtime_error("A profile that failed to load is not written over the file of profile " + id);
    }
    if (!SaveTypeTable::GetHandlerFor<ProfilePtr>()) throw std::runtime_error("No save handler for PlayerProfile");

    // From here on the profile itself changes. The refusals above come first so that a refused
    // save does not raise the count, on which CheckRanges bases its limit for the career clock.
    ++profile->saveCount;
    if (!profile->currentJob) profile->currentJob = std::make_shared<DeliveryJob>();
    profile->saveOrigin = origin;
    profile->lastSaveTime = FormatLocalTime(TimeUtil::LocalMicrosecondsSinceEpoch());
    profile->GetStats()->SetLastSaveSeconds(WholeSecondsText(TimeUtil::GetSecondsSince2017()));

    const std::string name = id + std::string(kSaveSuffix);
    const SaveSettings settings = SaveApi::SettingsFor(CloudFiles::SaveIdentifier(name, kProfileTag));
    ProfileWrite write;
    write.id = id;
    // These values are copied now, because the profile may have moved on by the time a background
    // outcome is delivered and becomes lastSaved_.
    write.saved = {id, profile->saveCount, profile->GetStats()->clock, profile->GetStats()->money};
    write.path = settings.identifier.fullPath;
    // The backup is named by local time in whole seconds. Two saves of one career within the same
    // second therefore share a backup name.
    const auto seconds = static_cast<std::int32_t>(SecondsSince1970(LocalNow()));
    write.backupName = id + std::string(kBackupInfix) + Shortest(seconds) + std::string(kBackupExtension);
    write.bytes = std::make_shared<const std::vector<std::uint8_t>>(SerialiseProfile(profile, settings));
    // Remembered before the write takes place, so that a further save merges with these bytes even
    // while they are still queued. Both failure paths erase the entry again.
    lastBytes_[write.path] = write.bytes;

    // A career the id list does not name yet, and a save mirrored to the cloud, are written at
    // once: the file must be on disk before the list names it, or before the cloud copies it.
    const auto stored = SplitIds(PlayerPrefs::GetString(kIdListKey));
    const bool listed = std::find(stored.begin(), stored.end(), id) != stored.end();
    // So is a save that names the career in a slot: the slot follows the file to the disk.
    if (!background || !listed || CloudPrefs::useCloud || SlotPendingFor(profile)) {
        // An older save of this career may still be queued. Without the wait it could finish after
        // this one and put the older state back on disk.
        engine::BackgroundFileWriter::Shared().WaitFor(FolderKey(id));
        WriteOutcome outcome = WriteProfileFiles(write);
        if (!outcome.error.empty()) {
            // The file does not hold these bytes, so the next save has to take its carried-over
            // entries from the disk again.
            lastBytes_.erase(write.path);
            throw SaveIOException(outcome.error);
        }
        profiles.TryAdd(id, profile);
        // The slot preference is set here and stored together with the id list by the next call.
        // The order matters: StoreIdList writes an otherwise unchanged list when a slot has been
        // bound.
        BindPendingSlot(profile);
        StoreIdList();
        if (CloudPrefs::useCloud) CloudFiles::MirrorToCloud(name);
        Deliver(std::move(outcome));
        return;
    }
    profiles.TryAdd(id, profile);
    // On this path the id is already in the stored list, so the list cannot get ahead of the file
    // that is still to be written.
    StoreIdList();
    std::weak_ptr<Outcomes> outcomes = outcomes_;
    engine::MainThreadQueue::Install();  // the outcome is reported at the next frame
    // The job captures the serialised bytes and a weak pointer, not the store. If the store is
    // destroyed first, the files are still written and the outcome is dropped.
    engine::BackgroundFileWriter::Shared().Post(FolderKey(id), [write = std::move(write), outcomes] {
        WriteOutcome outcome = WriteProfileFiles(write);
        const auto sink = outcomes.lock();
        if (!sink) return;
        {
            std::lock_guard lock(sink->mutex);
            sink->done.push_back(std::move(outcome));
        }
        // The writer thread just queues the outcome. Logging and events happen in Deliver, which
        // this posts to the main thread.
        engine::MainThreadQueue::Post([] { SaveStore::GetInstance().DeliverWriteOutcomes(); });
    });
}

// The queue key of a career's writes. Posting and waiting must use the same key, or a wait would
// not cover the write it is meant for.
std::string SaveStore::FolderKey(std::string_view id) { return (DataFolder() / std::string(id)).string(); }

// Reports one finished write. A profile error counts as a failed save and ends here, while a
// failed backup is logged and the save still counts, with lastSaved_ updated before the events so
// that listeners can read it.
void SaveStore::Deliver(WriteOutcome outcome) {
    for (const std::string& warning : outcome.warnings) Debug::LogWarning(warning);
    // Pruned backups are noted once a session per profile.
    if (!outcome.notes.empty() && prunedReported_.insert(outcome.id).second) Debug::Log(outcome.notes.front());
    if (!outcome.error.empty()) {
        // The file on disk is the one before this save; later saves carry over from it.
        for (auto it = lastBytes_.begin(); it != lastBytes_.end();) {
            it = it->first == LocalFile(ProfileFile(outcome.id)).string() ? lastBytes_.erase(it) : std::next(it);
        }
        ReportSaveFailure(outcome.error);
        return;
    }
    if (!outcome.backupError.empty()) {
        Debug::LogError("The backup of profile " + outcome.id + " failed: " + outcome.backupError);
    }
    lastSaved_ = outcome.saved;
    OnSaved.Raise();
    if (Ref<GameEvents> hub = GameEvents::GetInstance()) hub->RaiseOnProfileSaved();
}

void SaveStore::DeliverWriteOutcomes() {
    std::vector<WriteOutcome> done;
    {
        std::lock_guard lock(outcomes_->mutex);
        // The queue is emptied by a swap under the lock, and the events are raised after it is
        // released. A listener that saves again comes back into this method and needs the same
        // mutex.
        done.swap(outcomes_->done);
    }
    for (WriteOutcome& outcome : done) Deliver(std::move(outcome));
}

// Waiting alone does not report anything. The second call delivers the outcomes here instead of
// leaving them to the posted job, which then finds the queue empty.
void SaveStore::FinishWrites() {
    engine::BackgroundFileWriter::Shared().WaitAll();
    DeliverWriteOutcomes();
}

void SaveStore::WaitForWrites(std::string_view id) { engine::BackgroundFileWriter::Shared().WaitFor(FolderKey(id)); }

// Rebuilds the list from the stored ids, then the loaded ones, each id once, so stored careers
// keep their order and new ones go to the end. An id passed as dropped is left out of both
// sources.
void SaveStore::StoreIdList(std::string_view dropped) {
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    // Ids without a folder name no career any more and are dropped.
    auto add = [&](const std::string& id) {
        if (id == dropped || !IsValidId(id) || seen.count(id) != 0) return;
        // The id is marked before its folder is looked up, so an id without a folder is not
        // checked on disk a second time when it is also among the loaded profiles.
        seen.insert(id);
        if (FileUtil::DirectoryExists(DataFolder() / id)) ids.push_back(id);
    };
    const std::string stored = PlayerPrefs::GetString(kIdListKey);
    for (const std::string& id : SplitIds(stored)) add(id);
    for (const auto& [id, profile] : profiles) add(id);
    std::string text;
    for (const std::string& id : ids) text += (text.empty() ? "" : std::string(1, separator)) + id;
    // An unchanged list is already on disk, unless an earlier write failed or a slot was bound.
    const bool slotBound = slotBound_;
    // The key is tested too, because equal texts do not prove that a list has been stored.
    if (text == stored && PlayerPrefs::HasKey(kIdListKey) && !prefsPending_ && !slotBound) return;
    PlayerPrefs::SetString(kIdListKey, text);
    // The result is remembered as pending, so after a failure the next call writes even when the
    // text has not changed.
    prefsPending_ = !PlayerPrefs::Save();
    if (prefsPending_) {
        throw SaveIOException(std::string("The list of profiles") + (slotBound ? " and the last career" : "") +
                              " could not be stored; the next save tries again");
    }
    // The slot binding is given up once the preferences are stored. After the throw above it
    // stays, and the next save of that career binds and stores it again.
    if (slotBound) {
        slot_ = nullptr;
        slotProfile_.reset();
        slotBound_ = false;
    }
}

// Remembers one profile and slot for the next save of that profile; a second call replaces the
// first. The profile is held weakly, so a career that is discarded unsaved is not kept alive and
// never matches again.
void SaveStore::BindSlotOnSave(const std::shared_ptr<PlayerProfile>& profile, Ref<ProfileSlotAsset> slot) {
    slotProfile_ = profile;
    slot_ = std::move(slot);
    slotBound_ = false;
}

// A true answer makes WriteProfile take the direct path, which is the one that calls
// BindPendingSlot. A queued save would leave the slot unbound.
bool SaveStore::SlotPendingFor(const std::shared_ptr<PlayerProfile>& profile) const {
    return profile && slot_ && slotProfile_.lock() == profile;
}

void SaveStore::BindPendingSlot(const std::shared_ptr<PlayerProfile>& profile) {
    if (!SlotPendingFor(profile) || !IsValidId(profile->GetId())) return;
    slot_->SetProfileId(profile->GetId());
    slotBound_ = true;
}

// Names a career in a slot at once, without a save. If storing fails, the pending flag makes the
// next StoreIdList write the preferences again, and the slot's new value goes with them.
bool SaveStore::NameInSlot(const std::shared_ptr<PlayerProfile>& profile, const Ref<ProfileSlotAsset>& slot) {
    if (!profile || !slot || !IsValidId(profile->GetId())) return false;
    slot->SetProfileId(profile->GetId());
    prefsPending_ = !PlayerPrefs::Save();
    if (prefsPending_) Debug::LogError("The last career could not be stored; the next save tries again");
    return !prefsPending_;
}

int SaveStore::RemoveStaleTemporaries() {
    int removed = FileUtil::RemoveStaleTemporaries(DataFolder());
    if (const auto folders = FileUtil::ListDirectories(DataFolder())) {
        for (const fs::path& folder : *folders) {
            // Subfolders whose name is not a profile id are left alone. For the others, the career
            // folder and its backup folder are cleaned separately.
            if (!IsValidId(folder.filename().string())) continue;
            removed += FileUtil::RemoveStaleTemporaries(folder);
            removed += FileUtil::RemoveStaleTemporaries(BackupFolder(folder.filename().string()));
        }
    }
    if (removed > 0) {
        Debug::LogWarning("Removed " + Shortest(static_cast<std::int64_t>(removed)) +
                          " temporary files left by interrupted saves in " + DataFolder().string());
    }
    return removed;
}

// Finds careers from the folders alone, for a list that is lost or incomplete. A folder counts if
// it has a profile file or at least one backup with a readable time, since LoadOrRepair can bring
// a career back from a backup. The ids are sorted, so the result does not depend on the order of
// the directory.
std::vector<std::string> SaveStore::FindProfileFolders() {
    std::vector<std::string> ids;
    const auto folders = FileUtil::ListDirectories(DataFolder());
    if (!folders) return ids;
    for (const fs::path& folder : *folders) {
        const std::string id = folder.filename().string();
        std::error_code error;
        // A link is no folder of the store's (it is never followed, as in DeleteProfileFiles).
        if (!IsValidId(id) || fs::is_symlink(folder, error) || error) continue;
        bool career = FileUtil::FileExists(folder / std::string(kProfileFileName));
        if (!career) {
            const auto backups = FileUtil::ListFiles(BackupFolder(id), kBackupPattern);
            career = backups && std::any_of(backups->begin(), backups->end(), [](const fs::path& file) {
                         return BackupSeconds(file.filename().string()).has_value();
                     });
        }
        if (career) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

void SaveStore::PruneBackups(std::string_view id, std::vector<std::string>& warnings, std::vector<std::string>* notes) {
    const auto listed = FileUtil::ListFiles(BackupFolder(id), kBackupPattern);
    if (!listed) {
        warnings.push_back(listed.error());
        return;
    }
    std::vector<std::pair<std::int64_t, fs::path>> backups;
    for (const fs::path& file : *listed) {
        if (auto seconds = BackupSeconds(file.filename().string())) backups.emplace_back(*seconds, file);
    }
    // Newest first: the index then tells whether a backup is among the latest, and the first one
    // met for a day is that day's newest.
    std::sort(backups.begin(), backups.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<bool> keep(backups.size(), false);
    std::map<std::int64_t, bool> days;  // days whose newest backup is kept
    // A backup stays if either rule keeps it. Take 172,900, 172,800 and 172,799 seconds with one
    // latest backup kept and two days: the first stays as the latest and as the newest of day 2,
    // the second goes because day 2 is taken, and the third stays as the newest of day 1.
    for (std::size_t i = 0; i < backups.size(); ++i) {
        if (i < static_cast<std::size_t>(kBackupsKept)) keep[i] = true;
        const std::int64_t day = FloorDiv(backups[i].first, kSecondsPerDay);
        if (!days.count(day) && days.size() < static_cast<std::size_t>(kBackupDaysKept)) {
            days[day] = true;
            keep[i] = true;
        }
    }
    int removed = 0;
    for (std::size_t i = 0; i < backups.size(); ++i) {
        if (keep[i]) continue;
        // A failed deletion becomes a warning and the loop goes on. The file is listed again at
        // the next save, which gives it another try.
        if (FileStatus status = FileUtil::Delete(backups[i].second); !status) warnings.push_back(status.error());
        else ++removed;
    }
    if (removed > 0 && notes) {
        notes->push_back("Removed " + Shortest(static_cast<std::int64_t>(removed)) + " older backups of profile " +
                         std::string(id) + "; the newest " + Shortest(kBackupsKept) +
                         " and the newest of each of the last " + Shortest(kBackupDaysKept) + " days are kept");
    }
}

// Joins the ids of the careers in memory, without a separator at either end. The stored list can
// differ, since it may name ids that are not loaded.
std::string SaveStore::GetProfileIdList() const {
    std::string text;
    bool first = true;
    for (const auto& [id, profile] : profiles) {
        if (!first) text += separator;
        text += id;
        first = false;
    }
    return text;
}

// --- loading ---------------------------------------------------------------------------------------

int SaveStore::ReadFileOnce(const std::string& path, std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    bytes.clear();
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        // Grown since its size was checked: read no further than a profile may be.
        if (static_cast<std::uint64_t>(info.st_size) > maxProfileBytes) {
            ::close(fd);
            return EFBIG;
        }
        // The size reported by the system serves as a check and a reservation. The loop below
        // still reads to the end of the file and applies the limit after each block, because the
        // file may change in the meantime.
        engine::ReadProbe::NoteAllocation("SaveStore", static_cast<std::size_t>(info.st_size));
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    std::uint8_t buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (bytes.size() > maxProfileBytes) {
            error = EFBIG;
            break;
        }
    }
    ::close(fd);
    return error;
}

// Checks the size up front to give an error that names both numbers. If the size cannot be found,
// the read goes ahead and reports the cause itself.
FileResult<std::vector<std::uint8_t>> SaveStore::ReadProfileBytes(const std::string& path) {
    std::error_code sizeError;
    const auto size = fs::file_size(path, sizeError);
    if (!sizeError && size > maxProfileBytes) {
        return FileStatus::Failure("The file '" + path + "' holds " + Shortest(static_cast<std::uint64_t>(size)) +
                                   " bytes, more than a profile may (" + Shortest(static_cast<std::uint64_t>(maxProfileBytes)) + ")");
    }
    std::vector<std::uint8_t> bytes;
    int error = 0;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        error = readFile ? readFile(path, bytes) : ReadFileOnce(path, bytes);
        // Just these three errors can pass by themselves and are worth another attempt. Success
        // and every other error, such as a missing file or EFBIG, leave the loop at once.
        if (error != EIO && error != EINTR && error != EAGAIN) break;
    }
    if (error != 0) return FileStatus::Failure("Could not read '" + path + "': " + std::generic_category().message(error));
    // Checked again because a replaced readFile does not go through the limit in ReadFileOnce.
    if (bytes.size() > maxProfileBytes) return FileStatus::Failure("The file '" + path + "' is larger than a profile may be");
    return bytes;
}

// Reads and checks one file and changes nothing on disk. Problems come back in the result, not as
// exceptions: an unreadable file brings its reason and a fallback profile, while a file that is
// not there brings a text and no fallback.
ProfileLoadResult SaveStore::TryLoadProfile(std::string_view id, std::string_view fileName, bool fromBackup) {
    ProfileLoadResult result;
    auto unreadable = [&](std::string why) {
        result.status = ProfileLoadStatus::Unreadable;
        result.profile = MakeFallback();
        result.error = std::move(why);
        return result;
    };
    try {
        CheckId(id);
        if (!IsPlainFileName(fileName)) throw std::invalid_argument("Not a profile file name: '" + std::string(fileName) + "'");
        const std::string file =
            std::string(id) + std::string(fromBackup ? kBackupInfix : kPathSeparator) + std::string(fileName);
        // A save of this career may still be queued. The wait makes the load see that save and not
        // the file before it.
        WaitForWrites(id);
        // Only a file of its own is read: a folder, device, pipe or link in its place is none.
        std::error_code statError;
        const fs::file_status status = fs::symlink_status(LocalFile(file), statError);
        if (!fs::is_regular_file(status)) {
            result.error = fs::exists(status) ? "In place of the file " + file + " there is something else than a file"
                                              : "There is no file " + file;
            return result;
        }
        auto bytes = ReadProfileBytes(LocalFile(file).string());
        if (!bytes) return unreadable(bytes.error());
        // The reader takes over one set of bytes, and CheckDigest needs the raw bytes a second
        // time to hash them.
        std::vector<std::uint8_t> copy = *bytes;
        SaveReader reader(std::move(copy), SaveApi::SettingsFor(LoadIdentifier(file)));
        ProfilePtr profile = reader.Read<ProfilePtr>(kProfileTag);
        if (!profile) return unreadable("The file " + file + " holds no profile");
        if (std::string damage = CheckDigest(reader, *bytes, *profile); !damage.empty()) {
            return unreadable("The file " + file + " is damaged: " + damage);
        }
        if (std::string damage = ReadTruckConditions(reader, *profile); !damage.empty()) {
            return unreadable("The file " + file + " is damaged: " + damage);
        }
        // The ranges come last because they include the truck conditions, which are stored in an
        // entry of their own and are put into the profile by the step before.
        if (std::string range = CheckRanges(*profile); !range.empty()) {
            return unreadable("The file " + file + " holds a value out of range: " + range);
        }
        result.status = ProfileLoadStatus::Loaded;
        result.profile = std::move(profile);
        return result;
    } catch (const std::exception& e) {
        return unreadable(e.what());
    }
}

// Returns a description of the damage, or an empty text when the entry is sound. The entry must
// end inside the file before it is hashed, otherwise the span below would reach past the bytes.
std::string SaveStore::CheckDigest(SaveReader& reader, const std::vector<std::uint8_t>& bytes, const PlayerProfile& profile) {
    if (!reader.ScanToTag(kProfileTag)) return "it holds no profile entry";
    const SaveTagEntry entry = reader.currentEntry();
    if (entry.nextEntry > static_cast<std::int64_t>(bytes.size())) return "the profile entry is cut short";
    const bool hasDigest = reader.TagExists(kDigestTag);
    if (!hasDigest) {
        // The digest may be absent in files of versions before the first one that wrote it. From
        // that version on its absence counts as damage, so removing the entry does not get a
        // changed file through.
        if (PlayerProfileSaveHandler::ParseSaveVersion(profile.saveVersion) >= kFirstDigestVersion) {
            return "the digest of its profile entry is missing";
        }
        return {};
    }
    const std::string stored = reader.Read<std::string>(kDigestTag);
    // The hash covers the bytes from the entry's start up to the next entry: with a start of 0 and
    // a next entry at 500, bytes 0 to 499. Entries behind it can change without affecting the
    // digest.
    const std::string computed = Md5Digest::ComputeHex(std::span<const std::uint8_t>(
        bytes.data() + entry.entryStart, static_cast<std::size_t>(entry.nextEntry - entry.entryStart)));
    if (stored != computed) return "its profile entry does not match its digest";
    return {};
}

void SaveStore::WriteTruckConditions(SaveWriter& writer, const PlayerProfile& profile) {
    std::vector<float> conditions;
    conditions.reserve(profile.trucks.size());
    bool worn = false;
    for (const auto& truck : profile.trucks) {
        // An empty truck place is written as new, so that value i belongs to truck i and the count
        // matches when it is read back.
        conditions.push_back(truck ? truck->condition : TruckRecord::kNewCondition);
        worn = worn || conditions.back() != TruckRecord::kNewCondition;
    }
    if (worn) {
        writer.WriteList(conditions, kConditionsTag);
    } else {
        // With no worn truck there is no entry. Marking the tag as written keeps an older list of
        // conditions from being carried over from the previous file.
        writer.MarkTagWritten(std::string(kConditionsTag));
    }
}

std::string SaveStore::ReadTruckConditions(SaveReader& reader, PlayerProfile& profile) {
    // Damage after the whole entries is the next save's to set aside (the profile loads as
    // before): the entry is looked for only among the entries that can be walked.
    bool found = false;
    try {
        found = reader.TagExists(kConditionsTag);
    } catch (const SaveFormatException&) {
        // The search may have stopped in the middle of the file, so the reader goes back to its
        // start before it is used again. The missing entry then counts as not found.
        reader.Reset();
    }
    if (!found) return {};
    const std::vector<float> conditions = reader.ReadList<float>(kConditionsTag);
    // The values have no truck names, just their order. Two values for three trucks could not be
    // assigned with certainty, so a differing count is damage.
    if (conditions.size() != profile.trucks.size()) {
        return "its entry of truck conditions holds " + Shortest(static_cast<std::uint64_t>(conditions.size())) +
               " values for " + Shortest(static_cast<std::uint64_t>(profile.trucks.size())) + " trucks";
    }
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        if (profile.trucks[i]) profile.trucks[i]->condition = conditions[i];
    }
    return {};
}

// Returns the first value out of range as a text, or an empty text when all pass. It guards
// against files that are intact in form but hold values the game could not have reached.
std::string SaveStore::CheckRanges(const PlayerProfile& profile) {
    if (profile.saveCount < 0 || profile.saveCount > kMaxSaveCount) {
        return "the save count " + Shortest(profile.saveCount) + " (0 to " + Shortest(kMaxSaveCount) + ")";
    }
    for (std::size_t i = 0; i < profile.trucks.size(); ++i) {
        const auto& truck = profile.trucks[i];
        if (!truck) continue;
        // Written as a negated "inside the range" so that NaN is refused: both comparisons are
        // false for it, and the negation turns that into an error.
        if (!(truck->condition >= 0.0f && truck->condition <= TruckRecord::kNewCondition)) {
            return "the condition " + engine::NumberFormat::Shortest(truck->condition) + " of truck " +
                   Shortest(static_cast<std::uint64_t>(i)) + " (0 to " +
                   engine::NumberFormat::Shortest(TruckRecord::kNewCondition) + ")";
        }
    }
    const auto stats = profile.GetStats();
    if (!stats) return {};
    const int trucks = static_cast<int>(profile.trucks.size());
    // -1 stands for no selection. With three trucks -1 to 2 pass, and with none just -1 does.
    if (stats->selectedTruckIndex < -1 || stats->selectedTruckIndex >= trucks) {
        return "the selected truck index " + Shortest(stats->selectedTruckIndex) + " (the career has " +
               Shortest(trucks) + " trucks)";
    }
    // Money may be negative (fines are charged past zero) and is held at the ends of its range.
    if (stats->clock < 0) return "the career clock " + Shortest(stats->clock);
    {
        // Between two saves the clock runs for at most a day of play and one rest.
        const GameConfig defaults;
        const CareerState* state = CareerContext::Get();
        const GameConfig& config = state ? state->config : defaults;
        const std::int64_t perSave = kMaxClockTicksPerSave + std::max(0, config.restTime);
        // One more interval than there are saves is allowed. If a save could span 1,000 ticks and
        // a rest took 200, three saves would reach (3 + 1) * 1,200 = 4,800. The sum is made in 64
        // bits so that a high save count cannot overflow it.
        const std::int64_t reachable = (std::int64_t{std::max(profile.saveCount, 0)} + 1) * perSave;
        if (stats->clock > reachable) {
            return "the career clock " + Shortest(stats->clock) + " (" + Shortest(profile.saveCount) +
                   " saves reach at most " + Shortest(reachable) + ")";
        }
    }
    // The meters grow up to their caps and are reset to zero or below the cap.
    const auto meter = [](std::string_view name, float value, float cap) -> std::string {
        if (std::isfinite(value) && value >= 0.0f && value <= cap) return {};
        return "the meter " + std::string(name) + " " + engine::NumberFormat::Shortest(value) + " (0 to " +
               engine::NumberFormat::Shortest(cap) + ")";
    };
    // The caps are not saved, so a profile just read is measured against the defaults, 1800 for A
    // and 2400 for B.
    if (std::string bad = meter("A", stats->meterA, stats->meterAMax); !bad.empty()) return bad;
    if (std::string bad = meter("B", stats->meterB, stats->meterBMax); !bad.empty()) return bad;
    // A job's times are set from the game time when it is offered, and the clock only moves on.
    if (const auto& job = profile.currentJob) {
        const GameConfig defaults;
        const CareerState* state = CareerContext::Get();
        const GameConfig& config = state ? state->config : defaults;
        const std::int64_t now = std::int64_t{stats->clock} + config.clockStartOffset;
        // An authored offer that never lapses holds the largest game time.
        const bool lasting = job->offerExpiry == std::numeric_limits<int>::max();
        // Just the distance into the future is limited, so an offer that has already lapsed
        // passes. With a game time of 600 and a limit of 300, expiries of 50 and 900 pass and 901
        // fails. The difference is taken in 64 bits.
        if (job->offerExpiry < 0 || (!lasting && job->offerExpiry - now > DeliveryPoint::kLatestOfferExpiry)) {
            return "the job's offer expiry " + Shortest(job->offerExpiry) + " (game time now " + Shortest(now) + ")";
        }
        // The latest deadline depends on the job's distance and the configured distance scale, so
        // a longer trip is judged by its own limit.
        if (job->deadline < 0 || job->deadline - now > DeliveryPoint::LatestDeadline(job->distance, config.distanceScale)) {
            return "the job's deadline " + Shortest(job->deadline) + " (game time now " + Shortest(now) +
                   ", distance " + Shortest(job->distance) + ")";
        }
    }
    return {};
}

// A plain form of TryLoadProfile that logs unreadable files. A missing file is passed over without
// an error line.
std::shared_ptr<PlayerProfile> SaveStore::LoadProfile(std::string_view id, std::string_view fileName, bool fromBackup) {
    ProfileLoadResult result = TryLoadProfile(id, fileName, fromBackup);
    if (result.status == ProfileLoadStatus::Unreadable) {
        Debug::LogError(std::string(kLoadErrorText) + ": " + result.error);
    }
    return result.profile;
}

bool SaveStore::IsLoadFallback(const std::shared_ptr<PlayerProfile>& profile) {
    if (!profile) return false;
    for (const auto& fallback : Fallbacks()) {
        if (fallback.lock() == profile) return true;
    }
    return false;
}

void SaveStore::LoadAllProfiles() {
    std::vector<std::string> listed = SplitIds(PlayerPrefs::GetString(kIdListKey));
    bool rebuilt = false;
    if (listed.empty()) {
        // An empty or lost list: the careers on disk are listed again.
        listed = FindProfileFolders();
        rebuilt = !listed.empty();
        if (rebuilt) {
            Debug::LogWarning("The list of profiles is empty or unreadable; it is rebuilt from the " +
                              Shortest(static_cast<std::int64_t>(listed.size())) + " profile folders in " +
                              DataFolder().string());
        }
    } else {
        // A first save killed between its file and the list leaves a folder the list lacks.
        const std::unordered_set<std::string> known(listed.begin(), listed.end());
        for (const std::string& id : FindProfileFolders()) {
            if (known.count(id) != 0) continue;
            Debug::LogWarning("The profile folder " + id + " was not in the list of profiles; it is listed");
            listed.push_back(id);
            rebuilt = true;
        }
    }
    for (const std::string& id : listed) {
        if (!IsValidId(id)) {
            Debug::LogError("The list of profiles holds '" + id + "', which is not a profile id; it is dropped");
            continue;
        }
        // Careers already in memory are kept with their unsaved changes, and an id listed twice is
        // loaded once. ReloadProfiles clears the collection first to read all of them again.
        if (profiles.ContainsKey(id)) continue;
        ProfileLoadResult result = LoadOrRepair(id);
        if (result.status == ProfileLoadStatus::Loaded) {
            unreadable_.erase(id);
        } else {
            Debug::LogError(std::string(kLoadErrorText) + " (" + id + "): " + result.error);
            // A career that did not load still gets an entry under its id, so the id can be looked
            // up and listed. The unreadable mark is what keeps saves away from its file and
            // NewestProfile from choosing it.
            if (!result.profile) result.profile = MakeFallback();
            result.profile->SetId(id);
            unreadable_.insert(id);
        }
        profiles.Add(id, std::move(result.profile));
    }
    if (rebuilt) {
        try {
            StoreIdList();
        } catch (const std::exception& e) {
            // Failing to store the rebuilt list does not undo the load. The folders are still
            // there, so the next start can find them again.
            Debug::LogError(e.what());
        }
    }
}

namespace {

// The id a loaded profile names, shown safely.
std::string ShownId(const std::string& id) {
    std::string named = id.substr(0, 64);
    std::replace(named.begin(), named.end(), '\0', '?');
    return named;
}

}  // namespace

// The profile file as the career `id` reads it: a file naming another career is refused (it is
// neither damage to repair nor this career).
static ProfileLoadResult LoadOwnFile(std::string_view id) {
    ProfileLoadResult result = SaveStore::TryLoadProfile(id, SaveStore::kProfileFileName, false);
    // A copied folder or file can hold a sound profile of another career. Loading it here would
    // make two entries share one id and save into the same file.
    if (result.status == ProfileLoadStatus::Loaded && result.profile->GetId() != id) {
        result.status = ProfileLoadStatus::Unreadable;
        result.error = "the file " + SaveStore::ProfilePath(id) + " names the id '" + ShownId(result.profile->GetId()) +
                       "'; it is not continued under " + std::string(id);
        // The null profile is the sign of a foreign file: TryLoadProfile attaches a fallback to
        // its own unreadable results, so LoadOrRepair can tell the two cases apart.
        result.profile = nullptr;
    }
    return result;
}

// Finds out what LoadOrRepair would restore, without moving or writing a file. The name is empty
// when the career's own file loads or when no backup passes.
std::string SaveStore::FindRepairBackup(std::string_view id, ProfileLoadResult* found, std::string* why) {
    if (!IsValidId(id)) return {};
    const ProfileLoadResult own = LoadOwnFile(id);
    if (why) *why = own.status == ProfileLoadStatus::Missing && own.error.empty() ? "its file is missing" : own.error;
    if (own.status == ProfileLoadStatus::Loaded) return {};
    return NewestCleanBackup(id, found);
}

std::string SaveStore::NewestCleanBackup(std::string_view id, ProfileLoadResult* found) {
    // The newest backup that reads cleanly, passes the checks and names this career.
    std::vector<std::pair<std::int64_t, std::string>> backups;
    const auto listed = FileUtil::ListFiles(BackupFolder(id), kBackupPattern);
    if (!listed) return {};
    for (const fs::path& file : *listed) {
        if (auto seconds = BackupSeconds(file.filename().string())) backups.emplace_back(*seconds, file.filename().string());
    }
    std::sort(backups.begin(), backups.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Goes from newest to oldest and stops at the first backup that passes, so older ones are read
    // just when the newer ones fail. Each goes through the same checks as a profile file.
    for (const auto& [seconds, name] : backups) {
        ProfileLoadResult backup = TryLoadProfile(id, name, true);
        if (backup.status != ProfileLoadStatus::Loaded || backup.profile->GetId() != id) continue;
        if (found) *found = std::move(backup);
        return name;
    }
    return {};
}

ProfileLoadResult SaveStore::LoadOrRepair(std::string_view id) {
    ProfileLoadResult result = LoadOwnFile(id);
    const bool foreign = result.status == ProfileLoadStatus::Unreadable && !result.profile;
    if (foreign) result.profile = MakeFallback();
    if (result.status == ProfileLoadStatus::Loaded || !IsValidId(id)) return result;
    // The newest backup that reads cleanly takes the place of a damaged, missing or foreign file.
    ProfileLoadResult backup;
    const std::string name = NewestCleanBackup(id, &backup);
    if (name.empty()) return result;
    const std::string backupFile = std::string(id) + std::string(kBackupInfix) + name;
    // The backup's bytes are in memory before anything is moved. If they cannot be read, the
    // method returns with the current file untouched.
    auto bytes = ReadProfileBytes(LocalFile(backupFile).string());
    if (!bytes) return result;
    const fs::path file = LocalFile(ProfileFile(id));
    std::string kept;
    std::error_code error;
    if (fs::exists(fs::symlink_status(file, error))) {
        // Whatever is in the file's place (a damaged file, another career's, a folder, a link) is kept.
        auto aside = FileUtil::MoveAside(file, kDamagedTag);
        if (!aside) {
            result.error += "; what is in its place could not be moved aside for its backup: " + aside.error();
            return result;
        }
        kept = " and what was in its place is kept as " + aside->string();
    }
    // A failed write is logged, but the restored career is still returned and can be played; its
    // next save tries to write the file.
    if (FileStatus written = FileUtil::WriteAllBytes(file, *bytes); !written) {
        Debug::LogError("The repaired profile " + std::string(id) + " could not be written back: " + written.error());
    }
    const std::string why = result.error.empty() ? std::string("its file is missing") : result.error;
    Debug::LogError(std::string(kLoadErrorText) + " (" + std::string(id) + "): " + why +
                    "; it is restored from the backup " + backupFile + kept);
    repaired_.push_back(std::string(id));
    return backup;
}

// Picks the career saved last among those that really loaded. Fallbacks and profiles whose own id
// differs from their key are left out; the result is null when none remains.
std::shared_ptr<PlayerProfile> SaveStore::NewestProfile() const {
    // The save stamp: the whole seconds since 2017 of the save, then the local save time.
    auto stamp = [](const PlayerProfile& profile) {
        double seconds = -1.0;
        const std::string& text = profile.GetStats()->GetLastSaveSeconds();
        double parsed = 0.0;
        const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // The seconds are compared as numbers, since as texts "99" would rank above "100". A text
        // that is not entirely a finite number stays at -1 and loses to a real save time. Equal
        // seconds are decided by the local time, then by the save count.
        if (failed == std::errc() && end == text.data() + text.size() && std::isfinite(parsed)) seconds = parsed;
        return std::make_tuple(seconds, profile.lastSaveTime, profile.saveCount);
    };
    ProfilePtr newest;
    for (const auto& [id, profile] : profiles) {
        if (!profile || IsUnreadable(id) || IsLoadFallback(profile) || profile->GetId() != id) continue;
        if (!newest || stamp(*profile) > stamp(*newest)) newest = profile;
    }
    return newest;
}

void SaveStore::ReloadProfiles() {
    // Queued saves must land before the memory is cleared, or the reload would read older files.
    // Profile pointers held elsewhere are no longer the objects in the collection afterwards.
    FinishWrites();
    lastBytes_.clear();  // the files are read again, and so is what later saves carry over
    profiles.Clear();
    unreadable_.clear();
    LoadAllProfiles();
}

std::string SaveStore::ProfilePath(std::string_view id) { return LocalFile(ProfileFile(id)).string(); }

std::shared_ptr<PlayerProfile> SaveStore::GetProfile(std::string_view id) const {
    ProfilePtr profile;
    profiles.TryGetValue(std::string(id), profile);
    return profile;
}

// The names fit TryLoadProfile with fromBackup set. The folder is made if needed, so a career
// without backups gives an empty list, and a folder that cannot be made or listed throws.
std::vector<std::string> SaveStore::ListSaveFiles(std::string_view name) {
    CheckId(name);
    const fs::path folder = BackupFolder(name);
    if (FileStatus status = FileUtil::CreateDirectories(folder); !status) throw SaveIOException(status.error());
    const auto listed = FileUtil::ListFiles(folder, kBackupPattern);
    if (!listed) throw SaveIOException(listed.error());
    std::vector<std::string> names;
    for (const fs::path& file : *listed) names.push_back(file.filename().string());
    return names;
}

// --- deleting --------------------------------------------------------------------------------------

bool SaveStore::DeleteProfileFiles(const std::shared_ptr<PlayerProfile>& profile) {
    const std::string id = profile ? profile->GetId() : std::string();
    if (!IsValidId(id)) {
        Debug::LogError("Not deleting the profile '" + id + "': not a profile id");
        return false;
    }
    std::error_code error;
    const fs::path root = fs::weakly_canonical(DataFolder(), error);
    const auto resolved = FileUtil::ResolveInside(DataFolder(), id);
    // The resolved path must be exactly the data folder plus the id. A link that leads elsewhere
    // resolves to another path and is refused before the recursive delete.
    if (error || !resolved || *resolved != root / id) {
        Debug::LogError("Not deleting the profile " + id + ": its folder is not inside the data folder");
        return false;
    }
    // A write still in the queue would create the folder again after it is deleted, so it has to
    // finish first.
    WaitForWrites(id);
    lastBytes_.erase(LocalFile(ProfileFile(id)).string());
    if (FileStatus status = FileUtil::DeleteDirectory(*resolved, true); !status) {
        Debug::LogError("Deleting the profile " + id + " failed: " + status.error());
        return false;
    }
    // The career leaves the memory after its files are gone. If the deletion fails, the method has
    // returned by now and the career stays loaded and listed.
    profiles.Remove(id);
    unreadable_.erase(id);
    try {
        StoreIdList(id);
    } catch (const std::exception& e) {
        // The result stays true, since the files are deleted. A leftover id has no folder, so the
        // next StoreIdList drops it.
        Debug::LogError(e.what());
    }
    return true;
}

// --- cloud -----------------------------------------------------------------------------------------

bool SaveStore::UploadProfileToCloud(const std::shared_ptr<PlayerProfile>& profile) {
    try {
        if (!profile) throw std::invalid_argument("no profile");
        const std::string id = profile->GetId();
        CheckId(id);
        if (GetInstance().IsUnreadable(id) || IsLoadFallback(profile)) {
            throw std::runtime_error("profile " + id + " did not load, so its file is not uploaded");
        }
        // What is uploaded is the file on disk, not the state in memory, so a queued save must be
        // written before the copy is taken.
        WaitForWrites(id);
        if (!LocalFileExists(ProfileFile(id))) throw SaveIOException("profile " + id + " has no file yet");
        CloudScope cloud;
        const bool inCloud = CloudFiles::UploadFile(id + std::string(kSaveSuffix));
        // RestoreProfileFromCloud reads this key to learn which career to fetch.
        CloudPrefs::SetString(kCloudCopyKey, id);
        if (!inCloud) Debug::LogWarning("The copy of profile " + id + " is not in the cloud");
        return inCloud;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Uploading the profile to the cloud failed: ") + e.what());
        return false;
    }
}

bool SaveStore::RestoreProfileFromCloud() {
    ProfilePtr restored;
    try {
        if (CloudPrefs::GetString(kCloudCopyKey).empty()) {
            Debug::LogWarning("No profile has been uploaded to the cloud");
            return false;
        }
        {
            // The cloud scope ends with this block, before the restored career gets its id and is
            // saved.
            CloudScope cloud;
            const std::string id = CloudPrefs::GetString(kCloudCopyKey);
            CheckId(id);
            restored = CloudFiles::RestoreFromCloud<ProfilePtr>(id + std::string(kSaveSuffix), kProfileTag);
            if (!restored) throw std::runtime_error("the cloud holds no usable copy of profile " + id);
            // The trucks' wear comes from the same downloaded copy.
            const std::string copy = id + std::string(kSaveSuffix) + std::string(CloudFiles::kUploadSuffix);
            SaveReader reader(SaveApi::SettingsFor(CloudFiles::FileIdentifier(copy, kConditionsTag)));
            if (std::string damage = ReadTruckConditions(reader, *restored); !damage.empty()) {
                throw std::runtime_error("the cloud copy of profile " + id + " is damaged: " + damage);
            }
            if (std::string range = CheckRanges(*restored); !range.empty()) {
                throw std::runtime_error("the cloud copy of profile " + id + " holds a value out of range: " + range);
            }
        }
        // The restored copy becomes a career of its own. Under its old id the save would overwrite
        // the local career it was uploaded from, if that still exists.
        restored->SetId(NewProfileId());
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Restoring the profile from the cloud failed: ") + e.what());
        return false;
    }

    // The slot being played names the restored career, stored with the id list once its file is
    // on disk.
    if (CareerState* manager = CareerContext::Get(); manager && manager->profileSlot) {
        // The binding is set before the save, because the save is what carries it out.
        BindSlotOnSave(restored, manager->profileSlot);
    }
    if (!SaveProfile(restored, ProfileSaveOrigin::CloudRestore)) return false;
    // After the reload, the career in the collection is the one read back from the new file, not
    // the object restored above.
    ReloadProfiles();
    return true;
}

}  // namespace longhaul
