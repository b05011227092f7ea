// The map listener switches the map between the full map and the minimap as windows, the job list
// and the map screen open and close, and the icon layers follow with the same mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/events/GameEvents.h"
#include "game/events/UIEvents.h"
#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/screens/MapController.h"
#include "game/screens/MapLayerScaler.h"
#include "game/screens/MapModeListener.h"
#include "game/ui/UIWindowManager.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

// Puts the camera, the map controller and the listener on one object and the layer scaler on
// another, with the event hubs made first. Tests raise events by name and then compare the mode of
// the controller with that of the scaler, since the listener has to keep the two equal. Mode 1 is
// the full map and mode 2 the minimap.
class MapModeListenerTest : public test::GameTest {
protected:
    CareerState career;
    void SetUp() override {
        GameTest::SetUp();
        // The map controller stays off without a career.
        CareerContext::Set(&career);
        AddHubs();
        uiHub = GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        scaler = GameObject::Create("MapLayers")->AddComponent<MapLayerScaler>();
        mapCamera = GameObject::Create("MapCamera");
        mapCamera->AddComponent<Camera>();
        controller = mapCamera->AddComponent<MapController>();
        // The listener takes its controller from the object it sits on, so the controller is added
        // before it. The frame that follows lets the components start, after which the minimap
        // mode is expected without any event.
        listener = mapCamera->AddComponent<MapModeListener>();
        Frames(1);
    }

    // The hub events by what happens in the game.
    std::function<void()> Event(const std::string& name) {
        if (name == "window opened") return [] { UIWindowManager::OnWindowOpened.Raise(); };
        if (name == "window closed") return [] { UIWindowManager::OnWindowClosed.Raise(); };
        if (name == "map screen opened") return [this] { uiHub->RaiseOnMapScreenOpened(); };
        if (name == "map screen closed") return [this] { uiHub->RaiseOnMapScreenClosed(); };
        if (name == "location chosen") return [] { GameEvents::GetInstance()->RaiseOnLocationChosen(); };
        if (name == "current job changed") return [] { GameEvents::GetInstance()->RaiseOnCurrentJobChanged(nullptr); };
        // An unknown name fails the test but still yields a callable that does nothing, because
        // calling an empty std::function would throw.
        ADD_FAILURE() << "unknown event " << name;
        return [] {};
    }

    Ref<UIEvents> uiHub;
    Ref<MapLayerScaler> scaler;
    Ref<GameObject> mapCamera;
    Ref<MapController> controller;
    Ref<MapModeListener> listener;
};

TEST_F(MapModeListenerTest, TheDrivingViewStartsWithTheMinimap) {
    // The fixture never sets this reference; the listener has found the controller itself.
    EXPECT_EQ(listener->controller, controller);
    EXPECT_EQ(controller->mode, 2);
    EXPECT_EQ(scaler->mode, 2);
}

TEST_F(MapModeListenerTest, WindowsListsAndTheMapScreenShowTheFullMapAndClosingReturnsToTheMinimap) {
    struct Case {
        std::vector<std::string> events;
        int mode;
    };
    // Each case lists the events in the order they are raised and the mode expected after the last
    // one. A changed job ends in the minimap even though the window opened before it was never
    // closed.
    const Case cases[] = {
        {{"window opened"}, 1},
        {{"window opened", "window closed"}, 2},
        // The map follows the last event, not the number of windows still open.
        {{"window opened", "window opened", "window closed"}, 2},
        {{"map screen opened"}, 1},
        {{"map screen opened", "map screen closed"}, 2},
        {{"location chosen"}, 1},
        {{"window opened", "current job changed"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.events));
        // Every case starts from the minimap. Without this, mode 1 left by one case could let the
        // next one pass without its event having any effect.
        listener->SetMiniMapMode();
        for (const std::string& name : c.events) Event(name)();
        EXPECT_EQ(controller->mode, c.mode);
        EXPECT_EQ(scaler->mode, c.mode);
    }
}

TEST_F(MapModeListenerTest, ADisabledListenerLeavesTheMapAsItIs) {
    // Each of the three events would switch an enabled listener to mode 1, so a mode still at 2
    // shows that none got through.
    listener->SetEnabled(false);
    for (const char* name : {"window opened", "map screen opened", "location chosen"}) Event(name)();
    EXPECT_EQ(controller->mode, 2);
    listener->SetEnabled(true);
    // One event after enabling is enough to reach mode 1, so the listener hears the hubs again.
    Event("window opened")();
    EXPECT_EQ(controller->mode, 1);
}

TEST_F(MapModeListenerTest, WithoutAControllerTheLayersStillFollowAndTheMissingControllerIsLogged) {
    // This object has no map controller beside the listener. The mode is set by a direct call, not
    // by an event, so the fixture's own listener takes no part and the error is logged just once.
    Ref<MapModeListener> stray = GameObject::Create("Stray")->AddComponent<MapModeListener>();
    stray->SetFullMapMode();
    EXPECT_EQ(scaler->mode, 1);
    EXPECT_EQ(CountLog(LogType::Error, "MapModeListener.SetFullMapMode"), 1);
}

}  // namespace
}  // namespace longhaul
