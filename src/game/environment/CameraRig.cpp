/*
 * Turns pointer, wheel, key and axis input into camera movement. Pointer events pass through
 * adapters that count the fingers down; the count decides between rotating with one finger and
 * zooming with two, and a repeating poll lowers it when a release was lost. The view selector
 * instead writes framing values straight into the follow/orbit camera, which uses them at its next
 * LateUpdate, so switching a view moves nothing by itself. The physics step leaves a tilt and an
 * offset behind for the attached placement to pick up. Controllers are looked up on the main
 * camera and may be absent at first, so the handlers tolerate missing ones.
 */
#include "game/environment/CameraRig.h"

#include <algorithm>

#include "game/core/TouchGestures.h"
#include "game/events/GameEvents.h"
#include "game/vehicle/CameraParking.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/input/Input.h"
#include "platform/io/Screen.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"

namespace longhaul {

// ---- SmoothFollower ----

void SmoothFollower::Step(float dx, float dy) {
    if (paused) return;
    // Unscaled time keeps the look-around responsive while the time scale is 0. A drag of dx 20 at
    // yawSpeed 10 over 0.016 s adds 3.2 to yaw; neither angle is clamped here.
    const float t = Time::unscaledDeltaTime();
    yaw += yawSpeed * dx * t;
    pitch -= pitchSpeed * dy * t;
}

// ---- QuadTapTrigger ----

void QuadTapTrigger::OnPointerState(const PointerEventData& /*event*/, int pointersDown) {
    if (pointersDown != 1) {
        ClearPressed();
        return;
    }
    // A press either starts a sequence at 1 or continues a running one. A full run is press 1,
    // release 2, press 3, release 4, so two quick taps reach kTaps.
    if (tapCount == 0 || sinceLastTap >= kWindow) {
        tapCount = 1;
        sinceLastTap = 0.0f;
    } else {
        CountTap();
    }
}

void QuadTapTrigger::OnPointer(const PointerEventData& /*event*/, int pointersStillDown) {
    if (pointersStillDown == 0) CountTap();
    else ClearPressed();
}

// Advances the sequence when the event falls inside the window and drops it otherwise. The timer
// restarts either way, so the limit applies between neighbouring events and not to the whole run:
// four events 0.2 s apart count although they span 0.6 s.
void QuadTapTrigger::CountTap() {
    if (sinceLastTap < kWindow) {
        if (++tapCount >= kTaps) {
            if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnDebugTripleTap();
            tapCount = 0;
        }
    } else {
        tapCount = 0;
    }
    sinceLastTap = 0.0f;
}

// ---- CameraTargetSelector ----

void CameraTargetSelector::Start() {
    followCamera = GetComponent<FollowOrbitCamera>();
    // targetCopy has to be assigned before this runs for view 0 to be framed; with an empty one
    // SetTarget returns before it places any values.
    if (followCamera) SetTarget(0, followCamera->targetCopy, false);
}

void CameraTargetSelector::Update() {
    // View 7 puts the camera in kFixed, so this test also keeps the C key from leaving that view;
    // it takes another SetTarget call.
    if (!followCamera || followCamera->mode == FollowOrbitCamera::kFixed) return;
    if (!Input::GetKeyDown(KeyCode::C)) return;
    viewMode = viewMode + 1 == 7 ? 0 : viewMode + 1;
    SetTarget(viewMode, followCamera->targetCopy, false);
}

// Adds up the bounds sizes axis by axis instead of measuring their union, so the result grows with
// the number of colliders. Sizes (2, 1, 4) and (2, 1, 3) sum to (4, 2, 7) and give 7 with a zero
// extraSize. An empty list leaves just the largest component of extraSize, which is why the views
// put a floor of 4 under the distance.
float CameraTargetSelector::MeasureTargetSize(const std::vector<Ref<Collider>>& colliders) {
    sizeSum = Vector3::zero;
    const int excludedLayer = LayerMask::NameToLayer(kCenterSumIgnoredLayer);
    for (const Ref<Collider>& collider : colliders) {
        if (!collider || !collider->gameObject()) continue;
        if (collider->gameObject()->layer() == excludedLayer) continue;
        if (collider->GetComponent<CenterOfMassIgnore>()) continue;
        sizeSum += collider->bounds().size();
    }
    return std::max({sizeSum.x + extraSize.x, sizeSum.y + extraSize.y, sizeSum.z + extraSize.z});
}

// Matches on object name or tag beneath targetCopy, not beneath the target handed to SetTarget.
// The loop does not stop at a hit, so the last match wins. Returns an empty reference when nothing
// matches.
Ref<Transform> CameraTargetSelector::NamedChild(std::string_view name) const {
    Ref<Transform> found;
    if (!followCamera || !followCamera->targetCopy) return found;
    for (const Ref<Transform>& t : followCamera->targetCopy->GetComponentsInChildren<Transform>(true)) {
        if (t->gameObject()->name() == name || t->gameObject()->tag() == name) found = t;
    }
    return found;
}

// Reframes the camera for one view. viewMode is stored before any check, and the three option
// flags are cleared even when the target is empty or the mode is out of range, so the inertia and
// cabin orbit of view 1 never carry over into another view.
void CameraTargetSelector::SetTarget(int mode, const Ref<Transform>& target, bool rememberAsRoot) {
    viewMode = mode;
    if (!followCamera) followCamera = GetComponent<FollowOrbitCamera>();
    if (!followCamera) return;
    FollowOrbitCamera& c = *followCamera;
    if (rememberAsRoot) c.targetCopy = target;
    c.orbitInCabinMode = c.useInertia = c.thirdOption = false;
    if (!target || mode < 0 || mode > 7) return;
    const float size = MeasureTargetSize(target->GetComponentsInChildren<Collider>(true));

    // The camera looks at target height + height + pitchOffset, and height is half the distance,
    // so a negative lookHeight lowers the aim point from camera level towards the target.
    const auto follow = [&](float distance, float lookHeight, float yawOffset, float heightDamping) {
        c.mode = FollowOrbitCamera::kFollow;
        c.target = target;
        c.distance = distance;
        c.height = distance * 0.5f;
        c.pitchOffset = lookHeight;
        c.yawOffset = yawOffset;
        c.rotationDamping = 3.0f;
        c.heightDamping = heightDamping;
    };
    const auto attach = [&](int cameraMode, const Ref<Transform>& to) {
        c.mode = cameraMode;
        // Without a matching child the target of the previous view stays in place, while the
        // offsets below are still zeroed.
        if (to) c.target = to;
        c.distance = c.height = c.pitchOffset = c.yawOffset = 0.0f;
    };
    switch (mode) {
        case 0: {
            // For size 6 this gives distance 9, height 4.5 and a look offset of -3, so the camera
            // aims 1.5 above the target. Sizes below about 2.67 fall back to distance 4.
            const float d = std::max(size * 1.5f, 4.0f);
            follow(d, d * 0.5f / -1.5f, 0.0f, 100.0f);
            break;
        }
        case 1:
            attach(FollowOrbitCamera::kAttached, NamedChild(kCabViewName));
            c.orbitInCabinMode = c.useInertia = c.thirdOption = true;
            // The cabin orbit starts straight ahead each time the view is entered, because these
            // angles are added to the target's own rotation.
            c.orbitX = c.orbitY = 0.0f;
            break;
        case 2: {
            // The wider variant applies the floor before doubling, so it never gets nearer than 8.
            // Size 6 gives distance 12, height 6 and an aim point 3.6 above the target.
            const float d = std::max(size, 4.0f) * 2.0f;
            follow(d, d * 0.5f / -2.5f, 0.0f, 100.0f);
            break;
        }
        case 3:
            attach(FollowOrbitCamera::kAttached, NamedChild(kWheelViewName));
            break;
        case 4:
            attach(FollowOrbitCamera::kAttached, NamedChild(kRearViewName));
            break;
        case 5: {
            // A side view: the yaw offset of 90 turns the camera a quarter around the target, and
            // -d / 2 cancels the height, so it aims exactly at the target's position.
            const float d = std::max(size, 4.0f);
            follow(d, -d * 0.5f, 90.0f, 50.0f);
            break;
        }
        case 6: {
            c.mode = FollowOrbitCamera::kOrbit;
            c.target = target;
            // The attached views leave distance at 0, which is outside the zoom range, so orbiting
            // then starts at 5. A distance already in range is kept from the previous view.
            if (c.distance < c.minDistance || c.distance > c.maxDistance) c.distance = 5.0f;
            const Vector3 euler = transform()->eulerAngles();
            // Taking over the camera's present yaw lets the orbit carry on from the current
            // heading.
            c.orbitX = euler.y;
            c.orbitY = euler.x;
            break;
        }
        default:
            c.mode = FollowOrbitCamera::kFixed;
            c.target = target;
            c.distance = c.height = c.pitchOffset = c.yawOffset = 0.0f;
            break;
    }
}

namespace {

// The pointers the event system sees down: the touches, or without any the mouse's left button.
int PointersDown() {
    if (Input::touchCount() > 0) return Input::touchCount();
    return Input::GetMouseButton(0) ? 1 : 0;
}

}  // namespace

// ---- CameraGestureAdapter ----

void CameraGestureAdapter::Start() {
    tapGesture = GetComponent<QuadTapTrigger>();
    FindCameras();
    Debug::Log(std::string("CameraGestureAdapter: cameras ") + (camerasReady ? "found" : "not found yet"));
    InvokeRepeating([this] { Poll(); }, kPollDelay, kPollInterval);
    // Runs once at the time of the first poll and discards whatever was counted during the first
    // second.
    Invoke([this] { ResetPointers(); }, kPollDelay);
}

// Refreshes camerasReady and reports it. Both controllers must be on the main camera; if either
// reference is empty, both are looked up again, so a controller added later is found by the next
// call.
bool CameraGestureAdapter::FindCameras() {
    const Ref<Camera> main = Camera::main();
    if (!main) return camerasReady = false;
    if (!followerCamera || !orbitCamera) {
        followerCamera = main->GetComponent<SmoothFollower>();
        orbitCamera = main->GetComponent<CameraParking>();
    }
    return camerasReady = followerCamera && orbitCamera;
}

void CameraGestureAdapter::Poll() {
    // The poll only lowers the count. With 2 counted and one finger down it becomes 1, and since
    // pointerDown is cleared too, drags are ignored until the next press.
    if (PointersDown() < activePointers) {
        activePointers = PointersDown();
        pointerDown = false;
        pinchActive = false;
        ++resyncCount;
    }
    ++pollCount;
}

void CameraGestureAdapter::OnPointerDown(const PointerEventData& event) {
    if (!FindCameras()) return;
    pointerDown = true;
    ++activePointers;
    // The tap trigger expects the count after this press, so the increment has to come first.
    if (tapGesture) tapGesture->OnPointerState(event, activePointers);
    // A third finger ends the pinch, since the count must be exactly two.
    pinchActive = activePointers == 2;
}

void CameraGestureAdapter::OnPointerUp(const PointerEventData& event) {
    if (!FindCameras()) return;
    pointerDown = false;
    // A release whose press was not counted, for instance because the cameras were still missing,
    // must not push the count below 0.
    if (activePointers > 0) --activePointers;
    if (tapGesture) tapGesture->OnPointer(event, activePointers);
    if (activePointers != 2) pinchActive = false;
}

// One finger rotates whichever controller is active, the orbit camera taking precedence; two
// fingers zoom the orbit camera only. pointerDown is cleared by any release, so a finger left over
// from a pinch does not start rotating the view.
void CameraGestureAdapter::OnDrag(const PointerEventData& event) {
    if (!FindCameras() || !gesturesEnabled || !pointerDown) return;
    if (tapGesture) tapGesture->ClearPressed();
    if (activePointers == 1) {
        if (orbitCamera->isActiveAndEnabled()) {
            orbitCamera->RotateYaw(-event.delta.x);
            orbitCamera->RotatePitch(event.delta.y);
        } else if (followerCamera->isActiveAndEnabled()) {
            followerCamera->Step(event.delta.x, event.delta.y);
        }
    } else if (pinchActive && orbitCamera->isActiveAndEnabled()) {
        orbitCamera->Zoom(PinchDelta());
    }
}

float CameraGestureAdapter::PinchDelta() { return TwoTouchClosing(); }

void CameraGestureAdapter::Update() {
    if (!FindCameras()) return;
    // The minus sign makes a positive wheel delta act like fingers moving apart, because
    // PinchDelta is positive when they close. One wheel unit equals 500 pixels of closing.
    if (orbitCamera->isActiveAndEnabled()) orbitCamera->Zoom(Input::mouseScrollDelta().y * -500.0f);
}

// CancelInvoke ends the repeating poll and a reset still pending. With followerCamera emptied, the
// next FindCameras looks both controllers up again.
void CameraGestureAdapter::Stop() {
    followerCamera = {};
    CancelInvoke();
}

void CameraGestureAdapter::ResetPointers() {
    activePointers = 0;
    pointerDown = false;
    pinchActive = false;
    Debug::Log("CameraGestureAdapter: pointer state reset");
}

void CameraGestureAdapter::ClearPinch() {
    if (camerasReady) pinchActive = false;
}

// ---- TouchCameraControl ----

void TouchCameraControl::Start() {
    InvokeRepeating([this] { Poll(); }, CameraGestureAdapter::kPollDelay, CameraGestureAdapter::kPollInterval);
}

// CameraControl is a separate interface and not a base of Component, so the cast is resolved at
// run time; it yields null for an empty reference or a component that does not implement it.
CameraControl* TouchCameraControl::Control() const { return dynamic_cast<CameraControl*>(cameraControl.get()); }

// Keeps a usable control and otherwise takes the first component on the main camera that
// implements the interface. A stored component of the wrong kind is dropped first, so a failed
// search leaves the reference empty.
void TouchCameraControl::FindControl() {
    if (Control()) return;
    cameraControl = {};
    const Ref<Camera> main = Camera::main();
    if (!main) return;
    for (const Ref<MonoBehaviour>& c : main->GetComponents<MonoBehaviour>()) {
        if (dynamic_cast<CameraControl*>(c.get())) {
            cameraControl = c;
            return;
        }
    }
}

void TouchCameraControl::Poll() {
    if (PointersDown() < activePointers) {
        activePointers = PointersDown();
        pointerDown = false;
        pinchActive = false;
    }
}

// Corrects a stale count before adding this press: with 2 counted but one finger down, it falls to
// 0 and then becomes 1, so a one-finger drag works at once without waiting for the poll.
void TouchCameraControl::OnPointerDown(const PointerEventData& /*event*/) {
    FindControl();
    pointerDown = true;
    // A count left high by lost releases is brought back to the pointers actually down.
    if (const int down = PointersDown(); down > 0 && activePointers >= down) activePointers = down - 1;
    ++activePointers;
    if (Camera::main() && activePointers == 2) pinchActive = true;
}

void TouchCameraControl::OnPointerUp(const PointerEventData& /*event*/) {
    pointerDown = false;
    if (activePointers > 0) --activePointers;
    if (Camera::main()) pinchActive = false;
}

void TouchCameraControl::OnDrag(const PointerEventData& event) {
    if (!gesturesEnabled || !pointerDown || !Camera::main() || activePointers != 1) return;
    if (CameraControl* control = Control()) {
        control->DragHorizontal(event.delta.x);
        control->DragVertical(event.delta.y);
    }
}

// Scales by screen density so that the same finger travel zooms alike on different screens. A
// closing of 40 pixels at 326 dpi, zoomSpeed 6 and 0.02 s gives 20, then 10 after the density
// factor, then 60, 15 and finally 0.3.
float TouchCameraControl::ZoomAmount() const {
    const float pinch = pinchActive && Input::touchCount() == 2 ? TwoTouchClosing() * 0.5f : 0.0f;
    const float dpi = Screen::dpi();
    if (dpi <= 0.0f) return 0.0f;
    return Time::unscaledDeltaTime() * (zoomSpeed * (pinch * (kReferencePinchDpi / dpi)) * 0.25f);
}

// Pinch zoom is applied here and not in OnDrag, so a frame counts once however many drag events it
// brings. A missing control is searched for in one frame and used from the next.
void TouchCameraControl::Update() {
    CameraControl* control = Control();
    if (!control) {
        FindControl();
        return;
    }
    if (const float amount = ZoomAmount(); amount != 0.0f) control->Zoom(amount);
}

// ---- FollowOrbitCamera ----

float FollowOrbitCamera::ClampAngle(float angle, float min, float max) {
    // A single wrap is enough for small steps: 370 becomes 10, but 800 becomes 440 and is then cut
    // to max.
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return std::clamp(angle, min, max);
}

void FollowOrbitCamera::Start() {
    if (target && !chassis) chassis = target->GetComponent<VehicleChassis>();
}

// Placing the camera after the frame's Update calls lets it use the position the target was given
// in them.
void FollowOrbitCamera::LateUpdate() {
    Place(Input::GetAxis(kOrbitXAxis), Input::GetAxis(kOrbitYAxis), Input::GetAxis(kZoomAxis), Time::deltaTime());
}

void FollowOrbitCamera::FixedUpdate() {
    if (useInertia) StepInertia(Time::deltaTime());
}

// The axis values are not multiplied by frame time, so one unit turns orbitSpeed degrees. Only
// orbitY is limited: from 75 with axisY -1 it would reach 85 and stops at orbitMaxY, 80 by
// default.
void FollowOrbitCamera::Orbit(float axisX, float axisY) {
    orbitX += axisX * orbitSpeedX;
    orbitY -= axisY * orbitSpeedY;
    orbitY = ClampAngle(orbitY, orbitMinY, orbitMaxY);
}

void FollowOrbitCamera::Place(float axisX, float axisY, float zoomAxis, float dt) {
    if (!target) return;
    const Ref<Transform> own = transform();
    const Vector3 at = target->position();
    const Vector3 targetAngles = target->eulerAngles();
    switch (mode) {
        case kFollow: {
            wantedYaw = targetAngles.y + yawOffset;
            // Yaw and height are read back from the transform every frame, so smoothing continues
            // from wherever the camera really is. At rotationDamping 3 and dt 0.02 it closes 6
            // percent of the remaining angle.
            currentYaw = own->eulerAngles().y;
            wantedHeight = at.y + height;
            currentHeight = own->position().y;
            currentYaw = Mathf::LerpAngle(currentYaw, wantedYaw, rotationDamping * dt);
            currentHeight = Mathf::Lerp(currentHeight, wantedHeight, heightDamping * dt);
            Vector3 position = at - Quaternion::Euler(0.0f, currentYaw, 0.0f) * Vector3::forward * distance;
            // The smoothed height replaces the target's height only after the horizontal offset
            // has been applied.
            position.y = currentHeight;
            own->SetPosition(position);
            own->LookAt(Vector3(at.x, at.y + height + pitchOffset, at.z));
            break;
        }
        case kOrbit: {
            Orbit(axisX, axisY);
            currentRotation = Quaternion::Slerp(own->rotation(), Quaternion::Euler(orbitY, orbitX, 0.0f), dt * orbitDamping);
            distance = std::clamp(distance + zoomAxis * -kZoomStep, minDistance, maxDistance);
            own->SetRotation(currentRotation);
            // The position is derived from the smoothed rotation, which keeps the target centred
            // while the orbit is still catching up.
            own->SetPosition(currentRotation * Vector3(0.0f, 0.0f, -distance) + at);
            break;
        }
        case kAttached: {
            if (orbitInCabinMode) {
                Orbit(axisX, axisY);
            } else {
                orbitX = orbitY = 0.0f;
            }
            const Quaternion wanted = Quaternion::Euler(targetAngles.x + pitchOffset + tilt + orbitY,
                                                        targetAngles.y + yawOffset + orbitX, targetAngles.z);
            currentRotation = Quaternion::Slerp(own->rotation(), wanted, Time::time());
            own->SetRotation(currentRotation);
            const Vector3 pivot = at + Vector3(0.0f, height, 0.0f);
            if (useInertia) {
                // inertiaOffset is held in the target's local axes and is turned into world space
                // here. Subtracting it moves the camera against the acceleration: back when
                // speeding up, forward when braking.
                const Vector3 lag = target->right() * inertiaOffset.x + target->up() * inertiaOffset.y +
                                    target->forward() * inertiaOffset.z;
                own->SetPosition(pivot - own->forward() * distance - lag);
            } else {
                // Without inertia the rotation is set directly, leaving out tilt and orbit. It
                // must precede the position, which reads the new forward axis.
                own->SetEulerAngles({targetAngles.x + pitchOffset, targetAngles.y + yawOffset, targetAngles.z});
                own->SetPosition(pivot - own->forward() * distance);
            }
            break;
        }
        case kFixed: {
            // Follows the target horizontally at the camera's own height, then takes over its yaw
            // while keeping the camera's pitch and roll.
            own->SetPosition({at.x, own->position().y, at.z});
            const Vector3 ownAngles = own->eulerAngles();
            own->SetEulerAngles({ownAngles.x, targetAngles.y, ownAngles.z});
            break;
        }
        default: break;
    }
}

void FollowOrbitCamera::StepInertia(float dt) {
    // The velocity change is divided by dt below, so a zero step has to be turned away.
    if (!target || dt <= 0.0f) return;
    const Ref<Rigidbody> body = target->GetComponent<Rigidbody>();
    previousLocalVelocity = localVelocity;
    localVelocity = target->InverseTransformDirection(body ? body->velocity() : Vector3::zero);
    velocityChange = localVelocity - previousLocalVelocity;
    if (chassis) lateralAcceleration = chassis->GetLateralForcePerMass();
    acceleration = velocityChange / dt + Vector3(lateralAcceleration, 0.0f, 0.0f);
    // Braking at 10 m/s² with dt 0.02 gives z = -10 x 0.0004 x 5 = -0.02, and the tilt below
    // becomes 0.4 degrees.
    Vector3 offset = acceleration * dt * dt * 5.0f;
    offset.z = std::clamp(offset.z, -0.2f, 0.2f);
    offset.y = std::clamp(offset.y, -0.1f, 0.1f);
    offset.x = std::clamp(offset.x, -0.01f, 0.01f);
    inertiaOffset = offset;
    // At their limits the two offsets would add up to 2 + 4 = 6 degrees, so this clamp can take
    // effect even though both are already bounded.
    tilt = std::clamp(offset.y * 20.0f - offset.z * 20.0f, -5.0f, 5.0f);
}

// ---- TouchDragMover ----

void TouchDragMover::Update() { Step(Time::deltaTime()); }

// Touches are applied in order, so a moving touch handled after a turning one already uses the new
// axes. A touch exactly on the middle line moves the object.
void TouchDragMover::Step(float dt) {
    const Ref<Transform> own = transform();
    const float half = float(Screen::width()) * 0.5f;
    for (int i = 0; i < Input::touchCount(); ++i) {
        const Touch touch = Input::GetTouch(i);
        const Vector2 d = touch.deltaPosition;
        if (touch.position.x > half) {
            own->Rotate(Vector3(-d.y * rotateSpeed * dt, 0.0f, 0.0f), Space::Self);
            // Yawing about the world's up while pitching about the object's own x axis keeps
            // repeated drags from building up roll.
            own->Rotate(Vector3(0.0f, d.x * rotateSpeed * dt, 0.0f), Space::World);
        } else {
            own->SetPosition(own->position() + own->right() * (d.x * moveSpeed * dt));
            own->SetPosition(own->position() + own->forward() * (d.y * moveSpeed * dt));
        }
    }
}

ENGINE_REFLECT_DEFINE(FollowOrbitCamera, "FollowOrbitCamera", Base<MonoBehaviour>(), Field("mode", &FollowOrbitCamera::mode),
                      Field("target", &FollowOrbitCamera::target), Field("targetCopy", &FollowOrbitCamera::targetCopy),
                      Field("distance", &FollowOrbitCamera::distance), Field("height", &FollowOrbitCamera::height),
                      Field("yawOffset", &FollowOrbitCamera::yawOffset),
                      Field("pitchOffset", &FollowOrbitCamera::pitchOffset),
                      Field("rotationDamping", &FollowOrbitCamera::rotationDamping),
                      Field("heightDamping", &FollowOrbitCamera::heightDamping),
                      Field("minDistance", &FollowOrbitCamera::minDistance),
                      Field("maxDistance", &FollowOrbitCamera::maxDistance),
                      Field("useInertia", &FollowOrbitCamera::useInertia),
                      Field("orbitInCabinMode", &FollowOrbitCamera::orbitInCabinMode),
                      Field("orbitSpeedX", &FollowOrbitCamera::orbitSpeedX),
                      Field("orbitSpeedY", &FollowOrbitCamera::orbitSpeedY),
                      Field("orbitMinY", &FollowOrbitCamera::orbitMinY), Field("orbitMaxY", &FollowOrbitCamera::orbitMaxY),
                      Field("orbitDamping", &FollowOrbitCamera::orbitDamping));
ENGINE_REFLECT_DEFINE(SmoothFollower, "SmoothFollower", Base<MonoBehaviour>(), Field("yaw", &SmoothFollower::yaw),
                      Field("pitch", &SmoothFollower::pitch), Field("yawSpeed", &SmoothFollower::yawSpeed),
                      Field("pitchSpeed", &SmoothFollower::pitchSpeed), Field("paused", &SmoothFollower::paused));
ENGINE_REFLECT_DEFINE(QuadTapTrigger, "QuadTapTrigger", Base<MonoBehaviour>(), Field("tapCount", &QuadTapTrigger::tapCount));
// A viewMode set through this field is replaced by 0 in Start when the follow camera is present.
ENGINE_REFLECT_DEFINE(CameraTargetSelector, "CameraTargetSelector", Base<MonoBehaviour>(),
                      Field("extraSize", &CameraTargetSelector::extraSize), Field("viewMode", &CameraTargetSelector::viewMode));
ENGINE_REFLECT_DEFINE(CameraGestureAdapter, "CameraGestureAdapter", Base<MonoBehaviour>(),
                      Field("gesturesEnabled", &CameraGestureAdapter::gesturesEnabled));
ENGINE_REFLECT_DEFINE(TouchCameraControl, "TouchCameraControl", Base<MonoBehaviour>(),
                      Field("gesturesEnabled", &TouchCameraControl::gesturesEnabled),
                      Field("zoomSpeed", &TouchCameraControl::zoomSpeed),
                      Field("cameraControl", &TouchCameraControl::cameraControl));
ENGINE_REFLECT_DEFINE(TouchDragMover, "TouchDragMover", Base<MonoBehaviour>(),
                      Field("rotateSpeed", &TouchDragMover::rotateSpeed), Field("moveSpeed", &TouchDragMover::moveSpeed));

}  // namespace longhaul
