// Damaged career files: a save over a damaged file, damage caught by the digest or the range
// checks and repaired from the newest clean backup, every copy damaged, transient read errors.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "game/career/SaveStore.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/TruckRecord.h"
#include "game/core/TimeUtil.h"
#include "game/save/SaveTypes.h"
#include "game/save/SaveApi.h"
#include "platform/io/FileUtil.h"
#include "platform/io/PlayerPrefs.h"
#include "platform/io/ReadProbe.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

namespace fs = std::filesystem;
using engine::FileUtil;
using engine::PlayerPrefs;

// Shared ground of the tests below: each builds a career on disk with `FixtureCareer`, damages
// files under `dataDir()`, then calls `ReloadProfiles` to play the next session. A loop over cases
// runs inside one test and so in one data folder, which is why such loops delete their career at
// the end of a pass.
class SaveFaultsTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        // Version 2 writes a digest beside the profile entry. Cases that need a file without one
        // switch to version 1 for a single save and switch back at once, because the reload that
        // follows may write a repaired profile.
        manager->config.saveVersion = 2;
        SaveStore::AddOnSaveFailed([this](std::string message) { failures.push_back(std::move(message)); });
    }
    void TearDown() override {
        // `readFile` is static and outlives the test, while the lambdas put there refer to a
        // test's locals. The oversized-profile test relies on this reset, since it leaves its own
        // hook in place.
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
        // Neither truck has a definition; the tests need only that there are two of them, so that
        // 0 and 1 are the valid indices.
        p->trucks.push_back(std::make_shared<TruckRecord>(Ref<TruckDefinition>()));
        p->trucks.push_back(std::make_shared<TruckRecord>(Ref<TruckDefinition>()));
        p->GetStats()->selectedTruckIndex = 1;
        // The value is seconds times a million, about 1.7e15, so the product has to be made in 64
        // bits. The second save comes 100 seconds later.
        TimeUtil::SetLocalClock([] { return std::int64_t{1'709'251'200} * 1'000'000; });
        EXPECT_TRUE(store().SaveProfile(p));
        // The money tells the two saves apart: a test that finds 6000 after a repair knows that
        // the newest backup was used, while 5000 would mean the older one.
        p->GetStats()->money = 6000;
        TimeUtil::SetLocalClock([] { return std::int64_t{1'709'251'300} * 1'000'000; });
        EXPECT_TRUE(store().SaveProfile(p));
        return p;
    }
    fs::path ProfilePath(const std::string& id) const { return dataDir() / id / "profile.sav"; }
    std::vector<std::uint8_t> Bytes(const fs::path& path) const { return FileUtil::ReadAllBytes(path).value(); }
    void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        // A failed assertion here leaves only this helper. The calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(FileUtil::WriteAllBytes(path, bytes));
    }
    // Looks at the career's own folder and does not go down into `backups`. The order of the
    // result is unspecified, so a caller that takes the first element should first assert that
    // there is exactly one.
    std::vector<fs::path> DamagedFiles(const std::string& id) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dataDir() / id)) {
            if (entry.path().filename().string().starts_with("profile.sav.damaged-")) found.push_back(entry.path());
        }
        return found;
    }

    // The bytes with the first picture's header changed to claim side x side pixels (its
    // checksum made to match, so that the decoder reads the header).
    static std::vector<std::uint8_t> WithHugeThumbnail(std::vector<std::uint8_t> bytes, std::uint32_t side) {
        const std::string_view type = "IHDR";
        // Finds the first header in the file, which belongs to the first truck that has a picture.
        // Later pictures stay as they were.
        const auto at = std::search(bytes.begin(), bytes.end(), type.begin(), type.end());
        EXPECT_NE(at, bytes.end());
        // The expectation above does not stop the function, so this return keeps the writes below
        // from indexing past the end when the file holds no picture.
        if (at == bytes.end()) return bytes;
        const std::size_t start = static_cast<std::size_t>(at - bytes.begin());
        // In a PNG header the four type letters are followed by the width and then the height,
        // four bytes each with the highest byte first. A side of 16384 (0x4000) is written as 00
        // 00 40 00 in both places.
        for (std::size_t i : {start + 4, start + 8}) {
            for (int k = 0; k < 4; ++k) bytes[i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(side >> (24 - 8 * k));
        }
        // The PNG checksum is CRC-32 in its reflected form: it starts with all bits set, takes the
        // low bit first and is inverted at the end.
        std::uint32_t crc = 0xffffffffu;
        // The checksum covers the 4 type bytes and the 13 bytes of header data, 17 in all. The
        // length field in front of the type is not part of it.
        for (std::size_t i = start; i < start + 17; ++i) {
            crc ^= bytes[i];
            // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the
            // polynomial is mixed in only for a set bit, without a branch.
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xffffffffu;
        // The stored checksum follows directly after the 17 covered bytes, again with the highest
        // byte first.
        for (int k = 0; k < 4; ++k) bytes[start + 17 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
        return bytes;
    }

    // Filled by the handler added in `SetUp`, one message per failed save that is reported. A test
    // that expects a save to succeed checks that it is still empty.
    std::vector<std::string> failures;
};

TEST_F(SaveFaultsTest, ASaveOverADamagedFileSucceedsAndKeepsTheDamagedFileAside) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // Each case only appends. The entries of the good file stay intact in front, so the damage
    // lies wholly in what follows them.
    const Case cases[] = {
        {"one trailing byte", [](auto& b) { b.push_back(0x7f); }},
        {"64 KiB of junk", [](auto& b) { b.insert(b.end(), 64 * 1024, std::uint8_t{0xab}); }},
        {"a truncated entry", [](auto& b) {
             // Begins with the marker of a real entry, then ends early, so this case differs from
             // plain junk: the reader is led into an entry whose bytes run out.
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
        // Counted after the reload, so that anything the reload logs about the damaged file is
        // left out and the differences below belong to the save alone.
        const int errorsBefore = CountLog(LogType::Error);
        const int damagedBefore = CountLog(LogType::Error, "is damaged at byte");

        // `p` is the object from before the reload. Its money is changed to a third value, 7000,
        // that neither the damaged file nor a backup holds.
        p->GetStats()->money = 7000;
        EXPECT_TRUE(store().SaveProfile(p));
        EXPECT_TRUE(failures.empty());
        // Asserted rather than expected, because the next line indexes the list.
        ASSERT_EQ(DamagedFiles(id).size(), 1u);
        EXPECT_EQ(Bytes(DamagedFiles(id)[0]), bytes) << "the damaged file is kept as it was";
        // Taken together, the two counts show that the one error logged is the damage line and
        // that the successful save adds no other.
        EXPECT_EQ(CountLog(LogType::Error) - errorsBefore, 1);
        EXPECT_EQ(CountLog(LogType::Error, "is damaged at byte") - damagedBefore, 1);
        // Reads the file from disk instead of asking the store for the profile it holds, so 7000
        // must really have been written and the new file must pass the load checks.
        auto loaded = SaveStore::TryLoadProfile(id, SaveStore::kProfileFileName, false);
        ASSERT_EQ(loaded.status, ProfileLoadStatus::Loaded) << loaded.error;
        EXPECT_EQ(loaded.profile->GetStats()->money, 7000);
        ASSERT_TRUE(store().DeleteProfileFiles(p));
    }
}

// Flips one bit of the value `field` inside the profile entry. With the digest kept, the digest
// catches it; in a file without one (save version 1) only the range checks can.
TEST_F(SaveFaultsTest, AFlippedBitIsDetectedAndTheNewestCleanBackupIsLoaded) {
    struct Case {
        const char* name;
        std::function<void(PlayerProfile&)> change;  // a value the game never writes with this field
        bool withoutDigest;
    };
    // Flips a bit of the float's stored pattern, not of its number. Bit 29 lies in the exponent
    // and is clear in 900.0f, so setting it multiplies the value by 2^64, to about 1.66e22, far
    // past the meter's cap.
    const auto flip = [](float& value, int bit) { value = std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) ^ (1u << bit)); };
    // With the digest kept, most changed values would pass the range checks: money goes from 6000
    // to 1054576 and the clock from 1200 to 1184. Without it each value must be out of range by
    // itself: index 1 becomes 65 with two trucks, and the sign flip makes the clock -2147482448.
    // The fixture sets no job, so the job cases rely on the loaded profile having one.
    const Case cases[] = {
        {"selectedTruckIndex", [](PlayerProfile& p) { p.GetStats()->selectedTruckIndex = 1 ^ 64; }, false},
        {"money", [](PlayerProfile& p) { p.GetStats()->money ^= 1 << 20; }, false},
        {"clock", [](PlayerProfile& p) { p.GetStats()->clock ^= 1 << 4; }, false},
        {"save count", [](PlayerProfile& p) { p.saveCount ^= 1 << 8; }, false},
        {"job expiry", [](PlayerProfile& p) { p.currentJob->offerExpiry ^= 1 << 3; }, false},
        {"selectedTruckIndex, no digest", [](PlayerProfile& p) { p.GetStats()->selectedTruckIndex = 1 ^ 64; }, true},
        {"clock sign, no digest", [](PlayerProfile& p) { p.GetStats()->clock ^= INT_MIN; }, true},
        {"save count sign, no digest", [](PlayerProfile& p) { p.saveCount ^= INT_MIN; }, true},
        {"meter A exponent, no digest", [&](PlayerProfile& p) { flip(p.GetStats()->meterA = 900.0f, 29); }, true},
        {"meter B to not a number, no digest", [&](PlayerProfile& p) { p.GetStats()->meterB = std::nanf(""); }, true},
        {"job expiry, no digest", [](PlayerProfile& p) { p.currentJob->offerExpiry ^= 1 << 20; }, true},
        {"job deadline, no digest", [](PlayerProfile& p) { p.currentJob->deadline ^= 1 << 24; }, true},
        {"job deadline sign, no digest", [](PlayerProfile& p) { p.currentJob->deadline ^= INT_MIN; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = FixtureCareer();
        const std::string id = p->GetId();
        const auto clean = Bytes(ProfilePath(id));
        // The same file with the one value changed and the old digest kept: a flipped bit.
        auto flipped = SaveStore::TryLoadProfile(id, SaveStore::kProfileFileName, false).profile;
        // The change is made on a separately loaded profile, so `p` and the fixture's backups keep
        // the good values.
        c.change(*flipped);
        // The path is relative to the data folder and the tag picks the entry. Saving through
        // `SaveApi` directly goes round `SaveProfile`, so the digest is not renewed for the
        // changed value.
        const std::string identifier = id + "/profile.sav?tag=profile";
        if (c.withoutDigest) {
            // A file of save version 1 holds the profile entry alone.
            manager->config.saveVersion = 1;
            // The old file has to go first. Otherwise its digest entry would be carried over into
            // the new one, and the case would test the digest instead of the range checks.
            fs::remove(ProfilePath(id));
        }
        SaveApi::Save(flipped, identifier);
        manager->config.saveVersion = 2;
        // The old digest entry is carried over after the changed profile entry.
        auto damaged = Bytes(ProfilePath(id));
        // Shows that the change reached the file, so that a later failure points at the detection
        // and not at a case that changed nothing.
        ASSERT_NE(damaged, clean);

        // The log keeps growing over the cases, so each one compares counts from before and after
        // its own reload.
        const int rangeBefore = CountLog(LogType::Error, "out of range");
        const int restoredBefore = CountLog(LogType::Error, "restored from the backup");
        store().ReloadProfiles();
        EXPECT_FALSE(store().IsUnreadable(id));
        auto loaded = store().GetProfile(id);
        ASSERT_TRUE(loaded);
        // Every case expects the same values, whichever field was changed: the whole profile is
        // taken from the backup, not just the damaged value.
        EXPECT_EQ(loaded->GetStats()->money, 6000) << "the newest backup's values";
        EXPECT_EQ(loaded->GetStats()->selectedTruckIndex, 1);
        EXPECT_EQ(DamagedFiles(id).size(), 1u);
        EXPECT_EQ(CountLog(LogType::Error, "restored from the backup") - restoredBefore, 1);
        // Asked only without a digest. There the range check is the sole detector, and it must
        // speak exactly once, which also shows that the backup it turned to passed.
        if (c.withoutDigest) {
            EXPECT_EQ(CountLog(LogType::Error, "out of range") - rangeBefore, 1);
        }
        // Loaded from disk again: a repair held only in memory would leave the damaged file to be
        // found at the next start.
        EXPECT_EQ(SaveStore::TryLoadProfile(id, SaveStore::kProfileFileName, false).status, ProfileLoadStatus::Loaded)
            << "the repaired profile was written back";
        ASSERT_TRUE(store().DeleteProfileFiles(loaded));
    }
}

// What the game itself produces is never taken for damage: a debt after a fine, the wallet's
// held ends, the meters at their caps, offers and deadlines made by the offer formulas, the
// authored offer that never lapses. Just past each bound is out of range.
TEST_F(SaveFaultsTest, TheRangeChecksAcceptWhatTheGameProducesAndNothingBeyond) {
    auto p = std::make_shared<PlayerProfile>();
    // `NewOfferExpiry` below takes no profile, so `p` is made the manager's current one; its clock
    // is also the one the offers are checked against.
    manager->profile = p;
    p->trucks.push_back(std::make_shared<TruckRecord>(Ref<TruckDefinition>()));
    p->GetStats()->clock = 5000;
    p->currentJob = std::make_shared<DeliveryJob>();
    // Job times count from the career clock plus the configured start offset, so the bounds on
    // offers and deadlines are built from `now`, not from 5000.
    const int now = 5000 + manager->config.clockStartOffset;
    const int rest = manager->config.restTime;
    struct Case {
        const char* name;
        std::function<void(PlayerProfile&)> set;
        const char* named;  // in the answer; none: in range
    };
    // A truck of its own in that condition, so that the cases share none.
    const auto worn = [](float condition) {
        // The condition is captured by value because the returned function runs after `worn` has
        // ended. The truck list is replaced as a whole: `q` starts with pointers to the trucks of
        // `p`, and changing one of those would carry over to later cases.
        return [condition](PlayerProfile& q) {
            q.trucks = {std::make_shared<TruckRecord>(Ref<TruckDefinition>())};
            q.trucks[0]->condition = condition;
        };
    };
    // Most bounds come in pairs, the last accepted value and one just beyond it. Money has no
    // refused case, since even `INT_MIN` is a legal balance. A refused case names the words that
    // the answer must contain, with the value where it is fixed.
    const Case cases[] = {
        {"a fresh career", [](PlayerProfile&) {}, nullptr},
        {"a debt", [](PlayerProfile& q) { q.GetStats()->money = -25000; }, nullptr},
        {"the wallet's ends", [](PlayerProfile& q) { q.GetStats()->money = INT_MIN; }, nullptr},
        {"meters at their caps", [](PlayerProfile& q) { q.GetStats()->meterA = 1800.0f; q.GetStats()->meterB = 2400.0f; }, nullptr},
        {"the offer that never lapses", [](PlayerProfile& q) { q.currentJob->offerExpiry = INT_MAX; }, nullptr},
        {"the latest offer", [now](PlayerProfile& q) { q.currentJob->offerExpiry = now + DeliveryPoint::kLatestOfferExpiry; }, nullptr},
        {"a lapsed offer", [](PlayerProfile& q) { q.currentJob->offerExpiry = 1; }, nullptr},
        {"no truck selected", [](PlayerProfile& q) { q.GetStats()->selectedTruckIndex = -1; }, nullptr},
        {"a truck index past the list", [](PlayerProfile& q) { q.GetStats()->selectedTruckIndex = 1; }, "selected truck index 1"},
        {"a truck index below none", [](PlayerProfile& q) { q.GetStats()->selectedTruckIndex = -2; }, "selected truck index -2"},
        {"a negative save count", [](PlayerProfile& q) { q.saveCount = -1; }, "save count -1"},
        {"a negative clock", [](PlayerProfile& q) { q.GetStats()->clock = -1; }, "career clock -1"},
        {"the most saves", [](PlayerProfile& q) { q.saveCount = SaveStore::kMaxSaveCount; }, nullptr},
        {"more saves than a career makes", [](PlayerProfile& q) { q.saveCount = 33'554'440; }, "save count 33554440"},
        {"a day of play and a rest per save",
         [rest](PlayerProfile& q) {
             // Six saves allow seven stretches of play, because the time since the last save
             // counts as well. The clock is put exactly on that bound, which is still accepted.
             q.saveCount = 6;
             q.GetStats()->clock = static_cast<int>(7 * (SaveStore::kMaxClockTicksPerSave + rest));
         },
         nullptr},
        {"a clock held at its end after many rests",
         [](PlayerProfile& q) {
             // With two million saves the bound lies beyond what an int can hold, so a clock
             // stopped at `INT_MAX` must pass. Working the bound out in 32 bits would overflow
             // here.
             q.saveCount = 2'000'000;
             q.GetStats()->clock = INT_MAX;
         },
         nullptr},
        {"a clock past what its saves reach",
         [](PlayerProfile& q) {
             // This is 203 with bit 30 set, a single flipped bit that leaves the clock positive.
             // Only the bound drawn from the save count can catch it.
             q.saveCount = 6;
             q.GetStats()->clock = 1'073'742'027;
         },
         "career clock 1073742027"},
        {"a clock just past a day and a rest per save",
         [rest](PlayerProfile& q) {
             // One tick above the accepted case with the same six saves. The value depends on the
             // configured rest, so only the field's name is looked for.
             q.saveCount = 6;
             q.GetStats()->clock = static_cast<int>(7 * (SaveStore::kMaxClockTicksPerSave + rest) + 1);
         },
         "career clock"},
        {"meter A past its cap", [](PlayerProfile& q) { q.GetStats()->meterA = 1800.5f; }, "meter A 1800.5"},
        {"meter A negative", [](PlayerProfile& q) { q.GetStats()->meterA = -1.0f; }, "meter A -1"},
        {"meter B infinite", [](PlayerProfile& q) { q.GetStats()->meterB = INFINITY; }, "meter B inf"},
        {"an offer past the latest", [now](PlayerProfile& q) { q.currentJob->offerExpiry = now + DeliveryPoint::kLatestOfferExpiry + 1; }, "offer expiry"},
        {"a negative offer expiry", [](PlayerProfile& q) { q.currentJob->offerExpiry = -1; }, "offer expiry -1"},
        {"a deadline past the latest", [now](PlayerProfile& q) {
             // The latest deadline depends on the distance, so the distance is set along with it;
             // the deadline is then one past the bound for 1000.
             q.currentJob->distance = 1000;
             q.currentJob->deadline = static_cast<int>(now + DeliveryPoint::LatestDeadline(1000, 0.012478066f) + 1);
         }, "deadline"},
        {"a negative deadline", [](PlayerProfile& q) { q.currentJob->deadline = -1; }, "deadline -1"},
        {"a truck worn out", worn(0.0f), nullptr},
        {"a truck as new", worn(TruckRecord::kNewCondition), nullptr},
        {"a truck better than new", worn(100.5f), "the condition 100.5 of truck 0"},
        {"a truck below worn out", worn(-0.5f), "the condition -0.5 of truck 0"},
        {"a truck of no condition", worn(NAN), "of truck 0 (0 to 100)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, with its own stats and its own job, so a value set by one case
        // cannot make the next one fail.
        PlayerProfile q;
        q.trucks = p->trucks;
        q.GetStats()->clock = p->GetStats()->clock;
        q.currentJob = std::make_shared<DeliveryJob>();
        c.set(q);
        const std::string answer = SaveStore::CheckRanges(q);
        // A null name means that the profile is in range. Comparing with an empty text prints the
        // complaint if there is one.
        if (!c.named) {
            EXPECT_EQ(answer, "");
        } else {
            EXPECT_NE(answer.find(c.named), std::string::npos) << answer;
        }
    }
    // The offer formulas' own values, over many draws and distances.
    for (int distance : {0, 50, 1000, 2999, 40000}) {
        SCOPED_TRACE(distance);
        for (int draw = 0; draw < 200; ++draw) {
            p->currentJob->distance = distance;
            p->currentJob->offerExpiry = DeliveryPoint::NewOfferExpiry();
            // The deadline is worked out from the job itself, so the distance and the new expiry
            // have to be in place first.
            p->currentJob->deadline = DeliveryPoint::GetDeadline(*p->currentJob);
            ASSERT_EQ(SaveStore::CheckRanges(*p), "");
        }
    }
}

// A profile file of 2 GiB (sparse), and a thumbnail whose picture claims 16384 x 16384 pixels:
// neither makes the loader ask for more than the 64 MiB budget; a thumbnail's picture is held to
// the thumbnail's own size.
TEST_F(SaveFaultsTest, StatedSizesNeverMakeTheLoaderAllocateBeyondItsBudget) {
    // 64 shifted left by 20 is 67108864 bytes. The cast comes before the shift, as it does for the
    // product below, so the arithmetic is done in `std::size_t`.
    constexpr std::size_t kBudget = std::size_t{64} << 20;
    constexpr std::size_t kThumbnailBytes = std::size_t{TruckRecord::kThumbnailWidth} * TruckRecord::kThumbnailHeight * 4;
    std::vector<std::pair<std::string, std::size_t>> requests;
    // Records the reader's name and the size of every reported request. The name arrives as a
    // view, so it is copied into a string that lasts until the checks.
    engine::ReadProbe::SetAllocationHook([&](std::string_view who, std::size_t bytes) {
        requests.push_back({std::string(who), bytes});
    });
    // An empty name takes in every reader. With no matching request the answer is 0, so the limit
    // on the picture decoder also holds in a case where no picture is decoded.
    const auto largest = [&](std::string_view who) {
        std::size_t most = 0;
        for (const auto& [reader, bytes] : requests) {
            if (who.empty() || reader == who) most = std::max(most, bytes);
        }
        return most;
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> damage;
        bool withoutDigest;
        bool repaired;  // else: loads, with a blank thumbnail
        bool picture;  // the damage is in a thumbnail's picture
    };
    // At 4 bytes a pixel, 16384 x 16384 claims 1 GiB, while 4096 x 4096 comes to exactly 64 MiB.
    // The second would pass the general budget, so only the limit for thumbnails can refuse it.
    // With a digest the changed header counts as damage to the file and the backup is loaded;
    // without one the career loads and only the picture is lost.
    const Case cases[] = {
        {"a 2 GiB sparse profile", [](const fs::path& file) { fs::resize_file(file, std::uintmax_t{2} << 30); }, false, true, false},
        {"a 16384 x 16384 thumbnail", [this](const fs::path& file) { Write(file, WithHugeThumbnail(Bytes(file), 16384)); },
         false, true, true},
        {"a 16384 x 16384 thumbnail, no digest",
         [this](const fs::path& file) { Write(file, WithHugeThumbnail(Bytes(file), 16384)); }, true, false, true},
        // Within the decoder's general budget, far beyond a thumbnail's.
        {"a 4096 x 4096 thumbnail, no digest",
         [this](const fs::path& file) { Write(file, WithHugeThumbnail(Bytes(file), 4096)); }, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = FixtureCareer();
        const std::string id = p->GetId();
        if (c.withoutDigest) {
            manager->config.saveVersion = 1;
            // Removed for the same reason as in the flipped-bit test: a digest carried over from
            // the old file would turn this into a repair case.
            fs::remove(ProfilePath(id));
            SaveApi::Save(p, id + "/profile.sav?tag=profile");
            manager->config.saveVersion = 2;
        }
        c.damage(ProfilePath(id));
        // Drops the requests made while the case was set up, so that only those of the reload are
        // measured.
        requests.clear();
        const int budgetLines = CountLog(LogType::Error, "budget");

        store().ReloadProfiles();

        // Without this the size limits would hold trivially if the hook were never called, as the
        // largest of no requests is 0.
        EXPECT_FALSE(requests.empty()) << "the probe saw the readers";
        EXPECT_LE(largest(""), kBudget);
        EXPECT_LE(largest("PngCodec"), kThumbnailBytes);
        EXPECT_FALSE(store().IsUnreadable(id));
        auto loaded = store().GetProfile(id);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetStats()->money, 6000);
        // A repair puts the damaged file aside. A career that merely lost a picture stays in its
        // own file, with nothing set aside.
        EXPECT_EQ(DamagedFiles(id).size(), c.repaired ? 1u : 0u);
        if (c.picture) {
            EXPECT_EQ(CountLog(LogType::Error, "budget") - budgetLines, 1) << "the picture is refused in one line";
            ASSERT_EQ(loaded->trucks.size(), 2u);
            // The first truck is the one whose header was changed. After a repair its picture has
            // the full width again; otherwise it is the blank one, 2 pixels wide.
            EXPECT_EQ(loaded->trucks[0]->thumbnail->width(), c.repaired ? TruckRecord::kThumbnailWidth : 2);
        }
        ASSERT_TRUE(store().DeleteProfileFiles(loaded));
    }
    // The hook refers to `requests`, a local of this test, so it must be gone before the test
    // returns.
    engine::ReadProbe::SetAllocationHook(nullptr);
}

TEST_F(SaveFaultsTest, EveryCopyDamagedLeavesTheCareerListedAndUnreadable) {
    auto p = FixtureCareer();
    const std::string id = p->GetId();
    // Goes through the subfolders too, so both backups are cut in half along with the profile and
    // no clean copy is left to repair from.
    for (const auto& entry : fs::recursive_directory_iterator(dataDir() / id)) {
        if (!entry.is_regular_file()) continue;
        auto bytes = Bytes(entry.path());
        bytes.resize(bytes.size() / 2);
        Write(entry.path(), bytes);
    }
    store().ReloadProfiles();
    EXPECT_TRUE(store().IsUnreadable(id));
    // The id must stay in the list: dropping it would make the career vanish although its files
    // are still there.
    EXPECT_EQ(store().GetProfileIds(), std::vector<std::string>{id});
    EXPECT_FALSE(store().SaveProfile(store().GetProfile(id))) << "an unreadable career is not written over";
    EXPECT_EQ(PlayerPrefs::GetString(SaveStore::kIdListKey), id);
    // Files are put aside only when something good takes their place. Here nothing does, so the
    // damaged profile keeps its name.
    EXPECT_TRUE(DamagedFiles(id).empty());
}

TEST_F(SaveFaultsTest, TransientReadErrorsAreRetried) {
    for (int error : {EIO, EINTR, EAGAIN}) {
        SCOPED_TRACE(error);
        auto p = FixtureCareer();
        const std::string id = p->GetId();
        int calls = 0;
        // Stands in for the real read: it returns 0 or an errno value and fills `bytes` on
        // success. The counter runs over all reads of the reload, so just the first one fails and
        // a single retry is enough.
        SaveStore::readFile = [&calls, error](const std::string& path, std::vector<std::uint8_t>& bytes) {
            if (++calls == 1) return error;
            auto read = FileUtil::ReadAllBytes(path);
            if (!read) return EIO;
            bytes = *read;
            return 0;
        };
        store().ReloadProfiles();
        // Taken out inside the loop because the lambda refers to `calls`, which ends with this
        // pass.
        SaveStore::readFile = nullptr;
        EXPECT_FALSE(store().IsUnreadable(id));
        EXPECT_EQ(store().GetProfile(id)->GetStats()->money, 6000);
        // A read error says nothing about the contents, so the file must not be treated as damaged
        // and replaced by a backup.
        EXPECT_TRUE(DamagedFiles(id).empty());
        ASSERT_TRUE(store().DeleteProfileFiles(p));
    }
}

TEST_F(SaveFaultsTest, AnOversizedProfileIsRefusedBeforeItIsRead) {
    auto p = FixtureCareer();
    const std::string id = p->GetId();
    const auto limit = SaveStore::maxProfileBytes;
    // Far below the size of the fixture's file, so an ordinary career counts as oversized. The
    // limit is static and is put back before the checks, where later tests depend on it.
    SaveStore::maxProfileBytes = 16;
    bool read = false;
    // The flag is needed because the status alone proves nothing: this read fails with `EIO`,
    // which could also end as unreadable.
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
    // Four ways for the list to hold no ids. The last one deletes the key first, so that it exists
    // with a number where a string is expected.
    const Case cases[] = {
        {"the key lost", [&] { PlayerPrefs::DeleteKey(key); }},
        {"an empty list", [&] { PlayerPrefs::SetString(key, ""); }},
        {"only separators", [&] { PlayerPrefs::SetString(key, "   "); }},
        {"a number in its place", [&] { PlayerPrefs::DeleteKey(key); PlayerPrefs::SetInt(key, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ids{FixtureCareer()->GetId(), FixtureCareer()->GetId()};
        // The rebuilt list is expected in sorted order, while the ids come in the order the
        // careers were made.
        std::sort(ids.begin(), ids.end());
        // Folders that are not careers: a name that is no id, an id without a profile file.
        fs::create_directories(dataDir() / "Not-An-Id");
        // Holds a good profile, so only the folder's name can keep it out. The next folder is the
        // reverse: its name is formed like an id, but it has just a `backups` folder.
        ASSERT_TRUE(FileUtil::WriteAllBytes(dataDir() / "Not-An-Id" / "profile.sav", Bytes(ProfilePath(ids[0]))));
        fs::create_directories(dataDir() / "abcdefghij0123456789" / "backups");
        // Has to come after the careers are saved, since saving stores the id list and would undo
        // the damage.
        c.damage();
        // The number in the message is part of the check: counting either false folder would
        // change the 2.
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
        // The next case expects to find just its own two careers, so the false folders go as well.
        fs::remove_all(dataDir() / "Not-An-Id");
        fs::remove_all(dataDir() / "abcdefghij0123456789");
    }
}

TEST_F(SaveFaultsTest, AStoredIdListDropsIdsWithoutAFolder) {
    auto p = FixtureCareer();
    std::string list = p->GetId();
    // With the real career this makes 101 listed ids, of which 100 have no folder.
    for (int i = 0; i < 100; ++i) list += " " + SaveStore::GenerateId(SaveStore::kIdLength);
    PlayerPrefs::SetString(SaveStore::kIdListKey, list);
    store().ReloadProfiles();
    EXPECT_EQ(store().GetProfileIds().size(), 101u) << "listed ids stay held until the list is stored";

    // Fetched again because the reload built its profiles from the files; the save should go
    // through the one the store now holds.
    p = store().GetProfile(p->GetId());
    p->GetStats()->money = 7000;
    ASSERT_TRUE(store().SaveProfile(p));
    EXPECT_EQ(PlayerPrefs::GetString(SaveStore::kIdListKey), p->GetId());
}

TEST_F(SaveFaultsTest, StaleTemporariesOfKilledWritesAreRemovedAtStartUp) {
    const std::string id = FixtureCareer()->GetId();
    // An hour before this counts as older than the process, which holds as long as the test
    // program has not itself been running for an hour.
    const auto now = fs::file_time_type::clock::now();
    struct Case {
        fs::path file;
        bool old;  // written before this process started
        bool removed;
    };
    // The three removable files lie in the three places searched: a career's folder, the data
    // folder and a career's backups. The rest each break one condition, the age, the name pattern
    // or the folder, so each rule is tested on its own.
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
        // Writing the files gave them the present time, so the age is set afterwards. The minute
        // in the future puts the fresh file clearly after the start of the process.
        fs::last_write_time(c.file, c.old ? now - std::chrono::hours(1) : now + std::chrono::minutes(1));
    }
    const auto kept = fs::last_write_time(ProfilePath(id));
    // Makes the real profile as old as the stale files, to show that age alone is no reason for
    // removal.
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
    // Both saves added their id to the list. Cutting it back to the first gives the state that the
    // killed save would have left.
    PlayerPrefs::SetString(SaveStore::kIdListKey, listed);
    ASSERT_TRUE(PlayerPrefs::Save());

    store().ReloadProfiles();

    // The listed id keeps its place and the found one is added behind it. This differs from a full
    // rebuild, where the ids are sorted.
    EXPECT_EQ(store().GetProfileIds(), (std::vector<std::string>{listed, unlisted}));
    EXPECT_EQ(PlayerPrefs::GetString(SaveStore::kIdListKey), listed + " " + unlisted);
    EXPECT_FALSE(store().IsUnreadable(unlisted));
    EXPECT_EQ(CountLog(LogType::Warning, "The profile folder " + unlisted + " was not in the list"), 1);
}

}  // namespace
}  // namespace longhaul::test
