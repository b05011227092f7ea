/*
 * Drives the map camera in three modes: 1 and 3 show the large map, 2 a small map that follows the
 * truck. SetMode sets up a mode at once, and LateUpdate then keeps the marker, or in mode 2 the
 * whole rig, on its target. The rig root carries position and rotation, while the camera carries
 * the orthographic size and a local height. Marker and line scales are derived from that size, so
 * it has to be written before they are refreshed. Computed routes are framed by a tween, once
 * directly and again when the route search has ended.
 */
#include "game/screens/MapController.h"

#include <cmath>
#include <limits>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/events/GameEvents.h"
#include "game/events/UIEvents.h"
#include "game/screens/MapCameraRig.h"
#include "game/screens/MapLayerScaler.h"
#include "game/screens/MapMarkerGroup.h"
#include "game/screens/MapView.h"
#include "game/tools/UniformScaler.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/world/NavigationManager.h"
#include "game/world/RouteMarker.h"
#include "game/world/WorldManager.h"
#include "platform/io/Screen.h"
#include "platform/math/LayerMask.h"

namespace longhaul {

namespace {

// The minimap's camera background.
constexpr Color kMiniBackground{0.0f, 0.0f, 0.0f, 0.25f};
// The marker stands this far below the camera.
constexpr float kMarkerDepth = 5.0f;
// A framed truck and destination: the view is this much larger than their distance, and never
// smaller than the floor.
constexpr float kTruckFrameMargin = 1.2f;
constexpr float kTruckFrameMinZoom = 2000.0f;
// The largest zoom the marker scale is measured against when no rig is loaded.
constexpr float kFallbackMaxZoom = 27000.0f;

// A missing career, a missing profile and an empty job all count as having no job.
bool HasCurrentJob() {
    const CareerState* career = CareerContext::Get();
    return career && career->profile && !DeliveryJob::IsEmpty(career->profile->currentJob);
}

}  // namespace

const MapViewStyle MapController::defaultStyle{};

void MapController::Awake() {
    // The scene may still name a camera on a child object; the camera of this object wins.
    if (Ref<Camera> own = GetComponent<Camera>()) mapCamera = own;
    // The parent object is the rig that gets moved and turned. Its pose is recorded before any
    // mode changes it, and after mapCamera is settled, because OrthoSize reads that camera.
    // Without a parent, rigRoot stays unset and the methods that move the rig skip that step.
    if (Ref<Transform> parent = transform()->parent()) {
        rigRoot = parent->gameObject();
        defaultView = MapViewSnapshot{parent->position(), parent->eulerAngles(), OrthoSize()};
    }
    if (!CareerContext::Get()) {
        gameObject()->SetActive(false);
        return;
    }
    ClearFocus();
}

void MapController::OnEnable() {
    GameEvents::AddOnRouteComputed(this, &MapController::OnRouteComputed);
    UIEvents::AddOnMapPanned(this, &MapController::OnMapPanned);
    UIEvents::AddOnMapZoomed(this, &MapController::OnMapZoomed);
}

// Must mirror OnEnable entry for entry; a subscription left behind would still point at this
// object after it is disabled or destroyed.
void MapController::OnDisable() {
    GameEvents::RemoveOnRouteComputed(this, &MapController::OnRouteComputed);
    UIEvents::RemoveOnMapPanned(this, &MapController::OnMapPanned);
    UIEvents::RemoveOnMapZoomed(this, &MapController::OnMapZoomed);
}

// The number is stored even if it is not 1, 2 or 3; nothing is applied for such a value, and
// LateUpdate does nothing either.
void MapController::SetMode(int value) {
    mode = value;
    if (value == 1) ApplyMode1();
    else if (value == 2) ApplyMode2();
    else if (value == 3) ApplyMode3();
}

void MapController::ApplyMode1() {
    if (Ref<MapView> view = MapView::GetInstance()) view->Open();
    HideLayer();
    RefreshScale(-1.0f);
    // With a current job this also starts the wait that frames the route, so the restored view may
    // be just the starting point of a later tween.
    RestoreView();
    if (mapPanel) mapPanel->SetActive(true);
    if (Ref<MapMarkerGroup> group = MapMarkerGroup::GetInstance()) group->ShowAll();
    if (Ref<UniformScaler> scaler = UniformScaler::GetInstance()) scaler->ApplyScaleAlt(-1.0f);
    NavigationManager::ShowMapRouteLine();
}

void MapController::ApplyMode2() {
    if (Ref<MapView> view = MapView::GetInstance()) view->Reopen();
    ShowLayer();
    RefreshScale(miniScale);
    // Must come before the size is set: a zoom tween still running would keep writing its own
    // values over miniOrthoSize.
    CancelTweens();
    SetOrthoSize(miniOrthoSize);
    SetCameraHeight(miniCameraHeight);
    if (mapCamera) mapCamera->backgroundColor = kMiniBackground;
    if (viewOverlay) viewOverlay->SetActive(false);
    if (mapPanel) mapPanel->SetActive(false);
    const CareerState* career = CareerContext::Get();
    // Takes the career's present truck, replacing any earlier one. If there is none yet,
    // FollowedTruck looks again from LateUpdate.
    followTarget = career ? career->playerTruck : Ref<PlayerTruckController>();
    if (Ref<MapMarkerGroup> group = MapMarkerGroup::GetInstance()) group->HideAll();
    if (Ref<UniformScaler> scaler = UniformScaler::GetInstance()) scaler->ApplyScale();
    NavigationManager::ShowDrivingRouteLine();
}

void MapController::ApplyMode3() {
    if (Ref<MapView> view = MapView::GetInstance()) view->Open();
    RefreshScale(-1.0f);
    RestoreView();
    // Comes after RestoreView because it replaces the position and size set there. If the truck,
    // the end marker or the rig is missing, it does nothing and the restored view stands.
    FrameTruckAndDestination();
    if (mapPanel) mapPanel->SetActive(true);
    NavigationManager::ShowMapRouteLine();
    if (HasCurrentJob()) {
        // Tweens onward from the view just framed. While there are no route points, FrameRoute
        // returns at once and that view stays until the wait started by RestoreView ends.
        if (Ref<NavigationManager> navigation = NavigationManager::GetInstance()) FrameRoute(navigation->mapRoutePoints);
    } else if (followTarget) {
        // The zoom of 0 asks TweenCamera for defaultFocusZoom.
        FocusOnTransform(followTarget->transform(), 0.0f);
    }
    HideLayer();
}

// Runs after the frame's ordinary updates, so the marker and the rig take the truck's position of
// this frame. In modes 1 and 3 only the marker moves and the view stays put; in mode 2 the rig
// itself follows.
void MapController::LateUpdate() {
    if (mode == 1 || mode == 3) {
        if (!activeMarker) return;
        const float markerY = transform()->position().y - kMarkerDepth;
        if (focusActive) {
            activeMarker->transform()->SetPosition(Vector3(focusPosition.x, markerY, focusPosition.z));
            // A focused place has no heading, so any rotation left on the marker is cleared.
            activeMarker->transform()->SetLocalEulerAngles(Vector3::zero);
            return;
        }
        Ref<PlayerTruckController> truck = FollowedTruck();
        if (!truck) return;
        const Vector3 p = truck->transform()->position();
        activeMarker->transform()->SetPosition(Vector3(p.x, markerY, p.z));
        const CareerState* career = CareerContext::Get();
        // The position comes from the truck controller, but the heading comes from the career's
        // truck object when there is one, with the controller's own transform as the fallback.
        const Ref<Transform> body = career && career->truckObject ? career->truckObject->transform() : truck->transform();
        // The truck's yaw becomes a turn about the marker's local z axis with the sign reversed: a
        // yaw of 90 gives -90.
        activeMarker->transform()->SetLocalEulerAngles(Vector3(0.0f, 0.0f, -body->eulerAngles().y));
    } else if (mode == 2) {
        Ref<PlayerTruckController> truck = FollowedTruck();
        if (!truck) return;
        const Vector3 p = truck->transform()->position();
        const float yaw = truck->transform()->eulerAngles().y;
        if (rigRoot) {
            const Ref<Transform>& rig = rigRoot->transform();
            // Keeps the rig's own height and follows the truck in x and z. The pitch of 90 looks
            // straight down, and the yaw turns the view with the truck, so its heading stays at
            // the top of the picture.
            rig->SetPosition(Vector3(p.x, rig->position().y, p.z));
            rig->SetEulerAngles(Vector3(90.0f, yaw, 0.0f));
        }
        // The rig has just been turned by yaw, so the route markers get the opposite heading.
        // ScaleMarkers puts them back to 0.
        if (Ref<RouteEndMarker> end = RouteEndMarker::GetInstance()) end->SetHeading(-yaw);
        if (Ref<RouteStartMarker> start = RouteStartMarker::GetInstance()) start->SetHeading(-yaw);
        if (activeMarker) {
            // Local values are enough here, since the rig already carries the truck's position and
            // heading.
            activeMarker->transform()->SetLocalPosition(Vector3(0.0f, 0.0f, kMarkerDepth));
            activeMarker->transform()->SetLocalRotation(Quaternion::identity);
            // Set again on each pass, because ScaleMarkers gives the active marker a size of its
            // own whenever the scale is refreshed.
            activeMarker->transform()->SetLocalScale(miniMarkerScale);
        }
    }
}

// Looks the truck up on first need and keeps it. The result may still be null, so callers must
// test it.
Ref<PlayerTruckController> MapController::FollowedTruck() {
    if (!followTarget) {
        if (const CareerState* career = CareerContext::Get()) followTarget = career->playerTruck;
    }
    return followTarget;
}

// The given height is ignored in favour of tweenHeight. A zoom of 0 or less means
// defaultFocusZoom.
void MapController::TweenCamera(float x, float /*y*/, float z, float zoom) {
    TweenTo(x, tweenHeight, z, zoom > 0.0f ? zoom : defaultFocusZoom);
}

void MapController::FocusOnTransform(const Ref<Transform>& target, float zoom) {
    if (!target) return;
    const Vector3 p = target->position();
    TweenCamera(p.x, p.y, p.z, zoom);
}

void MapController::TweenTo(float x, float y, float z, float zoom) {
    Ref<MapCameraRig> rig = MapCameraRig::GetInstance();
    // SetZoom must run before ClampPosition: it limits the zoom and recomputes the pan limits that
    // the clamp uses. The rig holds the final zoom from here on, while the camera reaches it over
    // tweenTime.
    const float targetZoom = rig ? rig->SetZoom(zoom) : zoom;
    const Vector3 target = rig ? rig->ClampPosition(x, y, z) : Vector3(x, y, z);
    // The old pair is stopped before a new one starts, so two tweens do not write the same
    // position or size.
    CancelTweens();
    if (rigRoot) {
        moveTween = Tweens::Move(rigRoot->transform(), target, tweenTime);
        // Ignoring the time scale lets the view move while game time is paused.
        moveTween.SetEase(easeType).SetIgnoreTimeScale(true);
    }
    // The tween belongs to this object, so it ends with it and never reaches a destroyed one.
    zoomTween = Tweens::Value(MakeRef(this), OrthoSize(), targetZoom, tweenTime, [this](float value) { SetOrthoSize(value); });
    zoomTween.SetEase(easeType).SetIgnoreTimeScale(true);
}

// An id of 0 stands for no tween. Resetting the handles afterwards makes the query methods below
// report nothing instead of the cancelled tweens.
void MapController::CancelTweens() {
    if (moveTween.id() != 0) Tweens::Cancel(moveTween.id());
    if (zoomTween.id() != 0) Tweens::Cancel(zoomTween.id());
    moveTween = TweenHandle();
    zoomTween = TweenHandle();
}

// A finished tween keeps its id until the next cancel, so the id alone does not show that it is
// still running.
bool MapController::IsTweening() const {
    return (moveTween.id() != 0 && moveTween.isActive()) || (zoomTween.id() != 0 && zoomTween.isActive());
}

// Gives the zero vector when no move tween has been started since the last cancel.
Vector3 MapController::GetTweenTarget() const {
    return moveTween.id() != 0 ? Tweens::MoveTarget(moveTween.id()) : Vector3::zero;
}

float MapController::GetZoomTweenValue() const { return zoomTween.id() != 0 ? Tweens::LastValue(zoomTween.id()) : 0.0f; }

// Jumps without a tween, in the same order as TweenTo: zoom first, then the position clamped to
// the limits which that zoom call refreshed.
void MapController::SetViewImmediate(float x, float y, float z, float zoom) {
    Ref<MapCameraRig> rig = MapCameraRig::GetInstance();
    const float size = rig ? rig->SetZoom(zoom) : zoom;
    if (mapCamera) mapCamera->orthographicSize = size;
    if (rigRoot) rigRoot->transform()->SetPosition(rig ? rig->ClampPosition(x, y, z) : Vector3(x, y, z));
}

void MapController::FocusLocation(const Vector3& absolutePosition) {
    // Later code compares and places things in scene coordinates, so the absolute position is
    // converted once, here.
    focusPosition = WorldManager::ToLocal(absolutePosition);
    focusActive = true;
    if (truckMarker) truckMarker->SetActive(false);
    if (locationMarker) locationMarker->SetActive(true);
    // activeMarker is the one LateUpdate moves and ScaleMarkers resizes, so it has to change
    // together with the visible marker.
    activeMarker = locationMarker;
}

void MapController::ClearFocus() {
    // focusPosition keeps its old value; this flag alone decides whether it is used.
    focusActive = false;
    if (truckMarker) truckMarker->SetActive(true);
    if (locationMarker) locationMarker->SetActive(false);
    activeMarker = truckMarker;
}

void MapController::OnMapPanned(Vector3 delta) {
    if (!rigRoot) return;
    // The drag is two-dimensional: its y moves the rig along world z. It is subtracted so the map
    // follows the finger; a delta of (30, 10) moves the rig by -30 in x and -10 in z.
    const Vector3 p = rigRoot->transform()->position() - Vector3(delta.x, 0.0f, delta.y);
    Ref<MapCameraRig> rig = MapCameraRig::GetInstance();
    rigRoot->transform()->SetPosition(rig ? rig->ClampPosition(p) : p);
}

void MapController::OnMapZoomed(float zoom) {
    // Takes the event's zoom as it is. The size is written before RefreshScale, which reads it
    // back from the camera.
    if (mapCamera) mapCamera->orthographicSize = zoom;
    RefreshScale(-1.0f);
}

void MapController::ZoomBy(float delta) {
    Ref<MapCameraRig> rig = MapCameraRig::GetInstance();
    // Starts from the camera's actual size, not the rig's zoom; the two can differ, since
    // SetOrthoSize writes to the camera alone.
    const float size = OrthoSize() + delta;
    if (mapCamera) mapCamera->orthographicSize = rig ? rig->SetZoom(size) : size;
    RefreshScale(-1.0f);
}

void MapController::OnRouteComputed(std::shared_ptr<DeliveryJob> /*job*/) {
    Ref<RouteStartMarker> start = RouteStartMarker::GetInstance();
    if (!start) return;
    // FrameRoute expects absolute positions and converts the centre itself, so the markers' scene
    // positions are converted to world ones first.
    std::vector<Vector3> markers{WorldManager::ToWorld(start->transform()->position())};
    if (Ref<RouteEndMarker> end = RouteEndMarker::GetInstance()) markers.push_back(WorldManager::ToWorld(end->transform()->position()));
    // With a focused place the route points known so far are framed, otherwise just the two
    // markers. Either is provisional: the wait started below frames the route again when the
    // search has ended.
    if (focusActive) {
        if (Ref<NavigationManager> navigation = NavigationManager::GetInstance()) FrameRoute(navigation->mapRoutePoints);
    } else {
        FrameRoute(markers);
    }
    StartFrameRouteWhenReady();
}

void MapController::StartFrameRouteWhenReady() {
    // One wait at a time: a newer route replaces the older wait.
    if (frameRouteCoroutine) StopCoroutine(frameRouteCoroutine);
    frameRouteCoroutine = StartCoroutine(FrameRouteWhenReady());
}

IEnumerator MapController::FrameRouteWhenReady() {
    while (NavigationManager::searchRunning.load()) co_yield nullptr;
    // Looked up after the wait, because the manager may have changed while the coroutine was
    // suspended.
    if (Ref<NavigationManager> navigation = NavigationManager::GetInstance()) {
        const std::vector<Vector3> points = navigation->mapRoutePoints;
        FrameRoute(points);
    }
}

void MapController::OnMiniMapDrag(Vector3 delta) {
    // A drag that is not finite would put NaN or infinity into the rig's position, and
    // referencePixels is a divisor below.
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y) || referencePixels == 0 || !rigRoot) return;
    // Scales the drag with the visible size, so the same finger movement covers the same share of
    // the map view at any zoom. With a size of 2700, a speed of 2 and 1080 reference pixels, one
    // pixel moves 5 units.
    const float factor = OrthoSize() * miniPanSpeed / static_cast<float>(referencePixels);
    const float dx = delta.x * factor;
    const float dz = delta.y * factor;
    const Vector3 from = mapCamera ? mapCamera->transform()->localPosition() : Vector3::zero;
    rigRoot->transform()->SetLocalPosition(ClampToMiniBounds(from - Vector3(dx, 0.0f, dz)));
}

void MapController::OnMiniMapZoom(float delta) {
    // The small map has its own range, from defaultFocusZoom to miniZoomMax; the rig's range is
    // not applied here.
    SetOrthoSize(Mathf::Clamp(OrthoSize() + miniZoomSpeed * delta, defaultFocusZoom, miniZoomMax));
    RecomputeMiniBounds();
}

void MapController::RecomputeMiniBounds() {
    const float o = OrthoSize();
    // The share of the view's width that its height leaves out; none without a screen size.
    const int width = Screen::width();
    const float aspectShare = width > 0 ? 1.0f - static_cast<float>(Screen::height()) / static_cast<float>(width) : 0.0f;
    // Taken from the inset in z below. On a 1920 x 1080 screen the share is 0.4375, so a size of
    // 1000 gives 437.5 and the z limits lie 562.5 inside the map's edges, against 1000 in x.
    const float w = o * aspectShare;
    const float mx = (mapRight + mapLeft) / 2.0f;
    const float mz = (mapTop + mapBottom) / 2.0f;
    // The midpoint keeps the limits from crossing when the view is larger than the map. With edges
    // at -5000 and 5000 and a size of 6000, the raw limits would be a maximum of -1000 and a
    // minimum of 1000; both become 0 and the view is held at the centre.
    miniMaxX = Mathf::Max(mapRight - o, mx);
    miniMinX = Mathf::Min(mapLeft + o, mx);
    miniMaxZ = Mathf::Max(w + mapTop - o, mz);
    miniMinZ = Mathf::Min(o + mapBottom - w, mz);
}

Vector3 MapController::ClampToMiniBounds(const Vector3& p) const {
    return Vector3(Mathf::Clamp(p.x, miniMinX, miniMaxX), p.y, Mathf::Clamp(p.z, miniMinZ, miniMaxZ));
}

void MapController::RefreshScale(float scale) {
    const float size = OrthoSize();
    // A negative scale means derive it from the current size: half of maxZoom gives half of
    // markerScaleAtMaxZoom. Zero and positive values are used as given.
    if (scale < 0.0f) {
        Ref<MapCameraRig> rig = MapCameraRig::GetInstance();
        const float maxZoom = rig ? rig->maxZoom : kFallbackMaxZoom;
        scale = markerScaleAtMaxZoom * size / maxZoom;
    }
    ScaleMarkers(scale);
    if (Ref<MapLayerScaler> layers = MapLayerScaler::GetInstance()) {
        layers->SetZoom(scale);
        layers->ShowDefault();
    }
    if (Ref<NavigationManager> navigation = NavigationManager::GetInstance()) navigation->SetRouteLineZoom(scale);
    if (Ref<UniformScaler> scaler = UniformScaler::GetInstance()) scaler->ApplyScaleAlt(scale);
    // The view receives the orthographic size, not the marker scale passed to the others.
    if (Ref<MapView> view = MapView::GetInstance()) view->RefreshMarkers(true, size);
}

void MapController::ScaleMarkers(float scale) {
    if (Ref<MapMarkerGroup> group = MapMarkerGroup::GetInstance()) group->UpdateMarkers(Vector3(scale, scale, 1.0f));
    Ref<RouteEndMarker> end = RouteEndMarker::GetInstance();
    Ref<RouteStartMarker> start = RouteStartMarker::GetInstance();
    // Undoes the turn that LateUpdate gives these markers in mode 2; that mode sets it again on
    // its next pass.
    if (end) end->SetHeading(0.0f);
    if (start) start->SetHeading(0.0f);
    if (end) end->SetScale(Vector3::one);
    if (start) start->SetScale(Vector3::one);
    if (activeMarker && markerSizeDivisor != 0.0f) {
        // Grows with the visible size, so the active marker keeps the same size on screen while
        // zooming. A divisor of 0 leaves its scale alone.
        const float s = OrthoSize() / markerSizeDivisor;
        activeMarker->transform()->SetLocalScale(Vector3(s, s, 1.0f));
    }
}

// The size goes first because both calls after it read it from the camera. This is also the
// callback of the zoom tween, so scales and limits keep pace with each step.
void MapController::SetOrthoSize(float size) {
    if (mapCamera) mapCamera->orthographicSize = size;
    RefreshScale(-1.0f);
    RecomputeMiniBounds();
}

void MapController::FrameRoute(const std::vector<Vector3>& points) {
    // No points yet (before a job's first route): the view stays where it is.
    if (points.empty()) return;
    constexpr float kLargest = std::numeric_limits<float>::max();
    // The corners start inverted, so the first point replaces both.
    Vector3 lo(kLargest, kLargest, kLargest);
    Vector3 hi(-kLargest, -kLargest, -kLargest);
    for (const Vector3& p : points) {
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    // Only the centre needs converting: the extents are differences, which a shift of origin does
    // not change.
    const Vector3 centre = WorldManager::ToLocal((lo + hi) / 2.0f);
    // The longer side decides, and height plays no part. An area of 10000 by 4000 with a
    // frameMargin of 0.2 asks for 12000. A single point asks for 0, which the rig, if loaded,
    // raises to its minimum.
    const float zoom = Mathf::Max(hi.x - lo.x, hi.z - lo.z) * (frameMargin + 1.0f);
    TweenTo(centre.x, tweenHeight, centre.z, zoom);
}

void MapController::FrameTruckAndDestination() {
    const CareerState* career = CareerContext::Get();
    Ref<PlayerTruckController> truck = career ? career->playerTruck : Ref<PlayerTruckController>();
    Ref<RouteEndMarker> end = RouteEndMarker::GetInstance();
    if (!truck || !end || !rigRoot) return;
    // Both positions are already scene coordinates, so unlike in FrameRoute nothing is converted.
    const Vector3 a = truck->transform()->position();
    const Vector3 b = end->transform()->position();
    const float dx = std::abs(a.x - b.x);
    const float dz = std::abs(a.z - b.z);
    const Ref<Transform>& rig = rigRoot->transform();
    // Half the distance added to the smaller coordinate gives the midpoint: 100 and 500 give 100 +
    // 200 = 300. The rig keeps its height.
    rig->SetPosition(Vector3(Mathf::Min(a.x, b.x) + dx * 0.5f, rig->position().y, Mathf::Min(a.z, b.z) + dz * 0.5f));
    // Distances of 3000 and 1000 give 3600, while 500 and 200 give 600 and are raised to 2000.
    // This sets the camera directly, without the rig's zoom limits.
    SetOrthoSize(Mathf::Max(Mathf::Max(dx, dz) * kTruckFrameMargin, kTruckFrameMinZoom));
    SetCameraHeight(0.0f);
}

void MapController::RestoreView() {
    ApplyView(defaultStyle, defaultView);
    SetCameraHeight(0.0f);
}

void MapController::ApplyView(const MapViewStyle& style, MapViewSnapshot& snapshot) {
    Ref<MapCameraRig> rig = MapCameraRig::GetInstance();
    // The limited size is written back into the snapshot. RestoreView passes defaultView, so the
    // stored default itself ends up within the rig's range.
    snapshot.orthoSize = rig ? rig->SetZoom(snapshot.orthoSize) : snapshot.orthoSize;
    if (mapCamera) mapCamera->orthographicSize = snapshot.orthoSize;
    // Takes back the yaw that mode 2 gave the rig while following the truck.
    if (rigRoot) rigRoot->transform()->SetEulerAngles(snapshot.eulerAngles);
    // Has to follow the SetZoom call above, since it clamps against the pan limits that call
    // recomputes.
    PlaceRigAtTarget();
    if (mapCamera) mapCamera->backgroundColor = style.backgroundColor;
    if (viewOverlay) viewOverlay->SetActive(style.showOverlay);
}

// A focused place takes precedence over the truck; with neither, the rig stays where it is. The
// height comes from the recorded default view, not from the target.
void MapController::PlaceRigAtTarget() {
    const CareerState* career = CareerContext::Get();
    if (rigRoot) {
        bool haveTarget = focusActive;
        Vector3 target = focusPosition;
        if (!focusActive && career && career->truckObject) {
            target = career->truckObject->transform()->position();
            haveTarget = true;
        }
        if (haveTarget) {
            Ref<MapCameraRig> rig = MapCameraRig::GetInstance();
            const Vector3 c = rig ? rig->ClampPosition(target) : target;
            rigRoot->transform()->SetPosition(Vector3(c.x, defaultView.position.y, c.z));
        }
    }
    // Does not depend on the rig or on a target having been found: a current job is enough to
    // start the wait.
    if (HasCurrentJob()) StartFrameRouteWhenReady();
}

float MapController::OrthoSize() const { return mapCamera ? mapCamera->orthographicSize : 0.0f; }

// Changes only the camera's local height under the rig: miniCameraHeight in mode 2, 0 in the other
// modes.
void MapController::SetCameraHeight(float height) {
    if (!mapCamera) return;
    const Ref<Transform>& camera = mapCamera->transform();
    const Vector3 p = camera->localPosition();
    camera->SetLocalPosition(Vector3(p.x, height, p.z));
}

void MapController::HideLayer() {
    const int layer = LayerMask::NameToLayer(kDrivingViewLayer);
    // An unknown layer name gives a negative number, and shifting by that is undefined, hence the
    // test. For layer 9 the bit 512 is cleared and the other layers stay visible as they were.
    if (mapCamera && layer >= 0) mapCamera->cullingMask &= ~(1 << layer);
}

void MapController::ShowLayer() {
    const int layer = LayerMask::NameToLayer(kDrivingViewLayer);
    if (mapCamera && layer >= 0) mapCamera->cullingMask |= 1 << layer;
}

// Covers the configurable fields and the mode. Working state such as rigRoot, followTarget, the
// focus and the tween handles is not listed; it is rebuilt at run time.
ENGINE_REFLECT_DEFINE(MapController, "MapController", Base<MonoBehaviour>(), Field("mapCamera", &MapController::mapCamera),
                      Field("viewOverlay", &MapController::viewOverlay), Field("mapPanel", &MapController::mapPanel),
                      Field("truckMarker", &MapController::truckMarker), Field("locationMarker", &MapController::locationMarker),
                      Field("markerSizeDivisor", &MapController::markerSizeDivisor),
                      Field("frameMargin", &MapController::frameMargin), Field("mode", &MapController::mode),
                      Field("miniCameraHeight", &MapController::miniCameraHeight), Field("miniScale", &MapController::miniScale),
                      Field("markerScaleAtMaxZoom", &MapController::markerScaleAtMaxZoom),
                      Field("miniOrthoSize", &MapController::miniOrthoSize),
                      Field("miniMarkerScale", &MapController::miniMarkerScale),
                      Field("miniPanSpeed", &MapController::miniPanSpeed), Field("miniZoomSpeed", &MapController::miniZoomSpeed),
                      Field("referencePixels", &MapController::referencePixels), Field("mapRight", &MapController::mapRight),
                      Field("mapLeft", &MapController::mapLeft), Field("mapTop", &MapController::mapTop),
                      Field("mapBottom", &MapController::mapBottom), Field("tweenHeight", &MapController::tweenHeight),
                      Field("defaultFocusZoom", &MapController::defaultFocusZoom),
                      Field("defaultZoom", &MapController::defaultZoom), Field("tweenTime", &MapController::tweenTime),
                      Field("easeType", &MapController::easeType), Field("miniZoomMax", &MapController::miniZoomMax));
ENGINE_REFLECT_DEFINE(CityMapMarker, "CityMapMarker", Base<MonoBehaviour>(), Field("cityLocation", &CityMapMarker::cityLocation));

}  // namespace longhaul
