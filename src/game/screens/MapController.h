#pragma once
// The map camera's controller: the heading-up minimap while driving (mode 2) and the north-up
// full map behind the menu windows (modes 1 and 3). It switches the one orthographic camera
// between the two uses, keeps the markers, map layers and the route line scaled to the zoom,
// applies the touch pan and zoom of the full map (UIEvents::OnMapPanned, OnMapZoomed), and flies
// the camera over the map with two tweens (the rig root's position and the camera's size) on
// unscaled time, so the map moves while the game is paused behind a window.
//
// The controller sits on the map camera's object; the camera's parent is the rig root that pans
// and tweens move, and carries the MapCameraRig with the pan area and the zoom limits. The map
// view, the marker group and the layer scaler follow its mode and zoom.
//
// Beside it, the city markers of the map, each standing for one CityLocation.
#include <memory>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/kits/Tween.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Camera.h"

namespace longhaul {

class CityLocation;
class DeliveryJob;
class PlayerTruckController;

// A view of the full map: the rig root's position and Euler angles and the camera's size.
struct MapViewSnapshot {
    Vector3 position;
    Vector3 eulerAngles;
    float orthoSize = 1.0f;
};

// How a view is drawn: the camera's background, and whether the view overlay shows.
struct MapViewStyle {
    Color backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool showOverlay = true;
};

class MapController : public SceneSingleton<MapController> {
public:
    static constexpr float kDefaultZoom = 5000.0f;
    // The layer only the minimap draws.
    static constexpr std::string_view kDrivingViewLayer = "MiniMap";
    // The style every restored full-map view takes.
    static const MapViewStyle defaultStyle;

    // The camera that looks at the map (the one on this object when there is one) and its parent.
    Ref<Camera> mapCamera;
    Ref<GameObject> rigRoot;
    // Shown by the view style's flag, hidden in the minimap.
    Ref<GameObject> viewOverlay;
    // Shown on the full map, hidden in the minimap.
    Ref<GameObject> mapPanel;
    // The marker LateUpdate places: the truck's, or the focused location's.
    Ref<GameObject> activeMarker;
    Ref<GameObject> truckMarker;
    Ref<GameObject> locationMarker;
    // The active marker's scale is the orthographic size over this.
    float markerSizeDivisor = 6.0f;
    // A framed route's zoom is its larger extent times (1 + this).
    float frameMargin = 0.5f;
    // The full map's view, recorded when the controller wakes.
    MapViewSnapshot defaultView;
    // 1 the full map, 2 the minimap, 3 the route screen; other values are only stored.
    int mode = 0;
    // The minimap: the camera's local height, the first marker scale, and the camera's size.
    float miniCameraHeight = 0.0f;
    float miniScale = 0.0f;
    // The marker scale when the orthographic size equals the rig's largest zoom.
    float markerScaleAtMaxZoom = 0.0f;
    float miniOrthoSize = 0.0f;
    // The followed truck (the career state's player truck).
    Ref<PlayerTruckController> followTarget;
    // A focused location, scene coordinates.
    Vector3 focusPosition;
    bool focusActive = false;
    // The active marker's local scale in the minimap.
    Vector3 miniMarkerScale{100.0f, 100.0f, 1.0f};
    float miniPanSpeed = 1.75f;
    float miniZoomSpeed = 1.0f;
    // Screen pixels that stand for one orthographic size in a minimap drag.
    int referencePixels = 564;
    // The running tweens of the rig root's position and the camera's size.
    TweenHandle moveTween;
    TweenHandle zoomTween;
    // The minimap's pan limits (RecomputeMiniBounds).
    float miniMaxX = 0.0f;
    float miniMinX = -948.0f;
    float miniMaxZ = -497.0f;
    float miniMinZ = -1518.0f;
    // The area minimap panning may show: x right and left edges, z top and bottom edges.
    float mapRight = 276.0f;
    float mapLeft = -1178.0f;
    float mapTop = -296.0f;
    float mapBottom = -1754.0f;
    // The rig height of every tween target.
    float tweenHeight = 600.0f;
    // The zoom of a tween asked without one; the minimap's smallest zoom.
    float defaultFocusZoom = 1000.0f;
    // The zoom the map view opens at when the camera gives none.
    float defaultZoom = kDefaultZoom;
    float tweenTime = 0.5f;
    int easeType = static_cast<int>(TweenEase::InOutCubic);
    // The minimap's largest zoom.
    float miniZoomMax = 5000.0f;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // Stores the mode, then applies 1, 2 or 3.
    void SetMode(int value);
    // The full map opened from a menu.
    void ApplyMode1();
    // The minimap while driving.
    void ApplyMode2();
    // The full map on the current job.
    void ApplyMode3();

    // Tweens to (x, tweenHeight, z) at the zoom, or defaultFocusZoom when the zoom is not above 0;
    // y is not used.
    void TweenCamera(float x, float y, float z, float zoom);
    void FocusOnTransform(const Ref<Transform>& target, float zoom);
    // Restarts both tweens toward the clamped position and zoom, from where the view is now.
    void TweenTo(float x, float y, float z, float zoom);
    void CancelTweens();
    bool IsTweening() const;
    // The move tween's target while it exists, else zero.
    Vector3 GetTweenTarget() const;
    // The zoom tween's last value, else 0.
    float GetZoomTweenValue() const;
    // The clamped zoom and position at once.
    void SetViewImmediate(float x, float y, float z, float zoom);

    // Focuses an absolute position: the location marker replaces the truck marker.
    void FocusLocation(const Vector3& absolutePosition);
    void FocusOnPosition(const Vector3& absolutePosition) { FocusLocation(absolutePosition); }
    void ClearFocus();

    // Hub handlers: a world-unit pan delta (x and y), the rig's new zoom.
    void OnMapPanned(Vector3 delta);
    void OnMapZoomed(float zoom);
    // Frames the route markers at once and the route points once the search is done.
    void OnRouteComputed(std::shared_ptr<DeliveryJob> job);
    void ZoomBy(float delta);

    // The minimap's drag (screen pixels) and zoom.
    void OnMiniMapDrag(Vector3 delta);
    void OnMiniMapZoom(float delta);
    void RecomputeMiniBounds();
    Vector3 ClampToMiniBounds(const Vector3& p) const;

    // Scales markers, layers and the route line; a negative scale follows the camera's size.
    void RefreshScale(float scale);
    void SetOrthoSize(float size);
    // Tweens to the middle of the absolute points at a zoom that shows them all; an empty list
    // leaves the view as it is.
    void FrameRoute(const std::vector<Vector3>& points);
    // The rig between the truck and the route's end, unclamped, sized to show both.
    void FrameTruckAndDestination();

    void RestoreView();
    void ApplyView(const MapViewStyle& style, MapViewSnapshot& snapshot);

private:
    float OrthoSize() const;
    void SetCameraHeight(float height);
    void HideLayer();
    void ShowLayer();
    void ScaleMarkers(float scale);
    void PlaceRigAtTarget();
    void StartFrameRouteWhenReady();
    IEnumerator FrameRouteWhenReady();
    Ref<PlayerTruckController> FollowedTruck();

    Coroutine frameRouteCoroutine;
};

class CityMapMarker : public MonoBehaviour {
public:
    // The layer the markers' colliders stand on; taps on the map raycast only this layer.
    static constexpr std::string_view kMarkerLayer = "MapMarker";

    Ref<CityLocation> cityLocation;
};

ENGINE_REFLECT_DECLARE(MapController);
ENGINE_REFLECT_DECLARE(CityMapMarker);

}  // namespace longhaul
