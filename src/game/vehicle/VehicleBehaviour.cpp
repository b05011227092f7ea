/*
 * Turns tyre slip and road speed into stability aids on each physics step. The base class measures
 * both and passes them to virtual hooks, which VehicleStabiliser fills in. Speed comes from the
 * chassis and slip from the axle setup's wheels; the results go back as a lowered centre-of-mass
 * marker, a torque on the body and two bonus fields on each wheel. Awake has to run first, because
 * it finds the components the hooks work on.
 */
#include "game/vehicle/VehicleBehaviour.h"

#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {

void VehicleBehaviour::Awake() {
    body = GetComponent<Rigidbody>();
    chassis = GetComponent<VehicleChassis>();
    axleSetup = GetComponent<VehicleAxleSetup>();
    for (float* value : {&strength, &comDropScale, &yawTorqueScale, &speedGripScale}) {
        if (*value < 0.0f) *value = 0.0f;
    }
}

void VehicleBehaviour::FixedUpdate() {
    strength = Mathf::Clamp(strength, 0.0f, 1.0f);
    speedKmh = chassis ? Mathf::Abs(chassis->forwardSpeed * 3.6f) : 0.0f;
    if (speedKmh > activationSpeed) {
        largestSlip = FindLargestSlip();
        largestSlipMagnitude = Mathf::Abs(largestSlip);
        ApplyCenterOfMassDrop(lastComDrop, largestSlipMagnitude, strength);
        ApplyYawTorque(lastYawTorque, largestSlipMagnitude, largestSlip, strength);
        ApplyGripBonus(lastSlipGrip, lastSpeedGrip, largestSlipMagnitude, strength);
    } else {
        ResetAssist();
    }
}

void VehicleBehaviour::OnDisable() { ResetAssist(); }

void VehicleBehaviour::ApplyCenterOfMassDrop(float&, float, float) {}
void VehicleBehaviour::ApplyYawTorque(float&, float, float, float) {}
void VehicleBehaviour::ApplyGripBonus(float&, float&, float, float) {}
void VehicleBehaviour::ResetAssist() {}

float VehicleBehaviour::FindLargestSlip() const {
    float kept = 0.0f;
    if (!axleSetup) return kept;
    for (const auto& wheel : axleSetup->allWheels) {
        // Magnitudes are compared but the signed value is kept: slips of 0.6 and -0.8 return -0.8,
        // whose sign later picks the torque's direction.
        if (wheel && Mathf::Abs(wheel->normSlipY) > Mathf::Abs(kept)) kept = wheel->normSlipY;
    }
    return kept;
}

void VehicleBehaviour::SetCenterOfMassDrop(float drop) {
    if (!chassis || !chassis->comMarker) return;
    // The drop is measured from the stored comY, not from the marker, so repeated calls do not add
    // up. Marker and body move together because the chassis copies the marker to the body in its
    // FixedUpdate and would cancel a change made to the body alone.
    const Vector3 position(chassis->comX, chassis->comY - drop, chassis->comZ);
    chassis->comMarker->SetLocalPosition(position);
    if (body) body->SetCenterOfMass(position);
}

// ---- stabiliser ----

void VehicleStabiliser::ApplyCenterOfMassDrop(float& drop, float slipMagnitude, float strength) {
    // Slip 0.5 with scale 1 and strength 0.5 gives 0.5 * 0.35 * 0.5 = 0.0875 m; slip above 1
    // lowers it no further.
    drop = comDropScale * Mathf::Clamp(slipMagnitude, 0.0f, 1.0f) * kMaxComDrop * strength;
    SetCenterOfMassDrop(drop);
}

void VehicleStabiliser::ApplyYawTorque(float& torque, float slipMagnitude, float signedSlip, float strength) {
    const float sign = signedSlip < 0.0f ? -1.0f : 1.0f;
    // Slip -1.2 with scale 1 and strength 0.5 gives about 0.2 * -1 * 10000 * 0.5 = -1000, applied
    // below as +1000 about the up axis.
    torque = yawTorqueScale * (slipMagnitude - 1.0f) * sign * kYawTorquePerSlip * strength;
    // Only a tyre past its peak slip angle turns the truck back.
    if (slipMagnitude > 1.0f && body) body->AddRelativeTorque(-Vector3::up * torque, ForceMode::Force);
}

void VehicleStabiliser::ApplyGripBonus(float& slipGrip, float& speedGrip, float slipMagnitude, float strength) {
    slipGrip = 0.0f;
    speedGrip = 0.0f;
    if (!axleSetup) return;
    for (const auto& wheel : axleSetup->allWheels) {
        if (!wheel) continue;
        slipGrip = Mathf::Clamp(slipMagnitude, 0.0f, 1.0f) * strength;
        wheel->gripBonusA = slipGrip;
        // At 75 km/h with the default 35 km/h threshold, scale 1 and strength 0.5 this is 40 *
        // 0.0015 * 0.5 = 0.03.
        speedGrip = speedGripScale * (speedKmh - activationSpeed) * kSpeedGripPerKmh * strength;
        wheel->gripBonusB = speedGrip;
    }
}

void VehicleStabiliser::ResetAssist() {
    // Zero strength makes the normal hooks write neutral values. The yaw torque needs no undoing,
    // since a torque added with ForceMode::Force acts for one step only.
    if (chassis) ApplyCenterOfMassDrop(lastComDrop, 0.0f, 0.0f);
    if (axleSetup) ApplyGripBonus(lastSlipGrip, lastSpeedGrip, 0.0f, 0.0f);
}

#define VB_FIELD(name) Field(#name, &VehicleBehaviour::name)
ENGINE_REFLECT_DEFINE(VehicleBehaviour, "VehicleBehaviour", Base<MonoBehaviour>(), VB_FIELD(activationSpeed),
                      VB_FIELD(strength), VB_FIELD(comDropScale), VB_FIELD(yawTorqueScale), VB_FIELD(speedGripScale),
                      VB_FIELD(chassis), VB_FIELD(axleSetup), VB_FIELD(lastComDrop), VB_FIELD(lastYawTorque),
                      VB_FIELD(lastSlipGrip), VB_FIELD(lastSpeedGrip), VB_FIELD(body), VB_FIELD(largestSlip),
                      VB_FIELD(largestSlipMagnitude), VB_FIELD(speedKmh));
#undef VB_FIELD
ENGINE_REFLECT_DEFINE(VehicleStabiliser, "VehicleStabiliser", Base<VehicleBehaviour>());

}  // namespace longhaul
