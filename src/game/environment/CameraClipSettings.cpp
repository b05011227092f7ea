/*
 * Holds three separate camera components that share no state with each other. The clip plane part
 * reacts to the camera mode event and writes the chosen pair to the main camera. The cull distance
 * part recomputes its per-layer arrays at start and on each settings change, then hands one of
 * them to the camera on its own object. The free-look part reads the input axes late in the frame,
 * smooths yaw and pitch towards their targets, and places the main camera around its target.
 */
#include "game/environment/CameraClipSettings.h"

#include <algorithm>

#include "game/core/SettingsStore.h"
#include "game/events/GameEvents.h"
#include "platform/input/Input.h"
#include "platform/math/LayerMask.h"
#include "platform/reflect/ObjectValues.h"
#include "platform/render/Camera.h"

namespace longhaul {

// ---- clip planes ------------------------------------------------------------------------------

void CameraClipSettings::OnEnable() { GameEvents::AddOnCameraModeChanged(this, &CameraClipSettings::OnCameraModeChanged); }

// Undoes the subscription made in OnEnable, so a disabled component gets no more mode changes.
void CameraClipSettings::OnDisable() {
    GameEvents::RemoveOnCameraModeChanged(this, &CameraClipSettings::OnCameraModeChanged);
}

// Picks both planes before touching the camera, so an unhandled mode or a missing main camera
// leaves the old pair in place together.
void CameraClipSettings::OnCameraModeChanged(int mode) {
    float nearPlane = 0.0f, farPlane = 0.0f;
    switch (mode) {
        case 0: nearPlane = nearClipOutside, farPlane = farClipOutside; break;
        case 1: nearPlane = nearClipCabin, farPlane = farClipCabin; break;
        case 2: nearPlane = nearClipMode2, farPlane = farClipMode2; break;
        default: return;
    }
    const Ref<Camera> camera = Camera::main();
    if (!camera) return;
    camera->nearClipPlane = nearPlane;
    camera->farClipPlane = farPlane;
}

// ---- cull distances ---------------------------------------------------------------------------

void CameraCullDistances::Start() { Apply(); }

void CameraCullDistances::OnEnable() { SettingsStore::AddChanged(this, &CameraCullDistances::Apply); }

void CameraCullDistances::OnDisable() { SettingsStore::RemoveChanged(this, &CameraCullDistances::Apply); }

// The lookup may yield an index outside the array, hence the range test before the write. If two
// rows carry the same layer name, the later row wins.
void CameraCullDistances::SetLayerDistance(std::array<float, 32>& distances, std::string_view layerName, float value) {
    const int index = LayerMask::NameToLayer(layerName);
    if (index >= 0 && index < int(distances.size())) distances[std::size_t(index)] = value;
}

// Rebuilds both arrays from scratch on each call. At quality 1 the scale is 1.5 and the cap 75: a
// 270 m row becomes 75, a 5 m row stays 5, and the exempt row keeps its 250.
void CameraCullDistances::Apply() {
    const int quality = SettingsStore::GetQualityLevel();
    // A quality other than 1 or 2 takes scaleQuality0, even one outside the table.
    distanceScale = quality == 1 ? scaleQuality1 : quality == 2 ? scaleQuality2 : scaleQuality0;
    fullDistances.fill(0.0f);
    if (quality >= 0 && quality <= 2) {
        // layerNames is editable data, so its length need not match the table: extra names are
        // ignored and missing ones leave their rows unused.
        const std::size_t rows = std::min<std::size_t>(layerNames.size(), kLayerCount);
        for (std::size_t i = 0; i < rows; ++i) SetLayerDistance(fullDistances, layerNames[i], kDistances[quality][i]);
    }
    // With fewer than nine names the index is -1, which no layer in the loop below matches, so
    // every layer is capped.
    const int exempt = int(layerNames.size()) > kExemptRow ? LayerMask::NameToLayer(layerNames[kExemptRow]) : -1;
    for (int layer = 0; layer < 32; ++layer) {
        const float full = fullDistances[std::size_t(layer)];
        // Layers that were not named hold 0 and keep it here, since the smaller of the cap and 0
        // is 0 for a positive scale.
        cappedDistances[std::size_t(layer)] = layer == exempt ? full : std::min(distanceScale * kCapPerScale, full);
    }
    const Ref<Camera> camera = GetComponent<Camera>();
    if (!camera) return;
    camera->layerCullDistances = CompareTag(fullDistanceTag) ? fullDistances : cappedDistances;
}

// ---- free look --------------------------------------------------------------------------------

void FreeLookCamera::Start() {
    const Vector3 angles = transform()->eulerAngles();
    targetYaw = angles.y;
    // Brings the pitch into the signed range that minPitch and maxPitch use: 350 becomes -10,
    // which the clamp would otherwise push to maxPitch.
    targetPitch = angles.x > 180.0f ? angles.x - 360.0f : angles.x;
}

bool FreeLookCamera::Switched() const { return SourceSwitchedOn(enableSource); }

// The type check comes before the value is read as a bool. Just the first registered member
// counts, so the order of a source's reflected fields matters.
bool SourceSwitchedOn(const Ref<Component>& enableSource) {
    if (!enableSource) return true;
    const engine::Type* type = engine::TypeOfObject(*enableSource);
    if (!type || type->members().empty()) return false;
    const engine::Member& first = type->members().front();
    if (first.type() != engine::TypeOf<bool>()) return false;
    return first.Get(engine::ObjectValue(type, enableSource)).As<bool>();
}

// With limits -20 and 80, 370 wraps to 10 and passes, while 100 is not wrapped and becomes 80.
float FreeLookCamera::ClampAngle(float angle, float min, float max) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return std::clamp(angle, min, max);
}

void FreeLookCamera::LateUpdate() {
    Step(Input::GetAxis(kHeadingAxis), Input::GetAxis(kPitchAxis), Input::GetAxis(kZoomAxis));
}

void FreeLookCamera::Step(float heading, float pitch, float zoom) {
    // Without a target or with the switch off nothing advances: angles, zoom and smoothing
    // velocities wait as they are.
    if (!target || !Switched()) return;
    const float dt = Time::deltaTime();
    targetYaw += heading * speedX;
    targetPitch -= pitch * speedY;
    // The target yaw is never wrapped, so plain smoothing turns the short way: from 350 to 370 it
    // moves 20 degrees on. The velocity fields carry over from frame to frame and must not be
    // reset between steps.
    currentYaw = Mathf::SmoothDamp(currentYaw, targetYaw, yawVelocity, smoothTime, Mathf::Infinity, dt);
    currentPitch = Mathf::SmoothDamp(currentPitch, targetPitch, pitchVelocity, smoothTime, Mathf::Infinity, dt);
    distance -= zoom * zoomSpeed;
    // The clamp reaches the view through the next frame's smoothing.
    targetPitch = ClampAngle(targetPitch, minPitch, maxPitch);
    rotation = Quaternion::Euler(currentPitch, currentYaw, 0.0f);
    // The offset points backwards along the view axis, so the camera looks at the target from
    // `distance` away.
    position = rotation * Vector3(0.0f, 0.0f, -distance) + target->position();
    if (const Ref<Camera> camera = Camera::main()) {
        camera->transform()->SetRotation(rotation);
        camera->transform()->SetPosition(position);
    }
}

ENGINE_REFLECT_DEFINE(CameraClipSettings, "CameraClipSettings", Base<MonoBehaviour>(),
                      Field("nearClipCabin", &CameraClipSettings::nearClipCabin),
                      Field("nearClipOutside", &CameraClipSettings::nearClipOutside),
                      Field("nearClipMode2", &CameraClipSettings::nearClipMode2),
                      Field("farClipCabin", &CameraClipSettings::farClipCabin),
                      Field("farClipOutside", &CameraClipSettings::farClipOutside),
                      Field("farClipMode2", &CameraClipSettings::farClipMode2));
// distanceScale is registered too, but Apply overwrites it from the three quality scales.
ENGINE_REFLECT_DEFINE(CameraCullDistances, "CameraCullDistances", Base<MonoBehaviour>(),
                      Field("distanceScale", &CameraCullDistances::distanceScale),
                      Field("scaleQuality0", &CameraCullDistances::scaleQuality0),
                      Field("scaleQuality1", &CameraCullDistances::scaleQuality1),
                      Field("scaleQuality2", &CameraCullDistances::scaleQuality2),
                      Field("layerNames", &CameraCullDistances::layerNames),
                      Field("fullDistanceTag", &CameraCullDistances::fullDistanceTag));
ENGINE_REFLECT_DEFINE(FreeLookCamera, "FreeLookCamera", Base<MonoBehaviour>(),
                      Field("enableSource", &FreeLookCamera::enableSource), Field("target", &FreeLookCamera::target),
                      Field("speedX", &FreeLookCamera::speedX), Field("speedY", &FreeLookCamera::speedY),
                      Field("zoomSpeed", &FreeLookCamera::zoomSpeed), Field("minPitch", &FreeLookCamera::minPitch),
                      Field("maxPitch", &FreeLookCamera::maxPitch), Field("distance", &FreeLookCamera::distance),
                      Field("smoothTime", &FreeLookCamera::smoothTime));

}  // namespace longhaul
