/*
 * Runs a delivery job to its end by each route the game offers: a direct call, the event hub and
 * the summary window. The fixture first builds what an ending touches, namely a navigation
 * manager, route markers and a truck, then StartJob fills in a job, a route and perhaps a trailer.
 * After the ending the tests compare money, job, trailer, route, markers, announcements and save
 * requests with their state before it. A last test reuses the fixture for the job preview, which
 * shows a route without taking the job.
 */
#include <gtest/gtest.h>

#include "support/GameFixture.h"
#include "game/career/GameServices.h"
#include "game/career/JobBoard.h"
#include "game/flow/JobCompletion.h"
#include "game/ui/DeliverySummaryWindow.h"
#include "game/ui/UIWindowManager.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/world/NavigationManager.h"
#include "game/world/RouteMarker.h"

namespace longhaul::test {
namespace {

// The completed counter runs on through a whole test, so tests that end several jobs compare it
// with a value taken just before each ending instead of with a fixed number.
class JobCompletionTest : public JobsTest {
protected:
    void SetUp() override {
        JobsTest::SetUp();
        navigation = GameObject::Create("Navigation")->AddComponent<NavigationManager>();
        startIcon = AddMarker<RouteStartMarker>("RouteStart");
        endIcon = AddMarker<RouteEndMarker>("RouteEnd");
        manager->playerTruck = GameObject::Create("Truck")->AddComponent<PlayerTruckController>();
        GameEvents::AddOnJobCompleted([this] { ++completed; });
    }

    // Returns the icon and not the marker, because showing or hiding a marker is checked through
    // the active state of its icon.
    template <class Marker>
    static Ref<GameObject> AddMarker(const std::string& name) {
        auto marker = GameObject::Create(name)->AddComponent<Marker>();
        marker->icon = GameObject::Create(name + "Icon");
        return marker->icon;
    }

    // A current job with a route shown and its trailer spawned (and coupled when asked).
    void StartJob(int pay, bool withTrailer, bool coupled) {
        auto job = MakeOffer(depot, yardNear, timber);
        job->pay = pay;
        // This flag is only the job's own note of the coupling; the real one is made by Couple
        // below. Both follow the same argument, so they agree as long as a coupled job is also
        // given a trailer.
        job->trailerAttached = coupled;
        profile->currentJob = job;
        navigation->routePoints = {Vector3(0.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f)};
        navigation->routeReady = true;
        navigation->routeLength = 10.0f;
        // Without a trailer, manager->trailer keeps whatever it held. In the fee test that is the
        // trailer destroyed by the case before, which already tests false.
        if (withTrailer) {
            manager->trailer = GameObject::Create("Trailer");
            if (coupled) manager->playerTruck->Couple(manager->trailer);
        }
    }

    JobCompletion& completion = GameServices::GetJobCompletion();
    Ref<NavigationManager> navigation;
    Ref<GameObject> startIcon, endIcon;
    int completed = 0;
};

TEST_F(JobCompletionTest, EndingAJobChargesTheFeeOnRequestAndClearsTrailerRouteAndMarkers) {
    struct Case {
        const char* what;
        int charge;
        int pay;
        bool trailer;
        bool coupled;
        int moneyChange;
    };
    // The fee is one and a half times the pay, in whole money: 3000 costs 4500, and 1001 gives
    // 1501.5, of which 1501 is taken. The odd pay is there to pin the rounding.
    const Case cases[] = {
        {"cancelled with a coupled trailer", 1, 3000, true, true, -4500},
        {"ended without the fee", 0, 3000, true, true, 0},
        {"trailer spawned, never coupled", 1, 1001, true, false, -1501},
        {"no trailer", 1, 1000, false, false, -1500},
    };
    for (const Case& c : cases) {
        // Uncoupling in an earlier case leaves this false until the truck has driven away, and the
        // truck stands still here. Without the reset the next coupled case could not couple its
        // trailer.
        manager->playerTruck->couplingAllowed = true;
        stats().money = 1000;  // the fee may take the money below zero
        StartJob(c.pay, c.trailer, c.coupled);
        // Held separately, so the check below is about the trailer object itself, whatever the
        // ending does with the manager's field. No frame runs before that check: here the trailer
        // has to be gone as soon as the call returns.
        const Ref<GameObject> trailer = manager->trailer;
        const int savesBefore = saveRequests;
        const int completedBefore = completed;

        completion.EndCurrentJob(c.charge);

        EXPECT_EQ(stats().money, 1000 + c.moneyChange) << c.what;
        EXPECT_TRUE(DeliveryJob::IsEmpty(profile->currentJob)) << c.what;
        // An ended job leaves an empty job object in the profile, not null.
        ASSERT_TRUE(profile->currentJob) << c.what;
        EXPECT_FALSE(trailer) << c.what;
        // couplingAllowed serves as the trace of Uncouple, which switches it off. It must stay on
        // when the trailer was never coupled.
        EXPECT_EQ(manager->playerTruck->couplingAllowed, !c.coupled) << c.what << ": uncoupled only when coupled";
        EXPECT_FALSE(navigation->routeReady) << c.what << ": the route is cleared";
        EXPECT_EQ(navigation->routeLength, 0.0f) << c.what;
        EXPECT_FALSE(startIcon->activeSelf()) << c.what;
        EXPECT_FALSE(endIcon->activeSelf()) << c.what;
        EXPECT_EQ(completed, completedBefore + 1) << c.what;
        EXPECT_EQ(saveRequests, savesBefore + 1) << c.what;
    }
}

TEST_F(JobCompletionTest, EndingWithoutAJobOnlyAnnouncesAndSaves) {
    StartJob(3000, true, false);
    // A job without cargo counts as no job, even though the object, its pay, the trailer and the
    // route are still there. The fee is requested below and must still not be charged, and the
    // very same job object has to remain in the profile.
    profile->currentJob->cargo = {};
    const auto job = profile->currentJob;
    stats().money = 1000;

    completion.EndCurrentJob(1);

    EXPECT_EQ(stats().money, 1000);
    EXPECT_EQ(profile->currentJob, job);
    EXPECT_TRUE(manager->trailer);
    EXPECT_TRUE(navigation->routeReady);
    EXPECT_EQ(navigation->routePoints.size(), 2u);
    EXPECT_TRUE(startIcon->activeSelf());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(saveRequests, 1);
}

TEST_F(JobCompletionTest, WithoutAProfileNothingHappens) {
    // A missing profile stops the ending before the announcement and the save, unlike an empty
    // job, which still gets both.
    manager->profile = nullptr;
    completion.EndCurrentJob(1);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(saveRequests, 0);
    EXPECT_GT(CountLog(LogType::Error, "JobCompletion.EndCurrentJob"), 0);
}

TEST_F(JobCompletionTest, TheCancelButtonsAndTheTruckPickerEndTheJobThroughTheHub) {
    struct Case {
        bool charge;
        int moneyChange;
    };
    for (const Case& c : {Case{true, -4500}, Case{false, 0}}) {
        stats().money = 10000;
        StartJob(3000, false, false);
        // The flag passed with the event decides on the fee: with true, 10000 falls to 5500; with
        // false it stays at 10000. The test never calls the completion itself, so the ending has
        // to come from its subscription to the hub.
        GameEvents::GetInstance()->RaiseOnActiveTruckChanged(c.charge);
        EXPECT_EQ(stats().money, 10000 + c.moneyChange) << c.charge;
        EXPECT_TRUE(DeliveryJob::IsEmpty(profile->currentJob)) << c.charge;
    }
}

TEST_F(JobCompletionTest, TheSummaryStepShowsTheReportAndDropsTheTrailerAtTheEndOfTheFrame) {
    Ref<UIWindowManager> windows = GameObject::Create("Windows")->AddComponent<UIWindowManager>();
    Ref<DeliverySummaryWindow> summary = GameObject::Create("Summary")->AddComponent<DeliverySummaryWindow>();
    // The summary step finds its window by this name in the manager's list, so without the entry
    // it would have nothing to show.
    windows->windows.push_back({std::string(DeliverySummaryWindow::kWindowName), summary});
    StartJob(3000, true, false);
    const int money = stats().money;
    const Ref<GameObject> trailer = manager->trailer;
    completion.ShowSummary(ParkingKind::NoSpot);
    EXPECT_TRUE(summary->visible);
    EXPECT_TRUE(summary->collected);
    // The money is booked by the time the call returns, and by exactly the net amount the window
    // reports.
    EXPECT_EQ(stats().money, money + summary->netMoney);
    EXPECT_TRUE(DeliveryJob::IsEmpty(profile->currentJob));
    // The job and the markers go at once, but the trailer outlives the call and disappears only
    // when the frame finishes. Compare EndCurrentJob, which removes it immediately.
    EXPECT_TRUE(trailer);
    EXPECT_FALSE(startIcon->activeSelf());
    EXPECT_FALSE(endIcon->activeSelf());
    Frames(1);
    EXPECT_FALSE(trailer);
}

TEST_F(JobCompletionTest, WithoutASummaryWindowTheSummaryStepLogsOnceAndKeepsTrailerAndJob) {
    // The first round has no entry for the window at all. The second has one under the right name
    // but of the plain base type, so a match by name alone is not enough.
    for (bool wrongType : {false, true}) {
        SCOPED_TRACE(wrongType);
        Ref<UIWindowManager> windows = GameObject::Create("Windows")->AddComponent<UIWindowManager>();
        if (wrongType) windows->windows.push_back({std::string(DeliverySummaryWindow::kWindowName), GameObject::Create("Other")->AddComponent<UIWindow>()});
        StartJob(3000, true, false);
        const auto job = profile->currentJob;
        const Ref<GameObject> trailer = manager->trailer;
        // The log keeps the first round's error, so each round counts from its own start.
        const int errors = CountLog(LogType::Error, "JobCompletion.ShowSummary");
        completion.ShowSummary(ParkingKind::NoSpot);
        Frames(1);
        EXPECT_EQ(CountLog(LogType::Error, "JobCompletion.ShowSummary"), errors + 1);
        EXPECT_TRUE(trailer);
        EXPECT_EQ(profile->currentJob, job);
        // Destroyed at once and not at the end of a frame, so the second round starts with its own
        // window manager and trailer as the only ones.
        Object::DestroyImmediate(windows->gameObject());
        Object::DestroyImmediate(trailer);
    }
}

}  // namespace
}  // namespace longhaul::test

namespace longhaul::test {
namespace {

using JobPreviewTest = JobCompletionTest;

TEST_F(JobPreviewTest, SelectingAJobShowsItsMarkersAndAsksForTheMapRouteOnly) {
    auto job = MakeOffer(depot, yardNear, timber);
    // The marker heights 7 and 3 are there to be dropped: the request has to carry both points at
    // height 0, while the end marker is placed at its own height.
    depot->markerPosition = Vector3(0.0f, 7.0f, 5000.0f);
    yardNear->markerPosition = Vector3(100.0f, 3.0f, -4000.0f);
    const std::shared_ptr<DeliveryJob> current = profile->currentJob;
    std::shared_ptr<DeliveryJob> announced;
    GameEvents::AddOnRouteComputed([&announced](std::shared_ptr<DeliveryJob> j) { announced = j; });
    // Switched off first, so finding the icons active afterwards proves that the selection turned
    // them on.
    startIcon->SetActive(false);
    endIcon->SetActive(false);

    GameServices::GetJobBoard().SelectJob(job);
    ASSERT_TRUE(NavigationManager::lastRequest);
    const NavigationManager::RouteRequestRecord& r = *NavigationManager::lastRequest;
    EXPECT_EQ(r.mode, 1);
    EXPECT_TRUE(r.force);
    EXPECT_EQ(r.start, Vector3(0.0f, 0.0f, 5000.0f));
    EXPECT_EQ(r.goal, Vector3(100.0f, 0.0f, -4000.0f));
    EXPECT_EQ(r.pointSpacing, 40.0f);
    EXPECT_EQ(r.arrivalDistance, 50.0f);
    EXPECT_EQ(announced, job);
    EXPECT_EQ(profile->currentJob, current) << "a preview does not take the job";
    EXPECT_TRUE(startIcon->activeSelf());
    EXPECT_TRUE(endIcon->activeSelf());
    Ref<RouteEndMarker> end = RouteEndMarker::GetInstance();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->transform()->position(), Vector3(100.0f, end->height, -4000.0f));

    // The record is static and would still hold the first request, which would then pass for a new
    // one.
    NavigationManager::lastRequest.reset();
    job->destination = nullptr;
    GameServices::GetJobBoard().SelectJob(job);
    EXPECT_FALSE(NavigationManager::lastRequest) << "a job without destination is not previewed";
}

}  // namespace
}  // namespace longhaul::test
