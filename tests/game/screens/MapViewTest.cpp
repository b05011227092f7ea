// The map's marker layer opens with the full map and closes with the minimap, each time at the
// map camera's zoom, and only one view lives at a time.
#include <gtest/gtest.h>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/screens/MapController.h"
#include "game/screens/MapView.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

// Prepares a view whose root object starts hidden, and no map camera. Tests that need a camera add
// one through AddMapCamera; the others see how the view behaves without it. The view looks for the
// camera through the map controller and keeps the zoom it last used in lastZoom, which is what the
// tests compare.
class MapViewTest : public test::GameTest {
protected:
    CareerState career;
    void SetUp() override {
        GameTest::SetUp();
        // The map controller stays off without a career.
        CareerContext::Set(&career);
        Ref<GameObject> viewObject = GameObject::Create("MapView");
        mapRoot = GameObject::Create("MapRoot");
        mapRoot->transform()->SetParent(viewObject->transform(), false);
        // The root starts hidden so that Open has a visible effect to check.
        mapRoot->SetActive(false);
        view = viewObject->AddComponent<MapView>();
        view->mapRoot = mapRoot;
    }
    // The map camera carrying the controller, at that zoom.
    Ref<Camera> AddMapCamera(float zoom) {
        Ref<GameObject> cameraObject = GameObject::Create("MapCamera");
        Ref<Camera> camera = cameraObject->AddComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = zoom;
        cameraObject->AddComponent<MapController>()->mapCamera = camera;
        return camera;
    }

    Ref<GameObject> mapRoot;
    Ref<MapView> view;
};

TEST_F(MapViewTest, OpenAndCloseSwitchTheRootAndTakeTheMapCamerasZoom) {
    // A size other than the default of 5000 shows that the zoom really comes from the camera.
    Ref<Camera> camera = AddMapCamera(1234.0f);
    view->Open();
    EXPECT_TRUE(mapRoot->activeSelf());
    EXPECT_TRUE(view->isOpen);
    EXPECT_EQ(view->mapCamera, camera);
    EXPECT_FLOAT_EQ(view->lastZoom, 1234.0f);

    // The size changes while the view is open, so Close has to read the camera again and cannot
    // reuse the 1234 from Open.
    camera->orthographicSize = 2000.0f;
    view->Close();
    EXPECT_FALSE(mapRoot->activeSelf());
    EXPECT_FALSE(view->isOpen);
    EXPECT_FLOAT_EQ(view->lastZoom, 2000.0f);

    view->Open();
    camera->orthographicSize = 900.0f;
    // Called on an open view, Reopen leaves it closed with its root hidden, and takes the zoom the
    // camera has at that moment.
    view->Reopen();
    EXPECT_FALSE(mapRoot->activeSelf());
    EXPECT_FALSE(view->isOpen);
    EXPECT_FLOAT_EQ(view->lastZoom, 900.0f);
}

TEST_F(MapViewTest, WithoutAMapCameraOpenTakesTheDefaultZoom) {
    view->Open();
    EXPECT_TRUE(mapRoot->activeSelf());
    EXPECT_TRUE(view->isOpen);
    // With no camera to ask, the zoom falls back to the controller's constant, and the view opens
    // all the same.
    EXPECT_FLOAT_EQ(view->lastZoom, MapController::kDefaultZoom);
    EXPECT_FLOAT_EQ(MapController::kDefaultZoom, 5000.0f);
}

TEST_F(MapViewTest, ARefreshKeepsItsZoomOnlyWhenAMapCameraIsKnown) {
    view->lastZoom = 700.0f;
    view->RefreshMarkers(true, 800.0f);
    // Without a camera the passed 800 is dropped and the earlier 700 stays.
    EXPECT_FLOAT_EQ(view->lastZoom, 700.0f);
    AddMapCamera(1000.0f);
    view->RefreshMarkers(false, 800.0f);
    // Once a camera exists the passed 800 is stored, not the camera's own size of 1000.
    EXPECT_FLOAT_EQ(view->lastZoom, 800.0f);
}

TEST_F(MapViewTest, TheCameraIsTheControllersOwnWhenItNamesNone) {
    Ref<Camera> camera = AddMapCamera(1500.0f);
    // With the controller's reference cleared, the view has to fall back to the camera component
    // on the controller's own object.
    camera->GetComponent<MapController>()->mapCamera = nullptr;
    view->Open();
    EXPECT_EQ(view->mapCamera, camera);
    EXPECT_FLOAT_EQ(view->lastZoom, 1500.0f);
}

TEST_F(MapViewTest, ASecondViewDestroysItselfAndTheFirstStaysTheInstance) {
    EXPECT_EQ(MapView::GetInstance(), view);
    Ref<MapView> second = GameObject::Create("SecondMapView")->AddComponent<MapView>();
    // The second view is gone after one frame. Its reference then tests as false, while the first
    // view and the instance are untouched.
    Frames(1);
    EXPECT_FALSE(second);
    EXPECT_TRUE(view);
    EXPECT_EQ(MapView::GetInstance(), view);
}

}  // namespace
}  // namespace longhaul
