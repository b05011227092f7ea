#pragma once
// Driving assists that act only above a speed. Every physics step above `activationSpeed` the
// base finds the wheel with the largest normalised slip angle and hands it to three hooks (lower
// the centre of mass, add a yaw torque, raise the grip); at or below that speed, and when the
// component is disabled, the fourth hook undoes their effects.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Rigidbody;
}  // namespace engine

namespace longhaul {

class VehicleAxleSetup;
class VehicleChassis;

class VehicleBehaviour : public MonoBehaviour {
public:
    float activationSpeed = 35.0f;  // km/h
    float strength = 0.5f;          // clamped to 0..1 every step
    float comDropScale = 1.0f;
    float yawTorqueScale = 1.0f;
    float speedGripScale = 1.0f;
    Ref<VehicleChassis> chassis;
    Ref<VehicleAxleSetup> axleSetup;
    float lastComDrop = 0.0f;
    float lastYawTorque = 0.0f;
    float lastSlipGrip = 0.0f;
    float lastSpeedGrip = 0.0f;
    Ref<Rigidbody> body;
    float largestSlip = 0.0f;  // signed
    float largestSlipMagnitude = 0.0f;
    float speedKmh = 0.0f;

    void Awake() override;
    void FixedUpdate() override;
    void OnDisable() override;

    // The assist's hooks; the base class does nothing in them.
    virtual void ApplyCenterOfMassDrop(float& drop, float slipMagnitude, float strength);
    virtual void ApplyYawTorque(float& torque, float slipMagnitude, float signedSlip, float strength);
    virtual void ApplyGripBonus(float& slipGrip, float& speedGrip, float slipMagnitude, float strength);
    virtual void ResetAssist();

    // The signed normalised slip angle of the wheel with the largest magnitude (the earlier wheel
    // on a tie); 0 without wheels.
    float FindLargestSlip() const;
    // Moves the chassis's centre-of-mass marker `drop` metres below its set height and the body's
    // centre of mass with it; nothing without a marker.
    void SetCenterOfMassDrop(float drop);
};

// Lowers the centre of mass as the tyres near their peak slip, pushes the yaw back once a tyre
// is past it, and raises every wheel's grip with the slip and the speed.
class VehicleStabiliser : public VehicleBehaviour {
public:
    static constexpr float kMaxComDrop = 0.35f;        // m at slip 1 and full strength
    static constexpr float kYawTorquePerSlip = 10000.0f;  // N m per unit of slip past the peak
    static constexpr float kSpeedGripPerKmh = 0.0015f;

    void ApplyCenterOfMassDrop(float& drop, float slipMagnitude, float strength) override;
    void ApplyYawTorque(float& torque, float slipMagnitude, float signedSlip, float strength) override;
    void ApplyGripBonus(float& slipGrip, float& speedGrip, float slipMagnitude, float strength) override;
    void ResetAssist() override;
};

ENGINE_REFLECT_DECLARE(VehicleBehaviour);
ENGINE_REFLECT_DECLARE(VehicleStabiliser);

}  // namespace longhaul
