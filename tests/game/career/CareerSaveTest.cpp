// Saving and loading careers through the serializer: the record layouts, what is not saved, the
// profile's save version, and saved asset names that no longer (or must not) resolve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/GameFixture.h"
#include "game/career/AssistantListCodec.h"
#include "game/career/AssistantRecord.h"
#include "game/career/CareerSaveHandlers.h"
#include "game/career/DeliveryJob.h"
#include "game/career/SaveStore.h"
#include "game/core/TimeUtil.h"
#include "game/save/SaveApi.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveFormatException.h"
#include "game/save/SaveSettings.h"
#include "game/save/SaveTypeTable.h"
#include "game/career/ShownHintsRecord.h"
#include "game/career/TutorialProgress.h"
#include "game/save/CloudPrefs.h"
#include "platform/services/CloudStore.h"
#include "platform/assets/Resources.h"
#include "platform/io/FileUtil.h"
#include "platform/core/ObjectRegistry.h"

namespace longhaul::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The text after `?tag=` picks the entry inside the file. LoadRaw and SaveRaw work on the whole
// file even when they are given this path, which is why raw bytes can be compared with a complete
// stored career.
constexpr std::string_view kProfileFile = "careers/career.sav?tag=profile";

// Turns bytes into spaced upper-case pairs, so that a failed comparison prints something readable.
// The high four bits come first: 0x7E gives 7 and then 14, written "7E".
std::string HexOf(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Exact comparison without a tolerance: a saved float must come back with the same value.
// Comparing by component also makes a failure name the one that differs.
void ExpectSameQuaternion(const Quaternion& a, const Quaternion& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.w, b.w);
}

void ExpectSameVector(const Vector3& a, const Vector3& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

void ExpectSameColours(const std::vector<Color>& a, const std::vector<Color>& b) {
    // Stops before the loop could index past the shorter list. An ASSERT in a helper leaves only
    // the helper; the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].r, b[i].r);
        EXPECT_EQ(a[i].g, b[i].g);
        EXPECT_EQ(a[i].b, b[i].b);
        EXPECT_EQ(a[i].a, b[i].a);
    }
}

void ExpectSamePlaced(const PlacedRecord& loaded, const PlacedRecord& saved) {
    EXPECT_TRUE(loaded.hasPosition) << "every loaded record has a position";
    // The getters are compared, not the fields. A record saved without a position reports the
    // origin and the identity even if it holds a rotation, and that is what its loaded counterpart
    // has to match.
    ExpectSameVector(loaded.GetPosition(), saved.GetPosition());
    ExpectSameQuaternion(loaded.GetRotation(), saved.GetRotation());
    EXPECT_EQ(loaded.GetChildren(), saved.GetChildren());
}

// Every saved field of the job; the unsaved ones read back as a new job's.
void ExpectSameJob(const DeliveryJob& loaded, const DeliveryJob& saved) {
    EXPECT_EQ(loaded.offerExpiry, saved.offerExpiry);
    EXPECT_EQ(loaded.deadline, saved.deadline);
    EXPECT_EQ(loaded.pay, saved.pay);
    // Assets are saved by name and looked up again on loading, so the loaded job has to refer to
    // the same asset object as the saved one. The same holds for destination and pickup below.
    EXPECT_EQ(loaded.cargo, saved.cargo);
    EXPECT_EQ(loaded.entryIndex, saved.entryIndex);
    EXPECT_EQ(loaded.trailerVariant, saved.trailerVariant);
    EXPECT_EQ(loaded.cargoVariant, saved.cargoVariant);
    EXPECT_EQ(loaded.distance, saved.distance);
    EXPECT_EQ(loaded.destination, saved.destination);
    EXPECT_EQ(loaded.retained, saved.retained);
    EXPECT_EQ(loaded.assistantTaken, saved.assistantTaken);
    EXPECT_EQ(loaded.startTime, saved.startTime);
    EXPECT_EQ(loaded.pickup, saved.pickup);
    ExpectSameVector(loaded.spawnPosition, saved.spawnPosition);
    ExpectSameQuaternion(loaded.spawnRotation, saved.spawnRotation);
    EXPECT_EQ(loaded.cargoDamage, saved.cargoDamage);
    EXPECT_EQ(loaded.trailerAttached, saved.trailerAttached);
    EXPECT_EQ(loaded.begun, saved.begun);
    EXPECT_EQ(loaded.truckIndex, saved.truckIndex);
    EXPECT_EQ(loaded.deliveryState, saved.deliveryState);
    EXPECT_EQ(loaded.dropPointIndex, saved.dropPointIndex);
    EXPECT_EQ(loaded.trackedMinimum, saved.trackedMinimum);
    EXPECT_EQ(loaded.penalised, saved.penalised);
    EXPECT_EQ(loaded.profileId, "") << "not saved";
    EXPECT_FALSE(loaded.isTutorial) << "not saved";
}

void ExpectSamePart(const TruckPartRecord& loaded, const TruckPartRecord& saved) {
    ExpectSamePlaced(loaded, saved);
    EXPECT_EQ(loaded.installed, saved.installed);
    EXPECT_EQ(loaded.definition, saved.definition) << (saved.definition ? saved.definition->name() : "");
    ExpectSameColours(loaded.savedColours, saved.savedColours);
    EXPECT_EQ(loaded.savedMode, saved.savedMode);
    // OwnedTruck gives paint parts one preview colour and preview mode 0, so an empty list and
    // mode 2 show that neither was carried over.
    EXPECT_TRUE(loaded.previewColours.empty()) << "not saved";
    EXPECT_EQ(loaded.previewMode, 2) << "not saved";
}

void ExpectSameTruck(const TruckRecord& loaded, const TruckRecord& saved) {
    EXPECT_EQ(loaded.fuel, saved.fuel);
    ExpectSamePlaced(loaded, saved);
    EXPECT_EQ(loaded.damage, saved.damage);
    EXPECT_EQ(loaded.cachedTopSpeed, saved.cachedTopSpeed);
    EXPECT_EQ(loaded.cachedFuelCapacity, saved.cachedFuelCapacity);
    EXPECT_EQ(loaded.cachedEnginePower, saved.cachedEnginePower);
    EXPECT_EQ(loaded.cachedParameter3, saved.cachedParameter3);
    EXPECT_EQ(loaded.cachedParameter5, saved.cachedParameter5);
    EXPECT_EQ(loaded.cachedParameter4, saved.cachedParameter4);
    EXPECT_EQ(loaded.available, saved.available);
    ASSERT_TRUE(loaded.thumbnail);
    // The pixels are compared below, but the texture must be a separate object, since a loaded
    // truck owns its thumbnail and destroys it.
    EXPECT_NE(loaded.thumbnail, saved.thumbnail) << "a new texture";
    EXPECT_EQ(loaded.thumbnail->width(), saved.thumbnail->width());
    EXPECT_EQ(loaded.thumbnail->height(), saved.thumbnail->height());
    EXPECT_EQ(loaded.thumbnail->GetPixels32(), saved.thumbnail->GetPixels32());
    EXPECT_EQ(loaded.thumbnail->mipmapCount(), 1);
    EXPECT_EQ(loaded.definition, saved.definition);
    // The loop below indexes both lists with the same number, so differing lengths have to end the
    // helper here.
    ASSERT_EQ(loaded.parts.size(), saved.parts.size());
    for (std::size_t i = 0; i < saved.parts.size(); ++i) {
        SCOPED_TRACE("part " + std::to_string(i));
        ExpectSamePart(*loaded.parts[i], *saved.parts[i]);
    }
}

void ExpectSameAssistant(const AssistantRecord& loaded, const AssistantRecord& saved) {
    EXPECT_EQ(loaded.id, saved.id);
    EXPECT_EQ(loaded.name, saved.name);
    EXPECT_EQ(loaded.namedByPlayer, saved.namedByPlayer);
    EXPECT_EQ(loaded.socialId, saved.socialId);
    EXPECT_EQ(loaded.sharePercent, saved.sharePercent);
    ASSERT_TRUE(loaded.job);
    // Reads the saved assistant's job without checking it. An assistant that had none gets an
    // empty job during the save, so call this helper after saving, or only with an assistant that
    // has a job.
    ExpectSameJob(*loaded.job, *saved.job);
    EXPECT_EQ(loaded.state, saved.state);
    EXPECT_EQ(loaded.dueTime, saved.dueTime);
    EXPECT_EQ(loaded.fatigue, saved.fatigue);
    EXPECT_EQ(loaded.truckIndex, saved.truckIndex);
    // FillProfile sets the city of the first assistant to 6, so a 0 here cannot be the saved
    // value.
    EXPECT_EQ(loaded.cityIndex, 0) << "not saved";
}

// A content pack with the game's definitions and two delivery points, and a game manager whose
// configuration has save version 3.
class CareerSaveTest : public CareerTest {
protected:
    // Builds a content pack of its own under the test's data folder. The definitions are copied
    // there so that delivery points can be added beside them without touching the source assets.
    // The base SetUp runs first because the data folder and the manager are used right after it.
    void SetUp() override {
        CareerTest::SetUp();
        const fs::path pack = dataDir() / "pack";
        fs::create_directories(pack / "definitions");
        fs::copy(fs::path(LONGHAUL_ASSETS_DIR) / "definitions", pack / "definitions", fs::copy_options::recursive);
        fs::create_directories(pack / CareerAssetFolders::kDeliveryPoints);
        WritePoint(pack, "NorthDepot");
        WritePoint(pack, "SouthYard");
        Application::SetStreamingAssetsPath(pack.string());
        // Saving stamps this number into the profile as text, so careers written by these tests
        // carry "3" unless a test changes it.
        manager->config.saveVersion = 3;
    }

    // The name goes into the JSON text unescaped, so it must not contain quotes or backslashes. It
    // serves both as the asset's file name and as its display name.
    static void WritePoint(const fs::path& pack, std::string_view name) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before anything loads it.
        std::ofstream(pack / CareerAssetFolders::kDeliveryPoints / (std::string(name) + ".asset.json"))
            << R"({"type": "DeliveryPoint", "fields": {"displayName": ")" << name << R"("}})";
    }

    // Loads a named asset from one of the career folders. A missing asset marks the test as failed
    // but does not stop it: the caller gets the empty reference.
    template <class T>
    static Ref<T> Asset(std::string_view folder, std::string_view name) {
        Ref<T> asset = Resources::Load<T>(std::string(folder) + "/" + std::string(name));
        EXPECT_TRUE(asset) << folder << "/" << name;
        return asset;
    }

    // An owned truck of the definition with a record of every part of every slot; the part at
    // `installed` of each slot is fitted, paint gets its own colours, and one part is left
    // without a position but with a rotation.
    static std::shared_ptr<TruckRecord> OwnedTruck(std::string_view definitionName, std::size_t installed, float seed) {
        auto truck = std::make_shared<TruckRecord>(Asset<TruckDefinition>(CareerAssetFolders::kTrucks, definitionName));
        // The seed goes into several values so that two trucks differ, and records loaded in the
        // wrong order are noticed: seed 1 gives 112.5 of fuel, seed 2 gives 113.5.
        truck->fuel = 111.5f + seed;
        truck->SetPosition(Vector3(seed, 2.0f, -3.5f));
        truck->SetRotation(0.0f, 0.6f, 0.0f, 0.8f);
        ChildNames children;
        children.Add("cab", "Cab" + std::to_string(static_cast<int>(seed)));
        truck->SetChildren(&children);
        truck->damage = 17 + static_cast<int>(seed);
        truck->cachedTopSpeed = 90.25f;
        truck->cachedFuelCapacity = 401.0f + seed;
        truck->cachedEnginePower = 212.5f;
        truck->cachedParameter3 = 3.0f;
        truck->cachedParameter5 = 7501.0f;
        truck->cachedParameter4 = 31.0f;
        truck->available = false;
        // Two pixels far apart are coloured, so a thumbnail that came back blank, shifted or
        // flipped would not compare equal.
        truck->thumbnail->SetPixel(3, 4, Color(1.0f, 0.0f, 0.0f, 1.0f));
        truck->thumbnail->SetPixel(200, 100, Color(0.0f, 0.5f, 1.0f, 1.0f));
        truck->thumbnail->Apply();
        for (const auto& slot : truck->definition->slots) {
            for (std::size_t i = 0; i < slot->parts.size(); ++i) {
                auto part = std::make_shared<TruckPartRecord>(slot->parts[i]);
                // The remainder keeps the index inside slots with fewer parts: `installed` 2 in a
                // slot of two parts fits part 0. Each slot that has parts ends up with exactly one
                // fitted.
                part->installed = i == installed % slot->parts.size();
                if (slot->kind == PartKind::Paint) {
                    // With seed 2 the red of the second colour is 2.0, above the usual range of 0
                    // to 1. Colours are compared exactly after loading, so the value must not be
                    // clamped on the way.
                    part->savedColours = {Color(0.1f, 0.2f, 0.3f, 1.0f), Color(seed, 0.5f, 0.25f, 1.0f),
                                          Color(0.9f, 0.8f, 0.7f, 0.5f)};
                    part->savedMode = 1;
                    part->previewColours = {Color(1.0f, 1.0f, 1.0f, 1.0f)};
                    part->previewMode = 0;
                }
                // The first part of each slot gets a position and the others stay without one, so
                // both kinds of record go through the save.
                if (i == 0) part->SetPosition(Vector3(0.5f, seed, 1.5f));
                truck->parts.push_back(part);
            }
        }
        truck->parts.back()->SetRotation(0.0f, 0.0f, 0.7f, 0.7f);
        // Guards an assumption about the definition: the last slot needs more than one part, or
        // the last record would be the placed first part and the case of a rotation without a
        // position would not be covered.
        EXPECT_FALSE(truck->parts.back()->hasPosition);
        return truck;
    }

    // Builds a job whose values mostly differ from a new job's, so that a field skipped by the
    // save shows up in ExpectSameJob. The three assets must exist in the pack that SetUp makes.
    std::shared_ptr<DeliveryJob> Job(std::string_view cargo, std::string_view from, std::string_view to) const {
        auto job = std::make_shared<DeliveryJob>();
        job->offerExpiry = 1300;
        job->deadline = 2500;
        job->pay = 4321;
        job->cargo = Asset<CargoDefinition>(CareerAssetFolders::kCargo, cargo);
        job->entryIndex = 1;
        job->trailerVariant = 2;
        job->cargoVariant = 0;
        job->distance = 140;
        job->destination = Asset<DeliveryPoint>(CareerAssetFolders::kDeliveryPoints, to);
        job->retained = true;
        job->startTime = 610;
        job->pickup = Asset<DeliveryPoint>(CareerAssetFolders::kDeliveryPoints, from);
        job->spawnPosition = Vector3(1.5f, 2.0f, -3.25f);
        job->spawnRotation = Quaternion(0.0f, 0.28f, 0.0f, 0.96f);
        job->cargoDamage = 12;
        job->trailerAttached = true;
        job->begun = true;
        job->truckIndex = 1;
        job->deliveryState = ParkingKind::SpotKind2;
        job->dropPointIndex = 3;
        job->trackedMinimum = 0.625f;
        job->penalised = true;
        // These two are not saved. They get values here so that the empty id and the false flag of
        // the loaded job prove they were left out.
        job->profileId = "someone";
        job->isTutorial = true;
        return job;
    }

    // The full career: two trucks, two assistants (one without a social id or a job), a begun
    // job, hints, both meters and values off every default.
    void FillProfile() {
        profile->id = "AbCdEfGhIjKlMnOpQrSt";
        profile->saveCount = 7;
        // Must not reach the file: saving replaces the profile's version with the configured one.
        profile->saveVersion = "stale";
        profile->name = "Driver One";
        profile->extraText = "extra";
        profile->saveOrigin = ProfileSaveOrigin::CloudRestore;
        profile->lastSaveTime = "2024-05-01 10:00:00";
        PlayerStats& s = stats();
        s.money = 54321;
        s.secondCurrency = 9;
        s.meterA = 321.5f;
        // The two maxima are not saved, so loaded stats show a new record's 1800 and 2400, not the
        // 1 and 2 set here. Both meters stand far above these small maxima and must still be
        // written unclamped.
        s.meterAMax = 1.0f;
        s.lastSaveSeconds = "123456789";
        s.clock = 777;
        s.selectedTruckIndex = 1;
        s.skillPoints = 4;
        s.experience = 999;
        s.meterB = 1200.25f;
        s.meterBMax = 2.0f;
        profile->trucks = {OwnedTruck("Starter", 1, 1.0f), OwnedTruck("Heavy", 2, 2.0f)};

        auto hired = std::make_shared<AssistantRecord>();
        hired->id = 4;
        hired->name = "Mira";
        hired->socialId = "people.17";
        hired->sharePercent = 25;
        hired->cityIndex = 6;
        hired->job = Job("Timber", "SouthYard", "NorthDepot");
        hired->job->assistantTaken = true;
        hired->state = AssistantState::OnJob;
        hired->dueTime = 29000000;
        hired->fatigue = 9;
        hired->truckIndex = 0;
        // The second assistant has neither a social id nor a job. The missing id has to stay
        // missing, while the missing job is replaced by an empty one during the save.
        auto named = std::make_shared<AssistantRecord>();
        named->id = 5;
        named->name = "Typed Name";
        named->namedByPlayer = true;
        named->job = nullptr;
        named->state = AssistantState::Resting;
        named->truckIndex = -1;
        profile->assistants = {hired, named};

        // This table of two keys replaces the one the profile had. A new profile starts with
        // twelve keys, so loading must not mix those back in.
        SkillLevels levels;
        levels.Add("skill_driving", 2);
        levels.Add("skill_custom", 5);
        profile->SetSkillLevels(&levels);
        profile->currentJob = Job("Fuel", "NorthDepot", "SouthYard");
        profile->GetShownHints()->pageIds = {"first_job", "routes_explained"};
    }

    // Saves the fixture's profile and reads it back with the same settings. The save also changes
    // `profile` itself: it sets the version and puts empty jobs where there were none, so
    // comparisons made afterwards see the completed profile.
    std::shared_ptr<PlayerProfile> SaveAndLoad(const SaveSettings& settings = SaveSettings()) {
        SaveApi::Save(profile, kProfileFile, settings);
        return SaveApi::Load<std::shared_ptr<PlayerProfile>>(kProfileFile, settings);
    }
};

// One way of storing the career. The plain and the block case share type 0 and differ in the
// encrypt flag; the name becomes the last part of the test's name.
struct CipherCase {
    const char* name;
    bool encrypt;
    int encryptionType;
};

class CareerRoundTripTest : public CareerSaveTest, public ::testing::WithParamInterface<CipherCase> {};

TEST_P(CareerRoundTripTest, AFullCareerComesBackFieldByFieldAndTheUnsavedFieldsAsConstructed) {
    FillProfile();
    SaveSettings settings;
    settings.encrypt = GetParam().encrypt;
    settings.encryptionType = GetParam().encryptionType;
    settings.password = "road-trip";
    // Errors are compared with the count before the save, so anything logged while the career was
    // being filled does not matter. Neither saving nor loading a full career may log one.
    const int errorsBefore = CountLog(LogType::Error);

    auto loaded = SaveAndLoad(settings);

    EXPECT_EQ(CountLog(LogType::Error), errorsBefore);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(profile->saveVersion, "3") << "the profile carries the version of its last write";
    EXPECT_EQ(loaded->id, profile->id);
    EXPECT_EQ(loaded->saveCount, 7);
    EXPECT_EQ(loaded->saveVersion, "3");
    EXPECT_EQ(loaded->name, profile->name);
    EXPECT_EQ(loaded->extraText, profile->extraText);
    EXPECT_EQ(loaded->extraKind, profile->extraKind);
    EXPECT_EQ(loaded->saveOrigin, ProfileSaveOrigin::CloudRestore);
    EXPECT_EQ(loaded->lastSaveTime, profile->lastSaveTime);

    const PlayerStats& s = *loaded->GetStats();
    EXPECT_EQ(s.money, 54321);
    EXPECT_EQ(s.secondCurrency, 9);
    EXPECT_EQ(s.meterA, 321.5f);
    EXPECT_EQ(s.lastSaveSeconds, "123456789");
    EXPECT_EQ(s.clock, 777);
    EXPECT_EQ(s.selectedTruckIndex, 1);
    EXPECT_EQ(s.skillPoints, 4);
    EXPECT_EQ(s.experience, 999);
    EXPECT_EQ(s.meterB, 1200.25f);
    EXPECT_EQ(s.meterAMax, 1800.0f) << "not saved";
    EXPECT_EQ(s.meterBMax, 2400.0f) << "not saved";

    ASSERT_EQ(loaded->trucks.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("truck " + std::to_string(i));
        ExpectSameTruck(*loaded->trucks[i], *profile->trucks[i]);
    }
    // The last part of the second truck went in with a rotation but no position. It comes back
    // placed at the origin, and the rotation is lost, because without a position the saved record
    // reports the identity.
    const auto& unplaced = loaded->trucks[1]->parts.back();
    EXPECT_TRUE(unplaced->hasPosition);
    ExpectSameVector(unplaced->GetPosition(), Vector3());
    ExpectSameQuaternion(unplaced->GetRotation(), Quaternion::identity);

    ASSERT_EQ(loaded->assistants.size(), 2u);
    ExpectSameAssistant(*loaded->assistants[0], *profile->assistants[0]);
    ASSERT_TRUE(profile->assistants[1]->job) << "the empty job made for the save is kept";
    ExpectSameAssistant(*loaded->assistants[1], *profile->assistants[1]);
    EXPECT_EQ(loaded->assistants[1]->socialId, std::nullopt);
    EXPECT_TRUE(DeliveryJob::IsEmpty(loaded->assistants[1]->job));

    EXPECT_EQ(loaded->GetSkillLevels(), profile->GetSkillLevels()) << "exactly the saved keys";
    // This key was not in the saved table, so its level reads as 0 and is not filled in from a new
    // profile's table.
    EXPECT_EQ(loaded->GetSkillLevel("skill_handling"), 0);

    ASSERT_TRUE(loaded->currentJob);
    ExpectSameJob(*loaded->currentJob, *profile->currentJob);
    EXPECT_FALSE(DeliveryJob::IsEmpty(loaded->currentJob));
    EXPECT_EQ(loaded->GetShownHints()->pageIds, profile->GetShownHints()->pageIds);
}

// Runs the round trip once for each way of storing. The lambda supplies the suffix of the test
// name, which GoogleTest wants unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Ciphers, CareerRoundTripTest,
                         ::testing::Values(CipherCase{"Plain", false, 0}, CipherCase{"Xor", true, 1},
                                           CipherCase{"Block", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CareerSaveTest, ANewProfileSavesItsDefaultsAndCompletesItselfForTheSave) {
    // This profile comes straight from its constructor, without the fixture's setup. Its 100000 is
    // the record's own default and not the configuration's starting money.
    auto fresh = std::make_shared<PlayerProfile>();
    SaveApi::Save(fresh, kProfileFile);
    auto loaded = SaveApi::Load<std::shared_ptr<PlayerProfile>>(kProfileFile);
    EXPECT_EQ(loaded->GetStats()->money, 100000);
    EXPECT_EQ(loaded->GetStats()->secondCurrency, 5);
    EXPECT_EQ(loaded->GetSkillLevels().Count(), 12u);
    ASSERT_TRUE(fresh->currentJob) << "an empty job stands in for none";
    ASSERT_TRUE(loaded->currentJob);
    EXPECT_TRUE(DeliveryJob::IsEmpty(loaded->currentJob));
    EXPECT_TRUE(loaded->trucks.empty());
    EXPECT_TRUE(loaded->assistants.empty());
    EXPECT_TRUE(loaded->GetShownHints()->pageIds.empty());
}

TEST_F(CareerSaveTest, HintsAreReadOnlyForANonZeroNumericSaveVersion) {
    struct Case {
        const char* savedVersion;
        bool hintsRead;
    };
    // The whole text has to be a number, so "3x" is refused like "abc". Only zero is excluded
    // among the numbers: the negative "-2" still lets the hints be read.
    const Case cases[] = {{"0", false}, {"abc", false}, {"", false}, {"3x", false}, {"3", true}, {"-2", true}};
    profile->GetShownHints()->pageIds = {"first_job"};
    profile->currentJob = std::make_shared<DeliveryJob>();
    // The body of the profile with an empty id: the version text follows the id byte and the
    // int32 save count.
    SaveWriter writer(SaveSettings(SaveLocation::Memory));
    PlayerProfileSaveHandler().Write(*profile, writer);
    const Bytes written = writer.storage().ReadAllBytes();
    // Checks the layout before cutting into it: byte 0 is the length of the empty id, bytes 1 to 4
    // are the save count, byte 5 is the length of the version and byte 6 its single character.
    ASSERT_GE(written.size(), 7u);
    ASSERT_EQ(written[5], 1);
    ASSERT_EQ(written[6], '3');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedVersion);
        const std::string version = c.savedVersion;
        // Builds the same body with another version: the first five bytes, the new length and
        // text, then everything from byte 7 on. For "abc" the result is two bytes longer than the
        // original, for the empty text one byte shorter.
        Bytes bytes(written.begin(), written.begin() + 5);
        bytes.push_back(static_cast<uint8_t>(version.size()));
        bytes.insert(bytes.end(), version.begin(), version.end());
        bytes.insert(bytes.end(), written.begin() + 7, written.end());
        SaveReader reader(bytes, SaveSettings(SaveLocation::Memory));
        // The handler is given the bare body, without the tag and length that surround an entry in
        // a file, just as Write produced it above.
        auto loaded = PlayerProfileSaveHandler().Create(reader);
        EXPECT_EQ(loaded->saveVersion, version);
        EXPECT_EQ(loaded->GetShownHints()->pageIds.size(), c.hintsRead ? 1u : 0u);
    }
}

TEST_F(CareerSaveTest, UnderAConfiguredSaveVersionOfZeroTheHintsAreWrittenButNotReadBack) {
    // The same rule through a complete save and load: the configured 0 is stamped as the text "0",
    // and the loader skips hints for that version.
    manager->config.saveVersion = 0;
    profile->GetShownHints()->pageIds = {"first_job"};
    auto loaded = SaveAndLoad();
    EXPECT_EQ(loaded->saveVersion, "0");
    EXPECT_TRUE(loaded->GetShownHints()->pageIds.empty());
}

// Stands in for the tutorial manager's page list, which lives on a higher floor.
std::vector<std::string> ThreeTutorialPages() { return {"first_job", "routes_explained", "fuel_stop"}; }

TEST_F(CareerSaveTest, ALoadedProfileSharesItsHintsWithTheCloudPreferencesWhateverItsVersion) {
    // The cloud folder and the page query are global settings. Both are set back at the end of the
    // test so that they do not reach into later ones.
    engine::CloudStore::UseFolder(dataDir() / "cloud");
    TutorialProgress::SetPageIdsQuery(&ThreeTutorialPages);
    struct Case {
        int configuredVersion;
        std::vector<std::string> loaded;  // the saved record's ids come first when they are read
    };
    // For version 3 the record's two ids come first and the cloud's fuel_stop is appended. For
    // version 0 the record's ids are not read, so what the cloud knows is all that remains.
    const Case cases[] = {{3, {"first_job", "other", "fuel_stop"}}, {0, {"fuel_stop"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configuredVersion);
        manager->config.saveVersion = c.configuredVersion;
        // Local and cloud preferences are emptied for each case. Otherwise the first_job that
        // loading the first case puts into the cloud would turn up in the second.
        PlayerPrefs::DeleteAll();
        engine::CloudStore::RemoveAll();
        profile->GetShownHints()->pageIds = {"first_job", "other"};
        SaveApi::Save(profile, kProfileFile);
        {
            CloudScope cloud;
            CloudPrefs::SetInt("fuel_stop", 1);  // shown on another device
        }
        auto loaded = SaveApi::Load<std::shared_ptr<PlayerProfile>>(kProfileFile);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetShownHints()->pageIds, c.loaded);
        // Loading works in both directions: ids from the cloud join the record, and ids read from
        // the record are written to the cloud. The second direction is limited to the pages the
        // query lists, so "other" stays in the record alone.
        EXPECT_EQ(CloudPrefs::HasKey("first_job", true), c.configuredVersion != 0) << "a read id reaches the cloud";
        EXPECT_FALSE(CloudPrefs::HasKey("other", true)) << "not a tutorial page";
    }
    TutorialProgress::SetPageIdsQuery(nullptr);
    engine::CloudStore::UseFolder({});
}

TEST_F(CareerSaveTest, SavedAssetNamesThatNoLongerResolveLeaveTheFieldsEmpty) {
    struct Case {
        const char* cargoName;
        LogType logged;
    };
    // A plain name without an asset is expected when content is retired and gives a warning. A
    // name with a path in it is an error and is not followed, even where it would lead to an
    // existing asset such as the Starter truck.
    const Case cases[] = {{"RetiredCargo", LogType::Warning}, {"../trucks/Starter", LogType::Error},
                          {"sub/Fuel", LogType::Error}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cargoName);
        profile->currentJob = Job("Fuel", "NorthDepot", "SouthYard");
        // The asset exists in memory only. Saving stores its name, so loading has to look that
        // name up in the pack and fails to find it.
        auto gone = ScriptableObject::CreateInstance<CargoDefinition>();
        gone->SetName(c.cargoName);
        profile->currentJob->cargo = gone;
        // The log keeps growing over the cases, two of which log at the same level, so each case
        // compares with its own starting count.
        const int before = CountLog(c.logged, "the field is left empty");

        auto loaded = SaveAndLoad();

        EXPECT_EQ(CountLog(c.logged, "the field is left empty"), before + 1);
        ASSERT_TRUE(loaded->currentJob);
        EXPECT_FALSE(loaded->currentJob->cargo);
        // A job without cargo counts as empty, although its pay and pickup have loaded.
        EXPECT_TRUE(DeliveryJob::IsEmpty(loaded->currentJob));
        EXPECT_EQ(loaded->currentJob->pickup, profile->currentJob->pickup) << "the other fields still load";
        EXPECT_EQ(loaded->currentJob->pay, 4321);
    }
}

TEST_F(CareerSaveTest, ATruckWithoutAThumbnailSavesWithABlankOne) {
    auto truck = OwnedTruck("Starter", 0, 1.0f);
    // The record's reference now points to a destroyed texture, which tests as empty. The save has
    // to write a blank picture of the standard size in its place, and the parts of the truck must
    // still load.
    Object::DestroyImmediate(truck->thumbnail);
    profile->trucks = {truck};
    auto loaded = SaveAndLoad();
    ASSERT_EQ(loaded->trucks.size(), 1u);
    const auto& thumbnail = loaded->trucks[0]->thumbnail;
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width(), TruckRecord::kThumbnailWidth);
    EXPECT_EQ(thumbnail->height(), TruckRecord::kThumbnailHeight);
    EXPECT_EQ(loaded->trucks[0]->parts.size(), truck->parts.size());
}

TEST_F(CareerSaveTest, AMissingRecordFailsTheSaveAndLeavesTheFileAsItWas) {
    FillProfile();
    SaveApi::Save(profile, kProfileFile);
    // The bytes of the whole file are kept, so the check after the failed save also covers
    // anything stored around the profile.
    const Bytes before = SaveApi::LoadRaw(kProfileFile);
    // The null record is last, behind two complete trucks, so the save fails after much of the
    // career has been gone through. The changed name below would reveal a partly replaced file.
    profile->trucks.push_back(nullptr);
    profile->name = "Changed";
    EXPECT_THROW(SaveApi::Save(profile, kProfileFile), SaveException);
    EXPECT_EQ(SaveApi::LoadRaw(kProfileFile), before);
    EXPECT_EQ(SaveApi::Load<std::shared_ptr<PlayerProfile>>(kProfileFile)->name, "Driver One");
}

TEST_F(CareerSaveTest, ATruncatedProfileIsAFormatError) {
    FillProfile();
    SaveApi::Save(profile, kProfileFile);
    Bytes bytes = SaveApi::LoadRaw(kProfileFile);
    // Cuts to a quarter, to half and to two bytes short of the end. Each cut is taken from the
    // bytes read once above, so the cuts do not add up. The last one shows that even a nearly
    // complete file is refused.
    for (std::size_t keep : {bytes.size() / 4, bytes.size() / 2, bytes.size() - 2}) {
        SCOPED_TRACE(keep);
        SaveApi::SaveRaw(std::span<const uint8_t>(bytes.data(), keep), kProfileFile);
        EXPECT_THROW(SaveApi::Load<std::shared_ptr<PlayerProfile>>(kProfileFile), SaveException);
    }
}

TEST_F(CareerSaveTest, TheAssistantsListIsAnObjectFileOfItsRecords) {
    FillProfile();
    const fs::path file = dataDir() / "slots" / "assistants.bin";
    // Saving the list also gives the second assistant the empty job it lacked, in the caller's own
    // record. The comparison below reads that job.
    ObjectFile::Save(profile->assistants, file);
    const AssistantList loaded = ObjectFile::Load<AssistantList>(file);
    ASSERT_EQ(loaded.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) ExpectSameAssistant(*loaded[i], *profile->assistants[i]);

    const Bytes whole = ObjectFile::Encode(profile->assistants);
    const Bytes cut(whole.begin(), whole.end() - 3);
    EXPECT_THROW(ObjectFile::Decode<AssistantList>(cut), SaveFormatException);
    // The copied list shares its records with the profile but has its own length, so the null
    // added here leaves the profile's list alone.
    AssistantList holed = profile->assistants;
    holed.push_back(nullptr);
    EXPECT_THROW(ObjectFile::Save(holed, file), SaveException);
    EXPECT_EQ(ObjectFile::Load<AssistantList>(file).size(), 2u) << "the failed save left the file whole";
}

TEST_F(CareerSaveTest, TheStatsEntryHasItsFixedBytes) {
    // Pins the stored form of the stats byte for byte: changing the order, the width or the type
    // name of a saved field breaks this test, and careers already stored would no longer match the
    // layout.
    auto record = std::make_shared<PlayerStats>();
    // Integers are stored in four bytes with the lowest first: 1234 is 0x04D2 and appears as D2 04
    // 00 00.
    record->money = 1234;
    record->secondCurrency = 7;
    record->meterA = 1.5f;
    // Text is stored as a length followed by its characters, so "42" takes three bytes.
    record->lastSaveSeconds = "42";
    record->clock = 9;
    record->selectedTruckIndex = 1;
    record->skillPoints = 2;
    record->experience = 300;
    record->meterB = 0.25f;
    SaveApi::Save(record, "stats.sav?tag=s");
    // Marker, tag "s", body length, no built-in key, the hash of "PlayerStats", the nine fields
    // in order, the end byte.
    EXPECT_EQ(HexOf(SaveApi::LoadRaw("stats.sav")),
              "7E 01 73 29 00 00 00 FF 15 8D C6 CA"
              " D2 04 00 00 07 00 00 00 00 00 C0 3F 02 34 32 09 00 00 00 01 00 00 00 02 00 00 00 2C 01 00 00"
              " 00 00 80 3E 7B");
}

TEST_F(CareerSaveTest, TheRecordHandlersHoldTheLastSlotsOfTheTableWithoutKeys) {
    const char* expected[] = {"AssistantRecord", "DeliveryJob", "TruckPartRecord", "PlayerStats",
                              "TruckRecord",     "PlayerProfile", "ShownHintsRecord"};
    const auto handlers = SaveTypeTable::Handlers();
    // Needed before the index below: with fewer than seven handlers the unsigned subtraction would
    // wrap around to a huge number.
    ASSERT_GE(handlers.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        // Counts from the end of the table: with i at 0 this is the seventh handler from the last.
        // Handlers may be added before these seven without affecting the test, but not after or
        // between them.
        const auto& handler = handlers[handlers.size() - 7 + i];
        EXPECT_EQ(handler->typeName(), expected[i]);
        // 255 means the type has no built-in key. An entry then names its type by the hash of the
        // type name, so renaming one of these types would cut it off from careers already stored.
        EXPECT_EQ(handler->key(), 255);
        EXPECT_EQ(handler->hash(), SaveTypeTable::HashString(std::string_view(expected[i])));
    }
}

// A loaded truck owns its thumbnail: loading a career again and again must not pile up textures.
TEST_F(CareerSaveTest, RepeatedLoadsKeepTheLiveObjectCount) {
    profile->trucks = {OwnedTruck("Starter", 0, 1.0f), OwnedTruck("Starter", 1, 2.0f)};
    SaveApi::Save(profile, kProfileFile);
    // The profile goes out of scope when the lambda returns, and its trucks with it. An ASSERT
    // that fails here leaves the lambda, not the test.
    auto loadAndDrop = [] {
        auto loaded = SaveApi::Load<std::shared_ptr<PlayerProfile>>(kProfileFile);
        ASSERT_EQ(loaded->trucks.size(), 2u);
        ASSERT_TRUE(loaded->trucks[0]->thumbnail);
        // The sprite made from the thumbnail is one more live object, which has to disappear
        // together with the record.
        loaded->trucks[1]->GetThumbnailSprite();
    };
    // The first load also brings in shared assets that stay loaded. Counting starts after it, so
    // that only objects left behind by further loads can change the number.
    loadAndDrop();
    Frames(1);
    const size_t afterOne = ObjectRegistry::LiveCount();
    for (int i = 0; i < 40; ++i) loadAndDrop();
    // Objects released by the records are destroyed with the frame, so the count is taken after
    // one has passed, here as well as for the first number.
    Frames(1);
    EXPECT_EQ(ObjectRegistry::LiveCount(), afterOne);
}

// A shared asset put in as the thumbnail stays when the record goes; a copy owns nothing.
TEST_F(CareerSaveTest, ATruckRecordDestroysOnlyWhatItOwns) {
    Ref<Texture2D> shared = Object::Create<Texture2D>(4, 4);
    Ref<Texture2D> blank;
    {
        TruckRecord truck(Asset<TruckDefinition>(CareerAssetFolders::kTrucks, "Starter"));
        // Keeps a second reference to the texture the constructor made, so that its fate can be
        // followed after the record has let go of it.
        blank = truck.thumbnail;
        {
            // Copying a record shares the texture but not the ownership. If the copy owned it too,
            // the end of the inner block would take the picture away from the original.
            TruckRecord copy = truck;
            EXPECT_EQ(copy.thumbnail, blank);
        }
        // Destruction is put off to the frame, so without this step the check could pass before a
        // wrongly destroyed texture was gone.
        Frames(1);
        EXPECT_TRUE(blank) << "the copy owned none of it";
        // Ownership stays with the texture the constructor made and does not pass to whatever the
        // field holds later. When the record goes, the blank texture goes with it and the shared
        // one stays.
        truck.thumbnail = shared;
    }
    Frames(1);
    EXPECT_FALSE(blank);
    EXPECT_TRUE(shared);
}

// Careers written by earlier builds, one file per save version the loader reads: each loads field
// by field into the career it was written from (the fixture's FillProfile, thumbnails included).
struct GoldenCareer {
    // The file's name in the `save` folder of the test data, and the version text stored inside
    // it.
    const char* file;
    const char* saveVersion;
};

class CareerGoldenTest : public CareerSaveTest, public ::testing::WithParamInterface<GoldenCareer> {
protected:
    // Reads a stored career from the folder named by LONGHAUL_TEST_DATA, or from tests/data below
    // the working directory if that is unset. A file that cannot be read fails the test and gives
    // empty bytes, so the caller carries on without a crash.
    static Bytes GoldenFile(const char* name) {
        const char* dir = std::getenv("LONGHAUL_TEST_DATA");
        auto bytes = FileUtil::ReadAllBytes(fs::path(dir ? dir : "tests/data") / "save" / name);
        EXPECT_TRUE(bytes) << bytes.error();
        return bytes ? *bytes : Bytes();
    }
    Bytes GoldenBytes() const { return GoldenFile(GetParam().file); }

    // The bytes as the store's profile file of kStoreId, loaded by the store. The stored career's
    // job has a deadline for a longer trip than its distance gives at the content's job scale,
    // which the store's range check refuses; at a job scale of 1 it is one an offer can have.
    ProfileLoadResult LoadInStore(const Bytes& bytes) const {
        // Changes the manager's configuration and not a copy, so the scale also applies to
        // everything the test does after this call.
        manager->config.distanceScale = 1.0f;
        fs::create_directories(dataDir() / kStoreId);
        // Replaces whatever the store's file held, so a test can call this again to start over
        // from the same bytes.
        EXPECT_TRUE(FileUtil::WriteAllBytes(dataDir() / kStoreId / SaveStore::kProfileFileName, bytes));
        return SaveStore::TryLoadProfile(kStoreId, SaveStore::kProfileFileName, false);
    }
    Bytes StoredBytes() const {
        auto bytes = FileUtil::ReadAllBytes(dataDir() / kStoreId / SaveStore::kProfileFileName);
        EXPECT_TRUE(bytes) << bytes.error();
        return bytes ? *bytes : Bytes();
    }

    // Names the folder the store keeps this career in. A profile saved by the store has to carry
    // the same id for the save to land in this file.
    static constexpr const char* kStoreId = "abcdefghij0123456789";
};

TEST_P(CareerGoldenTest, AStoredCareerLoadsFieldByField) {
    // Fills the profile in memory as the expected career. It is not saved in this test, so its
    // second assistant still has no job, and only the first assistant can be compared with
    // ExpectSameAssistant.
    FillProfile();
    const char* dir = std::getenv("LONGHAUL_TEST_DATA");
    const fs::path golden = fs::path(dir ? dir : "tests/data") / "save" / GetParam().file;
    auto bytes = FileUtil::ReadAllBytes(golden);
    ASSERT_TRUE(bytes) << bytes.error();
    fs::create_directories(dataDir() / "careers");
    // The bytes are put where kProfileFile points, so the stored career goes through the same
    // loading path as one saved by a test.
    ASSERT_TRUE(FileUtil::WriteAllBytes(dataDir() / "careers" / "career.sav", *bytes));
    const int errorsBefore = CountLog(LogType::Error);

    auto loaded = SaveApi::Load<std::shared_ptr<PlayerProfile>>(kProfileFile);

    EXPECT_EQ(CountLog(LogType::Error), errorsBefore);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->saveVersion, GetParam().saveVersion);
    EXPECT_EQ(loaded->id, profile->id);
    EXPECT_EQ(loaded->name, profile->name);
    EXPECT_EQ(loaded->lastSaveTime, profile->lastSaveTime);
    const PlayerStats& s = *loaded->GetStats();
    EXPECT_EQ(s.money, 54321);
    EXPECT_EQ(s.clock, 777);
    EXPECT_EQ(s.selectedTruckIndex, 1);
    EXPECT_EQ(s.meterB, 1200.25f);
    ASSERT_EQ(loaded->trucks.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("truck " + std::to_string(i));
        ExpectSameTruck(*loaded->trucks[i], *profile->trucks[i]);
        EXPECT_EQ(loaded->trucks[i]->thumbnail->GetPixels32(), profile->trucks[i]->thumbnail->GetPixels32());
    }
    ASSERT_EQ(loaded->assistants.size(), 2u);
    ExpectSameAssistant(*loaded->assistants[0], *profile->assistants[0]);
    EXPECT_EQ(loaded->GetSkillLevels(), profile->GetSkillLevels());
    ASSERT_TRUE(loaded->currentJob);
    ExpectSameJob(*loaded->currentJob, *profile->currentJob);
    EXPECT_EQ(loaded->GetShownHints()->pageIds, profile->GetShownHints()->pageIds);
}

// A career written before trucks wore saves back through the profile entry to the very bytes it
// was read from, and the store loads it with every truck as new.
TEST_P(CareerGoldenTest, AStoredCareerSavesBackItsBytesAndItsTrucksAreAsNew) {
    const Bytes golden = GoldenBytes();
    fs::create_directories(dataDir() / "careers");
    const fs::path file = dataDir() / "careers" / "career.sav";
    ASSERT_TRUE(FileUtil::WriteAllBytes(file, golden));
    // Saving stamps the configured version, so it has to equal the one in the stored career. With
    // the fixture's 3 the version text alone would make the bytes differ.
    manager->config.saveVersion = std::stoi(GetParam().saveVersion);
    auto loaded = SaveApi::Load<std::shared_ptr<PlayerProfile>>(kProfileFile);
    ASSERT_TRUE(loaded);
    SaveApi::Save(loaded, kProfileFile);
    // Compares the whole file, so neither a new field nor a changed default may find its way into
    // the profile entry of these older careers.
    EXPECT_EQ(HexOf(SaveApi::LoadRaw(kProfileFile)), HexOf(golden));

    const ProfileLoadResult stored = LoadInStore(golden);
    ASSERT_EQ(stored.status, ProfileLoadStatus::Loaded) << stored.error;
    ASSERT_EQ(stored.profile->trucks.size(), 2u);
    // These careers hold no condition for any truck, and the store reads that absence as a new
    // truck.
    for (const auto& truck : stored.profile->trucks) EXPECT_EQ(truck->condition, TruckRecord::kNewCondition);
}

// Runs both tests of the class for each stored version, under the names Version1 and Version2.
INSTANTIATE_TEST_SUITE_P(SaveVersions, CareerGoldenTest,
                         ::testing::Values(GoldenCareer{"career_v1.sav", "1"}, GoldenCareer{"career_v2.sav", "2"}),
                         [](const auto& info) { return "Version" + std::string(info.param.saveVersion); });

// The store keeps a worn truck's condition in an entry of its own after the profile's: a career
// saved before trucks wore gains only that entry when a truck wears, and loses it again when the
// truck is as new, so its other bytes stay what they were.
class StoredConditionTest : public CareerGoldenTest {
protected:
    void SetUp() override {
        CareerGoldenTest::SetUp();
        // The version of the stored career the tests of this class start from.
        manager->config.saveVersion = 2;
        // A fixed clock makes whatever a save takes from the time the same in each save, which
        // comparing their bytes depends on.
        TimeUtil::SetLocalClock([] { return std::int64_t{1'709'294'400} * 1'000'000; });
    }

    // Saves again under the save count of the save before, so that the bytes compare.
    Bytes SaveAgain(const std::shared_ptr<PlayerProfile>& p) {
        // A save raises the count by one, so taking one off first leaves the stored number as it
        // was. Without this the profile entry would differ in each save.
        --p->saveCount;
        EXPECT_TRUE(SaveStore::GetInstance().SaveProfile(p));
        return StoredBytes();
    }
};

TEST_F(StoredConditionTest, AWornTrucksConditionAddsOnlyItsOwnEntryAndSurvivesTheLoad) {
    const ProfileLoadResult stored = LoadInStore(GoldenFile("career_v2.sav"));
    ASSERT_EQ(stored.status, ProfileLoadStatus::Loaded) << stored.error;
    auto p = stored.profile;
    // The stored career carries an id of its own. Without the change the save would go to another
    // folder and StoredBytes would read the untouched file.
    p->SetId(kStoreId);
    ASSERT_TRUE(SaveStore::GetInstance().SaveProfile(p));
    // The reference is a save made by the store and not the stored career itself, because the
    // store adds a digest entry to the profile's.
    const Bytes asNew = StoredBytes();
    {
        SaveReader reader(Bytes(asNew), SaveSettings(SaveLocation::Memory));
        // With both trucks as new there is no conditions entry at all, not one filled with 100s.
        EXPECT_EQ(reader.GetTags(), (std::vector<std::string>{"profile", "profileDigest"}));
    }

    p->trucks[1]->condition = 62.5f;
    const Bytes worn = SaveAgain(p);
    // Makes sure the file has grown before its first asNew.size() bytes are copied; on a shorter
    // one the iterator would run past the end.
    ASSERT_GT(worn.size(), asNew.size());
    // The digest entry lies inside the part that must not change, so it does not cover the
    // conditions that follow it.
    EXPECT_EQ(HexOf(Bytes(worn.begin(), worn.begin() + static_cast<std::ptrdiff_t>(asNew.size()))), HexOf(asNew))
        << "the entries before the conditions keep their bytes";
    {
        SaveReader reader(Bytes(worn), SaveSettings(SaveLocation::Memory));
        EXPECT_EQ(reader.GetTags(), (std::vector<std::string>{"profile", "profileDigest", "truckConditions"}));
    }
    ProfileLoadResult again = SaveStore::TryLoadProfile(kStoreId, SaveStore::kProfileFileName, false);
    ASSERT_EQ(again.status, ProfileLoadStatus::Loaded) << again.error;
    // The entry holds a value for each truck, not just the worn one, so the first truck reads 100
    // from it.
    EXPECT_EQ(again.profile->trucks[0]->condition, 100.0f);
    EXPECT_EQ(again.profile->trucks[1]->condition, 62.5f);

    // Repaired, the truck is as new again and the entry of the earlier save is not carried over.
    p->trucks[1]->condition = TruckRecord::kNewCondition;
    // Once the last worn truck is as new, the file shrinks back to exactly the reference bytes,
    // since the save leaves out the entry that the file on disk still had.
    EXPECT_EQ(HexOf(SaveAgain(p)), HexOf(asNew));
    again = SaveStore::TryLoadProfile(kStoreId, SaveStore::kProfileFileName, false);
    ASSERT_EQ(again.status, ProfileLoadStatus::Loaded) << again.error;
    EXPECT_EQ(again.profile->trucks[1]->condition, TruckRecord::kNewCondition);
}

// A conditions entry that does not fit the trucks, or holds a value no truck can have, makes the
// file damaged like any other bad value, with the reason named.
TEST_F(StoredConditionTest, ADamagedConditionsEntryMakesTheFileUnreadableNamingWhy) {
    const Bytes golden = GoldenFile("career_v2.sav");
    struct Case {
        const char* name;
        std::vector<float> conditions;
        // Part of the error text the case must produce; null marks a case that has to load.
        const char* named;
    };
    // The number of values must equal the number of trucks, and each value must lie from 0 to 100
    // with both ends allowed, which the last case shows. Not-a-number gets its own case because
    // its comparisons come out false: a check that only asks for "below 0" or "above 100" would
    // let it through.
    const Case cases[] = {
        {"one value for two trucks", {50.0f}, "holds 1 values for 2 trucks"},
        {"three values for two trucks", {50.0f, 50.0f, 50.0f}, "holds 3 values for 2 trucks"},
        {"above new", {150.0f, 50.0f}, "the condition 150 of truck 0 (0 to 100)"},
        {"below nothing", {50.0f, -1.0f}, "the condition -1 of truck 1"},
        {"not a number", {std::nanf(""), 50.0f}, "of truck 0 (0 to 100)"},
        {"worn out and as new", {0.0f, 100.0f}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called for its effect on the file: it puts the stored career back, so the entry written
        // for the previous case is gone.
        LoadInStore(golden);
        // Adds the entry beside the profile's and leaves the others in place. The path is spelled
        // out here and has to name the same file that the store loads on the next line.
        SaveApi::SaveList(c.conditions, std::string(kStoreId) + "/profile.sav?tag=truckConditions");
        const ProfileLoadResult result = SaveStore::TryLoadProfile(kStoreId, SaveStore::kProfileFileName, false);
        if (!c.named) {
            ASSERT_EQ(result.status, ProfileLoadStatus::Loaded) << result.error;
            EXPECT_EQ(result.profile->trucks[0]->condition, c.conditions[0]);
            continue;
        }
        // One bad value makes the whole career unreadable; the store does not drop the entry and
        // carry on with new trucks.
        EXPECT_EQ(result.status, ProfileLoadStatus::Unreadable);
        EXPECT_NE(result.error.find(c.named), std::string::npos) << result.error;
    }
}

}  // namespace
}  // namespace longhaul::test
