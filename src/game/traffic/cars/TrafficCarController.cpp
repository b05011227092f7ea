#include "game/traffic/cars/TrafficCarController.h"

#include "game/traffic/cars/TrafficCarLane.h"
#include "game/traffic/cars/TrafficCarManager.h"
#include "game/traffic/cars/TrafficCarTrailer.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/Renderer.h"

namespace longhaul::cars {

TrafficCarController::~TrafficCarController() = default;

void TrafficCarController::Init() {}
void TrafficCarController::SetActive(bool on) { active_.store(on, std::memory_order_release); }
void TrafficCarController::FrameUpdate() {}
void TrafficCarController::RefreshPose() {}
void TrafficCarController::SenseAhead() {}
void TrafficCarController::Think(float) {}
void TrafficCarController::ComputeLocalTargets() {}
void TrafficCarController::Drive(float) {}
void TrafficCarController::ApplyControls() {}
void TrafficCarController::ApplyOutput() {}
void TrafficCarController::SetTargets(bool nextValid, const Vector3& target, const Vector3& next) {
    previousTarget_ = target_;
    target_ = target;
    nextTarget_ = next;
    nextTargetValid_ = nextValid;
    waitingForTarget_ = false;
    changingLane_ = false;
}
void TrafficCarController::BlinkersOff() {}
void TrafficCarController::StartBlinker(bool, bool) {}
void TrafficCarController::SetOvertaking(bool on) { overtaking_ = on; }
void TrafficCarController::SetChangingLane(bool on) { changingLane_ = on; }
void TrafficCarController::SetHolding(bool on) { holding_ = on; }
bool TrafficCarController::IsLaneClear(bool) { return false; }
void TrafficCarController::TryOvertake() {}
void TrafficCarController::UpdateLaneChange() {}

TrafficCarLane* TrafficCarController::lane() const { return ReadOutput().lane; }
void TrafficCarController::SetLane(TrafficCarLane* value) { lane_ = value; }
float TrafficCarController::distance() const { return ReadOutput().distance; }
void TrafficCarController::SetDistance(float value) { distance_ = value; }
float TrafficCarController::previousDistance() const { return ReadOutput().previousDistance; }
void TrafficCarController::SetPreviousDistance(float value) { previousDistance_ = value; }
float TrafficCarController::laneSpeedLimit() const { return ReadOutput().laneSpeedLimit; }
void TrafficCarController::SetLaneSpeedLimit(float value) { laneSpeedLimit_ = value; }
void TrafficCarController::Place(TrafficCarLane* onLane, float atDistance, const Vector3& firstTarget) {
    lane_ = onLane;
    distance_ = atDistance;
    target_ = firstTarget;
}
float TrafficCarController::speed() const { return ReadInput().speed; }
float TrafficCarController::steer() const { return ReadOutput().steer; }
bool TrafficCarController::holding() const { return ReadOutput().holding; }
bool TrafficCarController::overtaking() const { return ReadOutput().overtaking; }
bool TrafficCarController::changingLane() const { return ReadOutput().changingLane; }
Vector3 TrafficCarController::up() const { return ReadOutput().up; }
Vector3 TrafficCarController::target() const { return ReadOutput().target; }
Vector3 TrafficCarController::nextTarget() const { return ReadOutput().nextTarget; }
bool TrafficCarController::nextTargetValid() const { return ReadOutput().nextTargetValid; }
float TrafficCarController::throttle() const { return ReadOutput().throttle; }
float TrafficCarController::brake() const { return ReadOutput().brake; }
bool TrafficCarController::sensorHit() const { return ReadOutput().sensorHit; }
ITrafficCar* TrafficCarController::carAhead() const { return ReadOutput().carAhead; }
float TrafficCarController::rayLength() const { return ReadOutput().rayLength; }

float TrafficCarController::GetTargetSpeed() const {
    const Output out = ReadOutput();
    return out.lane ? Mathf::Min(out.laneSpeedLimit, maxSpeed_) : maxSpeed_;
}
float TrafficCarController::GetSpeed() const { return ReadInput().speed; }
float TrafficCarController::GetSteer() const { return ReadOutput().steer; }
bool TrafficCarController::IsHolding() const { return ReadOutput().holding; }
void TrafficCarController::GiveWay() {}
Vector3 TrafficCarController::GetPosition() const { return ReadInput().position; }
Vector3 TrafficCarController::GetForward() const { return ReadInput().rotation * Vector3::forward; }
Vector3 TrafficCarController::GetVelocity() const {
    const Input in = ReadInput();
    return (in.rotation * Vector3::forward) * in.speed;
}
bool TrafficCarController::IsManoeuvring() const {
    const Output out = ReadOutput();
    return out.overtaking || out.changingLane;
}
TrafficCarLane* TrafficCarController::GetLane() const { return ReadOutput().lane; }
void TrafficCarController::OnLaneRemoved() {}
void TrafficCarController::ForgetCar(const ITrafficCar*) {}

IEnumerator TrafficCarController::StartRoutine() { return {}; }
void TrafficCarController::FixedUpdate() {}
void TrafficCarController::OnDisable() {}
void TrafficCarController::OnDestroy() {}
void TrafficCarController::OnCollisionEnter(const Collision&) {}
void TrafficCarController::OnHorn(Ref<Object>) {}

TrafficCarController::Input TrafficCarController::ReadInput() const {
    std::lock_guard lock(recordLock_);
    return input_;
}
TrafficCarController::Output TrafficCarController::ReadOutput() const {
    std::lock_guard lock(recordLock_);
    return output_;
}
void TrafficCarController::SetPose(const Vector3&, const Quaternion&, float) {}
void TrafficCarController::SetPlayer(const Vector3&, const Vector3&) {}
void TrafficCarController::SetMaxSpeed(float value) { maxSpeed_ = value; }

void TrafficCarController::Activate() {}
void TrafficCarController::Deactivate() {}
void TrafficCarController::AttachTrailer() {}
void TrafficCarController::PlaceTrailer(bool) {}
void TrafficCarController::Recolour() {}
void TrafficCarController::SwitchToPhysics() {}
void TrafficCarController::SwitchToKinematic() {}
void TrafficCarController::UpdateBlinkers(float) {}
void TrafficCarController::JudgeHits() {}
void TrafficCarController::Publish() {}
float TrafficCarController::PathLength() const { return 0.0f; }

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
