/*
 * Places the camera behind the truck once per rendered frame, from a target, a smoothed distance
 * and height, and a yaw. Events choose the target, the rest pose and the look-back yaw, while
 * drags only change the wanted yaw and elevation, which Follow limits and applies. The physics
 * step measures obstacles and leaves its result in pullIn, which Follow subtracts from the wanted
 * distance, so the two update methods share that one value. HeadingFollower works apart from this:
 * it compares the truck's rotation with last frame's and with its own, and keeps the result in its
 * fields.
 */
#include "game/vehicle/DrivingCamera.h"

#include <cmath>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/core/AngleHelpers.h"
#include "game/core/SettingsStore.h"
#include "game/core/TouchGestures.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/input/Input.h"
#include "platform/io/Screen.h"
#include "platform/physics/Physics.h"

namespace longhaul {

namespace {

float MoveToward(float value, float goal, float step) { return Mathf::MoveTowards(value, goal, step); }

}  // namespace

void DrivingCamera::Awake() { FindSwitcher(); }

void DrivingCamera::Start() {
    // This subscription lasts until OnDestroy, unlike those made in OnEnable, so gear changes are
    // still tracked while the component is disabled.
    TruckEvents::AddOnGearboxStateChanged(this, &DrivingCamera::OnGearChanged);
    ApplySettings();
    AcquireTarget();
    CaptureRestPose();
    currentDistance = distance;
}

void DrivingCamera::OnEnable() {
    GameEvents::AddOnPlayerTruckSpawned(this, &DrivingCamera::AcquireTarget);
    GameEvents::AddOnGameSceneReady(this, &DrivingCamera::CaptureRestPose);
    GameEvents::AddOnGameSceneReady(this, &DrivingCamera::ApplySettings);
    SettingsStore::AddChanged(this, &DrivingCamera::ApplySettings);
    GameEvents::AddOnDebugTripleTap(this, &DrivingCamera::ResetYawOffset);
}

void DrivingCamera::OnDisable() {
    GameEvents::RemoveOnPlayerTruckSpawned(this, &DrivingCamera::AcquireTarget);
    GameEvents::RemoveOnGameSceneReady(this, &DrivingCamera::CaptureRestPose);
    GameEvents::RemoveOnGameSceneReady(this, &DrivingCamera::ApplySettings);
    SettingsStore::RemoveChanged(this, &DrivingCamera::ApplySettings);
    GameEvents::RemoveOnDebugTripleTap(this, &DrivingCamera::ResetYawOffset);
}

void DrivingCamera::OnDestroy() { TruckEvents::RemoveOnGearboxStateChanged(this, &DrivingCamera::OnGearChanged); }

void DrivingCamera::FindSwitcher() {
    if (!modeSwitcher) modeSwitcher = GetComponent<CameraModeSwitcher>();
}

// A career state's truck is returned even when it is null; the scene is searched only when there
// is no career state.
Ref<PlayerTruckController> DrivingCamera::Truck() const {
    if (CareerState* career = CareerContext::Get()) return career->playerTruck;
    return Object::FindObjectOfType<PlayerTruckController>();
}

// Overwrites the target even when no truck is found, and Follow then leaves the camera where it is
// until a later call finds one.
void DrivingCamera::AcquireTarget() {
    Debug::Log("DrivingCamera: looking for the player truck");
    FindSwitcher();
    const Ref<PlayerTruckController> truck = Truck();
    target = truck ? truck->cameraTarget : Ref<Transform>();
    // A truck without its own camera target is followed by its root.
    if (truck && !target) target = truck->transform();
    if (modeSwitcher && target) {
        Debug::Log("DrivingCamera: following " + truck->name());
    } else {
        Debug::LogError(std::string("DrivingCamera: ") + (modeSwitcher ? "" : "no CameraModeSwitcher on the camera; ") +
                        (target ? "" : "no player truck to follow"));
    }
}

void DrivingCamera::CaptureRestPose() {
    FindSwitcher();
    restDistance = distance;
    restHeight = height;
    restElevation = elevation;
}

void DrivingCamera::ApplySettings() { lookBackInReverse = SettingsStore::GetCameraOption() == 1; }

// With dragSpeed 20 and a frame of 0.02 s, dx 10 turns the orbit by 4 degrees and dy 10 lowers the
// elevation by 1 m. The limits are applied later, in Follow.
void DrivingCamera::Drag(float dx, float dy) {
    const float t = Time::unscaledDeltaTime();
    yawOffset += dragSpeed * dx * t;
    elevation -= t * (dragSpeed * 0.5f * dy) * 0.5f;
}

float DrivingCamera::PinchDelta() const {
    return pinchZoom ? TwoTouchClosing() * 0.5f : 0.0f;
}

// Entering reverse drops the player's orbit so that the view points straight back. The orbit is
// dropped again only when leaving reverse, so shifts between other gears keep it.
void DrivingCamera::OnGearChanged(int gear) {
    if (gear == 0) {
        lookBackYaw = 180.0f;
        yawOffset = 0.0f;
        lookingBack = true;
    } else if (lookingBack) {
        lookBackYaw = 0.0f;
        yawOffset = 0.0f;
        lookingBack = false;
    }
}

void DrivingCamera::LateUpdate() { Follow(); }

void DrivingCamera::FixedUpdate() { UpdateObstacle(); }

void DrivingCamera::Follow() {
    if (!target || !modeSwitcher) return;
    const float t = Time::unscaledDeltaTime();
    const Ref<Transform> own = transform();

    targetPitch = target->eulerAngles().x;
    // Brings the 0..360 angle to -180..180: a pitch of 350 becomes -10 and lowers the wanted
    // height by 3.3 m, where the raw angle would raise it by 117 m.
    if (targetPitch > 180.0f) targetPitch -= 360.0f;

    // Until settled is set, these moves pull distance, height and elevation back to the rest pose.
    // Afterwards they stop, so zoom and drag changes persist.
    if (!settled) {
        distance = MoveToward(distance, restDistance, 15.0f * t);
        height = MoveToward(height, restHeight, 5.0f * t);
        elevation = MoveToward(elevation, restElevation, 5.0f * t);
        // Settled from either side of the rest values.
        if (std::fabs(restDistance - distance) < kSettleTolerance && std::fabs(restHeight - height) < kSettleTolerance &&
            std::fabs(restElevation - elevation) < kSettleTolerance) {
            distance = restDistance;
            height = restHeight;
            elevation = restElevation;
            settled = true;
        }
    }

    const Vector3 at = target->position();
    float yaw = own->eulerAngles().y;
    float cameraY = own->position().y;

    if (!lookBackInReverse) lookBackYaw = 0.0f;
    // One turn is removed or added per frame: 370 becomes 10 and -10 becomes 350. LerpAngle takes
    // the short way round, so the wrap causes no visible jump.
    if (yawOffset > 360.0f) yawOffset -= 360.0f;
    if (yawOffset < 0.0f) yawOffset += 360.0f;
    elevation = Mathf::Clamp(elevation, elevationMin, elevationMax);

    // A screen that reports no density gives no zoom.
    if (const float dpi = Screen::dpi(); dpi > 0.0f) {
        // Closing the fingers increases the distance. The density ratio makes a pinch count by its
        // physical size: at twice the reference density the same pixel movement zooms half as far.
        distance += t * (zoomSpeed * (pinchScale * (PinchDelta() * (kReferenceDpi / dpi))) * 0.25f);
    }
    distance = Mathf::Clamp(distance, distanceMin, distanceMax);
    // Moves a fraction of the gap each frame: with damping 5 and 0.02 s, a distance of 18 heading
    // for 13 becomes 17.5. The clamp also bounds the pull-in, so an obstacle cannot bring the
    // camera closer than distanceMin.
    currentDistance = Mathf::Clamp(Mathf::Lerp(currentDistance, distance - pullIn, distanceDamping * t), distanceMin, distanceMax);

    cameraY = Mathf::Lerp(cameraY, at.y + height + elevation + targetPitch / 3.0f, heightDamping * t);
    const float wantedYaw = target->eulerAngles().y + yawOffset + lookBackYaw;
    // Five small steps turn faster than one: at t = 0.02 they close about 9.6% of the remaining
    // angle instead of 2%.
    for (int i = 0; i < 5; ++i) yaw = Mathf::LerpAngle(yaw, wantedYaw, t);

    const Vector3 back = Quaternion::Euler(0.0f, yaw, 0.0f) * Vector3::forward * currentDistance;
    // Only height, yaw and distance are smoothed; x and z follow the target directly. The position
    // must be set before LookAt, which aims from it.
    own->SetPosition(Vector3(at.x, cameraY, at.z) - back);
    own->LookAt(*target);
}

// Turns the measured obstacle distance into pullIn, aiming 2 m in front of the obstacle. With
// distance 15 and an obstacle at 10, the wanted pull-in is 7, which leaves the camera 8 m away. An
// obstacle within 2 m asks for the whole distance.
void DrivingCamera::UpdateObstacle() {
    if (!target) return;
    const float f = Time::fixedDeltaTime();
    const float p = pullIn;
    const float d = ObstacleDistance();
    if (d < kNoObstacle) {
        float wanted = d > 2.0f ? distance - d + 2.0f : distance;
        wanted = Mathf::Clamp(wanted, 0.0f, distance);
        // Limits the change per step: at 0.02 s pullIn can grow by 1 m or shrink by 0.5 m.
        pullIn = Mathf::Clamp(wanted, p - 25.0f * f, p + 50.0f * f);
        obstacleHold = kObstacleHoldTime;
        return;
    }
    // After the last hit pullIn stays unchanged for the hold time, so a ray that briefly misses
    // does not make the camera pump in and out. It then shrinks by 10 m/s and stops at 0.
    obstacleHold -= f;
    if (obstacleHold > 0.0f) return;
    pullIn = std::max(0.0f, Mathf::Clamp(0.0f, p - 10.0f * f, p + 25.0f * f));
}

float DrivingCamera::ObstacleDistance() const {
    const Ref<PlayerTruckController> truck = Truck();
    const Ref<Transform> from = truck && truck->lookTarget ? truck->lookTarget : target;
    if (!from) return kNoObstacle;
    const Vector3 origin = from->position();
    const Vector3 camera = transform()->position();
    // Taking the origin's height keeps the ray level. With the camera directly above the origin
    // the vector is zero and has no direction to cast along, hence the early return.
    const Vector3 toward = Vector3(camera.x, origin.y, camera.z) - origin;
    if (toward.sqrMagnitude() == 0.0f) return kNoObstacle;
    RaycastHit hit;
    // The ray follows the wanted distance, not the current one, so an obstacle is still seen once
    // the camera has been pulled in front of it.
    if (!Physics::Raycast(origin, toward.normalized(), hit, distance + 2.0f, obstacleLayers, QueryTriggerInteraction::Ignore)) {
        return kNoObstacle;
    }
    return std::min(kNoObstacle, hit.distance);
}

// ---- HeadingFollower ----

void HeadingFollower::Start() {
    // Init records the starting rotation itself. These lines do so for a target that was already
    // assigned when there is no career truck; with neither, Step retries Init every frame.
    if (Init() || !target) return;
    previousRotation = target->rotation();
    previousYaw = target->localEulerAngles().y;
}

void HeadingFollower::Update() { Step(); }

bool HeadingFollower::Init() {
    CareerState* career = CareerContext::Get();
    if (!career || !career->truckObject) return false;
    target = career->truckObject->transform();
    previousRotation = target->rotation();
    previousYaw = target->localEulerAngles().y;
    return true;
}

float HeadingFollower::ClampedDeltaTime() { return Mathf::Clamp(Time::deltaTime(), 0.0f, kMaxDeltaTime); }

void HeadingFollower::Step() {
    if (!target && !Init()) return;
    const float dt = ClampedDeltaTime();
    // Guards the division by dt below and keeps the previous rotation for the next frame that has
    // a duration.
    if (dt <= 0.0f) return;
    const Ref<Transform> own = transform();
    currentRotation = target->rotation();
    currentYaw = target->eulerAngles().y;
    const float ownYaw = own->eulerAngles().y;

    // Quaternion::Angle has no sign, so the yaw comparison supplies the direction. The rate then
    // moves by at most 2 per frame: a 1 degree turn in 0.02 s measures 50 deg/s, but from rest
    // turnRate becomes 2.
    turnAngle = Quaternion::Angle(currentRotation, previousRotation);
    if (AngleHelpers::IsBetween(currentYaw, previousYaw)) turnAngle = -turnAngle;
    turnRate = Mathf::Clamp(turnAngle / dt, turnRate - kMaxRateChange, turnRate + kMaxRateChange);

    const float apart = Quaternion::Angle(currentRotation, own->rotation());
    if (Debug::isDebugBuild()) Debug::Log("HeadingFollower: " + std::to_string(apart) + " degrees from the truck");
    const float s = AngleHelpers::IsBetween(ownYaw, currentYaw) ? -2.0f : 2.0f;
    // Adds a turn-rate term to a heading-gap term. With turnRate 10, 5 degrees apart, s = 2 and dt
    // = 0.02, each gives 0.2, so the correction is 0.4; at 10 degrees apart the sum of 0.6 is cut
    // to 0.5.
    correction = Mathf::Clamp(50.0f * turnRate * dt * dt + s * apart * dt, -0.5f, 0.5f);

    previousRotation = currentRotation;
    previousYaw = currentYaw;
}

// Registers each member under its own spelling, so renaming a member also changes its reflected
// name.
#define DC_FIELD(name) Field(#name, &DrivingCamera::name)
ENGINE_REFLECT_DEFINE(DrivingCamera, "DrivingCamera", Base<MonoBehaviour>(), DC_FIELD(distance), DC_FIELD(height),
                      DC_FIELD(dragSpeed), DC_FIELD(heightDamping), DC_FIELD(lookBackInReverse), DC_FIELD(yawOffset),
                      DC_FIELD(elevation), DC_FIELD(elevationMin), DC_FIELD(elevationMax), DC_FIELD(distanceMin),
                      DC_FIELD(distanceMax), DC_FIELD(zoomSpeed), DC_FIELD(distanceDamping), DC_FIELD(pinchZoom),
                      DC_FIELD(pinchScale), DC_FIELD(obstacleLayers), DC_FIELD(target), DC_FIELD(currentDistance),
                      DC_FIELD(lookBackYaw), DC_FIELD(lookingBack), DC_FIELD(settled), DC_FIELD(pullIn));
#undef DC_FIELD
ENGINE_REFLECT_DEFINE(HeadingFollower, "HeadingFollower", Base<MonoBehaviour>(), Field("target", &HeadingFollower::target),
                      Field("turnRate", &HeadingFollower::turnRate), Field("correction", &HeadingFollower::correction));

}  // namespace longhaul
