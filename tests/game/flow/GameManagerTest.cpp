/*
 * Covers what the game manager does on each clock tick and around the life of a profile: two
 * growing meters with their warnings, the lapse of an offer not yet begun, truck record lookup,
 * the saved truck pose, the way back to the menu and the first start. Most tests call the manager
 * directly or tick a disabled clock by hand, so that each step is exact. Results are read from the
 * profile's stats, the events, the collected toasts and the log. Several tests replace the
 * profile, the truck or the manager itself, so the order of set-up and first frame matters.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/GameFixture.h"
#include "game/flow/GameClock.h"
#include "game/core/SettingsStore.h"
#include "game/ui/TutorialManager.h"
#include "support/TutorialFixture.h"
#include "game/vehicle/TruckPoseRecorder.h"
#include "game/world/WorldManager.h"
#include "game/career/ShownHintsRecord.h"
#include "platform/io/Screen.h"
#include "platform/io/SystemInfo.h"
#include "platform/scene/SceneManager.h"

namespace longhaul::test {
namespace {

// ---- meters -----------------------------------------------------------------------------

class MeterTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        aToken = MeterEvents::AddOnMeterAChanged([this](float r) { aRatios.push_back(r); });
        bToken = MeterEvents::AddOnMeterBChanged([this](float r) { bRatios.push_back(r); });
    }
    // Both handlers capture this and append to its vectors, so they go before the fixture does.
    void TearDown() override {
        MeterEvents::RemoveOnMeterAChanged(aToken);
        MeterEvents::RemoveOnMeterBChanged(bToken);
        FlowTest::TearDown();
    }
    std::vector<float> aRatios, bRatios;
    HandlerToken aToken, bToken;
};

TEST_F(MeterTest, MeterAGrowsFasterAsMeterBFillsPastSixtyPercent) {
    struct Case {
        float bShare;  // of meterBMax
        float expectedAGrowth;
    };
    // Above a share of 0.6 the expected growth follows 1 + 1.25 * (share - 0.6): a share of 0.8
    // gives 1.25 and a full meter 1.5. The share is the one before this tick adds to meter B;
    // otherwise the 0.6 case would already grow by more than 1.
    const Case cases[] = {{0.0f, 1.0f}, {0.3f, 1.0f}, {0.6f, 1.0f}, {0.8f, 1.25f}, {1.0f, 1.5f}};
    // The meters need a player truck to move at all.
    PlacePlayerTruck();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bShare);
        stats().meterA = 100.0f;
        stats().meterB = c.bShare * stats().meterBMax;
        const float bBefore = stats().meterB;
        manager->OnClockTick();
        EXPECT_FLOAT_EQ(stats().meterA - 100.0f, c.expectedAGrowth);
        EXPECT_FLOAT_EQ(stats().meterB, std::min(bBefore + 1.0f, stats().meterBMax)) << "meter B grows by 1 up to its maximum";
    }
}

TEST_F(MeterTest, MeterAOneTickFromItsMaximumStopsThereAndIsNoLongerAnnounced) {
    PlacePlayerTruck();
    // Half a unit is less than the smallest growth of one tick, so the step has to be cut off at
    // the maximum. The one announcement then carries the ratio 1.
    stats().meterA = stats().meterAMax - 0.5f;
    manager->OnClockTick();
    EXPECT_EQ(stats().meterA, stats().meterAMax);
    ASSERT_EQ(aRatios.size(), 1u);
    EXPECT_FLOAT_EQ(aRatios[0], 1.0f);

    manager->OnClockTick();
    EXPECT_EQ(stats().meterA, stats().meterAMax);
    EXPECT_EQ(aRatios.size(), 1u) << "a full meter is neither changed nor announced";
    EXPECT_EQ(bRatios.size(), 2u) << "meter B goes on";
}

TEST_F(MeterTest, WithoutAPlayerTruckTheMetersStandStillButAnOfferStillLapses) {
    stats().meterA = 10.0f;
    stats().meterB = 20.0f;
    // An expiry of 0 is already below clock plus margin, so one tick is enough. The lapse does not
    // depend on the truck, unlike the meters.
    MakeCurrentOffer(0);
    manager->OnClockTick();
    EXPECT_EQ(stats().meterA, 10.0f);
    EXPECT_EQ(stats().meterB, 20.0f);
    EXPECT_TRUE(aRatios.empty());
    EXPECT_TRUE(DeliveryJob::IsEmpty(profile->currentJob));
    EXPECT_EQ(toasts, std::vector<int>{GameManager::kOfferExpiredToastId});
}

TEST_F(MeterTest, AMeterPastFortyPercentShowsTheWarningVariantThatFitsTheJob) {
    test::CreateTutorials({GameManager::kMeterAPage, GameManager::kMeterATrailerPage, GameManager::kMeterBPage,
                           GameManager::kMeterBTrailerPage});
    PlacePlayerTruck();
    const ShownHintsRecord& shown = *profile->GetShownHints();

    // The limit is strict and is checked after the meter has grown: exactly 40 % shows nothing
    // yet, and the growth of this tick carries it over.
    stats().meterA = 0.4f * stats().meterAMax;  // not above 40 % until this tick
    manager->OnClockTick();
    EXPECT_TRUE(shown.Contains(GameManager::kMeterAPage));
    // Marking both variants means that coupling a trailer later does not bring up the same warning
    // a second time. The record therefore cannot tell which page was displayed, and the log is
    // counted for that.
    EXPECT_TRUE(shown.Contains(GameManager::kMeterATrailerPage)) << "the other variant is marked shown";
    EXPECT_EQ(CountLog(LogType::Log, std::string(GameManager::kMeterAPage)), 1);
    EXPECT_EQ(CountLog(LogType::Log, std::string(GameManager::kMeterATrailerPage)), 0);

    // The expiry is far ahead so that the offer does not lapse during the tick and take the
    // trailer flag with it.
    MakeCurrentOffer(100000)->trailerAttached = true;
    stats().meterB = 0.5f * stats().meterBMax;
    manager->OnClockTick();
    EXPECT_EQ(CountLog(LogType::Log, std::string(GameManager::kMeterBTrailerPage)), 1) << "a coupled trailer picks the second page";
    EXPECT_EQ(CountLog(LogType::Log, std::string(GameManager::kMeterBPage)), 1) << "only the trailer variant was shown";
    EXPECT_TRUE(shown.Contains(GameManager::kMeterBPage));
}

// ---- the lapse of an offer that was not begun -------------------------------------------

class OfferExpiryTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        clearedToken = GameEvents::AddOnJobCleared([this] { ++cleared; });
        clock = GameObject::Create("Clock")->AddComponent<GameClock>();
        // Disabled before any frame runs, so the career clock moves by one for each Tick call and
        // by nothing else.
        clock->SetEnabled(false);  // ticked by hand
    }
    void TearDown() override {
        GameEvents::RemoveOnJobCleared(clearedToken);
        FlowTest::TearDown();
    }
    int margin() const { return manager->config.jobTimeMargin(); }

    Ref<GameClock> clock;
    int cleared = 0;
    HandlerToken clearedToken;
};

TEST_F(OfferExpiryTest, TheOfferLapsesOnTheFirstTickAtWhichItsExpiryIsBelowClockPlusMargin) {
    ASSERT_EQ(margin(), manager->config.clockStartOffset) << "the margin and the clock's start offset are one field";
    stats().SetClock(100);
    // With a margin m the expiry is 105 + m. Tick advances the clock before the check, so the
    // first tick already compares against 101 + m.
    const int expiry = 100 + margin() + 5;
    auto offer = MakeCurrentOffer(expiry);
    // Ticks bring the clock to 101 ... 105: expiry >= clock + margin, the offer stays.
    for (int i = 0; i < 5; ++i) {
        clock->Tick();
        ASSERT_EQ(profile->currentJob, offer) << "tick " << i + 1 << ", clock " << stats().GetClock();
    }
    EXPECT_EQ(offer->offerDeadline(), stats().GetClock() + margin()) << "equality does not lapse";
    EXPECT_EQ(cleared, 0);
    EXPECT_TRUE(toasts.empty());

    clock->Tick();  // clock 106: expiry is one below clock + margin
    // The lapse puts a different, empty job in place and does not set the pointer to null, so
    // listeners that read currentJob afterwards still find a job object.
    ASSERT_NE(profile->currentJob, offer);
    ASSERT_TRUE(profile->currentJob);
    EXPECT_TRUE(DeliveryJob::IsEmpty(profile->currentJob));
    EXPECT_FALSE(profile->currentJob->cargo);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(toasts, std::vector<int>{GameManager::kOfferExpiredToastId});

    clock->Tick();
    EXPECT_EQ(cleared, 1) << "an empty job does not lapse again";
    EXPECT_EQ(toasts.size(), 1u);
}

TEST_F(OfferExpiryTest, ABegunJobOrAJobWithoutCargoNeverLapses) {
    // An expiry this far back would lapse on the first tick, so the begun flag alone keeps the
    // job.
    auto begun = MakeCurrentOffer(-1000);
    begun->begun = true;
    for (int i = 0; i < 10; ++i) clock->Tick();
    EXPECT_EQ(profile->currentJob, begun);

    auto noCargo = MakeCurrentOffer(-1000);
    // The job is not begun and long expired; the missing cargo is what marks it as empty and
    // exempts it.
    noCargo->cargo = nullptr;
    clock->Tick();
    EXPECT_EQ(profile->currentJob, noCargo);

    profile->currentJob = nullptr;  // a profile not saved yet carries no job
    clock->Tick();
    EXPECT_EQ(cleared, 0);
    EXPECT_TRUE(toasts.empty());
}

// ---- truck records ----------------------------------------------------------------------

TEST_F(FlowTest, IndexOfTruckRecordFindsListedRecordsAndGivesMinusOneForOthers) {
    auto second = std::make_shared<TruckRecord>();
    profile->trucks.push_back(second);
    // Built exactly like the second record, so the two differ by identity alone. A lookup that
    // compared contents would wrongly find it at index 1.
    auto stranger = std::make_shared<TruckRecord>();

    struct Case {
        const char* name;
        std::shared_ptr<TruckRecord> record;
        bool withProfile;
        int expected;
    };
    const Case cases[] = {
        {"first", profile->GetTrucks()[0], true, 0},
        {"second", second, true, 1},
        {"not in the list", stranger, true, -1},
        {"null", nullptr, true, -1},
        {"no profile", second, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->profile = c.withProfile ? profile : nullptr;
        // The log keeps growing over the cases, so each case looks at the difference. Every failed
        // lookup, including null and a missing profile, adds exactly one error.
        const int errorsBefore = CountLog(LogType::Error, "not in the current profile's truck list");
        EXPECT_EQ(manager->IndexOfTruckRecord(c.record), c.expected);
        EXPECT_EQ(CountLog(LogType::Error, "not in the current profile's truck list") - errorsBefore, c.expected < 0 ? 1 : 0);
    }
}

TEST_F(FlowTest, GetTruckRecordFallsBackForMinusOneAndRefusesIndicesOutsideTheList) {
    auto second = std::make_shared<TruckRecord>();
    profile->trucks.push_back(second);
    EXPECT_EQ(manager->GetTruckRecord(1), second);
    // Minus one is what a failed index lookup gives, and here it falls back to the first record
    // with an error in the log. Other negative indices throw, while indices at or past the end
    // give null.
    EXPECT_EQ(manager->GetTruckRecord(-1), profile->GetTrucks()[0]);
    EXPECT_EQ(CountLog(LogType::Error, "index -1"), 1);
    EXPECT_EQ(manager->GetTruckRecord(2), nullptr) << "at the end";
    EXPECT_EQ(manager->GetTruckRecord(7), nullptr) << "past the end";
    EXPECT_THROW(manager->GetTruckRecord(-2), std::out_of_range);

    profile->trucks.clear();
    EXPECT_EQ(manager->GetTruckRecord(0), nullptr);
    // The fallback needs a first record; with an empty list there is none, so the call throws
    // where index 0 just gives null.
    EXPECT_THROW(manager->GetTruckRecord(-1), std::out_of_range);

    manager->profile = nullptr;
    // The missing profile is checked before the index, so the same -1 that threw above now gives
    // null.
    EXPECT_EQ(manager->GetTruckRecord(-1), nullptr);
}

TEST_F(FlowTest, GetSelectedTruckRotationDestroysTheSpawnedTruckAndReadsTheSavedPose) {
    auto truck = profile->GetTrucks()[0];
    EXPECT_EQ(manager->GetSelectedTruckRotation(), Quaternion::identity) << "no pose stored";

    truck->SetPosition(Vector3(1, 2, 3));
    const Quaternion turned = Quaternion::Euler(0, 90, 0);
    truck->SetRotation(turned);
    // Reading the rotation has a side effect: it removes the truck spawned for display. Callers
    // must not expect spawnedTruck to survive the call.
    manager->spawnedTruck = GameObject::Create("ShowroomTruck");
    EXPECT_EQ(manager->GetSelectedTruckRotation(), turned);
    // Lets a frame pass, because a destroyed object may stay until the frame ends.
    Frames(1);
    EXPECT_FALSE(manager->spawnedTruck);
}

// The pose recorder on the player truck keeps the selected record's saved pose absolute and
// current; it records nothing without a selected truck, once the truck's tracking flag is cleared,
// or without a world manager.
TEST_F(FlowTest, ThePoseRecorderKeepsTheSelectedTrucksAbsolutePoseInItsRecord) {
    // Each setup other than Plain takes away one condition that recording needs.
    enum class Setup { Plain, NoneSelected, FlagCleared, NoWorld };
    struct Case {
        const char* name;
        Setup setup;
        bool recorded;
    };
    const Case cases[] = {
        {"selected truck", Setup::Plain, true},
        {"no truck selected", Setup::NoneSelected, false},
        {"tracking flag cleared", Setup::FlagCleared, false},
        {"no world manager", Setup::NoWorld, false},
    };
    const Vector3 scenePosition(10.0f, 1.0f, 5.0f);
    const Quaternion heading = Quaternion::Euler(0.0f, 30.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = std::make_shared<TruckRecord>();
        profile->trucks = {record};
        profile->GetStats()->SetSelectedTruckIndex(c.setup == Setup::NoneSelected ? -1 : 0);
        Ref<WorldManager> world;
        if (c.setup != Setup::NoWorld) {
            world = GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
            // The origin is moved before the truck is placed, so scene and absolute position
            // differ from the start: (10, 1, 5) in the scene is (110, 1, 5) in the world. Without
            // this shift a recorder that stored scene positions would pass.
            world->ShiftOrigin(Vector3(100.0f, 0.0f, 0.0f));
        }
        Ref<GameObject> truck = PlacePlayerTruck(scenePosition, heading);
        truck->AddComponent<TruckPoseRecorder>();
        // This has to come after PlacePlayerTruck, since the flag belongs to the truck that call
        // put into the manager.
        if (c.setup == Setup::FlagCleared) manager->playerTruck->ClearFirstTimeFlag();
        const int errorsBefore = CountLog(LogType::Error, "TruckPoseRecorder");
        Frames(2);
        // Two frames have run, so one error shows that the missing world is reported once and not
        // on every frame.
        EXPECT_EQ(CountLog(LogType::Error, "TruckPoseRecorder") - errorsBefore, c.setup == Setup::NoWorld ? 1 : 0);
        EXPECT_EQ(record->hasPosition, c.recorded);
        if (c.recorded) {
            const Vector3 absolute = scenePosition + Vector3(100.0f, 0.0f, 0.0f);
            EXPECT_LT(Vector3::Distance(record->GetPosition(), absolute), 1e-4f);
            EXPECT_LT(Quaternion::Angle(record->GetRotation(), heading), 1e-2f);
            // A shift to the truck moves the standing truck in the scene, not in the world.
            world->ShiftOrigin(truck->transform()->position());
            // The scene position and the total shift have both changed, but their sum must again
            // be (110, 1, 5). The tolerance below is wider because another shift has been added in
            // floating point.
            Frames(1);
            EXPECT_LT(Vector3::Distance(record->GetPosition(), absolute), 1e-3f);
        }
        Object::DestroyImmediate(truck);
        // A world left behind would serve the next case as well and spoil the one that needs none.
        if (world) Object::DestroyImmediate(world->gameObject());
    }
}

// ---- profile, trip and the way back to the menu ------------------------------------------

TEST_F(FlowTest, SetProfileAnnouncesTheLoadedProfile) {
    int loaded = 0;
    // The check inside the handler fixes the order: listeners may read the new profile from the
    // manager while they are being notified.
    auto token = GameEvents::AddOnProfileLoaded([&] {
        ++loaded;
        EXPECT_EQ(manager->profile->GetName(), "Second") << "stored before the announcement";
    });
    auto other = std::make_shared<PlayerProfile>();
    other->SetName("Second");
    manager->SetProfile(other);
    GameEvents::RemoveOnProfileLoaded(token);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(manager->profile, other);
}

TEST_F(FlowTest, ExitToMenuAnnouncesItLoadsTheMenuAndEndsTheTrip) {
    bool menuBuilt = false;
    // The menu scene is built by a callback instead of a file, which lets the test see that it was
    // really loaded.
    SceneManager::SetBuildList({{std::string(GameManager::kMenuSceneName), {}, [&] { menuBuilt = true; }}});
    // Manager and hub are kept over the scene change, since the flag is read from the manager
    // after the load.
    Object::DontDestroyOnLoad(manager->gameObject());
    Object::DontDestroyOnLoad(GameObject::Find("GameEvents"));
    bool tripDuringAnnouncement = false;
    // Listeners still see the trip as active; the flag is cleared only after they have been told.
    auto token = GameEvents::AddOnExitingToMenu([&] { tripDuringAnnouncement = manager->GetTripFlag(); });
    manager->tripActive = true;

    manager->ExitToMenu();
    GameEvents::RemoveOnExitingToMenu(token);
    EXPECT_TRUE(tripDuringAnnouncement);
    EXPECT_TRUE(menuBuilt);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), GameManager::kMenuSceneName);
    ASSERT_TRUE(manager);
    EXPECT_FALSE(manager->GetTripFlag());
}

TEST_F(FlowTest, ExitToMenuFromAManagerThatIsNotKeptLeavesNothingDangling) {
    SceneManager::SetBuildList({{std::string(GameManager::kMenuSceneName), {}, [] {}}});
    // The load takes effect inside this call and destroys the manager along with its scene.
    // Whatever ExitToMenu does after loading must therefore first make sure that its own object
    // still exists.
    manager->ExitToMenu();
    EXPECT_FALSE(manager) << "the manager went with its scene";
}

// ---- start-up -----------------------------------------------------------------------------

TEST_F(FlowTest, StartChoosesTheQualityOnTheFirstRunOnlyAndKeepsTheScreenAwake) {
    // Set before the first frame because Start reads it: 1000 MB is under the 1025 MB limit and
    // gives level 0.
    SystemInfo::SetSystemMemorySize(1000);
    Frames(1);
    EXPECT_EQ(PlayerPrefs::GetInt(GameManager::kFirstRunKey), 1);
    EXPECT_EQ(SettingsStore::GetQualityLevel(), 0) << "below 1025 MB";
    EXPECT_EQ(Screen::sleepTimeout, SleepTimeout::NeverSleep);

    // The memory size is still 1000, so a second choice would bring the level back to 0. Staying
    // at 2 shows that the stored key prevents it.
    SettingsStore::ApplyQualityLevel(2);
    Ref<GameManager> again = GameObject::Create("Again")->AddComponent<GameManager>();
    Frames(1);
    EXPECT_EQ(SettingsStore::GetQualityLevel(), 2) << "not chosen again once the first-run key exists";
}

TEST_F(FlowTest, StartInstallsTheTestProfileOnlyWhenConfigured) {
    struct Case {
        bool flag;
        bool expectTestProfile;
    };
    // The flag takes effect in debug builds only, so the second expectation depends on how the
    // tests were built.
    for (const Case c : {Case{false, false}, Case{true, Debug::isDebugBuild()}}) {
        SCOPED_TRACE(c.flag);
        Object::DestroyImmediate(manager->gameObject());
        // Each case needs a fresh manager, because Start runs once per component. The flag is set
        // after the component is added and before the frame that runs Start.
        manager = GameObject::Create("GameManager")->AddComponent<GameManager>();
        manager->config.useTestProfile() = c.flag;
        int loaded = 0;
        // SetProfile does announce, so a count of 0 shows that the test profile is put in place by
        // another path.
        auto token = GameEvents::AddOnProfileLoaded([&] { ++loaded; });
        Frames(1);
        GameEvents::RemoveOnProfileLoaded(token);
        EXPECT_EQ(manager->profile != nullptr, c.expectTestProfile);
        if (manager->profile) {
            EXPECT_EQ(manager->profile->GetStats()->money, GameConfig::kDebugProfileMoney);
        }
        EXPECT_EQ(loaded, 0) << "the test profile is installed without an announcement";
    }
}

}  // namespace
}  // namespace longhaul::test
