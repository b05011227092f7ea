/*
 * Tests route searches that run on a worker thread while the main thread goes on changing the
 * world. A probe called inside the search loop lets a test hold the worker at a known point, act
 * on the main thread, and then release or cancel the search. A finished route is taken over on the
 * main thread during later frames, which is why the tests wait or step frames before reading the
 * results. The manager's static members, such as the running flag and the last request, are shared
 * by the tests and the worker.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "game/core/FrameStepping.h"
#include "game/world/RouteMarker.h"
#include "game/world/WorldManager.h"
#include "support/NavigationFixture.h"

namespace longhaul::test {
namespace {

class RouteWorkerTest : public NavigationTest {
protected:
    // Holds the next search in its step loop until released or cancelled.
    void HoldSearches() {
        // The probe runs on the worker, so it talks to the test through atomics only. It must also
        // watch for a cancel request: a caller that cancels and then joins the worker would
        // otherwise wait forever for a release that does not come.
        NavigationManager::searchStepProbe = [this] {
            held.store(true);
            while (!release.load() && !NavigationManager::SearchCancelRequested()) std::this_thread::yield();
        };
    }
    // Returns once the worker is inside its step loop. Install the probe and request a route
    // first, or this spins without end. The flag is not lowered again, so it marks only the first
    // hold in a test.
    void WaitUntilHeld() {
        while (!held.load()) std::this_thread::yield();
    }

    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
};

TEST_F(RouteWorkerTest, ARouteCompletesFromItsSnapshotWhileTheTilesAreDestroyed) {
    HoldSearches();
    RequestRoute();
    WaitUntilHeld();
    // The search is still held here, so it has to finish from data copied beforehand; reading
    // lanes out of the destroyed tiles would be a use after free.
    for (const Ref<GameObject>& tile : tiles) Object::DestroyImmediate(tile);
    release.store(true);
    WaitForRoute();

    ASSERT_TRUE(navigation->routeReady) << NavigationManager::searchRunning.load() << " " << bool(navigation->routeCoroutine);
    EXPECT_EQ(navigation->path.size(), 3u) << "lanes 0 to 3";
    // The goal, the points of lanes 3, 2, 1 and of lane 0 ahead of the truck, then the start.
    ASSERT_GT(navigation->routePoints.size(), 30u);
    // The points run from the goal back to the start, so the front is the destination and the back
    // is the truck's position.
    EXPECT_EQ(navigation->routePoints.front(), Vector3(395.0f, navigation->routeLineHeight, 0.0f));
    EXPECT_EQ(navigation->routePoints.back(), Vector3(5.0f, navigation->routeLineHeight, 0.0f));
    ASSERT_EQ(announced.size(), 1u);
    // The announced length is the spacing times the number of gaps, which is one less than the
    // number of points: 40 points at 10 m would announce 390.
    EXPECT_EQ(announced[0], int(10.0f * float(navigation->routePoints.size() - 1)));
}

TEST_F(RouteWorkerTest, AClearedSearchNeverComesBack) {
    // A complete route comes first, so that clearing has a drawn line and a length to remove as
    // well as a running search.
    RequestRoute();
    WaitForRoute();
    ASSERT_TRUE(navigation->routeReady);
    ASSERT_GT(drivingLine->positionCount(), 0);

    HoldSearches();
    RequestRoute(5.0f);
    WaitUntilHeld();
    NavigationManager::ClearRoute();
    EXPECT_FALSE(NavigationManager::searchRunning.load()) << "the worker was cancelled and joined";
    // Gives a late result several frames in which it could wrongly be taken over.
    Frames(5);

    EXPECT_FALSE(navigation->routeReady);
    EXPECT_EQ(navigation->routeLength, 0.0f);
    EXPECT_FALSE(drivingLine->enabled());
    EXPECT_EQ(drivingLine->positionCount(), 0);
    ASSERT_FALSE(announced.empty());
    // Clearing announces a length of zero, which tells listeners that the route is gone.
    EXPECT_EQ(announced.back(), 0);
}

TEST_F(RouteWorkerTest, TwoForcedRequestsInAFrameBuildAndAnnounceOnlyTheSecond) {
    std::vector<bool> runningAtReset;
    // Records at each reset of the route lists whether a worker is running. The worker may be
    // using those lists, so a reset is allowed only when the value is false.
    NavigationManager::routeListsResetProbe = [&] { runningAtReset.push_back(NavigationManager::searchRunning.load()); };
    HoldSearches();
    RequestRoute(10.0f);
    WaitUntilHeld();
    release.store(true);  // the second request's search runs free
    RequestRoute(5.0f, 300.0f);
    WaitForRoute();

    EXPECT_EQ(runningAtReset, (std::vector<bool>{false, false})) << "the first worker ended before the second reset";
    // The first search may end by release or by cancellation, but its result must not be announced
    // in either case.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], int(5.0f * float(navigation->routePoints.size() - 1)));
    EXPECT_EQ(navigation->routePoints.front().x, 300.0f);
}

TEST_F(RouteWorkerTest, AFrameSteppedRunTakesTheRouteOverOnTheNextFrameHoweverSlowTheSearch) {
    FrameStepping::Set(true);
    std::atomic<int> steps{0};
    NavigationManager::searchStepProbe = [&] {
        // The first 20 steps sleep 2 ms each, so the search takes at least 40 ms if it gets that
        // far. Taking the route over after a single frame then shows that the frame waited.
        if (steps.fetch_add(1) < 20) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    RequestRoute();
    EXPECT_FALSE(navigation->routeReady);
    Frames(1);

    EXPECT_TRUE(navigation->routeReady) << "the frame waited for the search";
    EXPECT_FALSE(NavigationManager::searchRunning.load());
    EXPECT_EQ(navigation->path.size(), 3u);
    ASSERT_EQ(announced.size(), 1u);
    FrameStepping::Set(false);
}

TEST_F(RouteWorkerTest, AnUnforcedRequestDuringASearchIsDroppedButKeepsItsArrivalDistance) {
    HoldSearches();
    RequestRoute();
    WaitUntilHeld();
    // An unforced request does not replace a running search. It is still recorded as the last
    // request and its arrival distance of 7 applies at once, while its goal at x = 200 and its
    // spacing of 5 are dropped in favour of the running 395 and 10.
    NavigationManager::StartRouteSearch(0, nullptr, false, Vector3(), Vector3(200.0f, 0.0f, 0.0f), 5.0f, 7.0f);
    EXPECT_EQ(NavigationManager::arrivalDistance, 7.0f);
    ASSERT_TRUE(NavigationManager::lastRequest);
    EXPECT_FALSE(NavigationManager::lastRequest->force);
    release.store(true);
    WaitForRoute();
    EXPECT_EQ(navigation->routeGoal.x, 395.0f) << "the running search went on";
    EXPECT_EQ(navigation->pointSpacing, 10.0f);
}

TEST_F(RouteWorkerTest, AStartLaneThatIsAGoalIsSearchedAgainFromTheStartNode) {
    // The given start lane is the last one, which already holds the goal, although the start
    // position is at the beginning of the road. Accepting that lane would give an empty route, so
    // the search must begin at the start node and find the same three-lane path, entering at lane
    // 1.
    NavigationManager::StartRouteSearch(0, navigation->GetLane(kLanes - 1), true, Vector3(5.0f, 0.0f, 0.0f),
                                        Vector3(395.0f, 0.0f, 0.0f), 10.0f, 50.0f);
    WaitForRoute();
    ASSERT_TRUE(navigation->routeReady);
    EXPECT_EQ(navigation->path.size(), 3u);
    EXPECT_EQ(navigation->routeEntryLane, navigation->GetLane(1));
}

TEST_F(RouteWorkerTest, ManyForcedRequestsWhileTheMainThreadStepsQueriesAndReloadsATile) {
    std::vector<const LaneRecord*> connected;
    for (int i = 0; i < 1000; ++i) {
        // Spacing and goal change with every request, so a result left from an earlier search can
        // be told from the last one.
        RequestRoute(i % 2 == 0 ? 10.0f : 5.0f, 300.0f + float(i % 90));
        if (i % 3 == 0) Frames(1);
        navigation->GetConnectedLanes(*navigation->GetLane(1), connected, Vector3(150.0f, 0.0f, 0.0f));
        // Holds for i = 50, 150 and so on up to 950, so the tile is replaced ten times while
        // searches may be running.
        if (i % 100 == 50) {
            Object::DestroyImmediate(tiles[2]);
            tiles[2] = AddTile(2);
        }
    }
    WaitForRoute();
    Frames(2);
    ASSERT_TRUE(navigation->routeReady);
    EXPECT_FALSE(NavigationManager::searchRunning.load());
    // The last request has i = 999, and 999 % 90 is 9, so the route must end at x = 309.
    EXPECT_EQ(navigation->routePoints.front().x, 300.0f + float(999 % 90));
    navigation->GetConnectedLanes(*navigation->GetLane(1), connected, Vector3(150.0f, 0.0f, 0.0f));
    // The same vector went through all the earlier queries, so a size of one also shows that each
    // query replaces its contents instead of adding to them.
    EXPECT_EQ(connected.size(), 1u);
}

TEST_F(RouteWorkerTest, TheRouteToTheEndMarkerGoesToItsAbsolutePositionElseToTheLastGoal) {
    RequestRoute(10.0f, 300.0f);
    WaitForRoute();
    // No end marker: the last goal, on the ground.
    NavigationManager::RouteToEndMarker(navigation->GetLane(0), Vector3(5.0f, 0.0f, 0.0f), 5.0f);
    ASSERT_TRUE(NavigationManager::lastRequest);
    EXPECT_EQ(NavigationManager::lastRequest->goal, Vector3(300.0f, 0.0f, 0.0f));
    EXPECT_EQ(NavigationManager::lastRequest->mode, 0);
    EXPECT_TRUE(NavigationManager::lastRequest->force);
    EXPECT_EQ(NavigationManager::lastRequest->pointSpacing, 5.0f);
    EXPECT_EQ(NavigationManager::lastRequest->arrivalDistance, 50.0f);
    WaitForRoute();

    // The marker stands 100 m behind the origin offset's x in scene coordinates.
    GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>()->originOffset =
        Vector3(100.0f, 0.0f, 0.0f);
    auto marker = GameObject::Create("End")->AddComponent<RouteEndMarker>();
    // The marker's scene position of 250 plus the origin offset of 100 gives the absolute goal at
    // x = 350.
    marker->SetPosition(Vector3(250.0f, 0.0f, 0.0f));
    announced.clear();
    NavigationManager::RouteToEndMarker(navigation->GetLane(0), Vector3(5.0f, 0.0f, 0.0f), 10.0f);
    EXPECT_EQ(NavigationManager::lastRequest->goal, Vector3(350.0f, 0.0f, 0.0f)) << "absolute, on the ground";
    WaitForRoute();
    ASSERT_TRUE(navigation->routeReady);
    EXPECT_EQ(navigation->routePoints.front(), Vector3(350.0f, navigation->routeLineHeight, 0.0f));
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], int(10.0f * float(navigation->routePoints.size() - 1)));

    Object::DestroyImmediate(navigation->gameObject());
    // The last request is static and outlives the manager. It is emptied so that the check below
    // can tell a new request from the old one.
    NavigationManager::lastRequest.reset();
    NavigationManager::RouteToEndMarker(nullptr, Vector3(), 10.0f);
    EXPECT_FALSE(NavigationManager::lastRequest) << "nothing without a manager";
}

TEST_F(RouteWorkerTest, DestroyingTheManagerStopsItsSearch) {
    HoldSearches();
    RequestRoute();
    WaitUntilHeld();
    // The worker is still held, so destroying the manager has to cancel it and wait for its end.
    // The frames that follow show that no result is announced afterwards.
    Object::DestroyImmediate(navigation->gameObject());
    EXPECT_FALSE(NavigationManager::searchRunning.load());
    Frames(2);
    EXPECT_TRUE(announced.empty());
}

}  // namespace
}  // namespace longhaul::test
