// The route information view, the route-clear banner and the screen transitions.
#include <gtest/gtest.h>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/core/SettingsStore.h"
#include "game/ui/RouteInfoView.h"
#include "game/world/NavigationManager.h"
#include "platform/ui/Text.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// The view with its three texts, a navigation manager and a career.
class RouteInfoViewTest : public GameTest {
protected:
    // The view's object is made inactive and stays so, which lets the three texts be wired before
    // the view is enabled. Each test then picks the moment of enabling, because being enabled
    // before or after a profile exists is part of what is tested.
    void SetUp() override {
        GameTest::SetUp();
        AddHubs();
        career.config.distanceScale = 1.0f;
        // With a margin of 100 and the clock set to 1000 below, a begun job has deadline - 1100
        // seconds left.
        career.config.jobTimeMargin() = 100;
        CareerContext::Set(&career);
        object = GameObject::Create("RouteInfo");
        object->SetActive(false);
        view = object->AddComponent<RouteInfoView>();
        view->distanceText = GameObject::Create("Distance")->AddComponent<Text>();
        view->unitText = GameObject::Create("Unit")->AddComponent<Text>();
        view->timeText = GameObject::Create("Time")->AddComponent<Text>();
    }
    // The context holds a plain pointer to the career member of this fixture. It is cleared before
    // the base tears down, so that no later code reaches a career that is about to be destroyed.
    void TearDown() override {
        CareerContext::Set(nullptr);
        GameTest::TearDown();
    }
    // Puts a fresh profile with one job in the career, with its clock at 1000. The old profile
    // object is replaced, not edited, so a view that already holds one must be given the new one.
    void GiveProfileWithJob(bool begun, int deadline) {
        career.profile = std::make_shared<PlayerProfile>();
        career.profile->GetStats()->SetClock(1000);
        auto job = std::make_shared<DeliveryJob>();
        job->begun = begun;
        job->deadline = deadline;
        career.profile->currentJob = job;
    }

    CareerState career;
    Ref<GameObject> object;
    Ref<RouteInfoView> view;
};

TEST_F(RouteInfoViewTest, TheDistanceIsWholeMetresScaledAndInTheChosenUnit) {
    // The fraction of a metre is cut, not rounded: 12345.9 becomes 12345 m, or 12.345 km. The true
    // flag divides by 1.609344 for miles. The scale is a divisor, so 0.5 doubles the distance to
    // 24.69.
    EXPECT_DOUBLE_EQ(RouteInfoView::DistanceValue(12345.9f, 1.0f, false), 12.345);
    EXPECT_DOUBLE_EQ(RouteInfoView::DistanceValue(12345.9f, 1.0f, true), 12.345 / 1.609344);
    EXPECT_DOUBLE_EQ(RouteInfoView::DistanceValue(12345.9f, 0.5f, false), 24.69);
}

// The first row leaves 1700 - 1000 - 100 = 600 seconds, shown as 10:00. The second is 75 seconds
// late and has a single minus sign before the minutes. The third would have 3900 seconds left, but
// its job has not begun, so it reads 0:00.
TEST_F(RouteInfoViewTest, TimeLeftIsMinutesAndSecondsOfTheDeadlineLessClockAndMargin) {
    struct Case {
        bool begun;
        int deadline;
        std::string shown;
    } cases[] = {
        {true, 1000 + 100 + 600, "10:00"},
        {true, 1000 + 100 - 75, "-1:15"},
        {false, 5000, "0:00"},
    };
    object->SetActive(true);
    for (const Case& c : cases) {
        GiveProfileWithJob(c.begun, c.deadline);
        // The view was enabled earlier and may keep a profile from a previous row, so it gets this
        // row's profile directly.
        view->profile = career.profile;
        GameEvents::GetInstance()->RaiseOnGameClockTick();
        EXPECT_EQ(view->timeText->text, c.shown);
    }
    career.profile->currentJob = nullptr;
    GameEvents::GetInstance()->RaiseOnGameClockTick();
    EXPECT_EQ(view->timeText->text, "0:00") << "no job: the text keeps its value";
    // A relocation with no spot replaces both the time and the distance with the placeholder sign.
    GameEvents::GetInstance()->RaiseOnRelocateRequested(ParkingKind::NoSpot);
    EXPECT_EQ(view->timeText->text, RouteInfoView::kSignText);
    EXPECT_EQ(view->distanceText->text, RouteInfoView::kSignText);
}

TEST_F(RouteInfoViewTest, AViewEnabledBeforeAProfileWaitsForOne) {
    object->SetActive(true);
    GameEvents::GetInstance()->RaiseOnGameClockTick();
    EXPECT_EQ(view->timeText->text, "");
    // 1161 - 1000 - 100 leaves 61 seconds. The view has to find the new profile on the next tick
    // by itself, since nothing here hands it over.
    GiveProfileWithJob(true, 1000 + 100 + 61);
    GameEvents::GetInstance()->RaiseOnGameClockTick();
    EXPECT_EQ(view->timeText->text, "1:01");
}

TEST_F(RouteInfoViewTest, TheDistanceUpdatesRepeatUntilDisabledAndAZeroFactorShowsThePlaceholder) {
    object->SetActive(true);
    EXPECT_EQ(view->unitText->text, RouteInfoView::kKilometresLabel);
    Seconds(0.2);
    EXPECT_EQ(view->distanceText->text, "0.0") << "no navigation: nothing left";
    object->SetActive(false);
    view->distanceText->text = "kept";
    // The wait is much longer than the 0.2 s after which the first distance appeared, so a repeat
    // that was still running would overwrite the marker text.
    Seconds(2.5);
    EXPECT_EQ(view->distanceText->text, "kept") << "disabled: no more updates";

    career.config.distanceScale = 0.0f;
    object->SetActive(true);
    // The scale is divided by, so zero has no usable result. The view shows the sign and logs one
    // error in these 2.5 seconds.
    Seconds(2.5);
    EXPECT_EQ(view->distanceText->text, RouteInfoView::kSignText);
    EXPECT_EQ(CountLog(LogType::Error, "distance factor"), 1);
}

TEST_F(RouteInfoViewTest, TheBannerClearsTheRouteComesToTheFrontAndHidesAfterEightRealSeconds) {
    auto navigation = GameObject::Create("Navigation")->AddComponent<NavigationManager>();
    navigation->routeReady = true;
    Ref<GameObject> canvas = GameObject::Create("Canvas");
    Ref<GameObject> banner = GameObject::Create("Banner");
    // The banner does its work when it is enabled, so it stays inactive until the canvas, its
    // sibling and the time scale are in place.
    banner->SetActive(false);
    banner->AddComponent<RouteClearBanner>();
    banner->transform()->SetParent(canvas->transform(), false);
    GameObject::Create("Other")->transform()->SetParent(canvas->transform(), false);
    Time::SetTimeScale(0.0f);
    banner->SetActive(true);
    EXPECT_FALSE(navigation->routeReady);
    // Banner was added before Other and starts at index 0. Index 1 of two children means that
    // enabling moved it to the front.
    EXPECT_EQ(banner->transform()->GetSiblingIndex(), 1);
    // The waits end at 7.8 and 8.2 seconds, one on each side of the eight second limit.
    Seconds(7.8);
    EXPECT_TRUE(banner->activeSelf());
    Seconds(0.4);
    EXPECT_FALSE(banner->activeSelf()) << "real time, also at time scale 0";
    EXPECT_EQ(banner->transform()->GetSiblingIndex(), 0) << "disabled: to the back";
    // The time scale is global state and would carry over into later tests if it stayed at 0.
    Time::SetTimeScale(1.0f);
}

}  // namespace
}  // namespace longhaul::test
