// The window stack: covering, going back, the delayed show over animated windows and its events.
#include <gtest/gtest.h>

#include <string>

#include "game/ui/UIWindowManager.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

// Both handlers append to one string, 'o' for opened and 'c' for closed, so a test can check the
// order of the events as well as their number.
class WindowStackTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        canvas = GameObject::Create("Canvas");
        manager = GameObject::Create("Windows")->AddComponent<UIWindowManager>();
        manager->raiseEvents = true;
        opened = UIWindowManager::AddOnWindowOpened([this] { events += 'o'; });
        closed = UIWindowManager::AddOnWindowClosed([this] { events += 'c'; });
        Frames(1);
    }
    void TearDown() override {
        // The handlers capture this and are registered through static calls, so they are removed
        // before the fixture goes away.
        UIWindowManager::RemoveOnWindowOpened(opened);
        UIWindowManager::RemoveOnWindowClosed(closed);
        PlatformTest::TearDown();
    }
    Ref<UIToggleWindow> Toggle(const std::string& name) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent(canvas->transform(), false);
        // The window starts inactive, so finding it active later can only be the manager's doing.
        object->SetActive(false);
        Ref<UIToggleWindow> window = object->AddComponent<UIToggleWindow>();
        manager->windows.push_back({name, window});
        return window;
    }
    // Unlike a toggle window, the object stays active, so tests read its state from the animator's
    // parameters. The transition time is how long the next window waits when it covers this one.
    Ref<UIAnimatedWindow> Animated(const std::string& name, float transitionTime = 1.0f) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent(canvas->transform(), false);
        Ref<UIAnimatedWindow> window = object->AddComponent<UIAnimatedWindow>();
        window->animator = object->AddComponent<Animator>();
        window->transitionTime = transitionTime;
        manager->windows.push_back({name, window});
        return window;
    }
    // The events raised since the last call.
    std::string Events() { return std::exchange(events, std::string()); }

    Ref<GameObject> canvas;
    Ref<UIWindowManager> manager;
    std::string events;
    HandlerToken opened, closed;
};

TEST_F(WindowStackTest, ShowCoverBackAndCloseAllRaiseTheirEventsAndMoveTheStack) {
    Ref<UIToggleWindow> a = Toggle("A"), b = Toggle("B"), c = Toggle("C");
    manager->Show(a);
    EXPECT_EQ(Events(), "o") << "with no current window only opened";
    EXPECT_TRUE(a->gameObject()->activeSelf());
    manager->Show(b);
    EXPECT_EQ(Events(), "co");
    EXPECT_FALSE(a->gameObject()->activeSelf()) << "covered toggle window";
    EXPECT_EQ(manager->currentWindow(), b);
    // The stack holds only the covered windows; the current one is kept apart from it. Two windows
    // shown therefore give a size of 1.
    ASSERT_EQ(manager->windowStack().size(), 1u);
    manager->Back();
    EXPECT_EQ(Events(), "co") << "hide, closed, pop, uncover, opened";
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_EQ(manager->currentWindow(), a);

    manager->Show(b);
    manager->Show(c);
    Events();
    manager->CloseAll();
    // CloseAll raises one closed event for the current window, not one for each window it finds
    // stacked.
    EXPECT_EQ(Events(), "c");
    EXPECT_FALSE(manager->currentWindow());
    EXPECT_TRUE(manager->windowStack().empty());
    for (const auto& w : {a, b, c}) EXPECT_FALSE(w->gameObject()->activeSelf()) << w->gameObject()->name();
}

TEST_F(WindowStackTest, BackFromTheLastWindowLeavesNoneCurrentAndNothingReopensLater) {
    Ref<UIToggleWindow> pause = Toggle("Pause"), map = Toggle("Map");
    manager->Show(pause);
    manager->Back();
    EXPECT_FALSE(manager->currentWindow());
    manager->Show(map);
    // If Back had left the pause menu current, this Show would have stacked it and raised a second
    // 'c', and the next Back would have reopened it.
    EXPECT_TRUE(manager->windowStack().empty()) << "the closed window is not stacked";
    manager->Back();
    EXPECT_EQ(Events(), "ococ") << "opened and closed strictly alternate";
    EXPECT_FALSE(pause->gameObject()->activeSelf()) << "the closed pause menu stays closed";
    EXPECT_FALSE(map->gameObject()->activeSelf());
    EXPECT_FALSE(manager->currentWindow());
}

TEST_F(WindowStackTest, CoveringAnAnimatedWindowShowsTheNextOneAfterItsTransitionTimeOfScaledTime) {
    struct Case {
        float transitionTime;
        bool delayed;
    };
    for (const Case& c : {Case{1.0f, true}, Case{0.0f, false}, Case{-1.0f, false}}) {
        SCOPED_TRACE(c.transitionTime);
        // Windows of the previous round stay registered and may still be current, so every case
        // starts from an empty stack.
        manager->CloseAll();
        Ref<UIAnimatedWindow> a = Animated("A", c.transitionTime);
        Ref<UIToggleWindow> b = Toggle("B");
        manager->Show(a);
        EXPECT_TRUE(a->animator->GetBool(a->openParameter));
        // Drops the opening of the first window, and in later rounds also the closing raised by
        // CloseAll, so that only the cover is measured.
        Events();
        manager->Show(b);
        EXPECT_TRUE(a->animator->IsTriggerSet(a->coverTrigger));
        if (!c.delayed) {
            EXPECT_EQ(Events(), "co");
            EXPECT_EQ(manager->currentWindow(), b);
            continue;
        }
        EXPECT_EQ(Events(), "c") << "closed at once";
        EXPECT_EQ(manager->currentWindow(), a) << "the covered window is current during the wait";
        Time::SetTimeScale(0.0f);
        // These 3 s add nothing to the wait. Of the 1 s of scaled time, 0.9 s passes in the next
        // step without showing the window, and 0.2 s more brings it to 1.1 s.
        Seconds(3.0);
        EXPECT_FALSE(b->gameObject()->activeSelf()) << "the wait stands still at time scale 0";
        Time::SetTimeScale(1.0f);
        Seconds(0.9);
        EXPECT_FALSE(b->gameObject()->activeSelf());
        Seconds(0.2);
        EXPECT_TRUE(b->gameObject()->activeSelf());
        EXPECT_EQ(Events(), "o");
        EXPECT_EQ(manager->currentWindow(), b);
    }
}

TEST_F(WindowStackTest, BackOrCloseAllDuringTheWaitCancelsThePendingShow) {
    Ref<UIAnimatedWindow> a = Animated("A");
    Ref<UIToggleWindow> b = Toggle("B");
    manager->Show(a);
    manager->Show(b);
    Seconds(0.5);
    manager->Back();
    // The letters are the first window opening, closing when it is covered, and opening again on
    // Back. The pending window never raises an event because it was never shown.
    EXPECT_EQ(Events(), "oco") << "Back returns to the covered window";
    Seconds(2.0);
    EXPECT_FALSE(b->gameObject()->activeSelf()) << "the pending show never runs";
    EXPECT_EQ(manager->currentWindow(), a);
    EXPECT_TRUE(manager->windowStack().empty());
    EXPECT_EQ(manager->openCount(), 1) << "one window visible and tracked";
    EXPECT_EQ(Events(), "");

    manager->Show(b);
    Seconds(0.5);
    manager->CloseAll();
    Seconds(2.0);
    // The covered window was already announced as closed when the wait began, so CloseAll must not
    // announce it again even though it is still current.
    EXPECT_EQ(Events(), "c") << "closed once, at the cover";
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_FALSE(manager->currentWindow());
}

TEST_F(WindowStackTest, ASecondShowDuringTheWaitReplacesThePendingWindowAndStacksTheCoveredOneOnce) {
    Ref<UIAnimatedWindow> a = Animated("A");
    Ref<UIToggleWindow> b = Toggle("B"), c = Toggle("C");
    manager->Show(a);
    manager->Show(b);
    Seconds(0.5);
    manager->Show(c);
    Seconds(1.0);
    ASSERT_EQ(manager->windowStack().size(), 1u);
    EXPECT_EQ(manager->windowStack()[0], a);
    EXPECT_EQ(manager->currentWindow(), c);
    EXPECT_FALSE(b->gameObject()->activeSelf());
    // The second Show adds no further 'c' and no second stack entry, because the first window is
    // already covered. Only the window that replaced the pending one is announced as opened.
    EXPECT_EQ(Events(), "oco");
}

TEST_F(WindowStackTest, DeactivatingTheManagerDuringTheWaitMeansTheWindowIsNeverShown) {
    Ref<UIAnimatedWindow> a = Animated("A");
    Ref<UIToggleWindow> b = Toggle("B");
    manager->Show(a);
    manager->Show(b);
    // Deactivation ends the wait for good, and activating the manager again does not resume it.
    // The cover had already raised its 'c', so here a closing is left with no opening after it.
    manager->gameObject()->SetActive(false);
    Seconds(2.0);
    manager->gameObject()->SetActive(true);
    Seconds(2.0);
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_EQ(Events(), "oc");
}

TEST_F(WindowStackTest, AnimatedWindowsGoLastOnShowAndUncoverAndFirstOnSendToBack) {
    Ref<UIAnimatedWindow> a = Animated("A", 0.0f);
    Ref<UIToggleWindow> b = Toggle("B");
    manager->Show(a);
    EXPECT_EQ(a->transform()->GetSiblingIndex(), canvas->transform()->childCount() - 1);
    // Moving the window to index 0 first makes the later check meaningful: only the uncovering can
    // have put it last again.
    a->SendToBack();
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 0);
    manager->Show(b);
    manager->Back();
    EXPECT_TRUE(a->animator->IsTriggerSet(a->uncoverTrigger));
    EXPECT_EQ(a->transform()->GetSiblingIndex(), canvas->transform()->childCount() - 1);
    // Nothing is left on the stack, so this Back closes the window itself and clears its open
    // parameter. Being covered leaves that parameter set.
    manager->Back();
    EXPECT_FALSE(a->animator->GetBool(a->openParameter));
}

TEST_F(WindowStackTest, TheStackKeepsThePartsLooseEnds) {
    Ref<UIToggleWindow> a = Toggle("A"), b = Toggle("B");
    Ref<UIToggleWindow> twin = Toggle("A");
    EXPECT_EQ(manager->FindWindow("A"), a) << "a name used twice finds the first entry";
    EXPECT_FALSE(manager->FindWindow("a"));

    manager->Show(a);
    // Showing the current window again is not filtered out: it is pushed onto the stack and is
    // current at the same time.
    manager->Show(a);
    EXPECT_EQ(manager->windowStack().size(), 1u) << "a current window shown again is stacked once more";

    manager->raiseEvents = false;
    Events();
    manager->Show(b);
    manager->Back();
    manager->CloseAll();
    EXPECT_EQ(Events(), "") << "no events with raiseEvents off";

    const int errors = CountLog(LogType::Error, "UIWindowManager");
    // No entry matches, so Show is given an empty reference. It logs one error and opens nothing,
    // and no window is current, as CloseAll left it.
    manager->Show(manager->FindWindow("Nobody"));
    EXPECT_EQ(CountLog(LogType::Error, "UIWindowManager"), errors + 1);
    EXPECT_FALSE(manager->currentWindow());
}

TEST_F(WindowStackTest, GetInstanceSearchesOnEveryCall) {
    EXPECT_EQ(UIWindowManager::GetInstance(), manager);
    Object::DestroyImmediate(manager->gameObject());
    // A manager that is gone yields an empty reference, and a new one is found at once, so no
    // stale instance is kept between calls.
    EXPECT_FALSE(UIWindowManager::GetInstance());
    Ref<UIWindowManager> next = GameObject::Create("Next")->AddComponent<UIWindowManager>();
    EXPECT_EQ(UIWindowManager::GetInstance(), next);
}

TEST_F(WindowStackTest, CloseAllLeavesStackedAnimatedWindowsCovered) {
    Ref<UIAnimatedWindow> a = Animated("A", 0.0f);
    Ref<UIToggleWindow> b = Toggle("B");
    manager->Show(a);
    manager->Show(b);
    manager->CloseAll();
    EXPECT_TRUE(a->animator->IsTriggerSet(a->coverTrigger)) << "no call reaches the stacked window";
    // Only the current window is closed. A covered animated window keeps its open parameter and
    // its cover trigger, whereas a covered toggle window was already deactivated when it was
    // covered.
    EXPECT_TRUE(a->animator->GetBool(a->openParameter));
}

TEST_F(WindowStackTest, TheInitialWindowIsShownAtStartAndAnnounced) {
    Ref<UIToggleWindow> first = Toggle("First");
    Ref<UIWindowManager> second = GameObject::Create("Windows2")->AddComponent<UIWindowManager>();
    second->raiseEvents = true;
    // The field is set after the component is added but before its first frame, because the
    // initial window is read at start, which comes with the frame run below.
    second->initialWindow = first;
    Events();
    Frames(1);
    EXPECT_EQ(second->currentWindow(), first);
    EXPECT_TRUE(first->gameObject()->activeSelf());
    // The handlers are registered for the class and not for one manager, so the second manager's
    // event reaches the same string.
    EXPECT_EQ(Events(), "o");
}

}  // namespace
}  // namespace longhaul
