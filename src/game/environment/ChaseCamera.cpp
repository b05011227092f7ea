/*
 * Smooths the target's velocity in one step and places the main camera from it in another. The two
 * share lookDirection: the velocity step writes it unnormalised, and the placement normalises it
 * before use. Both do nothing while enableSource is off or the target has no usable body.
 */
#include "game/environment/ChaseCamera.h"

#include <algorithm>

#include "game/environment/CameraClipSettings.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"

namespace longhaul {

float ChaseCamera::SpeedShare(float speed) { return std::max(Mathf::Clamp01(speed / 60.0f), 0.01f); }

float ChaseCamera::FieldOfViewFor(float speed) { return Mathf::Lerp(40.0f, 65.0f, SpeedShare(speed)); }

// At speed 30 the share is 0.5, giving distance 7 and a field of view of 52.5.
float ChaseCamera::DistanceFor(float speed) { return Mathf::Lerp(7.5f, 6.5f, SpeedShare(speed)); }

// The mask is taken once, so later changes to ignoredLayers have no effect on the ray.
void ChaseCamera::Start() { rayMask = ~ignoredLayers; }

bool ChaseCamera::TargetVelocity(Vector3& velocity) {
    if (stopped_ || !target) return false;
    const Ref<Rigidbody> body = target->root()->GetComponent<Rigidbody>();
    if (!body) {
        // Latches the stop so that the error is logged once and not every frame.
        stopped_ = true;
        Debug::LogError("ChaseCamera: the target's root has no Rigidbody; the camera stops", this);
        return false;
    }
    velocity = body->velocity();
    return true;
}

void ChaseCamera::FixedUpdate() { StepVelocity(Time::deltaTime()); }

void ChaseCamera::StepVelocity(float dt) {
    if (!SourceSwitchedOn(enableSource)) return;
    Vector3 v;
    if (!TargetVelocity(v)) return;
    // A rate of 0 freezes the smoothed velocity, so the camera keeps its heading behind a halted
    // vehicle.
    lookAheadRate = v.magnitude() < 0.01f ? 0.0f : 3.0f;
    const Vector3 s = Vector3::Lerp(smoothedVelocity, v, lookAheadRate * dt);
    smoothedVelocity = lookDirection = Vector3(s.x, 0.0f, s.z);
}

void ChaseCamera::LateUpdate() { Place(); }

void ChaseCamera::Place() {
    const Ref<Camera> camera = Camera::main();
    if (!camera) {
        Debug::Log("ChaseCamera: no main camera");
        return;
    }
    if (!SourceSwitchedOn(enableSource)) return;
    Vector3 v;
    if (!TargetVelocity(v)) return;
    const float speed = v.magnitude();
    camera->fieldOfView = FieldOfViewFor(speed);
    const float d = DistanceFor(speed);
    lookDirection = lookDirection.normalized();
    const Vector3 pivot = target->position() + Vector3::up * pivotHeight;
    Vector3 c = pivot - lookDirection * d;
    c.y = pivot.y;
    const Vector3 toward = c - pivot;
    const Ref<Transform> eye = camera->transform();
    // Before any movement lookDirection is zero and there is no direction to cast along.
    if (toward.sqrMagnitude() > 0.0f && Physics::Raycast(pivot, toward.normalized(), lastHit, d, rayMask)) {
        eye->SetPosition(lastHit.point);
    } else {
        eye->SetPosition(c);
    }
    eye->LookAt(pivot);
}

ENGINE_REFLECT_DEFINE(ChaseCamera, "ChaseCamera", Base<MonoBehaviour>(), Field("enableSource", &ChaseCamera::enableSource),
                      Field("target", &ChaseCamera::target), Field("pivotHeight", &ChaseCamera::pivotHeight),
                      Field("ignoredLayers", &ChaseCamera::ignoredLayers));

}  // namespace longhaul
