// The map controller: its camera tweens on unscaled time, the framing of routes and of the truck
// with its destination, the minimap's pan limits, drag and zoom, the marker scaling, the minimap's
// heading-up follow, the focused location and the answer to a computed route.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/events/UIEvents.h"
#include "game/screens/MapCameraRig.h"
#include "game/screens/MapController.h"
#include "game/screens/MapMarkerGroup.h"
#include "game/world/RouteIndicator3D.h"
#include "game/world/NavigationManager.h"
#include "game/world/RouteMarker.h"
#include "game/world/WorldManager.h"
#include "platform/io/Screen.h"
#include "platform/kits/Tween.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

// Drives a map controller in a small scene: a rig root, a camera below it that carries the
// controller, and the markers below the camera. The view's position lives on the rig and its zoom
// in the camera's orthographic size, so most checks read those two. Framing calls start a pair of
// tweens that need simulated time to arrive, while touch events and minimap zooms act at once.
// Time scale and the route search flag are static state shared between tests, so TearDown resets
// both.
float HeadingOf(const Ref<RouteMarker>& marker) { return marker->icon->transform()->localEulerAngles().z; }

// The rig root at (0, 600, 0) over a pan area of 100 km a side, the camera below it carrying the
// controller, and the truck marker below the camera.
class MapControllerTest : public test::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        Screen::SetSize(1280, 720);
        Ref<GameObject> rigObject = GameObject::Create("MapRig");
        rigObject->transform()->SetPosition(Vector3(0.0f, 600.0f, 0.0f));
        rig = rigObject->AddComponent<MapCameraRig>();
        rig->size = Vector3(100000.0f, 0.0f, 100000.0f);
        rig->Recompute(rig->zoom);
        Ref<GameObject> cameraObject = GameObject::Create("MapCamera");
        cameraObject->transform()->SetParent(rigObject->transform(), false);
        camera = cameraObject->AddComponent<Camera>();
        camera->orthographic = true;
        // Set before the controller is added, because its default view records the size it finds
        // when it wakes.
        camera->orthographicSize = 5000.0f;
        truckMarker = GameObject::Create("TruckMarker");
        truckMarker->transform()->SetParent(cameraObject->transform(), false);
        locationMarker = GameObject::Create("LocationMarker");
        locationMarker->transform()->SetParent(cameraObject->transform(), false);
        map = cameraObject->AddComponent<MapController>();
        map->truckMarker = truckMarker;
        map->locationMarker = locationMarker;
        // The markers are assigned after the controller woke, so clearing the focus here is what
        // makes the truck marker the active one.
        map->ClearFocus();
        // The marker group with one route indicator, whose body takes the group's scale.
        Ref<GameObject> indicatorObject = GameObject::Create("Indicator");
        indicatorBody = GameObject::Create("IndicatorBody");
        indicatorBody->transform()->SetParent(indicatorObject->transform(), false);
        Ref<RouteIndicator3D> indicator = indicatorObject->AddComponent<RouteIndicator3D>();
        indicator->body = indicatorBody;
        GameObject::Create("MapMarkerGroup")->AddComponent<MapMarkerGroup>()->indicators = {indicator};
    }
    void TearDown() override {
        // A test that stops at a failed assertion could otherwise leave these values set for the
        // next one.
        NavigationManager::searchRunning = false;
        Time::SetTimeScale(1.0f);
        FlowTest::TearDown();
    }

    Vector3 rigPosition() const { return rig->transform()->position(); }

    // A route marker with its icon, at a scene position.
    template <class Marker>
    Ref<Marker> AddRouteMarker(const char* name, const Vector3& position) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetPosition(position);
        Ref<Marker> marker = object->AddComponent<Marker>();
        marker->icon = GameObject::Create(std::string(name) + "Icon");
        marker->icon->transform()->SetParent(object->transform(), false);
        return marker;
    }

    Ref<MapCameraRig> rig;
    Ref<Camera> camera;
    Ref<MapController> map;
    Ref<GameObject> truckMarker;
    Ref<GameObject> locationMarker;
    Ref<GameObject> indicatorBody;
};

TEST_F(MapControllerTest, TheCameraRigAndFocusAreFoundWhenTheControllerWakes) {
    EXPECT_EQ(map->mapCamera, camera);
    EXPECT_EQ(map->rigRoot, rig->gameObject());
    EXPECT_EQ(map->defaultView.position, Vector3(0.0f, 600.0f, 0.0f));
    EXPECT_FLOAT_EQ(map->defaultView.orthoSize, 5000.0f);
    EXPECT_EQ(map->activeMarker, truckMarker);
    EXPECT_EQ(MapController::GetInstance(), map);
}

TEST_F(MapControllerTest, WithoutACareerTheControllerSwitchesItselfOff) {
    // Destroyed at once, not at the end of the frame, so the career is already gone when the
    // second controller wakes.
    Object::DestroyImmediate(manager->gameObject());
    Ref<GameObject> other = GameObject::Create("OtherMapCamera");
    other->AddComponent<MapController>();
    EXPECT_FALSE(other->activeSelf());
}

TEST_F(MapControllerTest, ATweenWithoutAZoomAsksForTheFocusZoomAtTheTweenHeight) {
    // Lowers the rig's limit below the focus zoom of 1000; the default 2700 would clamp the
    // result.
    rig->minZoom = 500.0f;
    for (float zoom : {0.0f, -20.0f}) {
        SCOPED_TRACE(zoom);
        map->TweenCamera(300.0f, 99.0f, -400.0f, zoom);
        // No frame has run yet: the rig takes the target zoom as soon as the tween is asked for.
        EXPECT_FLOAT_EQ(rig->GetZoom(), 1000.0f);
        EXPECT_EQ(map->GetTweenTarget(), Vector3(300.0f, 600.0f, -400.0f)) << "y is the tween height";
        EXPECT_TRUE(map->IsTweening());
    }
}

TEST_F(MapControllerTest, TweensRunWhileTheGameIsPausedAndEndOnTheClampedZoom) {
    // At scale 0 a tween on game time would stay at its start, so arriving within a second shows
    // that unscaled time drives it.
    Time::SetTimeScale(0.0f);
    map->TweenCamera(300.0f, 0.0f, -400.0f, 0.0f);
    Seconds(1.0);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 2700.0f) << "1000 is below the default rig's smallest zoom";
    EXPECT_EQ(rigPosition(), Vector3(300.0f, 600.0f, -400.0f));
    EXPECT_FALSE(map->IsTweening());
    EXPECT_FLOAT_EQ(map->GetZoomTweenValue(), 0.0f);
}

TEST_F(MapControllerTest, ASecondTweenRestartsBothFromWhereTheViewIs) {
    Time::SetTimeScale(0.0f);
    map->TweenTo(4000.0f, 600.0f, 0.0f, 20000.0f);
    Seconds(0.25);
    const Vector3 halfway = rigPosition();
    const float halfwaySize = camera->orthographicSize;
    ASSERT_GT(halfway.x, 0.0f);
    ASSERT_LT(halfway.x, 4000.0f);
    map->TweenTo(0.0f, 600.0f, 4000.0f, 3000.0f);
    // One tween moves the position and one the zoom, so 2 are left; without the cancel there would
    // be 4.
    EXPECT_EQ(Tweens::count(), 2) << "the first two were cancelled";
    EXPECT_EQ(map->GetTweenTarget(), Vector3(0.0f, 600.0f, 4000.0f));
    // A single step of one millisecond, short enough that a jump away from the halfway view would
    // stand out from normal movement.
    Frames(1, 1.0 / 1000.0);
    EXPECT_LT(Vector3::Distance(rigPosition(), halfway), 1.0f) << "no jump back to the first start";
    EXPECT_NEAR(camera->orthographicSize, halfwaySize, 1.0f);
    Seconds(1.0);
    EXPECT_EQ(rigPosition(), Vector3(0.0f, 600.0f, 4000.0f));
    EXPECT_FLOAT_EQ(camera->orthographicSize, 3000.0f);
}

TEST_F(MapControllerTest, ARouteIsFramedAtItsMiddleWithAMargin) {
    struct Case {
        const char* what;
        std::vector<Vector3> points;
        Vector3 position;
        float size;
    } const cases[] = {
        {"one point: the smallest zoom", {{1200, 5, -800}}, {1200, 600, -800}, 2700.0f},
        {"the larger extent times 1.5", {{0, 0, 0}, {4000, 0, 10000}, {1000, 0, 2000}}, {2000, 600, 5000}, 15000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second route spans 4000 in x and 10000 in z, so the size is 10000 x 1.5 = 15000
        // around the middle (2000, 5000). Its third point lies inside that box and does not shift
        // the middle, whereas an average of the points would give z 4000. A single point spans 0,
        // and the rig's limit raises the size to 2700.
        map->FrameRoute(c.points);
        Seconds(1.0);
        EXPECT_EQ(rigPosition(), c.position);
        EXPECT_FLOAT_EQ(camera->orthographicSize, c.size);
    }
}

TEST_F(MapControllerTest, AnEmptyRouteLeavesTheViewAsItIs) {
    map->SetViewImmediate(1500.0f, 600.0f, -700.0f, 8000.0f);
    map->FrameRoute({});
    EXPECT_FALSE(map->IsTweening());
    EXPECT_EQ(Tweens::count(), 0);
    Seconds(1.0);
    EXPECT_EQ(rigPosition(), Vector3(1500.0f, 600.0f, -700.0f));
    EXPECT_FLOAT_EQ(camera->orthographicSize, 8000.0f);
}

TEST_F(MapControllerTest, TheJobMapWithoutARouteYetKeepsTheTruckAndDestinationFrame) {
    PlacePlayerTruck(Vector3(1000.0f, 0.0f, 2000.0f));
    AddRouteMarker<RouteEndMarker>("RouteEnd", Vector3(5000.0f, 310.0f, -1000.0f));
    MakeCurrentOffer(1000);
    GameObject::Create("Navigation")->AddComponent<NavigationManager>();
    // No route points exist, so the truck and the destination are framed: they lie 4000 apart in x
    // and 3000 in z, the middle is (3000, 500), and 4000 x 1.2 = 4800.
    map->SetMode(3);
    Seconds(1.0);
    EXPECT_EQ(map->mode, 3);
    EXPECT_EQ(rigPosition(), Vector3(3000.0f, 600.0f, 500.0f));
    EXPECT_FLOAT_EQ(camera->orthographicSize, 4800.0f) << "the larger distance 4000 times 1.2";
    EXPECT_FALSE(map->IsTweening());
}

TEST_F(MapControllerTest, TheMinimapPanLimitsPinToTheMiddleWhenTheViewIsWider) {
    camera->orthographicSize = 1000.0f;
    map->RecomputeMiniBounds();
    // In x the view is wider than the area, so both limits collapse to one value; in z 333 units
    // of travel remain.
    EXPECT_FLOAT_EQ(map->miniMinX, -451.0f);
    EXPECT_FLOAT_EQ(map->miniMaxX, -451.0f);
    EXPECT_FLOAT_EQ(map->miniMinZ, -1191.5f);
    EXPECT_FLOAT_EQ(map->miniMaxZ, -858.5f);
    EXPECT_EQ(map->ClampToMiniBounds(Vector3(0.0f, 3.0f, 0.0f)), Vector3(-451.0f, 3.0f, -858.5f));
}

TEST_F(MapControllerTest, TheMinimapZoomStaysBetweenTheFocusZoomAndItsLargest) {
    struct Case {
        float size, delta, result;
    } const cases[] = {{4900.0f, 200.0f, 5000.0f}, {1100.0f, -500.0f, 1000.0f}, {2000.0f, 300.0f, 2300.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size + c.delta);
        camera->orthographicSize = c.size;
        // The minimap has its own range of 1000 to 5000, apart from the rig's smallest zoom of
        // 2700: 4900 + 200 stops at 5000 and 1100 - 500 at 1000.
        map->OnMiniMapZoom(c.delta);
        EXPECT_FLOAT_EQ(camera->orthographicSize, c.result);
    }
}

TEST_F(MapControllerTest, AMinimapDragWithoutAFiniteDeltaChangesNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN fails every ordered comparison, so a limit check alone may let it through, and later
    // drags added to such a position would stay NaN.
    for (const Vector3& delta : {Vector3(nan, 1.0f, 0.0f), Vector3(1.0f, nan, 0.0f), Vector3(inf, 0.0f, 0.0f)}) {
        map->OnMiniMapDrag(delta);
        EXPECT_EQ(rigPosition(), Vector3(0.0f, 600.0f, 0.0f));
    }
}

TEST_F(MapControllerTest, TheMarkerScaleFollowsTheZoom) {
    // Half of the rig's largest zoom, 27000, so a scale of 2 at that zoom gives a derived scale of
    // 1 here.
    camera->orthographicSize = 13500.0f;
    map->markerScaleAtMaxZoom = 2.0f;
    Ref<RouteEndMarker> end = AddRouteMarker<RouteEndMarker>("RouteEnd", Vector3());
    end->SetScale(Vector3(4.0f, 4.0f, 4.0f));
    // The argument -1 asks for the scale derived from the zoom. It replaces the 4 set on the end
    // marker, while the truck marker gets 2250, a sixth of 13500.
    map->RefreshScale(-1.0f);
    EXPECT_EQ(indicatorBody->transform()->localScale(), Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(truckMarker->transform()->localScale(), Vector3(2250.0f, 2250.0f, 1.0f));
    EXPECT_EQ(end->icon->transform()->localScale(), Vector3::one);
    map->RefreshScale(3.0f);
    EXPECT_EQ(indicatorBody->transform()->localScale(), Vector3(3.0f, 3.0f, 1.0f)) << "a given scale is used as it is";
}

TEST_F(MapControllerTest, TheMinimapFollowsTheTruckHeadingUp) {
    PlacePlayerTruck(Vector3(100.0f, 0.0f, 200.0f), Quaternion::Euler(0.0f, 30.0f, 0.0f));
    Ref<RouteStartMarker> start = AddRouteMarker<RouteStartMarker>("RouteStart", Vector3());
    Ref<RouteEndMarker> end = AddRouteMarker<RouteEndMarker>("RouteEnd", Vector3());
    map->SetMode(2);
    Frames(1);
    EXPECT_EQ(rigPosition(), Vector3(100.0f, 600.0f, 200.0f));
    // A quaternion and its negative are the same rotation, hence the absolute value. Euler (90,
    // 30, 0) looks straight down with the truck's heading at the top.
    EXPECT_GT(std::abs(Quaternion::Dot(rig->transform()->rotation(), Quaternion::Euler(90.0f, 30.0f, 0.0f))), 1.0f - 1e-6f);
    // The icons turn against the rig's 30 degrees. An angle of -30 may be reported as 330, which
    // DeltaAngle treats as equal.
    for (const Ref<RouteMarker>& marker : {Ref<RouteMarker>(start), Ref<RouteMarker>(end)})
        EXPECT_NEAR(Mathf::DeltaAngle(HeadingOf(marker), -30.0f), 0.0f, 1e-3f);
    EXPECT_EQ(truckMarker->transform()->localPosition(), Vector3(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(truckMarker->transform()->localScale(), Vector3(100.0f, 100.0f, 1.0f));
    EXPECT_FALSE(map->IsTweening());
}

TEST_F(MapControllerTest, AFocusedLocationIsStoredInSceneCoordinatesAndShowsItsMarker) {
    Ref<WorldManager> world = GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
    world->originOffset = Vector3(10000.0f, 0.0f, -20000.0f);
    // The argument is a world position; subtracting the origin offset gives x 12000 - 10000 = 2000
    // and z -19000 + 20000 = 1000.
    map->FocusOnPosition(Vector3(12000.0f, 5.0f, -19000.0f));
    EXPECT_EQ(map->focusPosition, Vector3(2000.0f, 5.0f, 1000.0f));
    EXPECT_TRUE(map->focusActive);
    EXPECT_TRUE(locationMarker->activeSelf());
    EXPECT_FALSE(truckMarker->activeSelf());
    EXPECT_EQ(map->activeMarker, locationMarker);
    map->SetMode(1);
    Frames(1);
    // The marker is drawn at height 595, just below the rig's 600, and not at the location's own
    // height of 5.
    EXPECT_EQ(locationMarker->transform()->position(), Vector3(2000.0f, 595.0f, 1000.0f));
    map->ClearFocus();
    EXPECT_EQ(map->activeMarker, truckMarker);
    EXPECT_FALSE(locationMarker->activeSelf());
}

TEST_F(MapControllerTest, AnUnknownModeIsOnlyStored) {
    PlacePlayerTruck(Vector3(100.0f, 0.0f, 200.0f));
    truckMarker->transform()->SetLocalPosition(Vector3(7.0f, 8.0f, 9.0f));
    map->SetMode(4);
    Frames(2);
    EXPECT_EQ(map->mode, 4);
    EXPECT_EQ(truckMarker->transform()->localPosition(), Vector3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(rigPosition(), Vector3(0.0f, 600.0f, 0.0f));
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5000.0f);
}

TEST_F(MapControllerTest, AComputedRouteFramesTheMarkersAtOnceAndTheRouteWhenTheSearchEnds) {
    AddRouteMarker<RouteStartMarker>("RouteStart", Vector3(0.0f, 310.0f, 0.0f));
    AddRouteMarker<RouteEndMarker>("RouteEnd", Vector3(6000.0f, 310.0f, 2000.0f));
    Ref<NavigationManager> navigation = GameObject::Create("Navigation")->AddComponent<NavigationManager>();
    // The points are already there, but they have to wait for the search flag; until it drops, the
    // view aims at the middle between the two markers, (3000, 1000).
    navigation->mapRoutePoints = {{-2000, 0, 0}, {-2000, 0, 8000}};
    NavigationManager::searchRunning = true;
    GameEvents::GetInstance()->RaiseOnRouteComputed(nullptr);
    EXPECT_EQ(map->GetTweenTarget(), Vector3(3000.0f, 600.0f, 1000.0f));
    Frames(3);
    EXPECT_EQ(map->GetTweenTarget(), Vector3(3000.0f, 600.0f, 1000.0f)) << "still searching";
    NavigationManager::searchRunning = false;
    Frames(1);
    // The first frame after the search aims at the middle of the route; its length of 8000 x 1.5
    // gives the final size of 12000.
    EXPECT_EQ(map->GetTweenTarget(), Vector3(-2000.0f, 600.0f, 4000.0f));
    Seconds(1.0);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 12000.0f);
}

TEST_F(MapControllerTest, TouchPanAndZoomMoveTheRigAndTheCamera) {
    UIEvents::GetInstance()->RaiseOnMapPanned(Vector3(30.0f, -40.0f, 99.0f));
    // The pan's x and y move the rig in x and z with the sign turned round: 0 - 30 = -30 and 0 +
    // 40 = 40.
    EXPECT_EQ(rigPosition(), Vector3(-30.0f, 600.0f, 40.0f)) << "the map follows the finger; z is not used";
    rig->size = Vector3(100.0f, 0.0f, 100.0f);
    // The new limits stay centred on the rig's first position, not on x -30 where it is now, so x
    // runs from -50 to 50.
    rig->Recompute(rig->zoom);
    UIEvents::GetInstance()->RaiseOnMapPanned(Vector3(1000.0f, 0.0f, 0.0f));
    EXPECT_EQ(rigPosition(), Vector3(-50.0f, 600.0f, 40.0f)) << "clamped to the pan area";
    UIEvents::GetInstance()->RaiseOnMapZoomed(4000.0f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 4000.0f);
    map->ZoomBy(-5000.0f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 2700.0f);
}

}  // namespace
}  // namespace longhaul
