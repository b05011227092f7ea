/*
 * The gesture calls change only targets and the arm length; LateStep then eases the pivot's angles
 * towards those targets and places the arm. The rig is built lazily: LateStep calls Setup each
 * frame until the career has a truck, and movement starts the frame after. Disabling keeps the
 * rig, so enabling again only has to hang the main camera back on the arm.
 */
#include "game/vehicle/CameraParking.h"

#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/core/AngleHelpers.h"
#include "game/events/GameEvents.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/Camera.h"

namespace longhaul {

void CameraParking::OnEnable() {
    GameEvents::AddOnDebugTripleTap(this, &CameraParking::ResetYaw);
    // Does nothing on the first enable, when there is no arm yet; Setup parks the camera once it
    // has built one.
    ParkCamera();
    SetControlsEnabled(true);
}

void CameraParking::OnDisable() {
    GameEvents::RemoveOnDebugTripleTap(this, &CameraParking::ResetYaw);
    SetControlsEnabled(false);
}

void CameraParking::LateUpdate() { LateStep(); }

// Wrapping keeps the target in one turn: from 5 degrees, an input of 10 over 0.1 s at speed 15
// takes off 15 and gives 350.
void CameraParking::AddYaw(float input) { targetYaw = AngleHelpers::Wrap360(targetYaw - GetDeltaTime() * input * yawSpeed); }

void CameraParking::AddPitch(float input) {
    targetPitch = Mathf::Clamp(targetPitch - GetDeltaTime() * input * pitchSpeed, minPitch, maxPitch);
}

void CameraParking::AddZoom(float input) {
    distance = Mathf::Clamp(distance + GetDeltaTime() * input * 0.25f, minDistance, maxDistance);
}

void CameraParking::Setup() {
    if (minPitch > maxPitch) Debug::LogError("CameraParking: the pitch limits are crossed");
    if (minDistance > maxDistance) Debug::LogError("CameraParking: the distance limits are crossed");
    CareerState* career = CareerContext::Get();
    if (!career || !career->truckObject) return;
    truck = career->truckObject->transform();
    lastTruckYaw = truck->eulerAngles().y;
    targetYaw = 0.0f;
    // Starting the target at the present pitch keeps the view from swinging when the rig appears.
    targetPitch = pitch;
    currentYaw = 0.0f;
    viewSettings = GetComponent<CameraViewSettings>();
    if (!cameraCollider) cameraCollider = GetComponent<Collider>();
    // An existing rig is kept, so a repeated call refreshes only the values above and never builds
    // a second pivot.
    if (pivot) return;
    pivot = GameObject::Create(std::string(kPivotName))->transform();
    pivot->SetParent(truck, false);
    pivot->SetLocalEulerAngles(Vector3(pitch, 0.0f, 0.0f));
    // Set in world space, so the height is measured straight up even if the truck stands on a
    // slope; from then on the pivot follows the truck as its child.
    pivot->SetPosition(truck->position() + Vector3(0.0f, pivotHeight, 0.0f));
    arm = GameObject::Create(std::string(kArmName))->transform();
    arm->SetParent(pivot, false);
    arm->SetLocalRotation(Quaternion::identity);
    arm->SetLocalPosition(Vector3(0.0f, 0.0f, -distance));
    if (viewSettings) viewSettings->arm = arm;
    ParkCamera();
}

void CameraParking::ParkCamera() {
    if (!arm) return;
    const Ref<Camera> main = Camera::main();
    if (!main) return;
    main->transform()->SetParent(arm, false);
    main->transform()->SetLocalPosition(Vector3::zero);
    main->transform()->SetLocalRotation(Quaternion::identity);
}

void CameraParking::SetControlsEnabled(bool on) {
    if (cameraCollider) cameraCollider->SetEnabled(on);
}

float CameraParking::SampleYawRate() {
    const float dt = GetDeltaTime();
    if (!truck || dt <= 0.0f) return yawRate / 5.0f;
    const float yaw = truck->eulerAngles().y;
    // DeltaAngle takes the short way across north: 359 to 1 degree in 0.02 s is 100 deg/s, not a
    // jump back. From a yawRate of 0 that is cut to 2, and the call returns 0.4.
    const float rate = Mathf::Clamp(Mathf::DeltaAngle(lastTruckYaw, yaw) / dt, yawRate - 2.0f, yawRate + 2.0f);
    lastTruckYaw = yaw;
    yawRate = rate;
    return rate / 5.0f;
}

void CameraParking::LateStep() {
    const Ref<Camera> main = Camera::main();
    if (!main) return;
    if (!truck) {
        Setup();
        return;
    }
    if (!pivot || !arm) return;
    const float dt = GetDeltaTime();
    // The short way round is taken here too: from 350 towards 10 with damping 5 and a 0.02 s
    // frame, the yaw moves a tenth of 20 degrees, to 352.
    currentYaw = AngleHelpers::Wrap360(Mathf::LerpAngle(AngleHelpers::Wrap360(currentYaw), targetYaw, yawDamping * dt));
    if (currentYaw >= 360.0f) currentYaw -= 360.0f;
    pitch = Mathf::LerpAngle(pitch, targetPitch, pitchDamping * dt);
    pivot->SetLocalEulerAngles(Vector3(pitch, currentYaw, 0.0f));
    // The arm points backwards along z: a distance of 10 shortened by 2 puts the camera at -8.
    arm->SetLocalPosition(Vector3(0.0f, 0.0f, armShortening - distance));
    // Aimed last, once the pivot and arm have their places for this frame.
    main->transform()->LookAt(*pivot);
}

ENGINE_REFLECT_DEFINE(CameraViewSettings, "CameraViewSettings", Base<MonoBehaviour>(), Field("arm", &CameraViewSettings::arm),
                      Field("reverseView", &CameraViewSettings::reverseView));

#define CP_FIELD(name) Field(#name, &CameraParking::name)
ENGINE_REFLECT_DEFINE(CameraParking, "CameraParking", Base<MonoBehaviour>(), CP_FIELD(pivotHeight), CP_FIELD(yawSpeed),
                      CP_FIELD(yawDamping), CP_FIELD(currentYaw), CP_FIELD(pitchSpeed), CP_FIELD(pitchDamping),
                      CP_FIELD(minPitch), CP_FIELD(maxPitch), CP_FIELD(pitch), CP_FIELD(minDistance),
                      CP_FIELD(maxDistance), CP_FIELD(distance), CP_FIELD(targetYaw), CP_FIELD(targetPitch),
                      CP_FIELD(truck), CP_FIELD(pivot), CP_FIELD(arm), CP_FIELD(viewSettings), CP_FIELD(cameraCollider));
#undef CP_FIELD

}  // namespace longhaul
