#pragma once
// A vehicle on the platform's wheel colliders. The colliders supply only suspension and ground
// hits (their tyre friction is silenced); this component computes every tyre force itself (drive,
// brake, lateral grip, a low-speed holding force, rolling drag) and applies it to the body. It
// sizes the springs from the sprung mass, places the centre of mass between the axles, limits
// the drive by a speed curve, follows a dynamic ground body that carries most of its wheels,
// offers traction control and anti-lock braking, and steers within a stability limit with
// counter-steer.
#include <vector>

#include "game/Platform.h"
#include "game/vehicle/VehicleMath.h"
#include "platform/math/Vector2.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/WheelCollider.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class MeshFilter;
class Rigidbody;
}  // namespace engine

namespace longhaul {

enum class CenterOfMassMode : int { Transform = 0, Parametric = 1 };
// Any value other than Fixed behaves as SpeedRatio.
enum class BrakeSlipMode : int { Fixed = 0, SpeedRatio = 1 };
enum class VisualWheelsUpdate : int { EveryFrame = 0, PhysicsStep = 1, SteeringOnly = 2 };
enum class VisualWheelPosition : int { Raycast = 0, SuspensionState = 1 };

struct WheelSlot {
    Ref<WheelCollider> wheelCollider;
    Ref<Transform> wheelMesh;  // spins
    Ref<Transform> carrier;    // follows position and steering, does not spin
    bool steer = false;
    bool drive = false;
    bool brake = true;
    bool handbrake = false;
};

// In the vehicle's local frame.
struct AxleGeometry {
    float frontZ = 0.0f;
    float rearZ = 0.0f;
    float height = 0.0f;  // mean wheel-centre y
    float frontHalfTrack = 0.0f;
    float rearHalfTrack = 0.0f;
    float meanZ = 0.0f;
};

// Vectors of two are (lateral, longitudinal).
struct WheelContactState {
    int slot = -1;  // index into the vehicle's wheels
    Ref<WheelCollider> collider;
    Ref<Transform> colliderTransform;
    Vector3 centre;
    float forcePointOffset = 0.0f;
    float steerAngle = 0.0f;
    bool grounded = false;
    WheelHit hit;
    float compression = 0.0f;
    float load = 0.0f;
    Vector3 contactVelocity;
    float lateralVelocity = 0.0f;
    float longitudinalVelocity = 0.0f;
    Vector2 holdingForce;
    bool braking = false;
    float input = 0.0f;
    Vector2 slip;
    Vector2 tyreForce;
    Vector2 drag;
    float angularVelocity = 0.0f;
    float spinAngle = 0.0f;
    RaycastHit visualContact;
    float front = 0.0f;
    bool meshFollowsCarrier = false;
};

class WheelColliderVehicle : public MonoBehaviour {
public:
    static constexpr float kAwakeMotorTorque = 0.00001f;
    // Seconds that every wheel rests on still ground before the body is sent to sleep.
    static constexpr float kRestTime = 2.0f;

    std::vector<WheelSlot> wheels;
    // Center of Mass
    CenterOfMassMode centerOfMassMode = CenterOfMassMode::Parametric;
    float centerOfMassPosition = 0.5f;      // rear axle 0, front axle 1
    float centerOfMassHeightOffset = 0.0f;  // above the mean wheel-centre height
    Ref<Transform> centerOfMass;
    // Vehicle Setup
    float maxSpeed = 27.78f;
    float maxReverseSpeed = 12.0f;
    float tyreFriction = 1.0f;
    float idleBrake = 0.05f;
    float forcePointHeight = 0.2f;
    float maxSteerAngle = 35.0f;
    // Vehicle Balance (shares towards the front axle)
    float driveBalance = 0.5f;
    float brakeBalance = 0.5f;
    float gripBalance = 0.5f;
    float corneringBias = 0.5f;
    // Motor
    float driveForce = 2000.0f;
    float driveForceCurve = 0.5f;
    float maxDriveSlip = 4.0f;
    float driveSlipForce = 1000.0f;
    // Brakes
    float brakeForce = 3000.0f;
    float brakeSlipForce = 1000.0f;
    BrakeSlipMode brakeMode = BrakeSlipMode::Fixed;
    float maxBrakeSlip = 2.0f;
    float maxBrakeRatio = 0.5f;
    BrakeSlipMode handbrakeMode = BrakeSlipMode::Fixed;
    float maxHandbrakeSlip = 10.0f;
    float maxHandbrakeRatio = 1.0f;
    // Driving Aids
    bool tcEnabled = false;
    float tcRatio = 1.0f;
    bool absEnabled = false;
    float absRatio = 1.0f;
    bool espEnabled = false;
    float espRatio = 0.5f;
    bool counterSteerEnabled = true;
    float counterSteerRatio = 0.5f;
    // Input
    float steerInput = 0.0f;
    float throttleInput = 0.0f;
    float brakeInput = 0.0f;
    float handbrakeInput = 0.0f;
    // Visual Wheels
    VisualWheelsUpdate visualWheelsUpdate = VisualWheelsUpdate::EveryFrame;
    VisualWheelPosition visualWheelPosition = VisualWheelPosition::Raycast;
    // Wheel Contact
    float wheelSleepSpeed = 0.2f;
    float groundGrip = 1.0f;
    float groundDrag = 0.0f;
    // Optimization & Debug
    bool keepForcePointOffsets = false;
    bool skipContactRaycast = false;
    bool skipSteerCorrection = false;
    bool showContactGizmos = false;  // editor drawing only

    // At Start the wheel colliders of the children are in the physics world.
    void Start() override { Setup(); }
    void FixedUpdate() override;
    void Update() override;

    // One-time set-up; later calls do nothing.
    void Setup();
    bool isSetUp() const { return static_cast<bool>(cachedTransform_); }
    AxleGeometry MeasureWheelbase() const;
    void ApplyCenterOfMass();

    // Speed curve of the drive force: the result for a requested force at the current speed.
    float LimitDriveForceBySpeed(float force, float maxForce);
    // Drive and brake split and tyre forces of one wheel (its contact already updated).
    void WheelForces(WheelContactState& ws);

    void ComputeSteerAngle();
    void ApplySteerAngle(WheelContactState& ws);
    float SteerAngleInVehicleFrame(const WheelContactState& ws, float angle) const;
    void UpdateVisualWheel(WheelContactState& ws);
    void ResetUpright();

    // Editor commands, also called by tests and content tools.
    void FitCollidersToMeshes();
    void ConvertCenterOfMassToParametric();
    static void FitColliderToMesh(WheelCollider& collider, const Ref<Transform>& mesh);
    static Bounds ScaledMeshBounds(const MeshFilter& filter);

    static void FitSuspensionToSprungMass(WheelCollider& collider);
    static float AxleShare(float force, float balance, float front);
    // (brake slip limit, ratio) of a brake mode for a wheel's longitudinal speed.
    static void SelectBrakeLimits(BrakeSlipMode mode, float maxSlip, float maxRatio, float longitudinalVelocity,
                                  float& limit, float& ratio);
    static void DisableBuiltInFriction(WheelCollider& collider);

    std::vector<WheelContactState>& wheelStates() { return states_; }
    const std::vector<WheelContactState>& wheelStates() const { return states_; }
    float speed() const { return speed_; }
    float speedAngle() const { return speedAngle_; }
    float steerAngle() const { return steerAngle_; }
    // For tests and drivers that move the car: the measures the steering reads.
    void SetMotionForTest(float speed, float speedAngle) { speed_ = speed, speedAngle_ = speedAngle; }
    const Ref<Transform>& cachedTransform() const { return cachedTransform_; }
    const Ref<Rigidbody>& body() const { return body_; }
    const Ref<Rigidbody>& platform() const { return platform_; }
    const AxleGeometry& axles() const { return axles_; }

private:
    void UpdateContact(WheelContactState& ws);
    void UpdateContactVelocity(WheelContactState& ws);
    void ApplyWheelForces(WheelContactState& ws);
    // Sets the wheel's motor torque; true when the wheel may rest.
    bool UpdateWheelSleep(WheelContactState& ws);
    void UpdateBodySleep(bool resting, bool asleep);
    float ForcePointOffset(const WheelContactState& ws) const;
    Vector3 LateralForcePoint(const WheelContactState& ws) const;
    bool StepPlacesWheels() const;

    Ref<Transform> cachedTransform_;
    Ref<Rigidbody> body_;
    Ref<Rigidbody> platform_;
    Ref<Rigidbody> candidate_;
    int platformCount_ = 0;
    float restTime_ = 0.0f;
    float sleepBrake_ = 0.0f;  // the inputs when the body was sent to sleep
    float sleepHandbrake_ = 0.0f;
    float sleepThrottle_ = 0.0f;
    std::vector<WheelContactState> states_;
    float speed_ = 0.0f;
    float speedAngle_ = 0.0f;
    float steerAngle_ = 0.0f;
    bool hasHandbrake_ = false;
    BiasCache bias_;
    AxleGeometry axles_;
    WheelFrictionCurve zeroFriction_{0.4f, 1.0f, 0.8f, 0.5f, 0.0f};
};

ENGINE_REFLECT_DECLARE(CenterOfMassMode);
ENGINE_REFLECT_DECLARE(BrakeSlipMode);
ENGINE_REFLECT_DECLARE(VisualWheelsUpdate);
ENGINE_REFLECT_DECLARE(VisualWheelPosition);
ENGINE_REFLECT_DECLARE(WheelSlot);
ENGINE_REFLECT_DECLARE(AxleGeometry);
ENGINE_REFLECT_DECLARE(WheelContactState);
ENGINE_REFLECT_DECLARE(WheelColliderVehicle);

}  // namespace longhaul
