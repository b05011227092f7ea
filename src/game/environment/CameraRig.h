#pragma once
// The camera-side components of the main camera rig: the follow/orbit camera of the debug views
// and its target selector, the look-around follower, the camera-control interface, the debug tap
// gesture, and the two touch adapters that turn drags and two-finger pinches into rotate and zoom
// calls on the camera controllers.
#include "game/Platform.h"
#include "platform/math/Vector2.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/PointerEvents.h"

namespace engine {
class Collider;
}  // namespace engine

namespace longhaul {

class CameraParking;
class VehicleChassis;

// The camera of the debug views; the target selector writes its fields and it reads them each
// frame. Modes: 0 a damped follow, 1 an input-driven orbit with zoom, 2 attached to the target with
// its rotation (tilting and lagging with its accelerations when useInertia is set), 3 a fixed view
// overhead. Placement runs in LateUpdate; the inertia step runs in the physics step.
class FollowOrbitCamera : public MonoBehaviour {
public:
    static constexpr int kFollow = 0;
    static constexpr int kOrbit = 1;
    static constexpr int kAttached = 2;
    static constexpr int kFixed = 3;
    static constexpr std::string_view kOrbitXAxis = "Mouse X";
    static constexpr std::string_view kOrbitYAxis = "Mouse Y";
    static constexpr std::string_view kZoomAxis = "Mouse ScrollWheel";
    static constexpr float kZoomStep = 5.0f;  // m per zoom-axis unit per frame

    int mode = kFollow;
    Ref<Transform> target;
    // The root the selector remembers for its views.
    Ref<Transform> targetCopy;
    float distance = 10.0f;
    float height = 2.5f;
    float yawOffset = 0.0f;  // degrees
    // Mode 0: metres added to the look-at height; mode 2: degrees added to the pitch.
    float pitchOffset = -2.5f;
    float rotationDamping = 3.0f;  // per second
    float heightDamping = 2.0f;
    bool orbitInCabinMode = false;  // mode 2: the input axes add an orbit
    bool useInertia = false;        // mode 2: tilts and lags with the accelerations
    bool thirdOption = false;
    float orbitSpeedX = 10.0f;
    float orbitSpeedY = 10.0f;
    float orbitMinY = -20.0f;
    float orbitMaxY = 80.0f;
    float minDistance = 4.0f;
    float maxDistance = 30.0f;
    float orbitDamping = 10.0f;
    float orbitX = 0.0f;
    float orbitY = 0.0f;
    float currentYaw = 0.0f, wantedYaw = 0.0f, currentHeight = 0.0f, wantedHeight = 0.0f;
    float tilt = 0.0f;  // degrees
    Vector3 inertiaOffset;
    Vector3 previousLocalVelocity, velocityChange, localVelocity, acceleration;
    float lateralAcceleration = 0.0f;
    Ref<VehicleChassis> chassis;
    Quaternion currentRotation;

    void Start() override;
    void LateUpdate() override;
    void FixedUpdate() override;

    // One placement with the given axis values and frame time.
    void Place(float axisX, float axisY, float zoomAxis, float dt);
    // One inertia step of `dt` seconds.
    void StepInertia(float dt);
    // One wrap of 360 either way, then the clamp.
    static float ClampAngle(float angle, float min, float max);

private:
    void Orbit(float axisX, float axisY);
};

// A camera component the touch camera control drives.
class CameraControl {
public:
    virtual ~CameraControl() = default;
    virtual void DragHorizontal(float dx) = 0;
    virtual void DragVertical(float dy) = 0;
    virtual void Zoom(float amount) = 0;
};

// The look-around camera: drags turn its yaw and pitch unless it is paused.
class SmoothFollower : public MonoBehaviour {
public:
    float yaw = 0.0f;
    float pitch = 0.0f;
    float yawSpeed = 10.0f;
    float pitchSpeed = 10.0f;
    bool paused = false;

    void Step(float dx, float dy);
};

// The debug tap gesture: down, up, down, up with one finger, each within 0.25 s of scaled time of
// the one before, raise GameEvents::OnDebugTripleTap. A second finger or a drag resets the count.
class QuadTapTrigger : public MonoBehaviour {
public:
    static constexpr float kWindow = 0.25f;  // s
    static constexpr int kTaps = 4;

    int tapCount = 0;
    float sinceLastTap = 0.0f;

    void Update() override { sinceLastTap += Time::deltaTime(); }
    // After a press, with the count of pointers now down.
    void OnPointerState(const PointerEventData& event, int pointersDown);
    // After a release, with the count of pointers still down.
    void OnPointer(const PointerEventData& event, int pointersStillDown);
    void ClearPressed() {
        tapCount = 0;
        sinceLastTap = 0.0f;
    }
    void CountTap();
    bool IsWithinWindow() const { return sinceLastTap < kWindow; }
    void ResetTimer() { sinceLastTap = 0.0f; }
    void AddTap() { ++tapCount; }
};

// Points the follow/orbit camera on its object at a target and frames it by a view mode 0..7; the
// C key cycles the views 0..6.
class CameraTargetSelector : public MonoBehaviour {
public:
    // The named children the attached views 1, 3 and 4 sit on.
    static constexpr std::string_view kCabViewName = "CabView";
    static constexpr std::string_view kWheelViewName = "WheelView";
    static constexpr std::string_view kRearViewName = "RearView";

    Ref<FollowOrbitCamera> followCamera;
    Vector3 sizeSum;
    Vector3 extraSize;
    int viewMode = 0;

    void Start() override;
    void Update() override;
    void SetTarget(int mode, const Ref<Transform>& target, bool rememberAsRoot);
    // The largest summed bounds size of the colliders (those of the wheels' layer and of objects
    // marked to be left out excluded), plus extraSize.
    float MeasureTargetSize(const std::vector<Ref<Collider>>& colliders);

private:
    Ref<Transform> NamedChild(std::string_view name) const;
};

// Turns pointer presses, releases and drags into orbit and look-around calls on the main camera's
// controllers, counts pointers (never below 0, resynchronised every 5 s with the pointers down:
// the touches, or the mouse's left button while no finger touches)
// and feeds the debug tap gesture.
class CameraGestureAdapter : public MonoBehaviour, public PointerHandler {
public:
    static constexpr float kPollDelay = 1.0f;
    static constexpr float kPollInterval = 5.0f;

    bool gesturesEnabled = true;
    bool pointerDown = false;
    int activePointers = 0;
    Ref<SmoothFollower> followerCamera;
    Ref<CameraParking> orbitCamera;
    int pollCount = 0;
    int resyncCount = 0;
    bool camerasReady = false;
    Ref<QuadTapTrigger> tapGesture;
    bool pinchActive = false;

    void Start() override;
    void Update() override;

    void EnableGestures() { gesturesEnabled = true; }
    void DisableGestures() { gesturesEnabled = false; }
    bool FindCameras();
    // Repairs a count left too high by pointers that ended without a release; a held mouse
    // button is a pointer down.
    void Poll();
    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;
    // The two touches' closing this frame in pixels; 0 unless exactly two touches are down.
    static float PinchDelta();
    void Stop();
    void ResetPointers();
    void ClearPinch();
};
using TouchGestureInput = CameraGestureAdapter;

// Drags and pinches for a camera behind the camera-control interface. Its pointer count is kept as
// the gesture adapter keeps its own: never below 0, and resynchronised with the pointers down.
class TouchCameraControl : public MonoBehaviour, public PointerHandler {
public:
    bool gesturesEnabled = false;
    bool pointerDown = false;
    int activePointers = 0;
    bool pinchActive = false;
    float zoomSpeed = 6.0f;
    // The main camera's component that implements CameraControl.
    Ref<Component> cameraControl;

    void Start() override;
    void Update() override;
    void EnableGestures() { gesturesEnabled = true; }
    void DisableGestures() { gesturesEnabled = false; }
    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;
    // The frame's zoom amount of a pinch: unscaled dt x zoomSpeed x (half the closing x 163 / dpi)
    // x 0.25; 0 on a screen that reports no density.
    float ZoomAmount() const;

    // Repairs a count left too high by pointers that ended without a release.
    void Poll();

private:
    CameraControl* Control() const;
    void FindControl();
};

// Flies its own object with the touches of a frame: a touch on the right half of the screen
// turns it (vertical drag pitches about its own x axis, horizontal drag yaws about the world's
// up), one on the left half moves it along its right and forward axes.
class TouchDragMover : public MonoBehaviour {
public:
    float rotateSpeed = 10.0f;
    float moveSpeed = 10.0f;

    void Update() override;
    // One frame of every current touch over dt seconds.
    void Step(float dt);
};

ENGINE_REFLECT_DECLARE(FollowOrbitCamera);
ENGINE_REFLECT_DECLARE(SmoothFollower);
ENGINE_REFLECT_DECLARE(QuadTapTrigger);
ENGINE_REFLECT_DECLARE(CameraTargetSelector);
ENGINE_REFLECT_DECLARE(CameraGestureAdapter);
ENGINE_REFLECT_DECLARE(TouchCameraControl);
ENGINE_REFLECT_DECLARE(TouchDragMover);

}  // namespace longhaul
