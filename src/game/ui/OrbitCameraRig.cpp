/*
 * Spends stored travel a share at a time to give the camera inertia. Swipes and the turn calls
 * only change the pending yaw and pitch or the target distance; Step, once per frame, takes a part
 * of each, then writes the pivot's rotation and the camera's place on the arm.
 */
#include "game/ui/OrbitCameraRig.h"

#include <algorithm>
#include <cmath>

namespace longhaul {

// Velocity 10, damping 5 and 0.02 s give -1. The cap at the full size keeps a long frame from
// overshooting.
float OrbitCameraRig::DecayStep(float velocity, float k, float u) {
    const float size = std::abs(velocity);
    float step = std::min(size * k * u, size);
    // A remainder so small that its share rounds to nothing goes at once: the velocity ends at 0.
    if (step == 0.0f && k * u > 0.0f) step = size;
    return velocity > 0.0f ? -step : step;
}

// -30 becomes 330 and 725 becomes 5.
float OrbitCameraRig::WrapAngle(float angle) {
    if (angle < 0.0f) return angle + 360.0f * std::ceil(-angle / 360.0f);
    if (angle >= 360.0f) return angle - 360.0f * std::floor(angle / 360.0f);
    return angle;
}

// From 350 to 10 the difference -340 becomes 20. One correction suffices only for an angle within
// [0, 360).
void OrbitCameraRig::TurnToYaw(float angle) {
    yaw = WrapAngle(yaw);
    float d = angle - yaw;
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    yawVelocity = d;
}

void OrbitCameraRig::Step() {
    const float u = Time::unscaledDeltaTime();
    const float yawStep = DecayStep(yawVelocity, yawDamping, u);
    yawVelocity += yawStep;
    // The step opposes the velocity, so subtracting it turns yaw along the velocity; pitch adds it
    // and moves the opposite way, matching TurnToPitch.
    yaw = WrapAngle(yaw - yawStep);
    const float pitchStep = DecayStep(pitchVelocity, pitchDamping, u);
    pitchVelocity += pitchStep;
    pitch = std::clamp(pitch + pitchStep, minPitch, maxPitch);
    if (pivot) pivot->SetLocalRotation(Quaternion::Euler(pitch, yaw, 0.0f));

    // AddZoom and SetDistance do not limit the target, so it is done here.
    targetDistance = std::clamp(targetDistance, minDistance, maxDistance);
    distance = std::clamp(Mathf::Lerp(distance, targetDistance, Time::deltaTime() * zoomSmoothing), minDistance,
                          maxDistance);
    transform()->SetLocalPosition(Vector3(0.0f, 0.0f, -distance));
}

ENGINE_REFLECT_DEFINE(OrbitCameraRig, "OrbitCameraRig", Base<MonoBehaviour>(), Field("pivot", &OrbitCameraRig::pivot),
                      Field("yawSensitivity", &OrbitCameraRig::yawSensitivity),
                      Field("pitchSensitivity", &OrbitCameraRig::pitchSensitivity),
                      Field("zoomSensitivity", &OrbitCameraRig::zoomSensitivity),
                      Field("yawDamping", &OrbitCameraRig::yawDamping),
                      Field("pitchDamping", &OrbitCameraRig::pitchDamping),
                      Field("zoomSmoothing", &OrbitCameraRig::zoomSmoothing),
                      Field("minPitch", &OrbitCameraRig::minPitch), Field("maxPitch", &OrbitCameraRig::maxPitch),
                      Field("minDistance", &OrbitCameraRig::minDistance),
                      Field("maxDistance", &OrbitCameraRig::maxDistance));

}  // namespace longhaul
