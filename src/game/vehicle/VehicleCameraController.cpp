/*
 * Places a camera around a target transform after the frame's movement, using whichever of four
 * interchangeable mode objects modeIndex selects. The controller owns the shared state (camera,
 * target and a world-space aim offset) and passes it into each mode call, while the modes keep
 * their own smoothed values between frames. LateUpdate first refreshes the target and offset,
 * applies any pinch, and then lets the current mode move the camera. Start has to fill the mode
 * list before the target is set up, because the setup hands the target's settings to the modes in
 * that list.
 */
#include "game/vehicle/VehicleCameraController.h"

#include <cmath>

#include "game/core/TouchGestures.h"
#include "platform/input/Input.h"
#include "platform/io/Screen.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"

namespace longhaul {

float VehicleCameraMode::ReadAxis(const std::string& axisName) { return axisName.empty() ? 0.0f : Input::GetAxis(axisName); }

// ---- fixed ----

void CameraFixedMode::Update(const Ref<Transform>& camera, const Ref<Transform>& target, Vector3 /*offset*/) {
    // Without an anchor of its own the camera sits exactly on the target.
    const Ref<Transform>& from = anchor ? anchor : target;
    if (!from || !camera) return;
    camera->SetPositionAndRotation(from->position(), from->rotation());
}

// ---- follow ----

void CameraFollowMode::SetSettings(const VehicleCameraSettings& settings) {
    distance = settings.distance;
    rotationDamping = settings.followDamping;
}

void CameraFollowMode::OnEnter(const Ref<Transform>& /*camera*/, const Ref<Transform>& target, Vector3 offset) {
    if (!target) return;
    // Seeding the last point keeps the first Update from reading the distance to a stale point as
    // a huge velocity; the heading starts along the vehicle's nose, so the camera has a direction
    // before the vehicle moves.
    lastPoint = target->position() + offset;
    heading = target->forward() * 2.0f;
    headingAngle = target->eulerAngles().y;
}

void CameraFollowMode::Update(const Ref<Transform>& camera, const Ref<Transform>& target, Vector3 offset) {
    const float dt = Time::deltaTime();
    // A zero time step, as in a paused game, would divide by zero in the velocity below.
    if (!target || !camera || dt <= 0.0f) return;
    const Vector3 p = target->position() + offset;
    Vector3 v = (p - lastPoint) / dt;
    lastPoint = p;
    v.y = 0.0f;
    // Below this speed the direction of travel is mostly noise, so the previous heading is kept
    // and the camera does not swing around a parked vehicle.
    if (v.magnitude() > kMinHeadingSpeed) {
        heading = Vector3::Lerp(heading, v, velocityDamping * dt);
        // The factor turns radians into degrees. With x before z the angle is a yaw measured from
        // +z: a heading of (1, 0, 1) gives 45.
        headingAngle = std::atan2(heading.x, heading.z) * 57.29578f;
    }
    if (!followVelocity) headingAngle = target->eulerAngles().y;
    // LerpAngle goes the short way round, so a turn from 350 to 10 degrees covers 20 degrees
    // instead of sweeping back through 340.
    const float yaw = Mathf::LerpAngle(camera->eulerAngles().y, headingAngle, rotationDamping * dt);
    const float y = Mathf::Lerp(camera->position().y, target->position().y + offset.y + height, heightDamping * dt);
    Vector3 at = p - Quaternion::Euler(0.0f, yaw, 0.0f) * Vector3::forward * distance;
    // Height has its own damping, so the orbit position computed above supplies only x and z.
    at.y = y;
    camera->SetPosition(at);
    camera->LookAt(p + Vector3::up * height * lookHeightFactor);
}

// ---- orbit ----

void CameraOrbitMode::SetSettings(const VehicleCameraSettings& settings) {
    distance = settings.distance;
    minDistance = settings.minDistance;
    minPitch = settings.minPitch;
}

void CameraOrbitMode::OnEnter(const Ref<Transform>& camera, const Ref<Transform>& /*target*/, Vector3 /*offset*/) {
    currentDistance = distance;
    if (!camera) return;
    const Vector3 euler = camera->eulerAngles();
    yaw = euler.y;
    // Euler angles come back as 0 to 360, while the pitch limits are signed. A camera pitched to
    // 350 becomes -10; left at 350 it would be clamped to maxPitch.
    pitch = euler.x > 180.0f ? euler.x - 360.0f : euler.x;
}

void CameraOrbitMode::Update(const Ref<Transform>& camera, const Ref<Transform>& target, Vector3 offset) {
    if (!target || !camera) return;
    const float dt = Time::deltaTime();
    pitch = Mathf::Clamp(pitch, minPitch, maxPitch);
    distance = Mathf::Clamp(distance, minDistance, maxDistance);
    // The distance in use trails the requested one, so a pinch or new settings ease in instead of
    // jumping.
    currentDistance = Mathf::Lerp(currentDistance, distance, distanceDamping * dt);
    const Quaternion rotation = Quaternion::Slerp(camera->rotation(), Quaternion::Euler(pitch, yaw, 0.0f), rotationDamping * dt);
    // The position is built from the smoothed rotation, not the requested one, which keeps the aim
    // point in the middle of the view during a swing.
    camera->SetPositionAndRotation(target->position() + offset + rotation * Vector3(0.0f, 0.0f, -currentDistance), rotation);
}

// ---- look-at ----

void CameraLookAtMode::Initialize(const Ref<Transform>& cameraTransform) {
    camera = cameraTransform ? cameraTransform->GetComponent<Camera>() : Ref<Camera>();
}

void CameraLookAtMode::OnEnter(const Ref<Transform>& cameraTransform, const Ref<Transform>& /*target*/, Vector3 /*offset*/) {
    if (cameraTransform) anchorPoint = cameraTransform->position();
    // The field of view found on entry is kept so that OnExit can put it back.
    if (camera) targetFov = originalFov = camera->fieldOfView;
}

float CameraLookAtMode::ZoomInput() const { return useZoomOverride ? zoomOverride : ReadAxis(zoomAxis); }

void CameraLookAtMode::Update(const Ref<Transform>& cameraTransform, const Ref<Transform>& target, Vector3 offset) {
    if (!cameraTransform) return;
    const float dt = Time::deltaTime();
    if (freeMove) {
        Vector3 flat = cameraTransform->forward();
        // Dropping the vertical part lets forward input move level even when the camera looks up
        // or down.
        flat.y = 0.0f;
        flat = flat.normalized();
        anchorPoint += (flat * ReadAxis(forwardAxis) + cameraTransform->right() * ReadAxis(sideAxis) +
                        cameraTransform->up() * ReadAxis(upAxis)) *
                       (moveSpeed * dt);
    }
    cameraTransform->SetPosition(Vector3::Lerp(cameraTransform->position(), anchorPoint, positionDamping * dt));
    if (target) {
        const Vector3 toward = target->position() + offset - cameraTransform->position();
        // A camera exactly on the aim point has no direction to look in, so the rotation is left
        // alone.
        if (toward.sqrMagnitude() > 0.0f) {
            cameraTransform->SetRotation(
                Quaternion::Slerp(cameraTransform->rotation(), Quaternion::LookRotation(toward), rotationDamping * dt));
        }
    }
    if (camera) {
        // Positive input narrows the view: 0.1 with the default zoom speed of 20 takes 2 degrees
        // off the target, from 60 to 58.
        targetFov = Mathf::Clamp(targetFov - ZoomInput() * zoomSpeed, minFov, maxFov);
        camera->fieldOfView = Mathf::Lerp(camera->fieldOfView, targetFov, fovDamping * dt);
    }
}

void CameraLookAtMode::OnExit(const Ref<Transform>& /*camera*/, const Ref<Transform>& /*target*/, Vector3 /*offset*/) {
    if (camera) camera->fieldOfView = originalFov;
}

// ---- controller ----

VehicleCameraMode* VehicleCameraController::Current() const {
    // modeIndex is a public, reflected field and may hold any number; callers treat null as no
    // mode and do nothing.
    if (modeIndex < 0 || modeIndex >= static_cast<int>(modes.size())) return nullptr;
    return modes[static_cast<size_t>(modeIndex)].get();
}

void VehicleCameraController::Start() {
    cameraTransform = transform();
    modes = {fixedMode, followMode, orbitMode, lookAtMode};
    for (const auto& mode : modes) mode->Initialize(cameraTransform);
    SetupTarget();
    // Copied after the setup because that may swap the target for its anchor; copied earlier, the
    // first LateStep would see a change and set up again.
    lastTarget = target;
    if (VehicleCameraMode* mode = Current()) {
        mode->OnEnter(cameraTransform, target, aimOffset);
        mode->Update(cameraTransform, target, aimOffset);
    }
    previousModeIndex = modeIndex;
}

void VehicleCameraController::LateUpdate() {
    LateStep();
    UpdateCamera();
}

void VehicleCameraController::SetupTarget() {
    if (target) {
        if (Ref<VehicleCameraSettings> settings = target->GetComponent<VehicleCameraSettings>()) {
            if (settings->anchor) target = settings->anchor;
            // Settings reach all the modes, not just the current one, so a mode chosen later
            // already has this vehicle's values.
            for (const auto& mode : modes) mode->SetSettings(*settings);
        }
    }
    targetBody = followCentreOfMass && target ? target->GetComponent<Rigidbody>() : Ref<Rigidbody>();
    // The centre of mass is sampled here only, so later shifts of it, such as the stabiliser's
    // drop, do not move the aim.
    if (targetBody) centreOfMass = targetBody->centerOfMass();
    UpdateCamera();
}

float VehicleCameraController::PinchDistance() const {
    const float dpi = Screen::dpi();
    if (!touchZoom || dpi <= 0.0f) return 0.0f;
    // The density ratio halves the effect of a pixel on a screen twice as dense as the reference.
    // Unscaled time keeps the pinch working while game time is slowed or stopped.
    return Time::unscaledDeltaTime() * TwoTouchClosing() * (kReferenceDpi / dpi) * orbitMode->pinchSpeed * 0.2f;
}

void VehicleCameraController::LateStep() {
    if (target != lastTarget) {
        SetupTarget();
        lastTarget = target;
    }
    // The stored centre is in the target's local axes; it is turned to world axes each frame
    // because the modes add it to a world position.
    aimOffset = followCentreOfMass && targetBody && target ? target->TransformDirection(centreOfMass) : Vector3::zero;
    // The touch orbit places the camera only while a pinch is possible.
    if (!touchZoom || Input::touchCount() != 2 || !target || !cameraTransform) return;
    CameraOrbitMode& orbit = *orbitMode;
    // The pinch writes the orbit mode's own distance, so that mode continues from the pinched
    // value.
    orbit.distance = Mathf::Clamp(orbit.distance + PinchDistance(), orbit.minDistance, orbit.maxDistance);
    orbit.pitch = Mathf::Clamp(orbit.pitch, orbit.minPitch, orbit.maxPitch);
    const Vector3 t = target->eulerAngles();
    // The yaw here is relative to the vehicle and follows its roll, whereas the orbit mode's own
    // Update takes yaw in world axes.
    const Quaternion rotation = Quaternion::Slerp(cameraTransform->rotation(), Quaternion::Euler(orbit.pitch, t.y + orbit.yaw, t.z),
                                                  Time::unscaledDeltaTime() * 25.0f);
    cameraTransform->SetPositionAndRotation(target->position() - rotation * Vector3::forward * orbit.distance, rotation);
}

void VehicleCameraController::UpdateCamera() {
    // SetupTarget also calls this, so the enabled check is made here and not left to the engine's
    // callbacks.
    if (!enabled()) return;
    if (VehicleCameraMode* mode = Current()) mode->Update(cameraTransform, target, aimOffset);
}

void VehicleCameraController::ExitMode() {
    if (VehicleCameraMode* mode = Current()) mode->OnExit(cameraTransform, target, aimOffset);
}

void VehicleCameraController::NextMode() {
    if (!enabled() || modes.empty()) return;
    // The index wraps to the first mode: with four modes, 3 is followed by 0.
    modeIndex = modeIndex + 1 >= static_cast<int>(modes.size()) ? 0 : modeIndex + 1;
}

ENGINE_REFLECT_DEFINE(VehicleCameraSettings, "VehicleCameraSettings", Base<MonoBehaviour>(),
                      Field("anchor", &VehicleCameraSettings::anchor), Field("fixedAnchor", &VehicleCameraSettings::fixedAnchor),
                      Field("distance", &VehicleCameraSettings::distance),
                      Field("followDamping", &VehicleCameraSettings::followDamping),
                      Field("minDistance", &VehicleCameraSettings::minDistance),
                      Field("minPitch", &VehicleCameraSettings::minPitch));
ENGINE_REFLECT_DEFINE(VehicleCameraController, "VehicleCameraController", Base<MonoBehaviour>(),
                      Field("modeIndex", &VehicleCameraController::modeIndex), Field("target", &VehicleCameraController::target),
                      Field("followCentreOfMass", &VehicleCameraController::followCentreOfMass),
                      Field("touchZoom", &VehicleCameraController::touchZoom));

}  // namespace longhaul
