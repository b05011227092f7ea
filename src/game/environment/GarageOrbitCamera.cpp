/*
 * Eases the camera each LateUpdate towards a pose built from the target's angles plus a stored
 * yaw, pitch and distance. Input calls and setters change just those stored values, so they may
 * come at any time and in any order; Orbit then limits pitch and distance, adds the pinch, and
 * writes position and rotation together. The follower reads the eased distance back and puts its
 * own object that far along its parent's Z axis, refreshing it on request and not by itself each
 * frame.
 */
#include "game/environment/GarageOrbitCamera.h"

#include <algorithm>

#include "platform/input/Input.h"
#include "platform/io/Screen.h"
#include "platform/render/Camera.h"

namespace longhaul {

void GarageOrbitCamera::Awake() { linkedComponent = GetComponent<Camera>(); }

// Positive input lowers the angle: at speed 6, input 1 over a 0.02 s frame takes off 0.12 degrees.
// The pitch limits are applied later, in Orbit.
void GarageOrbitCamera::RotateVertical(float input) {
    verticalAngle -= verticalSpeed * input * Time::unscaledDeltaTime();
}

void GarageOrbitCamera::RotateHorizontal(float input) {
    // The clamp bounds the turn of one call, which the single wrap below relies on: at speed 5 the
    // largest input gives 230 x 5 x 5 = 5750 degrees a second, about 96 in a 1/60 s frame.
    input = std::clamp(input, -kMaxHorizontalInput, kMaxHorizontalInput);
    horizontalAngle += Time::unscaledDeltaTime() * horizontalSpeed * input * 10.0f * 0.5f;
    WrapHorizontalAngle();
}

void GarageOrbitCamera::WrapHorizontalAngle() {
    // 370 becomes 10 and -15 becomes 345, while exactly 0 and 360 both stay as they are.
    if (horizontalAngle > 360.0f) {
        horizontalAngle -= 360.0f;
    } else if (horizontalAngle < 0.0f) {
        horizontalAngle += 360.0f;
    }
}

float GarageOrbitCamera::GetPinchDelta() const {
    if (!pinchEnabled || Input::touchCount() != 2) return 0.0f;
    const Touch a = Input::GetTouch(0);
    const Touch b = Input::GetTouch(1);
    // Subtracting each touch's delta rebuilds the previous spread without storing it between
    // frames. Fingers closing from 200 to 160 pixels give 20, which lengthens the orbit distance.
    const float before = Vector2::Distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
    const float now = Vector2::Distance(a.position, b.position);
    return (before - now) * 0.5f;
}

void GarageOrbitCamera::Orbit() {
    if (!target) return;
    const float dt = Time::unscaledDeltaTime();
    if (Input::GetMouseButton(0) && !allowMouse) {
        Debug::Log("GarageOrbitCamera: mouse input is off for this camera", this);
        mousePressed = true;
    }
    verticalAngle = std::clamp(verticalAngle, minVerticalAngle, maxVerticalAngle);
    targetPosition = target->position();
    if (!allowExtraYaw) extraYaw = 0.0f;

    // A screen without a density reading leaves the zoom alone.
    const float dpi = Screen::dpi();
    // A denser screen reports more pixels for the same finger travel, so the factor shrinks with
    // density: 326 dpi gives 163 / 326 = 0.5. The test also keeps a zero reading out of the
    // division.
    if (dpi > 0.0f) {
        desiredDistance += dt * zoomSpeed * pinchSensitivity * GetPinchDelta() * (kReferenceDpi / dpi) * 0.25f;
    }
    // Clamping the wish before easing stops pinches at a limit from piling up and having to be
    // undone later.
    desiredDistance = std::clamp(desiredDistance, minDistance, maxDistance);
    currentDistance = Mathf::Lerp(currentDistance, desiredDistance - distanceOffset, distanceDamping * dt);
    // The offset can push the eased value out of range, so it is clamped again. This also lifts
    // the initial 0 straight to minDistance on the first frame.
    currentDistance = std::clamp(currentDistance, minDistance, maxDistance);

    const Ref<Transform> own = transform();
    const Vector3 ownAngles = own->eulerAngles();
    const Vector3 targetAngles = target->eulerAngles();
    // LerpAngle takes the short way round, so a yaw wrapping from 359 to 1 turns the camera by 2
    // degrees, not 358.
    const float heading =
        Mathf::LerpAngle(ownAngles.y, targetAngles.y + horizontalAngle + extraYaw, rotationDamping * dt);
    const float pitch = Mathf::LerpAngle(ownAngles.x, targetAngles.x + verticalAngle, rotationDamping * dt);
    const Quaternion rotation = Quaternion::Euler(pitch, heading, 0.0f);
    // Position and rotation share one quaternion, which keeps the point lookHeight above the
    // target in the centre of view. With zero angles, distance 10 and height 5 the camera sits at
    // target + (0, 5, -10).
    own->SetPosition(rotation * Vector3(0.0f, 0.0f, -currentDistance) + targetPosition + upVector * lookHeight);
    own->SetRotation(rotation);
}

void OrbitDistanceFollower::Awake() {
    orbitCamera = GetComponentInParent<GarageOrbitCamera>();
    if (const Ref<Camera> main = Camera::main()) {
        transform()->SetPositionAndRotation(main->transform()->position(), main->transform()->rotation());
    }
}

// The offset is local, so it meets the orbit centre when the parent is the orbit camera itself.
// Without a camera the object falls back to its parent's origin.
void OrbitDistanceFollower::UpdateDistance() {
    transform()->SetLocalPosition(Vector3(0.0f, 0.0f, orbitCamera ? orbitCamera->GetDistance() : 0.0f));
}

Vector3 OrbitDistanceFollower::GetPosition() {
    UpdateDistance();
    return transform()->position();
}

ENGINE_REFLECT_DEFINE(GarageOrbitCamera, "GarageOrbitCamera", Base<MonoBehaviour>(),
                      Field("target", &GarageOrbitCamera::target),
                      Field("heightDamping", &GarageOrbitCamera::heightDamping),
                      Field("rotationDamping", &GarageOrbitCamera::rotationDamping),
                      Field("horizontalSpeed", &GarageOrbitCamera::horizontalSpeed),
                      Field("verticalSpeed", &GarageOrbitCamera::verticalSpeed),
                      Field("minVerticalAngle", &GarageOrbitCamera::minVerticalAngle),
                      Field("maxVerticalAngle", &GarageOrbitCamera::maxVerticalAngle),
                      Field("minDistance", &GarageOrbitCamera::minDistance),
                      Field("maxDistance", &GarageOrbitCamera::maxDistance),
                      Field("zoomSpeed", &GarageOrbitCamera::zoomSpeed),
                      Field("distanceDamping", &GarageOrbitCamera::distanceDamping),
                      Field("allowMouse", &GarageOrbitCamera::allowMouse),
                      Field("desiredDistance", &GarageOrbitCamera::desiredDistance),
                      Field("lookHeight", &GarageOrbitCamera::lookHeight),
                      Field("distanceOffset", &GarageOrbitCamera::distanceOffset),
                      Field("horizontalAngle", &GarageOrbitCamera::horizontalAngle),
                      Field("verticalAngle", &GarageOrbitCamera::verticalAngle),
                      Field("upVector", &GarageOrbitCamera::upVector),
                      Field("pinchSensitivity", &GarageOrbitCamera::pinchSensitivity),
                      Field("extraYaw", &GarageOrbitCamera::extraYaw),
                      Field("allowExtraYaw", &GarageOrbitCamera::allowExtraYaw),
                      Field("pinchEnabled", &GarageOrbitCamera::pinchEnabled));
ENGINE_REFLECT_DEFINE(OrbitDistanceFollower, "OrbitDistanceFollower", Base<MonoBehaviour>());

}  // namespace longhaul
