/*
 * Checks how the manager reacts when the game scene is announced, when a job starts and when it is
 * asked to couple a trailer. A test first sets up the truck, the trailer and the current job, then
 * raises the event directly or calls the manager, without going through a scene load. The
 * fixture's own handlers record what the manager raises in return, and saves are counted beside
 * them. The outcome depends mainly on the job's state: a begun job is started again and its
 * trailer coupled, while an offer is announced again as the current job.
 */
#include <gtest/gtest.h>

#include "support/GameFixture.h"
#include "game/career/ShownHintsRecord.h"
#include "game/ui/TutorialManager.h"
#include "support/TutorialFixture.h"
#include "game/ui/UIWindowManager.h"

namespace longhaul::test {
namespace {

// Fixture that listens to the events the manager is expected to raise. Its counters and lists
// start empty for each test, so an exact size also proves that nothing was announced twice.
class GameSceneReadyTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The first drive page has to exist before the scene is announced, as the first test
        // expects it among the shown hints afterwards.
        test::CreateTutorials({GameManager::kFirstDrivePage});
        tokens.jobStarted = TruckEvents::AddOnJobStarted([this] { ++jobStarted; });
        tokens.teleport = TruckEvents::AddOnTeleportRequested([this](Ref<GameObject> target) { teleported.push_back(target); });
        tokens.state = GameEvents::AddOnJobStateChanged([this](ParkingKind kind) { states.push_back(kind); });
        tokens.changed = GameEvents::AddOnCurrentJobChanged([this](std::shared_ptr<DeliveryJob> job) { changed.push_back(job); });
        SaveStore::AddOnSaved([this] { ++saves; });
        Time::SetTimeScale(0.0f);  // the loading screens keep the game paused
    }
    // These four handlers capture the fixture, while the events are static and outlive it. One
    // left registered would write into a destroyed object when a later test raises its event.
    void TearDown() override {
        TruckEvents::RemoveOnJobStarted(tokens.jobStarted);
        TruckEvents::RemoveOnTeleportRequested(tokens.teleport);
        GameEvents::RemoveOnJobStateChanged(tokens.state);
        GameEvents::RemoveOnCurrentJobChanged(tokens.changed);
        FlowTest::TearDown();
    }
    void RaiseGameSceneReady() { GameEvents::GetInstance()->RaiseOnGameSceneReady(); }

    // Hands the trailer to the manager as the job trailer but does not couple it. Coupling shows
    // up separately, in the truck's trailer and in the job's flag.
    Ref<GameObject> MakeTrailer(const Vector3& position, const Quaternion& rotation) {
        Ref<GameObject> object = GameObject::Create("Trailer");
        object->transform()->SetPositionAndRotation(position, rotation);
        manager->trailer = object;
        return object;
    }

    struct {
        HandlerToken jobStarted, teleport, state, changed;
    } tokens;
    int jobStarted = 0;
    int saves = 0;
    std::vector<Ref<GameObject>> teleported;
    std::vector<ParkingKind> states;
    std::vector<std::shared_ptr<DeliveryJob>> changed;
};

TEST_F(GameSceneReadyTest, ABegunJobWithItsTrailerCoupledIsResumedAndItsTrailerAndStateReannounced) {
    PlacePlayerTruck();
    Ref<GameObject> trailer = MakeTrailer(Vector3(0, 0, -12), Quaternion::identity);
    auto job = MakeCurrentOffer(0);
    // This is the state of a trip that was under way: begun, with the trailer already flagged as
    // coupled. That flag is why coupling again below causes no save.
    job->begun = true;
    job->trailerAttached = true;
    job->deliveryState = ParkingKind::SpotKind2;
    stats().SetClock(40);

    RaiseGameSceneReady();
    EXPECT_EQ(jobStarted, 1) << "begun again";
    // The start time is taken afresh from the clock, so with the clock at 40 it becomes 40 plus
    // the configured margin, whatever it was before.
    EXPECT_EQ(job->startTime, 40 + manager->config.jobTimeMargin());
    EXPECT_EQ(manager->playerTruck->trailer, trailer) << "the job start re-couples the trailer";
    ASSERT_EQ(teleported.size(), 1u);
    EXPECT_EQ(teleported[0], trailer);
    EXPECT_EQ(states, std::vector<ParkingKind>{ParkingKind::SpotKind2});
    EXPECT_EQ(profile->currentJob, job) << "a begun job is never dropped";
    EXPECT_EQ(saves, 0) << "neither the second begin nor the second coupling saves";
    EXPECT_TRUE(manager->GetTripFlag());
    // Set-up left the time scale at 0, so a value of 1 shows that the announcement itself ended
    // the pause.
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(manager->IsPaused());
    EXPECT_TRUE(profile->GetShownHints()->Contains(GameManager::kFirstDrivePage));
}

TEST_F(GameSceneReadyTest, ABegunJobCouplesItsTrailerFirstAndIsNotTeleportedWithoutOne) {
    PlacePlayerTruck();
    auto job = MakeCurrentOffer(0);
    // The trailer flag is left unset and no trailer is made, so the job start has nothing to
    // couple. The start must still be raised.
    job->begun = true;
    RaiseGameSceneReady();
    EXPECT_EQ(jobStarted, 1);
    EXPECT_FALSE(job->trailerCoupled());
    EXPECT_TRUE(teleported.empty()) << "no trailer was coupled";
    EXPECT_TRUE(states.empty());

    // With its trailer there, the second begin couples it (and saves once), then it is teleported.
    Ref<GameObject> trailer = MakeTrailer(Vector3(), Quaternion::identity);
    // The second announcement finds the same job with its flag still unset. Coupling now sets it,
    // and that change is what leads to the single save, unlike in the test above where the flag
    // was set beforehand.
    RaiseGameSceneReady();
    EXPECT_TRUE(job->trailerCoupled());
    EXPECT_EQ(saves, 1);
    ASSERT_EQ(teleported.size(), 1u);
    EXPECT_EQ(teleported[0], trailer);
    EXPECT_TRUE(states.empty()) << "state 0 is not announced";
}

TEST_F(GameSceneReadyTest, AnOfferedJobIsActivatedAgainAndNothingIsBegun) {
    PlacePlayerTruck();
    // The job is left as an offer that has not begun, which leads to the current job being
    // announced again instead of a job start.
    auto job = MakeCurrentOffer(100000);
    RaiseGameSceneReady();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], job);
    EXPECT_EQ(jobStarted, 0);
    EXPECT_FALSE(job->begun);
    EXPECT_TRUE(manager->GetTripFlag());
}

TEST_F(GameSceneReadyTest, WithoutADrivingTruckTheSelectedTruckIsPlacedFirst) {
    // No truck is placed beforehand, so the handler has to create one from the profile's selected
    // record and fill in the object, its controller and the current truck together.
    RaiseGameSceneReady();
    ASSERT_TRUE(manager->truckObject);
    ASSERT_TRUE(manager->playerTruck);
    EXPECT_EQ(manager->playerTruck->gameObject(), manager->truckObject);
    EXPECT_TRUE(manager->truckObject->GetComponent<VehicleChassis>());
    EXPECT_EQ(manager->currentTruck, profile->GetTrucks()[0]);
    EXPECT_TRUE(changed.empty()) << "an empty job is left alone";
    EXPECT_TRUE(manager->GetTripFlag());
}

TEST_F(GameSceneReadyTest, WithoutAProfileOrATruckTheTripStillStartsAndTheFaultIsLogged) {
    // An empty list with index -1 leaves nothing to select. The handler logs this and carries on,
    // so the player is not left in a paused scene.
    profile->trucks.clear();
    stats().SetSelectedTruckIndex(-1);
    RaiseGameSceneReady();
    EXPECT_FALSE(manager->truckObject);
    EXPECT_EQ(CountLog(LogType::Error, "no truck to place"), 1);

    manager->profile = nullptr;
    // The first announcement already set the flag. It is cleared here so that the check below
    // proves the second announcement sets it again without a profile.
    manager->tripActive = false;
    RaiseGameSceneReady();
    EXPECT_EQ(CountLog(LogType::Error, "there is no current profile"), 1);
    EXPECT_TRUE(manager->GetTripFlag());
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

// ---- coupling the job trailer ------------------------------------------------------------

TEST_F(GameSceneReadyTest, CouplingAtTheJobStartFlagsTheJobAndSavesOnceForTheJob) {
    PlacePlayerTruck(Vector3(100, 0, 0), Quaternion::Euler(0, 90, 0));
    // The trailer stands half a unit from the truck and is turned 60 degrees away from it. That is
    // near enough for its pose to be restored after coupling; the next test uses 5 units, which is
    // not.
    const Vector3 trailerPosition(100.5f, 0, 0);
    const Quaternion trailerRotation = Quaternion::Euler(0, 30, 0);
    Ref<GameObject> trailer = MakeTrailer(trailerPosition, trailerRotation);
    auto job = MakeCurrentOffer(0);
    job->begun = true;

    TruckEvents::GetInstance()->RaiseOnJobStarted();
    EXPECT_TRUE(job->trailerCoupled());
    EXPECT_EQ(manager->playerTruck->trailer, trailer);
    EXPECT_EQ(trailer->transform()->position(), trailerPosition) << "the trailer's pose is put back";
    EXPECT_EQ(trailer->transform()->rotation(), trailerRotation);
    EXPECT_EQ(saves, 1);

    // The job is flagged as coupled by now, so starting it again couples without a state change
    // and without another save.
    TruckEvents::GetInstance()->RaiseOnJobStarted();
    EXPECT_EQ(saves, 1) << "a second coupling for the same job does not save again";
}

TEST_F(GameSceneReadyTest, ATrailerFarFromTheHitchStaysCoupledAtTheHitch) {
    PlacePlayerTruck(Vector3(100, 0, 0), Quaternion::Euler(0, 90, 0));
    Ref<GameObject> trailer = MakeTrailer(Vector3(105, 0, 0), Quaternion::Euler(0, 30, 0));
    MakeCurrentOffer(0)->begun = true;
    TruckEvents::GetInstance()->RaiseOnJobStarted();
    EXPECT_EQ(manager->playerTruck->trailer, trailer);
    // The trailer ends up with the truck's position and its 90 degree heading instead of its own
    // 105 and 30, because its old pose was too far away to be put back.
    EXPECT_LT(Vector3::Distance(trailer->transform()->position(), Vector3(100, 0, 0)), 1e-4f);
    EXPECT_LT(Quaternion::Angle(trailer->transform()->rotation(), Quaternion::Euler(0, 90, 0)), 0.01f);
    EXPECT_EQ(CountLog(LogType::Log, "stays coupled at the hitch"), 1);
}

TEST_F(GameSceneReadyTest, CouplingWithoutATrailerOrATruckIsRefusedWithAnErrorLine) {
    auto job = MakeCurrentOffer(0);
    PlacePlayerTruck();
    manager->CoupleTrailerAtStart();
    EXPECT_EQ(CountLog(LogType::Error, "there is no job trailer"), 1);

    MakeTrailer(Vector3(), Quaternion::identity);
    // The trailer exists by now, so the missing truck is the one reason left for a refusal.
    // Destroying it immediately makes it gone before the next call.
    Object::DestroyImmediate(manager->truckObject);
    manager->CoupleTrailerAtStart();
    EXPECT_EQ(CountLog(LogType::Error, "there is no player truck"), 1);
    EXPECT_FALSE(job->trailerCoupled());
    EXPECT_EQ(saves, 0);
}

// ---- what the manager listens to --------------------------------------------------------

TEST_F(GameSceneReadyTest, TheManagerListensWhileEnabledOnly) {
    struct Listened {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; they read
        // the static events.
        int (*count)();
    };
    const Listened events[] = {
        {"relocate requested", [] { return GameEvents::OnRelocateRequested.Count(); }},
        {"job state changed", [] { return GameEvents::OnJobStateChanged.Count(); }},
        {"clock tick", [] { return GameEvents::OnGameClockTick.Count(); }},
        {"game scene ready", [] { return GameEvents::OnGameSceneReady.Count(); }},
        {"window opened", [] { return UIWindowManager::OnWindowOpened.Count(); }},
        {"window closed", [] { return UIWindowManager::OnWindowClosed.Count(); }},
        {"job started", [] { return TruckEvents::OnJobStarted.Count(); }},
        {"job cancel requested", [] { return GameEvents::OnJobCancelRequested.Count(); }},
    };
    // The baseline is measured because the manager need not be the sole listener: the fixture
    // itself listens to the job start and the job state. Disabling must therefore lower each count
    // by exactly one, not bring it to zero.
    std::vector<int> enabledCounts;
    for (const Listened& e : events) enabledCounts.push_back(e.count());
    manager->SetEnabled(false);
    for (size_t i = 0; i < std::size(events); ++i) {
        SCOPED_TRACE(events[i].name);
        EXPECT_EQ(events[i].count(), enabledCounts[i] - 1);
    }
}

}  // namespace
}  // namespace longhaul::test
