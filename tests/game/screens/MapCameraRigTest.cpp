// The full map's camera rig (zoom limits, pan limits that follow the floating origin, pan speed)
// and its touch gestures (pinch zoom and drag pan published through the UI hub).
#include <gtest/gtest.h>

#include <vector>

#include "game/events/UIEvents.h"
#include "game/screens/MapCameraRig.h"
#include "game/screens/MapTouchInput.h"
#include "game/world/WorldManager.h"
#include "platform/input/Input.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

// Checks the zoom and pan limits of the map camera rig and the way touches turn into zoom and pan.
// The fixture subscribes to the UI hub and collects what it publishes in two lists. A touch case
// runs from Input::SetTouches through the touch component's Update to the hub, after which the
// lists hold the published values and the rig has the new zoom. The touches are static input
// state, so each case replaces them and TearDown clears them.
Touch MovedTouch(int finger, Vector2 position, Vector2 delta) {
    Touch t;
    t.fingerId = finger;
    t.position = position;
    t.deltaPosition = delta;
    t.phase = TouchPhase::Moved;
    return t;
}

class MapCameraRigTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        Ref<GameObject> rigObject = GameObject::Create("MapRig");
        rigObject->transform()->SetPosition(Vector3(1000.0f, 600.0f, 2000.0f));
        rig = rigObject->AddComponent<MapCameraRig>();
        rig->size = Vector3(400.0f, 0.0f, 200.0f);
        // The limits are worked out here from position and size: half the size to either side
        // gives x 800 to 1200 and z 1900 to 2100.
        rig->Recompute(rig->zoom);
        touch = GameObject::Create("MapTouch")->AddComponent<MapTouchInput>();
        UIEvents::AddOnMapPanned(this, &MapCameraRigTest::Panned);
        UIEvents::AddOnMapZoomed(this, &MapCameraRigTest::Zoomed);
    }
    void TearDown() override {
        Input::SetTouches({});
        // The handlers are bound to this fixture object, so they have to leave the hub before the
        // fixture goes away.
        UIEvents::RemoveOnMapPanned(this, &MapCameraRigTest::Panned);
        UIEvents::RemoveOnMapZoomed(this, &MapCameraRigTest::Zoomed);
        GameTest::TearDown();
    }
    void Panned(Vector3 delta) { pans.push_back(delta); }
    void Zoomed(float zoom) { zooms.push_back(zoom); }

    Ref<MapCameraRig> rig;
    Ref<MapTouchInput> touch;
    std::vector<Vector3> pans;
    std::vector<float> zooms;
};

TEST_F(MapCameraRigTest, ZoomIsClampedToTheRangeAndSetsThePanSpeed) {
    struct Case {
        float asked, zoom, panFactor;
    } const cases[] = {{0.0f, 2700.0f, 7.0f}, {1e9f, 27000.0f, 70.0f}, {5400.0f, 5400.0f, 14.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_FLOAT_EQ(rig->SetZoom(c.asked), c.zoom);
        EXPECT_FLOAT_EQ(rig->GetZoom(), c.zoom);
        // The pan factor grows in step with the zoom: 7 / 2700 x 5400 = 14, and ten times the
        // smallest zoom gives 70.
        EXPECT_NEAR(rig->GetPanFactor(), c.panFactor, 1e-4f);
    }
    // The zoom is still 5400 from the last case; the call returns the clamped result, not the sum.
    EXPECT_FLOAT_EQ(rig->AddZoom(-1e9f), 2700.0f);
}

TEST_F(MapCameraRigTest, PanLimitsFollowAnOriginShiftAtTheNextRecompute) {
    EXPECT_EQ(rig->panMin, Vector3(800.0f, 600.0f, 1900.0f));
    EXPECT_EQ(rig->panMax, Vector3(1200.0f, 600.0f, 2100.0f));
    EXPECT_EQ(rig->ClampPosition(0.0f, 7.0f, 5000.0f), Vector3(800.0f, 7.0f, 2100.0f)) << "y passes through";

    Ref<WorldManager> world = GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
    const Vector3 shift(300.0f, 0.0f, -500.0f);
    world->originOffset += shift;
    // Until the next recompute the old limits hold.
    EXPECT_EQ(rig->ClampPosition(0.0f, 0.0f, 0.0f), Vector3(800.0f, 0.0f, 1900.0f));
    // Setting the zoom to its present value still recomputes the limits. The offset is subtracted,
    // so panMin becomes (500, 600, 2400) and the centre (700, 600, 2500).
    rig->SetZoom(rig->zoom);
    EXPECT_EQ(rig->panMin, Vector3(800.0f, 600.0f, 1900.0f) - shift);
    EXPECT_EQ(rig->panMax, Vector3(1200.0f, 600.0f, 2100.0f) - shift);
    EXPECT_EQ(rig->GetLocalCenter(), Vector3(1000.0f, 600.0f, 2000.0f) - shift);
}

TEST_F(MapCameraRigTest, TouchesBecomeZoomAndPanOnTheHub) {
    struct Case {
        const char* what;
        std::vector<Touch> touches;
        float zoomBefore;
        bool enabled;
        std::vector<float> zooms;
        std::vector<Vector3> pans;
    };
    // At zoom 2700 the pan factor is 7, so a drag of (3, -2) pixels is published as (21, -14, 0).
    // The pinch at the largest zoom would add 20 x 50 = 1000; the clamped 27000 is published all
    // the same.
    const std::vector<Case> cases = {
        {"one finger drags at the smallest zoom", {MovedTouch(0, {50, 50}, {3, -2})}, 2700.0f, true, {}, {{21, -14, 0}}},
        {"a resting finger still pans, by nothing", {MovedTouch(0, {50, 50}, {0, 0})}, 2700.0f, true, {}, {{0, 0, 0}}},
        // 80 px apart before, 100 px now: (80 - 100) x 50 = -1000; the pan is the mean delta at the
        // new zoom (pan factor 7 / 2700 x 4000).
        {"two fingers spread",
         {MovedTouch(0, {100, 0}, {-10, 0}), MovedTouch(1, {200, 0}, {10, 0})},
         5000.0f,
         true,
         {4000.0f},
         {{0, 0, 0}}},
        {"pinching further at the largest zoom keeps it and still tells",
         {MovedTouch(0, {110, 0}, {10, 0}), MovedTouch(1, {190, 0}, {-10, 0})},
         27000.0f,
         true,
         {27000.0f},
         {{0, 0, 0}}},
        {"three fingers do nothing",
         {MovedTouch(0, {0, 0}, {5, 5}), MovedTouch(1, {50, 0}, {5, 5}), MovedTouch(2, {90, 0}, {5, 5})},
         5000.0f,
         true,
         {},
         {}},
        {"disabled input reads nothing", {MovedTouch(0, {50, 50}, {3, -2})}, 2700.0f, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pans.clear();
        zooms.clear();
        // The lists are cleared before this call, so the rows that expect no zoom also show that
        // setting it on the rig publishes nothing.
        rig->SetZoom(c.zoomBefore);
        c.enabled ? touch->EnableInput() : touch->DisableInput();
        Input::SetTouches(c.touches);
        touch->Update();
        // The sizes are asserted first because the loops below index both lists.
        ASSERT_EQ(zooms.size(), c.zooms.size());
        for (size_t i = 0; i < zooms.size(); ++i) EXPECT_FLOAT_EQ(zooms[i], c.zooms[i]);
        if (!c.zooms.empty()) EXPECT_FLOAT_EQ(rig->GetZoom(), c.zooms.back());
        ASSERT_EQ(pans.size(), c.pans.size());
        for (size_t i = 0; i < pans.size(); ++i) EXPECT_EQ(pans[i], c.pans[i]);
    }
}

TEST_F(MapCameraRigTest, ThePinchUsesThePinchSpeedAndTheDistanceChange) {
    touch->pinchSpeed = 10.0f;
    rig->SetZoom(5000.0f);
    // 80 px apart now, 100 px before: the fingers pinch, the view widens by 20 x 10.
    Input::SetTouches({MovedTouch(0, {110, 0}, {10, 0}), MovedTouch(1, {190, 0}, {-10, 0})});
    // Asking for the delta does not use it up: the Update that follows still widens the zoom from
    // 5000 to 5200.
    EXPECT_FLOAT_EQ(touch->GetPinchDelta().value_or(0.0f), 200.0f);
    touch->Update();
    EXPECT_FLOAT_EQ(rig->GetZoom(), 5200.0f);
    Input::SetTouches({MovedTouch(0, {110, 0}, {10, 0})});
    EXPECT_FALSE(touch->GetPinchDelta().has_value()) << "one finger is no pinch";
}

TEST_F(MapCameraRigTest, TheLookupsFindTheSceneObjects) {
    EXPECT_EQ(MapCameraRig::GetInstance(), rig);
    EXPECT_EQ(MapTouchInput::GetInstance(), touch);
    // The fixture adds no map controller, so this lookup comes back empty.
    EXPECT_FALSE(MapTouchInput::GetMapController());
    touch->Hide();
    EXPECT_FALSE(touch->gameObject()->activeSelf());
    touch->Show();
    EXPECT_TRUE(touch->gameObject()->activeSelf());
}

}  // namespace
}  // namespace longhaul
