/*
 * Keeps one map view per scene, tracks whether it is open and records the zoom of its last
 * refresh. Opening and closing share SetOpen, which looks for the camera, picks a zoom and passes
 * it to RefreshMarkers.
 */
#include "game/screens/MapView.h"

#include "game/screens/MapController.h"

namespace longhaul {

void MapView::Awake() {
    FindCamera();
    Ref<MapView>& slot = StaticInstanceSlot<MapView, SceneSingleton<MapView>>();
    if (slot && slot.get() != this) {
        Object::Destroy(gameObject());
        return;
    }
    slot = MakeRef(this);
}

void MapView::FindCamera() {
    // A camera already set, for example in the scene, is kept.
    if (mapCamera) return;
    Ref<MapController> controller = MapController::GetInstance();
    if (!controller) return;
    mapCamera = controller->mapCamera ? controller->mapCamera : controller->GetComponent<Camera>();
}

void MapView::Open() { SetOpen(true); }

void MapView::Close() { SetOpen(false); }

void MapView::SetOpen(bool open) {
    if (mapRoot) mapRoot->SetActive(open);
    isOpen = open;
    FindCamera();
    // Without a map camera: the map controller's default zoom.
    Ref<MapController> controller = MapController::GetInstance();
    // Falls back in order: the camera's size, the controller's default, then the constant when
    // there is no controller either.
    const float zoom = mapCamera ? mapCamera->orthographicSize : controller ? controller->defaultZoom : MapController::kDefaultZoom;
    // Stored here too, because RefreshMarkers returns before storing it when no camera is found.
    lastZoom = zoom;
    RefreshMarkers(true, zoom);
}

void MapView::RefreshMarkers(bool tween, float zoom) {
    (void)tween;
    FindCamera();
    if (!mapCamera) return;
    lastZoom = zoom;
}

ENGINE_REFLECT_DEFINE(MapView, "MapView", Base<MonoBehaviour>(), Field("zoomThreshold", &MapView::zoomThreshold),
                      Field("mapRoot", &MapView::mapRoot), Field("isOpen", &MapView::isOpen), Field("lastZoom", &MapView::lastZoom),
                      Field("mapCamera", &MapView::mapCamera));

}  // namespace longhaul
