#pragma once
// Drives the main camera behind a vehicle: it trails along the vehicle's smoothed horizontal
// velocity, widens its view and closes in with speed, and stops in front of an obstacle on the
// horizontal ray from the pivot. The velocity step runs in the physics step, the placement in
// LateUpdate. With the default ignoredLayers (all) the ray tests no layer at all.
#include "game/Platform.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class ChaseCamera : public MonoBehaviour {
public:
    Ref<Component> enableSource;
    Ref<Transform> target;
    float pivotHeight = 1.0f;
    float lookAheadRate = 3.0f;
    int ignoredLayers = -1;
    RaycastHit lastHit;
    Vector3 smoothedVelocity;
    int rayMask = -1;
    Vector3 lookDirection;

    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    // The velocity of the Rigidbody on the target's root; false (one log line) without one.
    bool TargetVelocity(Vector3& velocity);
    void StepVelocity(float dt);
    void Place();
    // The speed share: max(clamp01(speed / 60), 0.01).
    static float SpeedShare(float speed);
    static float FieldOfViewFor(float speed);
    static float DistanceFor(float speed);

private:
    bool stopped_ = false;
};

ENGINE_REFLECT_DECLARE(ChaseCamera);

}  // namespace longhaul
