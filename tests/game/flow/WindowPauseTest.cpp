/*
 * Checks how opening, covering and closing UI windows stops and resumes game time. The fixture
 * registers three windows with a window manager and records its opened and closed events as
 * letters, which the tests compare with the time scale and the game manager's paused flag.
 * Covering a window raises a close as well as an open, so a close event alone doesn't mean that
 * the screen is free.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/GameFixture.h"
#include "game/ui/RateAppPopup.h"
#include "game/ui/UIWindowManager.h"

namespace longhaul::test {
namespace {

class WindowPauseTest : public FlowTest {
public:
    void SetUp() override {
        FlowTest::SetUp();
        windows = GameObject::Create("Windows")->AddComponent<UIWindowManager>();
        // Pausing depends on these events being raised; one test clears the flag to show that time
        // then runs on.
        windows->raiseEvents = true;
        for (const char* name : {"Jobs", "Map", "Garage"}) {
            Ref<UIWindow> window = GameObject::Create(name)->AddComponent<UIWindow>();
            // The windows start inactive, so that activity seen later comes from the window
            // manager.
            window->gameObject()->SetActive(false);
            windows->windows.push_back({name, window});
        }
        openedToken = UIWindowManager::AddOnWindowOpened([this] { events += 'o'; });
        closedToken = UIWindowManager::AddOnWindowClosed([this] { events += 'c'; });
        Frames(1);
        // Set after the first frame, so each test starts from a running clock whatever that frame
        // did to the time scale.
        Time::SetTimeScale(1.0f);
    }
    // The handlers write into this fixture, so they are removed before the base class takes the
    // rest down.
    void TearDown() override {
        UIWindowManager::RemoveOnWindowOpened(openedToken);
        UIWindowManager::RemoveOnWindowClosed(closedToken);
        FlowTest::TearDown();
    }
    Ref<UIWindow> Window(const char* name) const { return windows->FindWindow(name); }

    Ref<UIWindowManager> windows;
    std::string events;
    HandlerToken openedToken, closedToken;
};

// The steps share one set of windows, and each starts from the state the one before left. Only the
// window count reaching 0 brings the time scale back to 1.
TEST_F(WindowPauseTest, TheGameStaysPausedWhileAnyWindowIsUpAndResumesOnTheLastClose) {
    struct Step {
        const char* what;
        std::function<void(WindowPauseTest&)> act;
        const char* events;  // raised by this step: o opened, c closed
        int openWindows;
        float timeScale;
        bool paused;
    };
    // Covering gives "co": the window below reports closed, then the new one opened. Closing all
    // with two windows up therefore gives a single "c", since the covered one reported its close
    // earlier.
    const Step steps[] = {
        {"open", [](WindowPauseTest& t) { t.windows->Show(t.Window("Jobs")); }, "o", 1, 0.0f, true},
        {"cover", [](WindowPauseTest& t) { t.windows->Show(t.Window("Map")); }, "co", 2, 0.0f, true},
        {"cover again", [](WindowPauseTest& t) { t.windows->Show(t.Window("Garage")); }, "co", 3, 0.0f, true},
        {"back", [](WindowPauseTest& t) { t.windows->Back(); }, "co", 2, 0.0f, true},
        {"back", [](WindowPauseTest& t) { t.windows->Back(); }, "co", 1, 0.0f, true},
        {"close the last", [](WindowPauseTest& t) { t.windows->Back(); }, "c", 0, 1.0f, false},
        {"back with none open", [](WindowPauseTest& t) { t.windows->Back(); }, "", 0, 1.0f, false},
        {"open", [](WindowPauseTest& t) { t.windows->Show(t.Window("Jobs")); }, "o", 1, 0.0f, true},
        {"cover", [](WindowPauseTest& t) { t.windows->Show(t.Window("Map")); }, "co", 2, 0.0f, true},
        {"close all", [](WindowPauseTest& t) { t.windows->CloseAll(); }, "c", 0, 1.0f, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Cleared before each step, so the string holds only the letters of that step.
        events.clear();
        step.act(*this);
        EXPECT_EQ(events, step.events);
        EXPECT_EQ(windows->openCount(), step.openWindows);
        EXPECT_EQ(Time::timeScale(), step.timeScale);
        EXPECT_EQ(manager->IsPaused(), step.paused);
    }
}

TEST_F(WindowPauseTest, OnlyTheTopWindowIsVisibleAndGoingBackUncoversTheOneBelowWithItsData) {
    // The covered window must keep its data: the value 3 is read back after another window has
    // been shown over it and closed.
    auto data = std::make_shared<WindowData>();
    (*data)["slot"] = 3;
    windows->ShowWithData(Window("Jobs"), data);
    windows->Show(Window("Map"));
    EXPECT_FALSE(Window("Jobs")->visible);
    EXPECT_FALSE(Window("Jobs")->gameObject()->activeSelf());
    EXPECT_TRUE(Window("Map")->visible);

    windows->Back();
    EXPECT_EQ(windows->current(), Window("Jobs"));
    EXPECT_TRUE(Window("Jobs")->gameObject()->activeSelf());
    // Fatal, because the next check reads through this pointer.
    ASSERT_TRUE(Window("Jobs")->data);
    EXPECT_EQ(std::any_cast<int>(Window("Jobs")->data->at("slot")), 3);
    EXPECT_FALSE(Window("Map")->visible);
}

// Time scale and paused flag part ways here: closing the window clears the flag, while the open
// popup holds the scale at 0.
TEST_F(WindowPauseTest, WhileTheRateAppPopupShowsClosingTheLastWindowOnlyClearsThePausedFlag) {
    Ref<RateAppPopup> popup = GameObject::Create(std::string(RateAppPopup::kObjectName))->AddComponent<RateAppPopup>();
    windows->Show(Window("Jobs"));
    popup->Show();
    windows->Back();
    EXPECT_EQ(Time::timeScale(), 0.0f) << "the popup keeps time stopped";
    EXPECT_FALSE(manager->IsPaused());
    // A few more frames show that time isn't released later by an update.
    Frames(3);
    EXPECT_EQ(Time::timeScale(), 0.0f);

    popup->Close();
    // A whole open and close cycle is run after the popup has gone, and the scale is read only at
    // its end.
    windows->Show(Window("Jobs"));
    windows->Back();
    EXPECT_EQ(Time::timeScale(), 1.0f) << "a closed popup no longer holds time";
}

TEST_F(WindowPauseTest, AManagerWithoutItsEventFlagRaisesNothingAndNeverPauses) {
    windows->raiseEvents = false;
    windows->Show(Window("Jobs"));
    windows->Show(Window("Map"));
    windows->CloseAll();
    EXPECT_EQ(events, "");
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(manager->IsPaused());
}

// Showing a window that can't be found logs one error and leaves both the event record and the
// window count untouched.
TEST_F(WindowPauseTest, AMissingWindowIsRefusedAndADisabledGameManagerNoLongerListens) {
    windows->Show(windows->FindWindow("NoSuchWindow"));
    EXPECT_EQ(events, "");
    EXPECT_EQ(windows->openCount(), 0);
    EXPECT_EQ(CountLog(LogType::Error, "the window is missing"), 1);

    // The window manager still raises its event, yet time runs on, so it is the game manager that
    // stops time in answer to it.
    manager->SetEnabled(false);
    windows->Show(Window("Jobs"));
    EXPECT_EQ(events, "o");
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace
}  // namespace longhaul::test
