#pragma once
// A camera arm for looking at a truck in the menus: the pivot yaws and pitches with inertia from
// swipes, and the camera (this component's object, a child of the pivot) zooms along the arm.
// Swipes and inertia run in unscaled time, so the rig turns while the game is paused; the zoom
// smoothing runs in scaled time. As a camera control it takes the touch control's drags (yaw and
// pitch) and pinches (zoom).
#include "game/Platform.h"
#include "game/environment/CameraRig.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class OrbitCameraRig : public MonoBehaviour, public CameraControl {
public:
    Ref<Transform> pivot;
    float yawSensitivity = 5.0f;
    float pitchSensitivity = 3.0f;
    float zoomSensitivity = 3.0f;
    float yawDamping = 5.0f;    // per second
    float pitchDamping = 5.0f;  // per second
    float zoomSmoothing = 5.0f; // per second
    float minPitch = 0.0f;
    float maxPitch = 80.0f;
    float minDistance = 7.0f;
    float maxDistance = 12.0f;
    // Degrees still to travel.
    float yawVelocity = 0.0f;
    float pitchVelocity = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float distance = 0.0f;
    float targetDistance = 0.0f;

    void Update() override { Step(); }
    // One frame: the inertia in unscaled time, the zoom in scaled time.
    void Step();

    void AddYaw(float x) { yawVelocity += yawSensitivity * x * Time::unscaledDeltaTime(); }
    void AddPitch(float x) { pitchVelocity += pitchSensitivity * x * Time::unscaledDeltaTime(); }
    void AddZoom(float x) { targetDistance += zoomSensitivity * x; }
    // Sets the yaw velocity to the shortest way round to `angle`.
    void TurnToYaw(float angle);
    void TurnToPitch(float angle) { pitchVelocity = pitch - angle; }
    void SetDistance(float d) { targetDistance = d; }

    void DragHorizontal(float dx) override { AddYaw(dx); }
    void DragVertical(float dy) override { AddPitch(dy); }
    void Zoom(float amount) override { AddZoom(amount); }

    // The part of `velocity` that damping `k` removes in `u` seconds, signed against it; never
    // more than the whole velocity, and all of a remainder whose share rounds to 0, so the velocity
    // ends at exactly 0.
    static float DecayStep(float velocity, float k, float u);
    // Into [0, 360).
    static float WrapAngle(float angle);
};

ENGINE_REFLECT_DECLARE(OrbitCameraRig);

}  // namespace longhaul
