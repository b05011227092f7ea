#pragma once
// Parks the main camera on an arm around the player truck: a pivot above the truck, an arm behind
// the pivot with the camera at its end. Drags turn the pivot (yaw and pitch), pinches lengthen
// the arm. Its motion runs on unscaled time, so it works while the game is paused.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Collider;
}  // namespace engine

namespace longhaul {

// The view settings beside the parking camera: the arm the camera hangs from, handed over when
// the arm is built, and whether the view looks back at the truck from the front.
class CameraViewSettings : public MonoBehaviour {
public:
    Ref<Transform> arm;
    // The yaw reset turns to the rear view while this is set.
    bool reverseView = false;
};

class CameraParking : public MonoBehaviour {
public:
    static constexpr std::string_view kPivotName = "CameraPivot";
    static constexpr std::string_view kArmName = "CameraArm";

    float pivotHeight = 3.0f;
    float yawSpeed = 15.0f;   // degrees per second per unit of drag
    float yawDamping = 5.0f;  // per second
    float currentYaw = 0.0f;  // degrees in [0, 360)
    float pitchSpeed = 15.0f;
    float pitchDamping = 5.0f;
    float minPitch = 10.0f;
    float maxPitch = 70.0f;
    float pitch = 0.0f;
    float minDistance = 3.0f;
    float maxDistance = 18.0f;
    float distance = 0.0f;  // arm length
    float targetYaw = 0.0f;
    float targetPitch = 0.0f;
    Ref<Transform> truck;
    Ref<Transform> pivot;
    Ref<Transform> arm;
    float lastTruckYaw = 0.0f;
    float yawRate = 0.0f;  // deg/s, smoothed
    // The view settings on the same object, taken at set-up; they receive the arm.
    Ref<CameraViewSettings> viewSettings;
    // Metres by which an obstruction shortens the arm.
    float armShortening = 0.0f;
    Ref<Collider> cameraCollider;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    void AddYaw(float input);
    void AddPitch(float input);
    void AddZoom(float input);
    // The gesture adapter's names for the same three operations.
    void RotateYaw(float input) { AddYaw(input); }
    void RotatePitch(float input) { AddPitch(input); }
    void Zoom(float input) { AddZoom(input); }

    // Builds the pivot and arm on the player truck once; nothing without a truck.
    void Setup();
    void ParkCamera();
    void SetControlsEnabled(bool on);
    void ResetYaw() { targetYaw = viewSettings && viewSettings->reverseView ? 180.0f : 0.0f; }
    // The truck's yaw rate (deg/s, changing by at most 2 per call), divided by 5.
    float SampleYawRate();
    static float GetDeltaTime() { return Time::unscaledDeltaTime(); }
    void LateStep();
};

ENGINE_REFLECT_DECLARE(CameraViewSettings);
ENGINE_REFLECT_DECLARE(CameraParking);

}  // namespace longhaul
