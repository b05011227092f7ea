// The tutorial manager: which pages may be shown, where they are remembered (the local and the
// cloud preferences and the profile's record), retries while the window is not loaded, the first
// page's waiter, the route unlock, and the screen measures pages are laid out against.
#include <gtest/gtest.h>

#include "game/career/ShownHintsRecord.h"
#include "game/save/CloudPrefs.h"
#include "game/services/SafeAreaQuery.h"
#include "game/ui/TutorialTriggers.h"
#include "platform/io/Screen.h"
#include "platform/services/CloudStore.h"
#include "platform/services/ServiceConfig.h"
#include "support/GameFixture.h"
#include "support/TutorialFixture.h"

namespace longhaul {
namespace {

// Sets up a manager with three pages: intro at index 0, start at 1 and next at 2. The start page
// is the one whose first showing is logged to analytics. The static TutorialManager calls in the
// tests act on this instance.
class TutorialManagerTest : public test::CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        Debug::SetDebugBuild(false);  // analytics events are sent
        tutorials = test::CreateTutorials({"intro", "start", "next"});
        tutorials->startPage = tutorials->pages[1];
        window = TutorialWindow::GetInstance();
    }
    void TearDown() override {
        // The cloud folder is set through a static call and would outlive the fixture, so it is
        // cleared here even for tests that never called UseCloud.
        engine::CloudStore::UseFolder({});
        CareerTest::TearDown();
    }
    void UseCloud() { engine::CloudStore::UseFolder(dataDir() / "cloud"); }
    ShownHintsRecord& record() { return *profile->GetShownHints(); }
    int StartEvents() const {
        int n = 0;
        for (const AnalyticsEvent& e : analytics) n += e.name == TutorialManager::kStartEventName ? 1 : 0;
        return n;
    }

    Ref<TutorialManager> tutorials;
    Ref<TutorialWindow> window;
};

TEST_F(TutorialManagerTest, APageShownOnceIsNotShownAgainUnlessShowAgainIsSet) {
    struct Case {
        bool showAgain;
        std::vector<bool> shown;
    };
    for (const Case& c : {Case{false, {true, false, false}}, Case{true, {true, true, true}}}) {
        SCOPED_TRACE(c.showAgain);
        tutorials->showAgain = c.showAgain;
        CloudPrefs::DeleteKey("intro");
        record().Clear();
        for (bool expected : c.shown) {
            // The local key is removed before each showing, so HasKey below tells whether this
            // very call wrote it. It also means that the refusal of the second showing cannot come
            // from the local key.
            PlayerPrefs::DeleteKey("intro");
            const bool result = TutorialManager::ShowTutorial("intro");
            EXPECT_EQ(result, expected);
            EXPECT_EQ(PlayerPrefs::HasKey("intro"), expected) << "each showing writes the key again";
            if (expected) {
                EXPECT_EQ(window->currentPage, tutorials->pages[0]);
            }
        }
    }
}

TEST_F(TutorialManagerTest, AKeyOfValueZeroCountsAsShownForShouldShowButNotForIsEntryShown) {
    // ShouldShow goes by the presence of the key, so a stored 0 is enough to hold the page back.
    // IsEntryShown is not satisfied by that 0 and turns true only once the record has the id.
    PlayerPrefs::SetInt("intro", 0);
    EXPECT_FALSE(TutorialManager::ShouldShow("intro"));
    EXPECT_FALSE(TutorialManager::IsEntryShown(tutorials->pages[0]));
    record().Add("intro");
    EXPECT_TRUE(TutorialManager::IsEntryShown(tutorials->pages[0]));
}

TEST_F(TutorialManagerTest, WithTutorialsOffNothingShowsEverythingCountsAsShownAndOnlySetShownFlagWrites) {
    tutorials->tutorialsEnabled = false;
    EXPECT_FALSE(TutorialManager::ShowTutorial("intro"));
    EXPECT_TRUE(TutorialManager::AreRoutesUnlocked());
    for (const Ref<TutorialData>& page : tutorials->pages) EXPECT_TRUE(TutorialManager::IsEntryShown(page));
    // MarkShown respects the switch and writes nothing, while SetShownFlag ignores it and writes
    // both the preference and the record. The two are therefore not interchangeable when tutorials
    // are off.
    TutorialManager::MarkShown("intro");
    EXPECT_FALSE(PlayerPrefs::HasKey("intro"));
    EXPECT_FALSE(record().Contains("intro"));
    TutorialManager::SetShownFlag("intro");
    EXPECT_EQ(PlayerPrefs::GetInt("intro"), 1);
    EXPECT_TRUE(record().Contains("intro"));
}

TEST_F(TutorialManagerTest, TheStartPageLogsItsEventOnlyOnItsFirstShowingAndAgainAfterResetAllWithoutACloud) {
    EXPECT_TRUE(TutorialManager::ShowTutorial("start"));
    EXPECT_EQ(StartEvents(), 1);
    // With showAgain the page is displayed a second time while it still counts as shown, which
    // separates displaying a page from logging its first showing.
    tutorials->showAgain = true;
    EXPECT_TRUE(TutorialManager::ShowTutorial("start"));
    EXPECT_EQ(StartEvents(), 1) << "a shown start page logs nothing";
    tutorials->showAgain = false;
    TutorialManager::ResetAll();  // no cloud store: the page is forgotten
    EXPECT_FALSE(PlayerPrefs::HasKey("start"));
    EXPECT_TRUE(record().pageIds.empty());
    EXPECT_TRUE(TutorialManager::ShowTutorial("start"));
    EXPECT_EQ(StartEvents(), 2);
}

TEST_F(TutorialManagerTest, WithTheCloudOnResetAllDeletesOnlyTheLocalKeysAndThePageStaysShown) {
    UseCloud();
    EXPECT_TRUE(TutorialManager::ShowTutorial("start"));
    EXPECT_EQ(PlayerPrefs::GetInt("start"), 1);
    // The integer 1 is held in the cloud store as text. A missing key becomes an empty string
    // here, so the comparison fails instead of reading an empty optional.
    EXPECT_EQ(engine::CloudStore::GetString("start").value_or(""), "1") << "the write reaches both stores";
    TutorialManager::ResetAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("start"));
    EXPECT_TRUE(engine::CloudStore::HasKey("start")) << "ResetAll does not turn the write-through on";
    EXPECT_FALSE(TutorialManager::ShowTutorial("start"));
    EXPECT_EQ(StartEvents(), 1);
}

TEST_F(TutorialManagerTest, UnknownPagesAndAMissingListEntryAreReportedAndNothingIsRecorded) {
    // The list becomes intro, empty, start, next. Intro is found before the gap, but the search
    // for next stops at index 1 and reports it as unknown, just like an id that is in no list.
    // That makes the two warnings counted at the end.
    tutorials->pages.insert(tutorials->pages.begin() + 1, Ref<TutorialData>());
    EXPECT_TRUE(TutorialManager::ShowTutorial("intro"));
    EXPECT_FALSE(TutorialManager::ShowTutorial("next")) << "the missing entry ends the search";
    EXPECT_FALSE(TutorialManager::ShowTutorial("nowhere"));
    EXPECT_FALSE(PlayerPrefs::HasKey("next"));
    EXPECT_FALSE(record().Contains("nowhere"));
    EXPECT_EQ(CountLog(LogType::Warning, "Unknown tutorial page"), 2);
}

TEST_F(TutorialManagerTest, APageAskedForBeforeTheWindowLoadsAppearsAtTheNextRetryAndNotWhilePaused) {
    Object::DestroyImmediate(window->gameObject());
    EXPECT_FALSE(TutorialManager::ShowTutorial("intro"));
    Seconds(1.0);
    // Five warnings within one second put the retries roughly 0.2 s apart or closer, so the 0.25 s
    // further down is long enough for one of them.
    EXPECT_GE(CountLog(LogType::Warning, "retrying page intro"), 5) << "a warning on every retry";
    // The key is written only when the page really appears; otherwise an attempt without a window
    // would use up the page's single showing.
    EXPECT_FALSE(PlayerPrefs::HasKey("intro"));

    Time::SetTimeScale(0.0f);
    // ShowTutorial is not called again after this, so the page can reach the new window only
    // through the retry that is still pending.
    window = GameObject::Create("TutorialWindow")->AddComponent<TutorialWindow>();
    Seconds(1.0);
    EXPECT_FALSE(window->currentPage) << "retries run on game time";
    Time::SetTimeScale(1.0f);
    Seconds(0.25);
    EXPECT_EQ(window->currentPage, tutorials->pages[0]);
    EXPECT_EQ(PlayerPrefs::GetInt("intro"), 1);
}

TEST_F(TutorialManagerTest, TheFirstTutorialWaiterShowsTheFirstPageHalfASecondAfterThePauseEnds) {
    tutorials->pages.push_back(test::MakeTutorialPage(TutorialManager::kFirstPageId));
    Time::SetTimeScale(0.0f);
    tutorials->StartFirstTutorial();
    Seconds(2.0);
    EXPECT_FALSE(window->currentPage);
    Time::SetTimeScale(1.0f);
    // The two seconds of pause count for nothing: 0.4 s after it the half second is not over, and
    // at 0.6 s it is.
    Seconds(0.4);
    EXPECT_FALSE(window->currentPage);
    Seconds(0.2);
    ASSERT_TRUE(window->currentPage);
    EXPECT_EQ(window->currentPage->id, TutorialManager::kFirstPageId);
}

TEST_F(TutorialManagerTest, SyncWithPrefsMergesTheRecordAndBothStores) {
    UseCloud();
    manager->config.tutorialPages = {"intro", "start"};
    // The merge is tested in both directions: intro starts only in the preferences and start only
    // in the record, and each must reach the side that lacked it.
    PlayerPrefs::SetInt("intro", 1);
    record().Add("start");
    record().SyncWithPrefs();
    EXPECT_TRUE(record().Contains("intro")) << "an id the preferences hold reaches the record";
    EXPECT_EQ(PlayerPrefs::GetInt("start"), 1);
    EXPECT_TRUE(engine::CloudStore::HasKey("start")) << "an id only in the record reaches both stores";
}

TEST_F(TutorialManagerTest, SyncWithPrefsWalksEveryPageOfTheManagerNotOnlyTheRouteUnlockPages) {
    UseCloud();
    // Neither intro nor next is in this list, but both are pages of the manager, so a sync that
    // walked only the configured list would miss them.
    manager->config.tutorialPages = {"start"};
    record().Add("next");
    {
        // The braces end the scope before the sync runs, so the cloud write of next cannot depend
        // on a scope left open by the test.
        CloudScope cloud;
        CloudPrefs::SetInt("intro", 1);
    }
    record().SyncWithPrefs();
    EXPECT_TRUE(record().Contains("intro"));
    EXPECT_TRUE(engine::CloudStore::HasKey("next"));
    EXPECT_FALSE(record().Contains("start")) << "a page shown nowhere stays unshown";
}

TEST_F(TutorialManagerTest, RoutesUnlockOnceAnyConfiguredPageWasShownAndNeverForAnEmptyList) {
    manager->config.tutorialPages = {};
    EXPECT_FALSE(TutorialManager::AreRoutesUnlocked());
    // An empty id in the list does not count as a shown page. One shown page is enough afterwards;
    // the list need not be complete.
    manager->config.tutorialPages = {"", "start"};
    EXPECT_FALSE(TutorialManager::AreRoutesUnlocked());
    TutorialManager::ShowTutorial("start");
    EXPECT_TRUE(TutorialManager::AreRoutesUnlocked());
}

// Without the fixture's manager, whose waking reads the screen.
class TutorialScreenCacheTest : public test::CareerTest {};

TEST_F(TutorialScreenCacheTest, BeforeAnyRefreshTheUsableSizeIs1366By768AndTheFirstRefreshReplacesIt) {
    // The size is changed while no manager exists, so nothing reads it yet and the cached default
    // is still returned. Creating the manager below triggers the first read.
    Screen::SetSize(800, 600);
    EXPECT_EQ(TutorialManager::GetUsableScreenSize(), Vector2(1366, 768)) << "no manager: the cached size";
    test::CreateTutorials({"intro"});
    EXPECT_EQ(TutorialManager::GetUsableScreenSize(), Vector2(800, 600)) << "read when the manager woke";
}

TEST_F(TutorialManagerTest, TheUsableSizeIsReadOnceUnlessAlwaysRefreshed) {
    const Vector2 first = TutorialManager::GetUsableScreenSize();  // read when the manager woke
    EXPECT_EQ(first, Vector2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())));
    Screen::SetSize(800, 600);
    EXPECT_EQ(TutorialManager::GetUsableScreenSize(), first) << "read once";
    // With this flag the getter reads the screen itself, so the new size appears without a call to
    // RefreshScreenSize.
    tutorials->alwaysRefreshScreenSize = true;
    EXPECT_EQ(TutorialManager::GetUsableScreenSize(), Vector2(800, 600));
}

TEST_F(TutorialManagerTest, PopupAndMarkedAreasResolveAgainstTheUsableSizeAndTheSafeArea) {
    Screen::SetSize(1366, 768);
    // The manager already read the screen when it woke, so the new size needs an explicit refresh
    // before positions are computed from it.
    TutorialManager::RefreshScreenSize();
    TutorialData& page = *tutorials->pages[0];
    page.popupX = 0.5f;
    page.popupY = 0.25f;
    // Popup fractions are taken of the whole usable size: 0.5 x 1366 = 683 and 0.25 x 768 = 192.
    // Marked areas below are instead scaled by the safe area's size and shifted by its origin.
    EXPECT_EQ(page.GetPopupPosition(), Vector2(683, 192));

    const Rect safe = TutorialManager::GetSafeAreaRect();
    TutorialMarkedArea whole;
    // The from fractions stay at their default of 0, so the area runs from one corner of the safe
    // area to the opposite one.
    whole.toX = whole.toY = 1;
    EXPECT_EQ(whole.GetStartPoint(), Vector2(safe.x, safe.y));
    EXPECT_EQ(whole.GetEndPoint(), Vector2(safe.x + safe.width, safe.y + safe.height));
    TutorialMarkedArea part;
    part.fromX = 0.5f;
    part.fromY = 0.25f;
    EXPECT_EQ(part.GetStartPoint(), Vector2(safe.x + 0.5f * safe.width, safe.y + 0.25f * safe.height));
}

TEST_F(TutorialManagerTest, AZeroSizedScreenKeepsTheSizeAndAConfiguredViewPlacesTheAreas) {
    const Vector2 before = TutorialManager::GetUsableScreenSize();
    Screen::SetSize(0, 0);
    // A refresh that reads 0 x 0 is ignored and the last size stays, so fractions are not resolved
    // against an empty screen.
    TutorialManager::RefreshScreenSize();
    EXPECT_EQ(TutorialManager::GetUsableScreenSize(), before);

    // 400 x 800 points, insets top 40 and bottom 30, scale 3: the safe area (0, 90, 1200, 2190).
    engine::ServiceConfig config;
    config.safeAreaView = engine::SafeAreaView{400, 800, engine::SafeAreaView::Insets{40, 0, 30, 0}, 3};
    engine::ServiceConfig::Set(config);
    TutorialMarkedArea area;
    area.fromX = 0.5f;
    area.fromY = 0.25f;
    area.toX = area.toY = 1;
    // The bottom inset sets the origin, 30 x 3 = 90, and the height is (800 - 40 - 30) x 3 = 2190.
    // The start is therefore x = 0.5 x 1200 = 600 and y = 90 + 0.25 x 2190 = 637.5, and the end is
    // y = 90 + 2190 = 2280.
    EXPECT_EQ(area.GetStartPoint(), Vector2(600, 637.5f));
    EXPECT_EQ(area.GetEndPoint(), Vector2(1200, 2280));
}

TEST_F(TutorialManagerTest, ATriggerZoneRaisesOnlyForAColliderNamedExactlyAsTheZone) {
    Ref<GameObject> hint = GameObject::Create("Hint");
    Ref<GameObject> zoneObject = GameObject::Create("HelpZone");
    zoneObject->transform()->SetParent(hint->transform(), false);
    Ref<TutorialTriggerZone> zone = zoneObject->AddComponent<TutorialTriggerZone>();
    std::vector<Ref<GameObject>> entered;
    int left = 0;
    auto enterToken = TruckEvents::AddOnTutorialTrigger([&](Ref<GameObject> z) { entered.push_back(z); });
    auto leaveToken = TruckEvents::AddOnTutorialTriggerPlain([&] { ++left; });
    Ref<Collider> exact = GameObject::Create("HelpZone")->AddComponent<BoxCollider>();
    Ref<Collider> otherCase = GameObject::Create("helpzone")->AddComponent<BoxCollider>();

    zone->OnTriggerEnter(otherCase);
    zone->OnTriggerExit(otherCase);
    EXPECT_TRUE(entered.empty());
    EXPECT_EQ(left, 0);
    zone->OnTriggerEnter(exact);
    ASSERT_EQ(entered.size(), 1u);
    // The enter event carries the zone's parent object, not the zone or the collider, which is why
    // the zone was placed under Hint. The exit event has no argument and is only counted.
    EXPECT_EQ(entered[0], hint);
    zone->OnTriggerExit(exact);
    EXPECT_EQ(left, 1);
    // Both handlers capture local variables by reference, so they must be removed before the test
    // returns.
    TruckEvents::RemoveOnTutorialTrigger(enterToken);
    TruckEvents::RemoveOnTutorialTriggerPlain(leaveToken);
}

TEST_F(TutorialManagerTest, ContinueShowsTheNextPageAndClosesOnTheLastAlsoFromTheCloseButton) {
    Ref<GameObject> popup = GameObject::Create("Popup");
    window->popup = popup;
    // Next gets no follower of its own, which makes it the last page and lets the second press
    // close the window.
    tutorials->pages[0]->nextPageId = "next";
    Ref<TutorialCloseButton> close = popup->AddComponent<TutorialCloseButton>();
    popup->AddComponent<Button>();
    // Start is called by hand because no frame runs in this test. The Button must already be on
    // the object, since Start is what finds it.
    close->Start();
    ASSERT_TRUE(close->button);

    ASSERT_TRUE(TutorialManager::ShowTutorial("intro"));
    close->OnClick();
    ASSERT_TRUE(window->currentPage);
    EXPECT_EQ(window->currentPage->id, "next");
    // The first press called OnClick directly; this one goes through the button's own event and so
    // also proves that Start connected the two.
    close->button->onClick.Invoke();
    EXPECT_FALSE(window->currentPage);
    EXPECT_FALSE(popup->activeSelf());
}

}  // namespace
}  // namespace longhaul
