#pragma once
// The camera of the garage and workshop screens: it circles its target at a damped distance, turns
// by screen input, zooms by a two-finger pinch scaled to the screen density and runs in unscaled
// time, so it keeps moving while the game is paused behind the menus. OrbitDistanceFollower keeps
// its own object on the camera's view axis at the current orbit distance (the orbit centre the
// placement probes use).
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Camera;
}  // namespace engine

namespace longhaul {

class GarageOrbitCamera : public MonoBehaviour {
public:
    // The screen density the pinch zoom is tuned for.
    static constexpr float kReferenceDpi = 163.0f;
    static constexpr float kMaxHorizontalInput = 230.0f;

    Ref<Transform> target;
    float heightDamping = 2.0f;  // kept for the authored data; no height follow uses it
    float rotationDamping = 3.0f;
    float horizontalSpeed = 5.0f;
    float verticalSpeed = 6.0f;
    float minVerticalAngle = 0.0f;
    float maxVerticalAngle = 80.0f;
    float minDistance = 10.0f;
    float maxDistance = 20.0f;
    float zoomSpeed = 5.0f;
    float distanceDamping = 5.0f;
    bool allowMouse = true;
    float desiredDistance = 10.0f;
    float lookHeight = 5.0f;
    float distanceOffset = 0.0f;
    float horizontalAngle = 0.0f;  // degrees relative to the target's heading, kept in [0, 360]
    float verticalAngle = 0.0f;
    Vector3 upVector = Vector3::up;
    float currentDistance = 0.0f;
    float pinchSensitivity = 6.0f;
    Ref<Camera> linkedComponent;  // the camera on this object, fetched in Awake
    bool mousePressed = false;
    Vector3 targetPosition;
    float extraYaw = 0.0f;
    bool allowExtraYaw = true;
    bool pinchEnabled = false;

    void Awake() override;
    void LateUpdate() override { Orbit(); }

    // One frame of the orbit in unscaled time; nothing without a target.
    void Orbit();

    float GetDistance() const { return currentDistance; }
    float GetVerticalAngle() const { return verticalAngle; }
    // Written as given; the next frame clamps it to the pitch limits.
    void SetVerticalAngle(float angle) { verticalAngle = angle; }
    // The menus' set pitch: SetVerticalAngle.
    void SetPitch(float angle) { SetVerticalAngle(angle); }
    // The menus' set yaw: the heading, with one wrap.
    void SetYaw(float angle) {
        horizontalAngle = angle;
        WrapHorizontalAngle();
    }
    // The menus' set distance: the zoom target, clamped to the limits on the next frame.
    void SetDistance(float distance) { desiredDistance = distance; }

    void RotateVertical(float input);
    // The input is clamped to +-230.
    void RotateHorizontal(float input);
    // One wrap only: above 360 loses 360, below 0 gains 360.
    void WrapHorizontalAngle();
    // (previous spread - present spread) / 2 of exactly two touches while the pinch is on, else 0:
    // positive while the fingers move together.
    float GetPinchDelta() const;
};

class OrbitDistanceFollower : public MonoBehaviour {
public:
    Ref<GarageOrbitCamera> orbitCamera;

    void Awake() override;
    // Own local position := (0, 0, the orbit camera's distance).
    void UpdateDistance();
    // UpdateDistance, then the world position.
    Vector3 GetPosition();
};

ENGINE_REFLECT_DECLARE(GarageOrbitCamera);
ENGINE_REFLECT_DECLARE(OrbitDistanceFollower);

}  // namespace longhaul
