#pragma once
// The third-person camera of the driving scene, on the main camera beside its CameraModeSwitcher.
// It follows the player truck's camera target from behind at a distance and height, orbits under
// drags, zooms under two-finger pinches (scaled to the screen density), looks back while the
// truck is in reverse when the camera option allows it, and pulls in when an obstacle stands
// between the truck and the camera. Its smoothing runs on unscaled time, so it keeps moving while
// the game is paused; the obstacle ray is cast in the physics step and ignores triggers.
//
// HeadingFollower measures how fast the truck's heading turns and how far its own heading lies
// from the truck's, and publishes a bounded correction.
#include "game/Platform.h"
#include "game/core/TouchGestures.h"
#include "platform/math/LayerMask.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class CameraModeSwitcher;
class PlayerTruckController;

class DrivingCamera : public MonoBehaviour {
public:
    static constexpr float kNoObstacle = 1000.0f;
    static constexpr float kReferenceDpi = kReferencePinchDpi;
    static constexpr float kSettleTolerance = 0.1f;
    static constexpr float kObstacleHoldTime = 0.5f;  // s

    // ---- settings ----
    float distance = 10.0f;  // wanted distance behind the target, m
    float height = 5.0f;     // wanted height above the target, m
    float dragSpeed = 20.0f;
    float heightDamping = 2.0f;  // per second
    bool lookBackInReverse = true;
    float yawOffset = 0.0f;  // the player's orbit, degrees, kept in 0..360
    float elevation = 0.0f;  // m
    float elevationMin = 0.0f;
    float elevationMax = 80.0f;
    float distanceMin = 10.0f;
    float distanceMax = 20.0f;
    float zoomSpeed = 5.0f;
    float distanceDamping = 5.0f;  // per second
    bool pinchZoom = false;
    float pinchScale = 6.0f;
    LayerMask obstacleLayers = LayerMask(1);

    // ---- state ----
    Ref<Transform> target;  // the player truck's camera target
    Ref<CameraModeSwitcher> modeSwitcher;
    float currentDistance = 10.0f;
    float targetPitch = 0.0f;
    float lookBackYaw = 0.0f;
    bool lookingBack = false;
    float restDistance = 10.0f;
    float restHeight = 5.0f;
    float restElevation = 0.0f;
    bool settled = false;
    float pullIn = 0.0f;  // m, >= 0
    float obstacleHold = 0.0f;  // s

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;
    void FixedUpdate() override;

    // Takes the player truck's camera target and the switcher, with a log line saying whether both
    // were found. Without a game manager the target is the scene's player truck.
    void AcquireTarget();
    void CaptureRestPose();
    void ResetYawOffset() { yawOffset = 0.0f; }
    void ApplySettings();
    // The frame's drag movement orbits and raises the camera.
    void Drag(float dx, float dy);
    // Half the closing of the two touches this frame, in pixels; 0 unless pinch zoom is on and
    // exactly two touches are down.
    float PinchDelta() const;
    // Gear index 0 is reverse.
    void OnGearChanged(int gear);
    void Follow();
    void UpdateObstacle();
    // Distance along the horizontal ray from the truck's look target toward the camera to the
    // first obstacle; kNoObstacle without one.
    float ObstacleDistance() const;

private:
    Ref<PlayerTruckController> Truck() const;
    void FindSwitcher();
};

class HeadingFollower : public MonoBehaviour {
public:
    static constexpr float kMaxDeltaTime = 0.05f;
    static constexpr float kMaxRateChange = 2.0f;  // deg/s per frame

    Ref<Transform> target;
    Quaternion currentRotation;
    Quaternion previousRotation;
    float currentYaw = 0.0f;
    float previousYaw = 0.0f;
    float turnAngle = 0.0f;
    float turnRate = 0.0f;    // deg/s, positive turning clockwise
    float correction = 0.0f;  // -0.5..0.5

    void Start() override;
    void Update() override;

    // Takes the player truck object's transform; false without one.
    bool Init();
    // A frame time of 0 leaves everything as it is.
    void Step();
    static float ClampedDeltaTime();
};

ENGINE_REFLECT_DECLARE(DrivingCamera);
ENGINE_REFLECT_DECLARE(HeadingFollower);

}  // namespace longhaul
