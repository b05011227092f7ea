/*
 * Drives one traffic car by splitting its work between the main thread and a think step on a
 * worker. FrameUpdate casts the sensor rays, records the pose and the player's rig in input_, and
 * applies the controls last published in output_ to the wheel-collider vehicle or to the kinematic
 * mover. Think copies input_, judges the rays, steers toward the lane's targets, decides on
 * overtakes and lane changes, and publishes again. Both records are guarded by recordLock_;
 * main-thread setters such as Place change the decision state under the manager's CarsLock, which
 * is taken before recordLock_. A lane has to be set before activation for the car to get a
 * trailer.
 */
#include "game/traffic/cars/TrafficCarController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/events/TruckEvents.h"
#include "game/traffic/cars/TrafficCarKinematicMover.h"
#include "game/traffic/cars/TrafficCarLane.h"
#include "game/traffic/cars/TrafficCarManager.h"
#include "game/traffic/cars/TrafficCarTrailer.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/WheelColliderVehicle.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"
#include "platform/assets/MaterialPropertyBlock.h"
#include "platform/audio/AudioSource.h"
#include "platform/math/Random.h"
#include "platform/math/Vector2.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"

namespace longhaul::cars {

namespace {

// Stiffness of the hinge spring between car and trailer, which pulls the trailer back in line.
constexpr float kHitchSpring = 150000.0f;
// Farthest a hit may lie from the predicted path, in scene units, and still count as ahead of the
// car.
constexpr float kPathOffsetLimit = 2.5f;
constexpr float kTimedBlinkerSeconds = 2.0f;
// An overtake that ends near the lane's end projects the car back onto its lane to this
// tolerance, and then by the same amount behind the projection.
constexpr float kReprojectTolerance = 0.5f;

}  // namespace

TrafficCarController::~TrafficCarController() = default;

// --- Life cycle (main thread) -------------------------------------------------------------------

void TrafficCarController::Init() {
    body_ = GetComponent<Rigidbody>();
    vehicle_ = GetComponent<WheelColliderVehicle>();
    mover_ = GetComponent<TrafficCarKinematicMover>();
    // One draw per Init gives each car its own top speed. The mover and the vehicle both get it,
    // with 0.4 of it for reversing: a draw of 20 allows 8 backwards.
    maxSpeed_ = Random::Range(maxSpeedLow, maxSpeedHigh);
    if (mover_) {
        mover_->speedLimit = maxSpeed_;
        mover_->reverseLimit = 0.4f * maxSpeed_;
    }
    if (vehicle_) {
        vehicle_->maxSpeed = maxSpeed_;
        vehicle_->maxReverseSpeed = 0.4f * maxSpeed_;
        if (mover_) mover_->steerLimit = vehicle_->maxSteerAngle;
    }
    speedLimit_ = maxSpeed_;
    // The check for an existing sound keeps a repeated Init from stacking a second one on the car.
    if (engineSoundPrefab && !engineSound_) {
        engineSound_ = Object::Instantiate(engineSoundPrefab);
        if (engineSound_) {
            engineSound_->transform()->SetPosition(transform()->position());
            engineSound_->transform()->SetParent(transform(), false);
            // Parenting keeps the local numbers, which were world coordinates: the sound sits on the car.
            engineSound_->transform()->SetLocalPosition(Vector3::zero);
        }
    }
    // The flag keeps a repeated Init from subscribing twice, and OnDestroy from removing a handler
    // that was not added.
    if (!hornBound_) {
        TruckEvents::AddOnGiveWayRequested(this, &TrafficCarController::OnHorn);
        hornBound_ = true;
    }
    if (vehicle_) vehicle_->Setup();
    // The body's own flag decides the starting mode. A car without a body counts as
    // physics-driven.
    kinematic_ = body_ && body_->isKinematic();
    physicsActive = !kinematic_;
    initialised_ = true;
    Publish();
}

void TrafficCarController::SetActive(bool on) {
    if (active() == on) return;
    if (on)
        Activate();
    else
        Deactivate();
}

// Resets what the last use of a pooled car left behind, then registers it. The trailer and colour
// come first and need no lock; the decision state is reset under CarsLock; the game object is
// switched on last, when the state is complete.
void TrafficCarController::Activate() {
    active_.store(true, std::memory_order_release);
    standOffTime_ = 0.0f;
    AttachTrailer();
    if (randomColor) Recolour();
    {
        std::lock_guard lock(TrafficCarManager::CarsLock());
        integral_ = 0.0f;
        previousError_ = 0.0f;
        bumpedCar_ = nullptr;
        waitingForTarget_ = false;
        distanceToTarget_ = 0.0f;
        holding_ = false;
        releasePending_ = false;
        releaseTimer_ = 0.0f;
        overtaking_ = false;
        changingLane_ = false;
        carAhead_ = nullptr;
        overtakenCar_ = nullptr;
        sensorHit_ = false;
        accumulated_ = 0.0f;
        // The pose cache starts where the car was placed, not where it was last switched off: the
        // first frame's rays and target check read it before the frame refreshes it.
        position_ = transform()->position();
        rotation_ = transform()->rotation();
        {
            // The pose goes into the record with a new sequence number, so the first Think accepts
            // it. Hits, bump and horn of the previous use are dropped, or that Think would react
            // to them.
            std::lock_guard record(recordLock_);
            input_.position = position_;
            input_.rotation = rotation_;
            input_.poseSequence = ++poseSequence_;
            input_.hitCount = 0;
            input_.bumped = false;
            input_.bumpCar = nullptr;
            input_.hornRequest = false;
            input_.hasTrailer = hasTrailer();
        }
        BlinkersOff();
        Publish();
        TrafficCarManager::RegisterCar(this);
    }
    kinematic_ = body_ && body_->isKinematic();
    physicsActive = !kinematic_;
    if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
}

// The flag falls first: switching the game object off at the end can bring OnDisable, which then
// finds the car inactive and does not enter here again.
void TrafficCarController::Deactivate() {
    active_.store(false, std::memory_order_release);
    if (trailersEnabled && trailer_) trailer_->gameObject()->SetActive(false);
    {
        // The car leaves the lane's lists and the manager under one lock, so a think pass does not
        // meet it half removed. lane_ is cleared after its last use here.
        std::lock_guard lock(TrafficCarManager::CarsLock());
        if (lane_) {
            lane_->followers.erase(std::remove(lane_->followers.begin(), lane_->followers.end(), this),
                                   lane_->followers.end());
            lane_->RemoveCar(this);
        }
        TrafficCarManager::UnregisterCar(this);
        // A lane may go while the car sits in the pool; the spawner gives it a new one.
        lane_ = nullptr;
        overtaking_ = false;
        changingLane_ = false;
        Publish();
    }
    kinematic_ = body_ && body_->isKinematic();
    physicsActive = !kinematic_;
    if (gameObject()->activeSelf()) gameObject()->SetActive(false);
}

// Decides anew at each activation whether the car tows. The joint is destroyed or made to suit,
// while the trailer object is made once and reused, so the prefab picked first stays with the car.
void TrafficCarController::AttachTrailer() {
    TrafficCarLaneGroup* group = lane_ ? lane_->group.get() : nullptr;
    // The chance is drawn last, and only for a car whose lane has a group that permits overtaking.
    // Deactivate clears lane_, so a car activated before it is given a lane gets no trailer.
    const bool wanted = trailersEnabled && group && !group->noOvertaking && Random::Range(0.0f, 1.0f) < trailerChance;
    if (!wanted) {
        if (joint_) {
            // Destroyed at once and not at the end of the frame, so that the old joint does not
            // hold the car any longer.
            Object::DestroyImmediate(joint_);
            joint_ = {};
        }
        trailerAttached_ = false;
        return;
    }
    if (!joint_) {
        // The hinge turns about the car's up axis at the hitch point, or at the car's origin when
        // there is none. The spring's target angle of 0 draws the trailer straight behind.
        joint_ = gameObject()->AddComponent<HingeJoint>();
        joint_->SetAnchor(hitchPoint ? transform()->InverseTransformPoint(hitchPoint->position()) : Vector3::zero);
        joint_->SetAxis(Vector3::up);
        joint_->SetEnableCollision(true);
        joint_->SetUseSpring(true);
        joint_->SetSpring(JointSpring{kHitchSpring, 0.0f, 0.0f});
        trailerAttached_ = true;
    }
    if (!trailer_ && !trailerPrefabs.empty()) {
        const Ref<TrafficCarTrailer>& prefab = trailerPrefabs[size_t(Random::Range(0, int(trailerPrefabs.size())))];
        if (prefab) trailer_ = Object::Instantiate(prefab);
        if (trailer_) trailer_->SetCar(this);
    }
    if (!trailer_) return;
    // Rotation comes before position, because PlaceTrailer measures the hitch offset in world
    // space and a later turn would swing the hitch away. The body is connected last, when the two
    // hitches already meet.
    trailer_->transform()->SetRotation(transform()->rotation());
    PlaceTrailer(false);
    if (Ref<Rigidbody> trailerBody = trailer_->GetRigidbody()) {
        trailerBody->SetCenterOfMass(Vector3::zero);
        trailer_->gameObject()->SetActive(true);
        joint_->SetConnectedBody(trailerBody);
    } else {
        trailer_->gameObject()->SetActive(true);
    }
}

// The trailer's hitch onto the car's hitch point: by teleport, or by a kinematic move.
void TrafficCarController::PlaceTrailer(bool move) {
    // Without a hitch point the trailer stays where it is. A trailer without its own hitch is
    // placed by its origin.
    if (!trailer_ || !hitchPoint) return;
    const Vector3 hitchOffset = trailer_->hitch ? trailer_->hitch->position() - trailer_->transform()->position()
                                                : Vector3::zero;
    if (!move) {
        trailer_->transform()->SetPosition(hitchPoint->position() - hitchOffset);
        return;
    }
    // The kinematic move needs the trailer's body; without one nothing moves.
    Ref<Rigidbody> trailerBody = trailer_->GetRigidbody();
    if (!trailerBody) return;
    trailerBody->MoveRotation(rotation_);
    // The hitch offset turns with the trailer: take it at the car's rotation.
    const Quaternion turn = rotation_ * Quaternion::Inverse(trailer_->transform()->rotation());
    // MoveRotation takes effect in the physics step, so the transform still has the old rotation
    // here. If the car has turned 90 degrees to the right of the trailer, an offset of (0, 0, 5)
    // becomes (5, 0, 0) before it is subtracted.
    trailerBody->MovePosition(hitchPoint->position() - turn * hitchOffset);
}

void TrafficCarController::Recolour() {
    // One colour is drawn for the whole car, so its renderers match. Reading the block before
    // writing it keeps the renderer's other overrides.
    const Color colour(Random::Range(0.0f, 1.0f), Random::Range(0.0f, 1.0f), Random::Range(0.0f, 1.0f), 1.0f);
    for (const Ref<Renderer>& renderer : colorRenderers) {
        if (!renderer) continue;
        // Per renderer: the shared material stays as the other cars see it.
        MaterialPropertyBlock block;
        renderer->GetPropertyBlock(block);
        block.SetColor(colorProperty, colour);
        renderer->SetPropertyBlock(block);
    }
}

// Activates a car two seconds after the start. One without a lane gets its own position as target,
// so that FrameUpdate does not take it for a car far from its target and switch it off.
IEnumerator TrafficCarController::StartRoutine() {
    co_yield WaitForSeconds(2.0f);
    SetActive(true);
    // A car that a spawner placed keeps its place.
    std::lock_guard lock(TrafficCarManager::CarsLock());
    if (!lane_) {
        target_ = transform()->position();
        distance_ = 0.0f;
        Publish();
    }
}

void TrafficCarController::OnDisable() {
    if (active()) Deactivate();
}

void TrafficCarController::OnDestroy() {
    // Deactivate takes CarsLock itself, so it runs before the block below that takes it again.
    if (active()) Deactivate();
    {
        // No pass runs meanwhile: afterwards no car holds this one or its trailer, and the
        // trailer forwards to no car.
        std::lock_guard lock(TrafficCarManager::CarsLock());
        TrafficCarManager::UnlinkCar(this);
        if (trailer_) {
            TrafficCarManager::UnlinkCar(trailer_.get());
            trailer_->SetCar(nullptr);
        }
    }
    if (hornBound_) {
        TruckEvents::RemoveOnGiveWayRequested(this, &TrafficCarController::OnHorn);
        hornBound_ = false;
    }
    if (trailer_) {
        Object::Destroy(trailer_->gameObject());
        trailer_ = {};
    }
}

// The lane is cleared before Deactivate, which would otherwise reach into the lists of a lane that
// is being removed.
void TrafficCarController::OnLaneRemoved() {
    lane_ = nullptr;
    Publish();
    if (active()) Deactivate();
}

// Clears the raw pointers to a car that is going away, in the think state, in the worker's copy of
// the input and in the shared record. One left in the shared record would return with the next
// Think's copy. The record's block closes before Publish, which takes recordLock_ itself.
void TrafficCarController::ForgetCar(const ITrafficCar* gone) {
    if (carAhead_ == gone) carAhead_ = nullptr, sensorHit_ = false;
    if (overtakenCar_ == gone) overtakenCar_ = nullptr;
    if (bumpedCar_ == gone) bumpedCar_ = nullptr;
    for (RayHit& hit : in_.hits)
        if (hit.car == gone) hit = RayHit{};
    {
        std::lock_guard record(recordLock_);
        for (RayHit& hit : input_.hits)
            if (hit.car == gone) hit = RayHit{};
        if (input_.bumpCar == gone) input_.bumpCar = nullptr, input_.bumped = false;
    }
    Publish();
}

// --- Frame work (main thread) -------------------------------------------------------------------

void TrafficCarController::FrameUpdate() {
    // The rays go out from the pose cached by the previous frame, and SenseAhead stores that pose
    // with the hits.
    if (!active()) return;
    SenseAhead();
    const Output out = ReadOutput();
    if ((out.target - position_).magnitude() > kDespawnTargetDistance) {
        // The spawner returns the car to the pool.
        gameObject()->SetActive(false);
        return;
    }
    // The player's rig as this frame sees it, for the stand-off and for the next think. The
    // tracker publishes the absolute position; the car compares scene positions.
    std::array<Vector3, kPlayerRigPoints> rig{};
    // Taken once, so that the stand-off test and the next Think judge the same rig.
    const int rigCount = PlayerRigPoints(rig);
    const Vector3 player = WorldManager::ToLocal(PlayerTruckTracker::GetPosition());
    const Vector3 playerVelocity = PlayerTruckTracker::GetVelocity();
    // A stand-off with the player's truck would last for ever: after kStandOffSeconds the car
    // leaves the road, as one too far from its target does.
    if (rigCount > 0 && InStandOff(position_, rotation_ * Vector3::forward, rotation_ * Vector3::right, speed_, player,
                                   PlayerTruckTracker::GetForward(), playerVelocity, rig.data(), rigCount)) {
        standOffTime_ += Time::deltaTime();
        if (standOffTime_ >= kStandOffSeconds) {
            standOffTime_ = 0.0f;
            gameObject()->SetActive(false);
            return;
        }
    } else {
        // One frame out of the stand-off starts the count again; only an unbroken one removes the
        // car.
        standOffTime_ = 0.0f;
    }

    if (Ref<Camera> camera = Camera::main()) {
        const float d = (camera->transform()->position() - transform()->position()).magnitude();
        bool switched = false;
        // The camera distance picks the driver: physics when near, the kinematic mover when far.
        // The flag is compared as well, so the switch runs just once on crossing the limit.
        if (d < physicsDistance && kinematic_) {
            SwitchToPhysics();
            switched = true;
        } else if (d >= physicsDistance && !kinematic_) {
            SwitchToKinematic();
            switched = true;
        }
        // The component that has just taken over gets the current controls before it runs with the
        // ones from its last turn.
        if (switched) ApplyOutput();
        physicsActive = !kinematic_;
        if (engineSound_) {
            if (d < soundDistance && !engineSound_->enabled()) {
                engineSound_->SetEnabled(true);
                engineSound_->Play();
            } else if (d >= soundDistance && engineSound_->enabled()) {
                engineSound_->SetEnabled(false);
            }
        }
        if (trailer_) trailer_->showWheels = d < kTrailerWheelDistance;
    }

    // In kinematic mode the mover holds the speed. In physics mode it is the length of the body's
    // velocity, so it is not negative even when the car rolls back.
    if (kinematic_ && mover_)
        speed_ = mover_->GetSpeed();
    else if (body_)
        speed_ = body_->velocity().magnitude();
    if (body_) {
        position_ = body_->position();
        rotation_ = body_->rotation();
    }
    if (engineSound_ && engineSound_->enabled())
        engineSound_->volume = Mathf::Lerp(0.5f, 1.0f, maxSpeed_ > 0.0f ? speed_ / maxSpeed_ : 0.0f);

    UpdateBlinkers(Time::deltaTime());
    ApplyOutput();
    // Pose, speed and player go in under one lock, so Think does not mix two frames. The raised
    // sequence number is what lets the next Think run. ApplyOutput takes the same lock and
    // therefore comes before this point.
    std::lock_guard record(recordLock_);
    input_.position = position_;
    input_.rotation = rotation_;
    input_.speed = speed_;
    input_.playerPosition = player;
    input_.playerVelocity = playerVelocity;
    input_.playerRig = rig;
    input_.playerRigCount = rigCount;
    input_.kinematic = kinematic_;
    input_.hasTrailer = hasTrailer();
    input_.poseSequence = ++poseSequence_;
}

// Samples points along the player's truck and its coupled trailer as offsets on their forward
// axes: three for the truck, five more for the trailer, cut off at kPlayerRigPoints. With no
// active tracker the count is 0, which turns off both the stand-off and the rig test.
int TrafficCarController::PlayerRigPoints(std::array<Vector3, kPlayerRigPoints>& points) {
    Ref<PlayerTruckTracker> tracker = PlayerTruckTracker::GetInstance();
    if (!tracker || !tracker->isActiveAndEnabled()) return 0;
    int count = 0;
    auto along = [&](const Transform& t, std::initializer_list<float> offsets) {
        for (float offset : offsets)
            if (count < kPlayerRigPoints) points[size_t(count++)] = t.position() + t.forward() * offset;
    };
    // About the cab's front, the middle and the frame's end; the trailer's box from front to rear.
    along(*tracker->transform(), {3.0f, 0.0f, -3.5f});
    if (tracker->coupling && tracker->coupling->trailer)
        along(*tracker->coupling->trailer->transform(), {7.5f, 4.0f, 0.8f, -2.5f, -6.0f});
    return count;
}

bool TrafficCarController::PlayerRigInWay(const Vector3& position, const Vector3& forward, const Vector3& right, float speed,
                                          const Vector3& playerVelocity, const Vector3* rig, int count) {
    // The reach grows with the closing speed. At speed 15, a truck driving ahead at 5 closes at 10
    // and one oncoming at 5 closes at 20; one pulling away at 20 counts as 0 and leaves the base
    // reach.
    const float closing = std::max(0.0f, speed - Vector3::Dot(playerVelocity, forward));
    const float reach = kPlayerRigReach + kPlayerRigReachPerClosing * closing;
    for (int i = 0; i < count; ++i) {
        // A point is in the way when it lies in a box ahead of the car, limited in height, length
        // and half width. One point inside is enough.
        const Vector3 to = rig[i] - position;
        const float ahead = Vector3::Dot(forward, to);
        if (std::fabs(to.y) < kPlayerRigHeight && ahead > 0.0f && ahead < reach &&
            std::fabs(Vector3::Dot(right, to)) < kPlayerRigHalfWidth)
            return true;
    }
    return false;
}

bool TrafficCarController::InStandOff(const Vector3& position, const Vector3& forward, const Vector3& right, float speed,
                                      const Vector3& playerPosition, const Vector3& playerForward,
                                      const Vector3& playerVelocity, const Vector3* rig, int count) {
    // Both must be almost still, the car must stand in front of the truck, and the rig must block
    // the car. A car waiting behind the truck does not count, since it lies behind the truck's
    // forward axis.
    return speed < kStandOffSpeed && playerVelocity.magnitude() < 0.5f && Vector3::Dot(position - playerPosition, playerForward) > 0.0f &&
           PlayerRigInWay(position, forward, right, speed, playerVelocity, rig, count);
}

// Takes the body's pose between frames. The new sequence number makes the next Think run on it.
void TrafficCarController::RefreshPose() {
    if (!body_) return;
    position_ = body_->position();
    rotation_ = body_->rotation();
    std::lock_guard record(recordLock_);
    input_.position = position_;
    input_.rotation = rotation_;
    input_.poseSequence = ++poseSequence_;
}

// Sets the pose caches and the record without moving the body, so a later frame with a body
// overwrites them.
void TrafficCarController::SetPose(const Vector3& position, const Quaternion& rotation, float currentSpeed) {
    position_ = position;
    rotation_ = rotation;
    speed_ = currentSpeed;
    std::lock_guard record(recordLock_);
    input_.position = position;
    input_.rotation = rotation;
    input_.speed = currentSpeed;
    input_.kinematic = kinematic_;
    input_.hasTrailer = hasTrailer();
    input_.poseSequence = ++poseSequence_;
}

// The sequence number stays as it is, so this alone does not make Think run; the values are read
// with the next pose.
void TrafficCarController::SetPlayer(const Vector3& position, const Vector3& velocity) {
    std::lock_guard record(recordLock_);
    input_.playerPosition = position;
    input_.playerVelocity = velocity;
}

// The order matters: the wheels collide before the body is released, and the velocity is set after
// the release, because a kinematic body does not take one. The mover's speed is carried over so
// that the car does not stop at the switch.
void TrafficCarController::SwitchToPhysics() {
    if (vehicle_) {
        for (WheelSlot& wheel : vehicle_->wheels)
            if (wheel.wheelCollider) wheel.wheelCollider->SetEnabled(true);
    }
    if (body_) body_->SetIsKinematic(false);
    if (vehicle_) vehicle_->SetEnabled(true);
    const float moverSpeed = mover_ ? mover_->GetSpeed() : 0.0f;
    if (body_) body_->SetVelocity((rotation_ * Vector3::forward) * moverSpeed);
    if (mover_) mover_->SetEnabled(false);
    kinematic_ = false;
    if (trailer_)
        if (Ref<Rigidbody> trailerBody = trailer_->GetRigidbody()) trailerBody->SetIsKinematic(false);
}

// The mirror of SwitchToPhysics: the mover takes over the last measured speed, and the wheels are
// switched off once the body is kinematic and no longer stands on them.
void TrafficCarController::SwitchToKinematic() {
    if (mover_) mover_->SetSpeedAndStep(speed_);
    if (vehicle_) vehicle_->SetEnabled(false);
    if (body_) body_->SetIsKinematic(true);
    if (mover_) mover_->SetEnabled(true);
    if (vehicle_) {
        for (WheelSlot& wheel : vehicle_->wheels)
            if (wheel.wheelCollider) wheel.wheelCollider->SetEnabled(false);
    }
    kinematic_ = true;
    if (trailer_)
        if (Ref<Rigidbody> trailerBody = trailer_->GetRigidbody()) trailerBody->SetIsKinematic(true);
}

void TrafficCarController::FixedUpdate() {
    if (active()) ApplyOutput();
}

// The speed limit goes to both drivers, the controls only to the one in charge. The mover also
// needs a path; without one it keeps its former inputs and target.
void TrafficCarController::ApplyOutput() {
    const Output out = ReadOutput();
    if (mover_) {
        mover_->speedLimit = out.speedLimit;
        if (kinematic_ && out.hasPath) {
            mover_->throttle = out.throttle;
            mover_->brake = out.brake;
            mover_->steer = out.steer;
            mover_->pathDirection = out.pathDirection;
            mover_->SetTarget(out.target);
        }
    }
    if (vehicle_) {
        vehicle_->maxSpeed = out.speedLimit;
        if (!kinematic_) {
            vehicle_->throttleInput = out.throttle;
            vehicle_->brakeInput = out.brake;
            vehicle_->steerInput = out.steer;
        }
    }
}

void TrafficCarController::UpdateBlinkers(float dt) {
    const Output out = ReadOutput();
    // The worker does not touch scene objects: it raises a serial, and the frame notices the
    // change. Several requests between two frames come down to the last one.
    if (out.blinkerSerial != appliedBlinker_) {
        appliedBlinker_ = out.blinkerSerial;
        if (leftBlinker) leftBlinker->SetActive(false);
        if (rightBlinker) rightBlinker->SetActive(false);
        litBlinker_ = out.blinkerLeft ? leftBlinker : rightBlinker;
        if (litBlinker_) litBlinker_->SetActive(true);
        toggleTimer_ = blinkInterval;
        timeOn_ = 0.0f;
        timedBlinker_ = out.blinkerTimed;
    }
    // A car far from the camera shows no blinker, and a request that arrives now counts as
    // handled. Its trailer is moved by hand here, since a joint cannot pull a kinematic body.
    if (kinematic_) {
        if (litBlinker_) {
            litBlinker_->SetActive(false);
            litBlinker_ = {};
        }
        if (trailerAttached_) PlaceTrailer(true);
        return;
    }
    if (litBlinker_) {
        toggleTimer_ += dt;
        timeOn_ += dt;
        const bool left = litBlinker_ == leftBlinker;
        if (Ref<GameObject> other = left ? rightBlinker : leftBlinker) other->SetActive(false);
        if (toggleTimer_ > blinkInterval) {
            litBlinker_->SetActive(!litBlinker_->activeSelf());
            toggleTimer_ = 0.0f;
        }
        bool off = false;
        if (timedBlinker_) {
            off = timeOn_ > kTimedBlinkerSeconds;
        } else {
            // An untimed blinker goes off when the car points along the segment after its target,
            // to within about 0.8 degrees (cosine 0.9999), or when it steers to the other side.
            const Vector3 segment = (out.nextTarget - out.target).normalized();
            off = Vector3::Dot(rotation_ * Vector3::forward, segment) > 0.9999f || (left && out.steer > 0.0f) ||
                  (!left && out.steer < 0.0f);
        }
        if (off) {
            if (leftBlinker) leftBlinker->SetActive(false);
            if (rightBlinker) rightBlinker->SetActive(false);
            litBlinker_ = {};
        }
    } else if (out.lane && !out.lane->hasGroup && !out.lane->path.points.empty()) {
        // Lane data is authored and not changed at run time; its pointer stays valid while the car
        // is on it (the lane's unlinking clears it on the main thread).
        const SplinePointList& path = out.lane->path;
        const Vector3 start = path.GetDirectionAtFraction(0.0f);
        const Vector3 end = path.GetDirectionAtFraction(1.0f);
        // A lane outside a group whose end heading is more than 60 degrees off its start heading
        // (cosine below 0.5) counts as a turn. From heading (0, 0, 1) to (-1, 0, 0) the cross
        // product's y is -1, which means left.
        if (Vector3::Dot(start, end) < 0.5f) {
            litBlinker_ = Vector3::Cross(start, end).y < 0.0f ? leftBlinker : rightBlinker;
            if (litBlinker_) litBlinker_->SetActive(true);
            timedBlinker_ = false;
            toggleTimer_ = blinkInterval;
            timeOn_ = 0.0f;
        }
    }
}

void TrafficCarController::SenseAhead() {
    const Output out = ReadOutput();
    if (!out.lane) return;
    // At least two rays, because the spacing divides by count - 1; at most what the hit array
    // holds.
    const int count = std::clamp(rayCount, 2, kMaxRays);
    const Vector3 forward = rotation_ * Vector3::forward;
    const Vector3 right = rotation_ * Vector3::right;
    const Vector3 upAxis = rotation_ * Vector3::up;
    const Vector3 origin =
        position_ + right * sensorOffset.x + upAxis * sensorOffset.y + forward * sensorOffset.z;
    std::array<RayHit, kMaxRays> hits{};
    for (int i = 0; i < count; ++i) {
        // Spreads the rays evenly around the fan's centre: centre 0, width 20 and five rays give
        // -10, -5, 0, 5 and 10 degrees. Width, centre and length come from the last Think, so the
        // fan follows the steering.
        const float angle = out.fanCentre + float(i) * out.fanWidth / float(count - 1) - out.fanWidth * 0.5f;
        const Vector3 direction = Quaternion::AngleAxis(angle, upAxis) * forward;
        RaycastHit hit;
        RayHit& result = hits[size_t(i)];
        result.hit = Physics::Raycast(origin + direction * rayStartOffset, direction, hit, out.rayLength, sensorMask,
                                      QueryTriggerInteraction::Collide);
        if (!result.hit) continue;
        result.point = hit.point;
        result.distance = hit.distance;
        // The car component is looked up on the parent of what was hit. A hit without a parent is
        // recorded as such, and JudgeHits passes over it.
        Ref<Transform> parent = hit.transform ? hit.transform->parent() : Ref<Transform>{};
        result.hasParent = static_cast<bool>(parent);
        if (parent) {
            if (Ref<ITrafficCar> car = parent->gameObject()->GetComponent<ITrafficCar>()) result.car = car.get();
        }
    }
    std::lock_guard record(recordLock_);
    input_.hits = hits;
    input_.hitCount = count;
    // The pose of the rays goes with the hits, since JudgeHits may run after the car has moved on.
    input_.sensePosition = position_;
    input_.senseRotation = rotation_;
    input_.senseSequence = ++senseSequence_;
}

// Reports a collision with another traffic car to Think, which brakes until the two are apart.
// Contacts level with the car or behind it are left out, so a car hit from behind does not hold
// itself.
void TrafficCarController::OnCollisionEnter(const Collision& collision) {
    if (!collision.transform) return;
    const Vector3 forward = transform()->forward();
    if (Vector3::Dot(forward, collision.transform->position() - transform()->position()) <= 0.0f) return;
    Ref<Transform> bodyTransform = collision.rigidbody ? collision.rigidbody->transform() : collision.transform;
    Ref<Transform> parent = bodyTransform ? bodyTransform->parent() : Ref<Transform>{};
    if (!parent) return;
    Ref<ITrafficCar> car = parent->gameObject()->GetComponent<ITrafficCar>();
    if (!car) return;
    std::lock_guard record(recordLock_);
    input_.bumpCar = car.get();
    input_.bumpDistance = (collision.transform->position() - transform()->position()).magnitude();
    input_.bumped = true;
}

void TrafficCarController::OnHorn(Ref<Object> vehicle) {
    if (!active()) return;
    Ref<Transform> truck;
    if (Ref<GameObject> object = RefCast<GameObject>(vehicle))
        truck = object->transform();
    else if (Ref<Component> component = RefCast<Component>(vehicle))
        truck = component->transform();
    if (!truck) return;
    const Vector3 local = truck->InverseTransformPoint(position_);
    // In the truck's own frame, the horn reaches cars within 2 units to either side and up to 80
    // ahead. The request is only noted here; Think decides whether there is room to give way.
    if (local.x > -2.0f && local.x < 2.0f && local.z > 0.0f && local.z < 80.0f) {
        std::lock_guard record(recordLock_);
        input_.hornRequest = true;
    }
}

// --- Think step (worker thread) -----------------------------------------------------------------

void TrafficCarController::Think(float dt) {
    // Time is added up even when there is no new pose, and the full sum goes to Drive later. Two
    // skipped steps of 0.02 and a third that runs give Drive 0.06.
    accumulated_ += dt;
    {
        std::lock_guard record(recordLock_);
        // Without a new pose the step would steer twice on the same input.
        if (input_.poseSequence == lastPose_) return;
        in_ = input_;
        // Horn and bump are single events: once copied they are cleared in the shared record, so
        // the next Think does not see them again. The worker's copy keeps them for this step.
        input_.hornRequest = false;
        input_.bumped = false;
    }
    lastPose_ = in_.poseSequence;
    // Hits are judged once per sensing. Until new ones come, the last verdict in sensorHit_ and
    // carAhead_ stands.
    if (in_.senseSequence != lastSense_) {
        lastSense_ = in_.senseSequence;
        JudgeHits();
    }
    if (in_.bumped && in_.bumpCar) {
        bumpedCar_ = in_.bumpCar;
        bumpDistance_ = in_.bumpDistance;
    }
    // Must come before GiveWay and Drive, which read the axes and local coordinates set here.
    ComputeLocalTargets();
    if (in_.hornRequest && active()) GiveWay();
    // A released hold lasts a little over half a second more. With steps of 0.2 it ends at the
    // third, when the timer reaches 0.6.
    if (releasePending_) {
        releaseTimer_ += accumulated_;
        if (releaseTimer_ > 0.5f) {
            releaseTimer_ = 0.0f;
            holding_ = false;
            releasePending_ = false;
        }
    }
    Drive(accumulated_);
    if (active() && lane_ && lane_->hasGroup) {
        TryOvertake();
        UpdateLaneChange();
    }
    ApplyControls();
    accumulated_ = 0.0f;
}

void TrafficCarController::JudgeHits() {
    const Vector3 position = in_.sensePosition;
    const Vector3 forward = in_.senseRotation * Vector3::forward;
    const Vector3 right = in_.senseRotation * Vector3::right;
    sensorHit_ = false;
    const RayHit* last = nullptr;
    // Takes the rays in order and stops at the first hit that counts. Hits without a parent or off
    // the predicted path are passed over, so a later ray can still find something.
    for (int i = 0; i < in_.hitCount; ++i) {
        const RayHit& hit = in_.hits[size_t(i)];
        sensorHit_ = hit.hit;
        if (!hit.hit) continue;
        if (!hit.hasParent) {
            sensorHit_ = false;
            continue;
        }
        last = &hit;
        carAhead_ = hit.car;
        // A hit on something with a parent that is not a traffic car ends the search: sensorHit_
        // stays true without a car, and Drive brakes for it.
        if (!carAhead_) break;
        hitDistance_ = (hit.point - position).magnitude();
        // Only cars on the predicted path count: the quadratic curve through the car, its target
        // and the next target.
        const Vector3 toNext = nextTarget_ - position;
        const float span = toNext.magnitude();
        // The hit is projected on the line to the next target to get the curve parameter. For a
        // car at the origin, target (0, 0, 10) and next (10, 0, 10), a hit at (3, 0, 7) gives t =
        // 0.5 and the curve point (2.5, 0, 7.5). It lies 0.71 off the curve, within the limit of
        // 2.5.
        const float t = span > 0.0f ? Mathf::Clamp01(Vector3::Dot(hit.point - position, toNext / span) / span) : 0.0f;
        const Vector3 curve = position * ((1 - t) * (1 - t)) + target_ * (2 * (1 - t) * t) + nextTarget_ * (t * t);
        const Vector3 tangent = ((target_ - position) * (2 * (1 - t)) + (nextTarget_ - target_) * (2 * t)).normalized();
        const Vector3 off = hit.point - curve;
        // Only the part of the offset across the curve counts, since t is an estimate and the hit
        // may lie a little before or after the curve point.
        debugOffset_ = (off - tangent * Vector3::Dot(off, tangent)).magnitude();
        debugCurvePoint_ = curve;
        debugHitPoint_ = hit.point;
        if (debugOffset_ > kPathOffsetLimit) {
            sensorHit_ = false;
            carAhead_ = nullptr;
            continue;
        }
        break;
    }
    if (!sensorHit_) {
        carAhead_ = nullptr;
        return;
    }
    if (!carAhead_) {
        if (last) hitDistance_ = last->distance;
        return;
    }
    // In a group without overtaking the car ahead is kept as found; the checks below do not apply.
    if (lane_ && lane_->groupNoOvertaking) return;
    const Vector3 rel = carAhead_->GetPosition() - position;
    const float along = Vector3::Dot(forward, rel);
    // Drops a car whose centre does not fit the hit: behind, more than 5 to the side, or much
    // farther off than the hit point. sensorHit_ stays set, so Drive treats the hit as an
    // obstacle.
    if (along < 0.0f || std::fabs(Vector3::Dot(right, rel)) > 5.0f || along > 1.5f * hitDistance_ ||
        rel.magnitude() > 3.0f * hitDistance_)
        carAhead_ = nullptr;
}

void TrafficCarController::ComputeLocalTargets() {
    forward_ = in_.rotation * Vector3::forward;
    right_ = in_.rotation * Vector3::right;
    up_ = in_.rotation * Vector3::up;
    const Vector3 position = in_.position;
    // Local x is to the right and y is forward. Height along the car's up axis is left out, so the
    // distance to the target is measured in the car's plane.
    localTargetX_ = Vector3::Dot(right_, target_ - position);
    localTargetY_ = Vector3::Dot(forward_, target_ - position);
    distanceToTarget_ = std::sqrt(localTargetX_ * localTargetX_ + localTargetY_ * localTargetY_);
    localPlayerX_ = Vector3::Dot(right_, in_.playerPosition - position);
    localPlayerY_ = Vector3::Dot(forward_, in_.playerPosition - position);
    localNextX_ = Vector3::Dot(right_, nextTarget_ - position);
    localNextY_ = Vector3::Dot(forward_, nextTarget_ - position);
    const float dx = localNextX_ - localTargetX_, dy = localNextY_ - localTargetY_;
    // A next target more than 100 from the target is replaced by a point 2 past it. With the
    // target at (0, 20) and the next at (0, 150), the cone test then uses (0, 22).
    if (std::sqrt(dx * dx + dy * dy) > 100.0f) {
        localNextX_ = localTargetX_;
        localNextY_ = localTargetY_ + 2.0f;
    }
}

// Turns the local targets and the sensor verdict into throttle, brake and steering. The numbered
// steps are ordered by urgency: the first three can end the step early, and then limits, fan and
// ray length keep their last values.
void TrafficCarController::Drive(float dt) {
    const Vector3 position = in_.position;
    const float speed = in_.speed;
    // 1. The player's truck beside the car.
    const Vector3 toPlayer = in_.playerPosition - position;
    if (std::fabs(toPlayer.y) < 1.0f && Vector3::Dot(forward_, toPlayer) > 0.0f &&
        std::fabs(Vector3::Dot(right_, toPlayer)) > 3.0f) {
        const Vector3 w = in_.playerVelocity - forward_ * speed;
        const float w2 = w.sqrMagnitude();
        if (w2 > 0.0f) {
            // The time of closest approach at constant speeds. The car at the origin drives
            // forward at 10 and the truck at (10, 0, 10) moves left at 10: w is (-10, 0, -10) and
            // tc = 200 / 200 = 1 second. Both are then at (0, 0, 10), so the car brakes.
            const float tc = Vector3::Dot(position - in_.playerPosition, w) / w2;
            if (tc > 0.0f && tc < 2.0f) {
                const Vector3 player = in_.playerPosition + in_.playerVelocity * tc;
                const Vector3 own = position + forward_ * speed * tc;
                if (std::fabs(Vector3::Dot(right_, player - own)) < 3.5f) {
                    Brake();
                    return;
                }
            }
        }
    }
    // 1b. The player's truck or its trailer in the car's way ahead.
    if (PlayerRigInWay(position, forward_, right_, speed, in_.playerVelocity, in_.playerRig.data(), in_.playerRigCount)) {
        Brake();
        return;
    }
    // 2. Bump memory.
    if (bumpedCar_) {
        // The bump is forgotten only when the cars are 2 farther apart than at the contact: after
        // one at 6 the car stands until the distance exceeds 8.
        if ((bumpedCar_->GetPosition() - position).magnitude() > bumpDistance_ + 2.0f) {
            bumpedCar_ = nullptr;
        } else {
            Brake();
            steer_ = 0.0f;
            return;
        }
    }
    // 3. No lane.
    if (!lane_) {
        Brake();
        steer_ = 0.0f;
        return;
    }
    // 4. Speed limit.
    float v = std::min(maxSpeed_, laneSpeedLimit_);
    if (!lane_->hasGroup || lane_->groupLaneCount == 1) v = std::min(v, kSingleLaneSpeedCap);
    // The speed of the car ahead counts along this car's heading. At 12 and crossing at 60 degrees
    // it counts as 6.
    if (carAhead_) v = std::min(v, Vector3::Dot(carAhead_->GetVelocity(), forward_));
    // The base limit for this step. The later steps take the minimum with speedLimit_, so they can
    // only tighten it.
    SetLimits(v);
    // 5. Next target.
    if (distanceToTarget_ < reachDistance || localTargetY_ < 0.0f) {
        waitingForTarget_ = true;
        lane_->AdvanceCar(*this);
    }
    // 6. Throttle cone.
    const float s = Mathf::Clamp01(1.0f - (speed - sensitivitySpeedLow) / (sensitivitySpeedHigh - sensitivitySpeedLow));
    coneWidth_ = Mathf::Lerp(coneAngleFast, coneAngleSlow, s);
    // 7. Steering.
    const float e = localTargetX_ / std::max(1.0f, distanceToTarget_);
    integral_ += e * dt;
    float desired = 0.0f;
    // Errors up to 0.01 ask for straight wheels, which stops small corrections to and fro. The
    // integral still grows meanwhile. The check on dt avoids a division by zero in the derivative
    // term.
    if (std::fabs(e) > 0.01f) desired = steerKp * e + steerKi * integral_ + (dt > 0.0f ? steerKd * (e - previousError_) / dt : 0.0f);
    previousError_ = e;
    // The wheel goes from full left to full right, a travel of 2, in steerTime: at 0.5 seconds a
    // step of 0.1 moves it by 0.4 at most.
    const float steerStep = steerTime > 0.0f ? 2.0f * dt / steerTime : 1.0f;
    steer_ = std::clamp(Mathf::MoveTowards(steer_, desired, steerStep), -1.0f, 1.0f);
    if (waitingForTarget_ || holding_ || !lane_) {
        // 8.
        Brake();
        steer_ = Mathf::MoveTowards(steer_, 0.0f, steerStep);
    } else {
        // 9.
        if (nextTargetValid_) {
            const float m = Vector3::Dot(forward_, (nextTarget_ - target_).normalized());
            // Slows for a bend of more than about 45 degrees between the car's heading and the
            // segment after the target. At 60 degrees m is 0.5 and the limit is 0.45 of
            // sensitivitySpeedHigh; at 90 degrees it is 0.2 of it.
            if (m < 0.7f) SetLimits(std::min(speedLimit_, (m * m + 0.2f) * sensitivitySpeedHigh));
        }
        if (!lane_->conflictLinks.empty()) {
            // The zone bounds are stored as path fractions and distance_ is a length, so they are
            // converted before the comparison. Inside the zone the car keeps to 0.7 of its usual
            // limit.
            const float zoneStart = lane_->path.GetDistanceAtFraction(lane_->zoneStart);
            const float zoneEnd = lane_->path.GetDistanceAtFraction(lane_->zoneEnd);
            if (distance_ > zoneStart && distance_ < zoneEnd)
                SetLimits(std::min(speedLimit_, 0.7f * std::min(laneSpeedLimit_, maxSpeed_)));
        }
        // Full throttle while the next target lies inside the cone, braking otherwise. A cone of
        // 60 degrees allows 30 to each side of straight ahead.
        if (Vector2::Angle(Vector2(0.0f, 1.0f), Vector2(localNextX_, localNextY_)) < coneWidth_ * 0.5f) {
            throttle_ = 1.0f;
            brake_ = 0.0f;
        } else {
            Brake();
        }
        // Without a valid next target the car must be able to stop at this one. With throttle
        // factor 2 and vt 20 the easing starts at 40 and leaves a quarter at 10. With brake factor
        // 1.5 the braking range is 30, and at 15 from the target speeds above 10 brake.
        if (!nextTargetValid_) {
            const float vt = std::min(laneSpeedLimit_, maxSpeed_);
            if (approachThrottleFactor * vt > distanceToTarget_ && vt > 0.0f)
                throttle_ *= distanceToTarget_ / (approachThrottleFactor * vt);
            if (distanceToTarget_ < approachBrakeFactor * vt && vt > 0.0f &&
                speed > distanceToTarget_ / (approachBrakeFactor * vt) * vt)
                Brake();
        }
    }
    // 10. Sensor reaction.
    if (sensorHit_) {
        if (!carAhead_)
            Brake();
        else if (carAhead_->RequiresHeadingCheck() &&
                 Vector3::Angle(forward_, carAhead_->GetForward()) > 10.0f && hitDistance_ < 14.0f)
            Brake();
    }
    // 11. Overspeed.
    if (speed > 1.3f * speedLimit_) Brake();
    // 12. Fan for the next sensing.
    fanWidth_ = Mathf::Lerp(fanAngleMin, fanAngleMax, std::fabs(steer_));
    fanCentre_ = fanSteerAngle * steer_;
    // 13. Ray length for the next sensing.
    if (!sensorHit_) {
        if (!overtaking_) {
            const float u = Mathf::Clamp01((speed - rayLengthSpeedLow) / (rayLengthSpeedHigh - rayLengthSpeedLow));
            // The square keeps the rays short until the car is fairly fast: halfway between the
            // two speeds they get a quarter of the extra length. During an overtake the length
            // stays as it was.
            rayLength_ = rayLengthMin + u * u * (rayLengthMax - rayLengthMin);
        }
    } else if (!lane_->hasGroup || lane_->groupNoOvertaking) {
        rayLength_ = Mathf::Lerp(rayLengthMin, rayLengthMax,
                                 (speed - sensitivitySpeedLow) / (sensitivitySpeedHigh - sensitivitySpeedLow));
    }
}

void TrafficCarController::ApplyControls() { Publish(); }

// Moves the stored scene positions when the world's origin moves; velocities, rotations and
// distances along the lane do not change. The think state is written here without a lock of its
// own, so Think must not run at the same time.
void TrafficCarController::ShiftOrigin(const Vector3& shift) {
    target_ = target_ - shift;
    nextTarget_ = nextTarget_ - shift;
    previousTarget_ = previousTarget_ - shift;
    position_ = position_ - shift;
    for (Input* record : {&in_, &input_}) {
        std::unique_lock lock(recordLock_, std::defer_lock);
        // The worker's copy needs no lock, while the shared record does.
        if (record == &input_) lock.lock();
        record->position = record->position - shift;
        record->playerPosition = record->playerPosition - shift;
        for (Vector3& point : record->playerRig) point = point - shift;
        record->sensePosition = record->sensePosition - shift;
        for (RayHit& hit : record->hits) hit.point = hit.point - shift;
    }
    // Publishes after the loop, because the output takes its position from the worker's copy. The
    // mover holds its own target, which is shifted separately.
    Publish();
    if (mover_) mover_->SetTarget(mover_->GetTarget() - shift);
}

// Copies the decision state to output_ as one consistent set. It takes recordLock_, so a caller
// must not hold that lock already.
void TrafficCarController::Publish() {
    std::lock_guard record(recordLock_);
    Output& out = output_;
    out.throttle = throttle_;
    out.brake = brake_;
    out.steer = steer_;
    out.speedLimit = speedLimit_;
    out.target = target_;
    out.nextTarget = nextTarget_;
    out.nextTargetValid = nextTargetValid_;
    out.lane = lane_;
    out.distance = distance_;
    out.previousDistance = previousDistance_;
    out.laneSpeedLimit = laneSpeedLimit_;
    // The direction is looked up here, so the main thread can feed the mover without reading the
    // path. Position and speed are those of the last Think, not of the latest frame.
    out.hasPath = lane_ && !lane_->path.points.empty();
    out.pathDirection = out.hasPath ? lane_->path.GetDirectionAtDistance(distance_) : Vector3::zero;
    out.holding = holding_;
    out.overtaking = overtaking_;
    out.changingLane = changingLane_;
    out.sensorHit = sensorHit_;
    out.carAhead = carAhead_;
    out.fanWidth = fanWidth_;
    out.fanCentre = fanCentre_;
    out.rayLength = rayLength_;
    out.blinkerSerial = blinkerSerial_;
    out.blinkerLeft = blinkerLeft_;
    out.blinkerTimed = blinkerTimed_;
    out.position = in_.position;
    out.forward = forward_;
    out.up = up_;
    out.speed = in_.speed;
}

// --- Targets, blinkers and manoeuvre flags ------------------------------------------------------

void TrafficCarController::SetTargets(bool nextValid, const Vector3& target, const Vector3& next) {
    previousTarget_ = target_;
    target_ = target;
    nextTarget_ = next;
    waitingForTarget_ = false;
    nextTargetValid_ = nextValid;
    // New targets end a lane change, so the changing state lasts until the next SetTargets.
    if (changingLane_) changingLane_ = false;
}

// Main thread (activation): also drops a blinker the worker asked for and the frame has not lit.
void TrafficCarController::BlinkersOff() {
    // Marking the current serial as applied is what drops a pending request.
    appliedBlinker_ = blinkerSerial_;
    if (leftBlinker) leftBlinker->SetActive(false);
    if (rightBlinker) rightBlinker->SetActive(false);
    litBlinker_ = {};
}

// A request: the next frame lights it.
void TrafficCarController::StartBlinker(bool left, bool timed) {
    blinkerLeft_ = left;
    blinkerTimed_ = timed;
    ++blinkerSerial_;
}

// The blinker is asked for only on the change from off to on, so repeated calls do not restart it.
void TrafficCarController::SetOvertaking(bool on) {
    if (on && !overtaking_) StartBlinker(true, true);
    overtaking_ = on;
}

void TrafficCarController::SetChangingLane(bool on) {
    if (on && !changingLane_) {
        // Signals right unless leftSideMemory_ was set just before. The memory is used up here, so
        // the next change is to the right again by default.
        StartBlinker(leftSideMemory_, true);
        leftSideMemory_ = false;
    }
    changingLane_ = on;
}

// Holding starts at once but ends late: switching it off only starts the timer that Think runs
// down. Switching it on again meanwhile cancels the release.
void TrafficCarController::SetHolding(bool on) {
    if (on) {
        holding_ = true;
        releasePending_ = false;
        releaseTimer_ = 0.0f;
    } else if (holding_) {
        releasePending_ = true;
    }
}

// --- Overtaking and lane changes (worker thread) ------------------------------------------------

float TrafficCarController::PathLength() const { return lane_ ? lane_->path.GetLength() : 0.0f; }

// Tells whether the lane on the given side has overtakeGap free before and behind this car, and
// leaves the measured gaps in gapBehind_ and gapAhead_. It depends on the axes from
// ComputeLocalTargets and on overtaking_, so the flag may be cleared only after the call.
bool TrafficCarController::IsLaneClear(bool toLeft) {
    if (!lane_ || !lane_->hasGroup) return false;
    const float width = lane_->groupLaneWidth;
    const float side = toLeft ? -localPlayerX_ : localPlayerX_;
    // The player is not among the lanes' followers and is tested apart. With a lane width of 4, a
    // truck between 2 and 6 to that side and within the gap blocks the lane.
    if (localPlayerY_ > -overtakeGap && localPlayerY_ < overtakeGap && side > 0.5f * width && side < 1.5f * width)
        return false;
    // An overtaking car keeps its own lane in lane_ while it passes, so its way back to the right
    // is lane_ itself.
    TrafficCarLane* check = toLeft ? lane_->leftNeighbour : (!overtaking_ ? lane_->rightNeighbour : lane_);
    if (!check) return false;
    // When the own lane does not go on and the left one is shorter than twice the gap, the change
    // is allowed without measuring.
    if (toLeft && check->path.GetLength() < 2.0f * overtakeGap && !lane_->HasOpenContinuation()) return true;
    // The free length ahead starts at the length of the lane, so even an empty lane must be longer
    // than the gap. With a gap of 30, cars at -45 and 40 leave it clear, and one at 20 does not.
    float ahead = check->path.GetLength();
    float behind = std::numeric_limits<float>::lowest();
    const Vector3 position = in_.position;
    auto consider = [&](const ITrafficCar* other) {
        if (!other || other == this) return;
        const float offset = Vector3::Dot(forward_, other->GetPosition() - position);
        if (offset < 0.0f && offset > behind) behind = offset;
        if (offset > 0.0f && offset < ahead) ahead = offset;
    };
    // Cars in the middle of a manoeuvre are left out of their own lane. Those overtaking from the
    // lane to the right are counted instead, since they are still listed there while they pass on
    // this one.
    for (const ITrafficCar* other : check->followers)
        if (other && !other->IsManoeuvring()) consider(other);
    if (check->rightNeighbour)
        for (const ITrafficCar* other : check->rightNeighbour->followers)
            if (other && other->IsOvertaking()) consider(other);
    gapBehind_ = behind;
    gapAhead_ = ahead;
    return behind < -overtakeGap && ahead > overtakeGap;
}

// Ends an overtake near the end of the lane or once the slower car is well behind, and otherwise
// looks for a reason to start one.
void TrafficCarController::TryOvertake() {
    if (!lane_) return;
    const float remaining = PathLength() - distance_;
    if (overtaking_ && remaining < 50.0f) {
        overtaking_ = false;
        // Back onto the own lane, never ahead of the car.
        distance_ = std::max(0.0f, lane_->path.FindNearestDistance(in_.position, kReprojectTolerance) -
                                       kReprojectTolerance);
    }
    if (!lane_->hasGroup || lane_->groupNoOvertaking) return;
    // The return needs no car ahead: once past the overtaken car the rays usually see none.
    if (overtaking_) {
        if (!overtakenCar_) return;
        // The overtaken car must be 30 behind along the heading. The lane check runs while
        // overtaking_ is still set, so it looks at the car's own lane.
        if (Vector3::Dot(forward_, in_.position - overtakenCar_->GetPosition()) > 30.0f && IsLaneClear(false)) {
            overtaking_ = false;
            overtakenCar_ = nullptr;
            SetChangingLane(true);
        }
        return;
    }
    if (!carAhead_ || changingLane_) return;
    const ITrafficCar* ahead = carAhead_;
    const float aheadSpeed = ahead->GetSpeed();
    // With a lane limit of 20 and an own maximum of 25 the car ahead must drive below 18. It must
    // head the same way within about 26 degrees and do no manoeuvre itself, and more than 200 of
    // the lane must be left. The lane is checked last, so its followers are walked only when the
    // rest holds.
    if (aheadSpeed < 0.9f * laneSpeedLimit_ && aheadSpeed < 0.85f * maxSpeed_ && remaining > 200.0f &&
        !ahead->IsManoeuvring() && Vector3::Dot(forward_, ahead->GetForward()) >= 0.9f &&
        Vector3::Dot(right_, ahead->GetPosition() - in_.position) <= 0.5f * lane_->groupLaneWidth &&
        IsLaneClear(true)) {
        StartBlinker(true, true);
        overtaking_ = true;
        overtakenCar_ = carAhead_;
        // New targets are asked for after the flag is set, so the lane sees an overtaking car.
        lane_->AdvanceCar(*this);
    }
}

void TrafficCarController::UpdateLaneChange() {
    if (!lane_ || !lane_->hasGroup || lane_->groupNoOvertaking) return;
    // A car in the leftmost lane that is not overtaking goes back to the right when there is room.
    // The return after it means that such a car does not try the left side below.
    if (!overtaking_ && !changingLane_ && lane_->isLeftmost) {
        if (IsLaneClear(false)) {
            SetChangingLane(true);
            TrafficCarLaneGroup::ChangeLane(*this, false);
        }
        return;
    }
    if (!lane_->HasOpenContinuation() && IsLaneClear(true)) {
        // Set before SetChangingLane, which reads it to choose the left blinker and then clears
        // it.
        leftSideMemory_ = true;
        SetChangingLane(true);
        TrafficCarLaneGroup::ChangeLane(*this, true);
    }
}

// Answers the horn. An overtaking car only ends its overtake, as lane_ is already the lane it
// returns to; another car in a group that permits overtaking moves one lane to the right.
void TrafficCarController::GiveWay() {
    if (changingLane_ || !IsLaneClear(false)) return;
    if (overtaking_) {
        overtaking_ = false;
        SetChangingLane(true);
    } else if (lane_ && lane_->hasGroup && !lane_->groupNoOvertaking) {
        SetChangingLane(true);
        TrafficCarLaneGroup::ChangeLane(*this, false);
    }
}

// --- Place and accessors ------------------------------------------------------------------------

TrafficCarLane* TrafficCarController::lane() const { return GetLane(); }

// This and the setters below change think state from the main thread: CarsLock first, then
// recordLock_ inside Publish. Taking them in the other order elsewhere could deadlock.
void TrafficCarController::SetLane(TrafficCarLane* value) {
    std::lock_guard lock(TrafficCarManager::CarsLock());
    lane_ = value;
    Publish();
}

float TrafficCarController::distance() const {
    std::lock_guard record(recordLock_);
    return output_.distance;
}

void TrafficCarController::SetDistance(float value) {
    std::lock_guard lock(TrafficCarManager::CarsLock());
    distance_ = value;
    Publish();
}

float TrafficCarController::previousDistance() const {
    std::lock_guard record(recordLock_);
    return output_.previousDistance;
}

void TrafficCarController::SetPreviousDistance(float value) {
    std::lock_guard lock(TrafficCarManager::CarsLock());
    previousDistance_ = value;
    Publish();
}

float TrafficCarController::laneSpeedLimit() const {
    std::lock_guard record(recordLock_);
    return output_.laneSpeedLimit;
}

void TrafficCarController::SetLaneSpeedLimit(float value) {
    std::lock_guard lock(TrafficCarManager::CarsLock());
    laneSpeedLimit_ = value;
    Publish();
}

// Puts the car on a lane in one locked step, so that Think does not see the new lane with old
// targets. Both distances start equal, and the limit is read at that distance.
void TrafficCarController::Place(TrafficCarLane* onLane, float atDistance, const Vector3& firstTarget,
                                 const Vector3& next, bool nextValid) {
    std::lock_guard lock(TrafficCarManager::CarsLock());
    lane_ = onLane;
    distance_ = atDistance;
    previousDistance_ = atDistance;
    SetTargets(nextValid, firstTarget, next);
    if (lane_) laneSpeedLimit_ = lane_->GetSpeedLimitAt(atDistance);
    Publish();
}

// Replaces the maximum drawn in Init and passes it to both drivers with the same 0.4 share for
// reversing. The current limit is raised or lowered at once, until Drive sets it again.
void TrafficCarController::SetMaxSpeed(float value) {
    std::lock_guard lock(TrafficCarManager::CarsLock());
    maxSpeed_ = value;
    speedLimit_ = value;
    if (mover_) mover_->speedLimit = value, mover_->reverseLimit = 0.4f * value;
    if (vehicle_) vehicle_->maxSpeed = value, vehicle_->maxReverseSpeed = 0.4f * value;
    Publish();
}

float TrafficCarController::speed() const { return GetSpeed(); }
float TrafficCarController::steer() const { return GetSteer(); }
bool TrafficCarController::holding() const { return IsHolding(); }

bool TrafficCarController::overtaking() const { return IsOvertaking(); }

bool TrafficCarController::changingLane() const {
    std::lock_guard record(recordLock_);
    return output_.changingLane;
}

Vector3 TrafficCarController::up() const {
    std::lock_guard record(recordLock_);
    return input_.rotation * Vector3::up;
}

Vector3 TrafficCarController::target() const {
    std::lock_guard record(recordLock_);
    return output_.target;
}

Vector3 TrafficCarController::nextTarget() const {
    std::lock_guard record(recordLock_);
    return output_.nextTarget;
}

bool TrafficCarController::nextTargetValid() const {
    std::lock_guard record(recordLock_);
    return output_.nextTargetValid;
}

float TrafficCarController::throttle() const {
    std::lock_guard record(recordLock_);
    return output_.throttle;
}

float TrafficCarController::brake() const {
    std::lock_guard record(recordLock_);
    return output_.brake;
}

bool TrafficCarController::sensorHit() const {
    std::lock_guard record(recordLock_);
    return output_.sensorHit;
}

ITrafficCar* TrafficCarController::carAhead() const {
    std::lock_guard record(recordLock_);
    return output_.carAhead;
}

float TrafficCarController::rayLength() const {
    std::lock_guard record(recordLock_);
    return output_.rayLength;
}

float TrafficCarController::GetTargetSpeed() const {
    std::lock_guard record(recordLock_);
    // The lane's limit counts only while there is a lane, since the value of the last one stays
    // stored after it is left.
    return output_.lane ? std::min(output_.laneSpeedLimit, maxSpeed_) : maxSpeed_;
}

float TrafficCarController::GetSpeed() const {
    std::lock_guard record(recordLock_);
    // Speed and pose come from the input record, so other cars see the latest frame and not the
    // last Think.
    return input_.speed;
}

float TrafficCarController::GetSteer() const {
    std::lock_guard record(recordLock_);
    return output_.steer;
}

bool TrafficCarController::IsHolding() const {
    std::lock_guard record(recordLock_);
    return output_.holding;
}

Vector3 TrafficCarController::GetPosition() const {
    std::lock_guard record(recordLock_);
    return input_.position;
}

Vector3 TrafficCarController::GetForward() const {
    std::lock_guard record(recordLock_);
    return input_.rotation * Vector3::forward;
}

// Built from heading and speed, so sideways sliding and falling do not show in it.
Vector3 TrafficCarController::GetVelocity() const {
    std::lock_guard record(recordLock_);
    return (input_.rotation * Vector3::forward) * input_.speed;
}

bool TrafficCarController::IsManoeuvring() const {
    std::lock_guard record(recordLock_);
    return output_.overtaking || output_.changingLane;
}

bool TrafficCarController::IsOvertaking() const {
    std::lock_guard record(recordLock_);
    return output_.overtaking;
}

TrafficCarLane* TrafficCarController::GetLane() const {
    std::lock_guard record(recordLock_);
    return output_.lane;
}

TrafficCarController::Input TrafficCarController::ReadInput() const {
    std::lock_guard record(recordLock_);
    return input_;
}

// Returns a copy, so the caller works on one consistent set after the lock is released.
TrafficCarController::Output TrafficCarController::ReadOutput() const {
    std::lock_guard record(recordLock_);
    return output_;
}

// Most entries are authored settings. physicsActive is state: Init, Activate, Deactivate and
// FrameUpdate overwrite it.
ENGINE_REFLECT_DEFINE(TrafficCarController, "TrafficCarController", Base<MonoBehaviour>(),
                      Field("reachDistance", &TrafficCarController::reachDistance),
                      Field("coneAngleFast", &TrafficCarController::coneAngleFast),
                      Field("coneAngleSlow", &TrafficCarController::coneAngleSlow),
                      Field("sensitivitySpeedHigh", &TrafficCarController::sensitivitySpeedHigh),
                      Field("sensitivitySpeedLow", &TrafficCarController::sensitivitySpeedLow),
                      Field("steerTime", &TrafficCarController::steerTime),
                      Field("approachThrottleFactor", &TrafficCarController::approachThrottleFactor),
                      Field("approachBrakeFactor", &TrafficCarController::approachBrakeFactor),
                      Field("steerKp", &TrafficCarController::steerKp), Field("steerKi", &TrafficCarController::steerKi),
                      Field("steerKd", &TrafficCarController::steerKd),
                      Field("sensorMask", &TrafficCarController::sensorMask),
                      Field("sensorOffset", &TrafficCarController::sensorOffset),
                      Field("rayStartOffset", &TrafficCarController::rayStartOffset),
                      Field("fanAngleMax", &TrafficCarController::fanAngleMax),
                      Field("fanAngleMin", &TrafficCarController::fanAngleMin),
                      Field("rayLengthMax", &TrafficCarController::rayLengthMax),
                      Field("rayLengthMin", &TrafficCarController::rayLengthMin),
                      Field("rayLengthSpeedLow", &TrafficCarController::rayLengthSpeedLow),
                      Field("rayLengthSpeedHigh", &TrafficCarController::rayLengthSpeedHigh),
                      Field("fanSteerAngle", &TrafficCarController::fanSteerAngle),
                      Field("rayCount", &TrafficCarController::rayCount),
                      Field("overtakeGap", &TrafficCarController::overtakeGap),
                      Field("maxSpeedHigh", &TrafficCarController::maxSpeedHigh),
                      Field("maxSpeedLow", &TrafficCarController::maxSpeedLow),
                      Field("engineSoundPrefab", &TrafficCarController::engineSoundPrefab),
                      Field("soundDistance", &TrafficCarController::soundDistance),
                      Field("physicsDistance", &TrafficCarController::physicsDistance),
                      Field("leftBlinker", &TrafficCarController::leftBlinker),
                      Field("rightBlinker", &TrafficCarController::rightBlinker),
                      Field("blinkInterval", &TrafficCarController::blinkInterval),
                      Field("spawnRestricted", &TrafficCarController::spawnRestricted),
                      Field("trailersEnabled", &TrafficCarController::trailersEnabled),
                      Field("trailerChance", &TrafficCarController::trailerChance),
                      Field("trailerPrefabs", &TrafficCarController::trailerPrefabs),
                      Field("hitchPoint", &TrafficCarController::hitchPoint),
                      Field("randomColor", &TrafficCarController::randomColor),
                      Field("colorRenderers", &TrafficCarController::colorRenderers),
                      Field("colorProperty", &TrafficCarController::colorProperty),
                      Field("physicsActive", &TrafficCarController::physicsActive));

}  // namespace longhaul::cars
