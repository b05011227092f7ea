/*
 * Simulates one truck wheel per physics step: a ray finds the ground, a spring and damper with an
 * optional sprung tyre give the load, and slip curves turn that load into grip forces on the
 * parent rigid body. FixedUpdate drives it all, and its order matters, because the load feeds
 * ContactForces, which sets the road impulse that SpinRule then applies to the wheel's spin.
 * Several values carry over from the step before, among them load, slip state, hub position and
 * relaxation stiffness. Start finds the body, chassis and drivetrain and must run first; without a
 * body a step does nothing.
 */
#include "game/vehicle/TyreWheel.h"

#include <cmath>
#include <string>

#include "game/events/TruckEvents.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kSteeringCentre = 10.0f;  // degrees
// Compared with a squared speed, so the holding forces act up to 2 m/s.
constexpr float kHoldSpeedSquared = 4.0f;
constexpr float kStandingSpeed = 0.1f;  // m/s along the ground: up to it a braked contact stands
constexpr std::string_view kVisualName = "WheelVisual";

bool Finite(float v) { return std::isfinite(v); }

// One magic-formula curve: D sin(C atan(Bx - E (Bx - atan Bx))).
float Curve(float c, float d, float b, float e, float x) {
    // E bends the curve near and past its peak; B sets how quickly the peak is reached, and D is
    // its height.
    const float bx = b * x;
    return d * std::sin(c * TyreWheel::FastAtan(bx - e * (bx - TyreWheel::FastAtan(bx))));
}

float SafeB(float bcd, float c, float d) {
    // The callers know the initial slope BCD and need B alone. A zero C or D gives B = 0, hence a
    // flat zero curve instead of a division by zero.
    const float cd = c * d;
    return cd != 0.0f ? bcd / cd : 0.0f;
}

}  // namespace

// The tables start full-sized and zeroed, so until they are filled the force curves return 0.
TyreWheel::TyreWheel()
    : lateralCoefficients(kLateralCount, 0.0f),
      longitudinalCoefficients(kLongitudinalCount, 0.0f),
      aligningCoefficients(kAligningCount, 0.0f) {}

float TyreWheel::ChassisStepScale() const {
    // Step length relative to 0.02 s when there is no chassis: a 0.01 s step gives 0.5.
    // ChassisStepRatio is then the reciprocal, 2.
    return chassis ? chassis->stepScaleInverse : Time::fixedDeltaTime() / 0.02f;
}

float TyreWheel::ChassisStepRatio() const { return chassis ? chassis->stepScale : 0.02f / Time::fixedDeltaTime(); }

void TyreWheel::Awake() { ResetGrip(); }

void TyreWheel::Start() {
    body = GetComponentInParent<Rigidbody>();
    bodyTransform = body ? body->transform() : nullptr;
    chassis = GetComponentInParent<VehicleChassis>();
    axleSetup = chassis ? chassis->GetComponent<VehicleAxleSetup>() : nullptr;
    drivetrain = chassis ? chassis->GetComponent<Drivetrain>() : nullptr;

    const float bodyScale = bodyTransform ? bodyTransform->localScale().y : 1.0f;
    const float ownScale = transform()->localScale().y;
    invVisualScale = bodyScale * ownScale != 0.0f ? 1.0f / (bodyScale * ownScale) : 1.0f;

    rollingRadius = radius;
    // An unset rim is derived from the radius: 0.5 gives a rim of 0.3675 and a sidewall of 0.1325.
    if (rimRadius == 0.0f) rimRadius = 0.735f * radius;
    sidewall = radius - rimRadius;
    wheelMass = Mathf::Max(wheelMass, 50.0f * ChassisStepScale());
    // The inertia of a solid disc, m r² / 2, is the floor: 50 kg at radius 0.5 gives 6.25. Too
    // small an inertia would make the spin jump within one step, as the impulses are divided by
    // it.
    const float least = 0.5f * wheelMass * radius * radius;
    if (wheelInertia <= 0.0f || wheelInertia < least) wheelInertia = least;

    if (!visual) {
        visual = GameObject::Create(std::string(kVisualName));
        visual->transform()->SetParent(transform(), false);
        visual->transform()->SetLocalPosition(Vector3::zero);
        visual->transform()->SetLocalRotation(Quaternion::identity);
        const std::string truckName = bodyTransform ? bodyTransform->gameObject()->name() : gameObject()->name();
        Debug::LogWarning("Wheel " + std::to_string(wheelIndex) + " of truck '" + truckName +
                          "' has no visual; an empty one was created");
    }
    visualTransform = visual->transform();
    secondVisualTransform = secondVisual ? secondVisual->transform() : nullptr;
    TakeVisualRest();
    SetUpEffects();

    if (staticCamber != 0.0f) {
        // The tilt axis comes from ContactForces and may still be zero before the first contact,
        // hence the identity fallback.
        const Quaternion tilt = longitudinalDir == Vector3::zero
                                    ? Quaternion::identity
                                    : Quaternion::AngleAxis(-staticCamber, longitudinalDir);
        suspensionDir = tilt * transform()->up();
    } else {
        suspensionDir = transform()->up();
    }
    Initialize();
}

void TyreWheel::Initialize() {
    // Repeated from Start so that a later call picks up a changed radius or rim.
    sidewall = radius - rimRadius;
    tyreStiffness = (rimRadius != 0.0f && sidewall != 0.0f)
                        ? radius / rimRadius * 0.25f * tyreWidth * tyrePressure * 1000.0f / sidewall
                        : 0.0f;
    tyreDampingRatio = 0.6f;
    // Critical damping is 2 sqrt(m k); the tyre gets 0.6 of it, so it settles after a little
    // bounce. The Max keeps the root real.
    criticalTyreDamping = 2.0f * std::sqrt(Mathf::Max(wheelMass * tyreStiffness, 0.0f));
    tyreDamping = criticalTyreDamping * 0.6f;
    // Both would divide by zero or mean nothing below, so the tyre gets no sideways or lengthwise
    // give.
    if (tyrePressure == 0.0f || sidewall == 0.0f) {
        lateralTyreStiffness = longitudinalTyreStiffness = 0.0f;
        return;
    }
    // Pressure 100 with a sidewall of 0.125 gives 80000 sideways and 320000 lengthwise. Softer
    // results are raised to 20000 and 80000, which keeps the same ratio of 4.
    const float k = tyrePressure / (sidewall * 0.01f);
    if (k != 0.0f && k < 20000.0f) {
        lateralTyreStiffness = 20000.0f;
        longitudinalTyreStiffness = 80000.0f;
    } else {
        lateralTyreStiffness = k;
        longitudinalTyreStiffness = 4.0f * k;
    }
}

void TyreWheel::FixedUpdate() {
    if (!body) return;
    const float dt = Time::fixedDeltaTime();
    const Ref<Transform> own = transform();
    speedKmh = (chassis ? chassis->forwardSpeed : 0.0f) * 3.6f;
    wheelPosition = own->position();

    if (staticCamber == 0.0f) {
        suspensionDir = own->up();
    } else if (camberFollow != 0.0f) {
        // longitudinalDir is the one from the latest ground contact, since ContactForces updates
        // it further down.
        const Quaternion tilt = longitudinalDir == Vector3::zero
                                    ? Quaternion::identity
                                    : Quaternion::AngleAxis(-staticCamber, longitudinalDir);
        suspensionDir = tilt * own->up();
    }

    // The forces act at the visual's rest point, not where the display shows it.
    if (visualTransform != restVisual) TakeVisualRest();
    visualPosition = visualTransform ? own->TransformPoint(visualRest) : wheelPosition;
    pointVelocity = body->GetPointVelocity(wheelPosition);
    minSlipSpeed = chassis ? chassis->relaxationMinSpeed : 8.0f;
    // Must be saved before compressionSpeed is recomputed. What it saves is the smoothed,
    // hub-relative value SpringDamperForce stored last step, not the raw contact speed.
    prevCompressionSpeed = compressionSpeed;

    // load and rollingRadius are still those of the last step; this step's values come further
    // down.
    rollingTorque = load * rollingResistance * rollingRadius;
    totalInertia = wheelInertia + reflectedInertia;
    resistingTorque = bearingTorque + rollingTorque + 2.0f * brakeTorque * brakeInput +
                      2.0f * handbrakeTorque * handbrakeInput;
    resistingImpulse = resistingTorque * dt;
    // The most spin that brakes, bearing and rolling drag can remove in this step. SpinRule uses
    // it as a limit, so these torques slow the wheel but never turn it backwards.
    maxSpinChange = totalInertia > 0.0f ? resistingImpulse / totalInertia : 0.0f;

    // Triggers never carry the truck (a delivery zone may sit on a ground layer).
    grounded = Physics::Raycast(wheelPosition, -suspensionDir, hit, travel + rollingRadius, groundMask,
                                QueryTriggerInteraction::Ignore);
    if (!grounded) {
        AirborneStep(dt);
        UpdateDebugLine();
        UpdateSkidMarks();
        return;
    }

    contactNormal = hit.normal;
    hitDistance = hit.distance;
    contactCos = Vector3::Dot(contactNormal, suspensionDir);

    compressionSpeed = CompressionSpeed(pointVelocity, contactNormal, suspensionDir, contactCos);
    // Extrapolates one step ahead: 0.2 then 0.3 predicts 0.4. It lets the bump stop engage before
    // the travel is used up.
    predictedCompressionSpeed = compressionSpeed + (compressionSpeed - prevCompressionSpeed);

    pressureGripScale = 1.0f;
    flatInUse = false;
    if (flatTyre) {
        flatInUse = true;
        // A flat tyre rolls on its rim and keeps a tenth of its grip.
        rollingRadius = radius - sidewall;
        pressureGripScale = 0.1f;
    } else if (tyrePressure != 0.0f && tyreModel) {
        // Grip falls with the root of the pressure ratio: 64 % of nominal gives 0.8. The floor of
        // 0.5 stops it at about 0.71, and overpressure adds nothing.
        const float ratio = nominalPressure != 0.0f ? Mathf::Max(tyrePressure / nominalPressure, 0.5f) : 1.0f;
        pressureGripScale = Mathf::Min(std::sqrt(ratio), 1.0f);
    }

    const bool vertical = tyreModelActive();
    if (!vertical) {
        // hubOffset runs from 0, fully compressed, to travel, fully extended. Without a sprung
        // tyre it follows from the ray alone: a hit at 0.6 with radius 0.5 gives 0.1.
        hubOffset = hitDistance - rollingRadius;
    } else if (const float rimContact = hitDistance - (radius - sidewall); hubOffset > rimContact) {
        // A fully deflected tyre puts its rim on the ground: from there the rim carries the hub,
        // so the spring takes any further load instead of the hub sinking through the ground.
        hubOffset = rimContact;
        hubVelocity = 0.0f;
    }

    compression = travel - hubOffset;
    predictedCompression = compression + predictedCompressionSpeed * dt;
    // Taken before the clamp, which would hide any overshoot. With travel 0.3 and hubOffset 0.1,
    // compression is 0.2 and overTravel -0.1; it turns positive once the hub would pass its upper
    // end.
    overTravel = compression - travel;
    compression = Mathf::Clamp(compression, 0.0f, travel);

    if (vertical) {
        // Has to come before SpringDamperForce, which moves the hub by the difference between the
        // strut force and this tyre force.
        tyreForce = TyreVerticalForce();
    } else {
        tyreDeflection = hubVelocity = tyreForce = 0.0f;
        rollingRadius = radius;
        // FixedUpdate does not recompute these stiffnesses; Initialize does, so it has to run
        // again before the sprung tyre can carry load.
        lateralTyreStiffness = longitudinalTyreStiffness = tyreStiffness = 0.0f;
    }

    suspensionForce = SpringDamperForce(compression);

    bumpStopForce = 0.0f;
    if (overTravel >= 0.0f || predictedCompression >= travel) {
        // Only the excess over the spring is added: a stop force of 50000 with 30000 from the
        // suspension applies 20000. Thus load below is the larger of the two, not their sum.
        bumpStopForce = Mathf::Max(BumpStopForce(overTravel) - suspensionForce, 0.0f);
        body->AddForceAtPosition(suspensionDir * bumpStopForce, wheelPosition);
    }
    load = suspensionForce + bumpStopForce;

    tyreForceVector = ContactForces(load, contactNormal);

    prevAngularVelocity = angularVelocity;
    SpinRule();
    // Takes back part of this step's spin change to calm the wheel. At step scale 1 that is 85 %:
    // from 10 to 12 becomes 10.3. Shorter steps take back less.
    angularVelocity += (angularVelocity - prevAngularVelocity) * -0.85f * Mathf::Clamp01(ChassisStepScale());

    lateralDeflection = 0.0f;
    if (tyreModel && lateralTyreStiffness != 0.0f && tyrePressure != 0.0f) {
        // How far the carcass shifts sideways under the lateral force: 4000 over 80000 is 0.05.
        float r = lateralForce / lateralTyreStiffness;
        if (Mathf::Abs(r) <= 0.0001f) r = 0.0f;
        lateralDeflection = r;
        if (r != 0.0f) {
            // The load now acts off-centre, which rolls the body: a shift of 0.05 under 30000
            // gives a torque of 1500. The longitudinal force has the same lever arm and adds to
            // the aligning moment.
            body->AddTorque(own->forward() * (-r * load));
            aligningMoment += longitudinalForce * r;
        }
    }

    // The bump stop force is left out here because it was already applied at the wheel position.
    body->AddForceAtPosition(tyreForceVector + contactNormal * suspensionForce, visualPosition);

    if (body->velocity().sqrMagnitude() <= kHoldSpeedSquared) {
        HoldingForces();
    } else {
        // Forgetting the learnt hold keeps an old force from pushing the truck at its next stop.
        holdForce = 0.0f;
    }

    slipSpeed = Mathf::Abs(surfaceSpeed - longitudinalSpeed);
    slipSpeedCombined = std::sqrt(slipSpeed * slipSpeed + lateralSpeed * lateralSpeed);
    // Sideways slip barely counts for smoke: 10 m/s of it alone gives 0.1.
    slipSpeedSmoke = std::sqrt(slipSpeed * slipSpeed + Mathf::Abs(lateralSpeed) * 0.001f);
    UpdateDebugLine();
    UpdateSkidMarks();
}

void TyreWheel::AirborneStep(float /*dt*/) {
    // Contact values are cleared so that readers of this wheel see no stale load, slip or force
    // while it hangs in the air.
    compression = load = roadImpulse = gearboxImpulse = 0.0f;
    compressionSpeed = prevCompressionSpeed = predictedCompressionSpeed = 0.0f;
    surfaceSpeed = 0.0f;
    pointVelocity = Vector3::zero;
    suspensionForce = bumpStopForce = tyreForce = 0.0f;
    hitDistance = 0.0f;
    tyreDeflection = lateralDeflection = 0.0f;
    relaxStiffLong = relaxStiffLat = 0.0f;
    rollingRadius = radius;
    // With nothing underneath, the strut extends fully.
    hubOffset = travel;
    tyreForceVector = Vector3::zero;
    longitudinalForce = lateralForce = aligningMoment = 0.0f;
    slipRatio = slipAngle = peakSlipRatio = peakSlipAngle = 0.0f;
    normSlipX = normSlipY = 0.0f;
    slipSpeed = slipSpeedCombined = slipSpeedSmoke = 0.0f;
    flatInUse = false;
    holdForce = 0.0f;
    prevAngularVelocity = angularVelocity;
    // The wheel still spins up and brakes in the air; the road impulse is 0 by now.
    SpinRule();
}

void TyreWheel::SpinRule() {
    // Drive adds spin and the road's reaction takes it away. The resisting torques follow
    // separately, as they always act against the rotation.
    if (totalInertia > 0.0f) angularVelocity += (couplingImpulse - roadImpulse) / totalInertia;
    // With a limit of 0.5, a spin of 2 drops to 1.5, while 0.3 goes straight to 0 and does not
    // change sign.
    if (Mathf::Abs(angularVelocity) > maxSpinChange) {
        angularVelocity -= maxSpinChange * Mathf::Sign(angularVelocity);
    } else {
        angularVelocity = 0.0f;
    }
}

float TyreWheel::TyreVerticalForce() {
    // The gap between hub and ground is the loaded radius: a hit at 0.6 with hubOffset 0.15 gives
    // 0.45, so a tyre of radius 0.5 is pressed in by 0.05. The clamp keeps it between rim and free
    // radius.
    rollingRadius = Mathf::Clamp(hitDistance - hubOffset, radius - sidewall, radius);
    tyreDeflection = Mathf::Clamp(radius - rollingRadius, 0.0f, sidewall);
    // The tyre can push on the road but not pull, even while the hub moves up quickly.
    return Mathf::Max(tyreDeflection * tyreStiffness + hubVelocity * tyreDamping, 0.0f);
}

float TyreWheel::SpringDamperForce(float x) {
    const float dt = Time::fixedDeltaTime();
    const float springPart = spring * x;
    // Leaves out 5 % of the latest change as light smoothing, then subtracts the hub's own speed,
    // which is positive towards the ground. The result is stored back and becomes the next step's
    // previous value.
    const float v = compressionSpeed - 0.05f * (compressionSpeed - prevCompressionSpeed) - hubVelocity;
    compressionSpeed = v;
    const float c = chassis ? chassis->damperKneeSpeed : 0.3f;
    float damperPart;
    if (v > 0.0f) {
        // The damper rate changes at the knee speed without a jump in force. With knee 0.3, damper
        // 10000 and fast factor 0.5, a speed of 0.5 gives 3000 + 1000 = 4000. Rebound mirrors this
        // with its own rates.
        damperPart = v < c ? v * bumpDamper : c * bumpDamper + (v - c) * bumpDamper * fastBumpFactor;
    } else {
        damperPart = v > -c ? v * reboundDamper : (v + c) * reboundDamper * fastReboundFactor - c * reboundDamper;
    }
    // A strong rebound or anti-roll force may cancel the spring but cannot make the strut pull the
    // ground.
    const float a = Mathf::Max(springPart + damperPart + antiRollForce, 0.0f);
    float b = 0.0f;
    if (tyreModelActive()) {
        const float scale = ChassisStepScale();
        // A floor on the mass, scaled with the step, keeps a light wheel from being thrown about
        // by stiff springs.
        const float hubMass = Mathf::Max(wheelMass, 150.0f * scale);
        float gain = dt / hubMass;
        if (scale < 1.0f) {
            // The hub keeps its velocity between steps: take the damping on it implicitly, as
            // the explicit step turns unstable once damping x step / hub mass reaches 2.
            const float slope = v > 0.0f ? (v < c ? bumpDamper : bumpDamper * fastBumpFactor)
                                         : (v > -c ? reboundDamper : reboundDamper * fastReboundFactor);
            // For example, a 0.01 s step and a mass of 75 give a gain of 1/7500; a total damping
            // of 30000 divides that by 5.
            gain /= 1.0f + (slope + tyreDamping) * gain;
        }
        hubVelocity += (a - tyreForce) * gain;
        hubOffset += (hubVelocity - v) * dt;
        if (hubOffset <= 0.0f) {
            hubOffset = 0.0f;
            // With the strut fully compressed the tyre pushes straight through to the chassis: the
            // returned a + b is then at least damperPart + tyreForce.
            b = Mathf::Max(damperPart + tyreForce - a, 0.0f);
        } else if (hubOffset > travel) {
            hubOffset = travel;
        }
        // At a scale of 1 or more the hub starts each step from rest, so no velocity builds up
        // over long steps.
        if (scale >= 1.0f) hubVelocity = 0.0f;
    }
    return a + b;
}

float TyreWheel::BumpStopForce(float x) {
    const float wheels = float(Mathf::Max(float(axleWheelCount), 1.0f));
    const float axles = float(Mathf::Max(float(axleCount), 1.0f));
    // The body mass this wheel answers for: 8000 kg on two axles of two wheels gives 2000. The
    // counts are floored at 1 so that unset ones cannot divide by zero.
    const float m = (body ? body->mass() : 0.0f) / axles / wheels;
    const float ratio = ChassisStepRatio();
    // The stop's stiffness scales with that weight, and softens once the step ratio drops below
    // 0.5.
    const float k = -Physics::gravity().y * m * 32.0f * Mathf::Clamp01(2.0f * ratio) * wheels;
    const float d = 2.0f * std::sqrt(Mathf::Max(m * k, 0.0f)) * ratio;
    const float u = contactCos >= 0.8f ? Vector3::Dot(pointVelocity, contactNormal) * contactCos
                                       : Vector3::Dot(pointVelocity, suspensionDir);
    // The extra 0.01 preloads the stop, so it already pushes when it is just reached. The damping
    // term can make the result negative; FixedUpdate cuts that off.
    return (x + 0.01f) * k - u * d;
}

Vector3 TyreWheel::ContactForces(float wheelLoad, Vector3 n) {
    const float dt = Time::fixedDeltaTime();
    // Comes first because the surface's grip enters the forces computed below.
    LookUpSurface();

    steerAngle = maxSteerAngle * steerInput;
    const Quaternion steer = Quaternion::AngleAxis(steerAngle, Vector3::up);
    // Fires on coming back inside 10 degrees from either side: 12 then 9 raises the event, 9 then
    // 8 does not. lastSteerAngle must therefore be updated after this test.
    const bool centred = (steerAngle <= kSteeringCentre && lastSteerAngle > kSteeringCentre) ||
                         (steerAngle >= -kSteeringCentre && lastSteerAngle < -kSteeringCentre);
    if (centred) {
        if (Ref<TruckEvents> hub = TruckEvents::GetInstance()) hub->RaiseOnSteeringCentred();
    }
    lastSteerAngle = steerAngle;

    axleDir = transform()->rotation() * (steer * Vector3::right);
    const float axleDotNormal = Vector3::Dot(axleDir, n);
    // Removing the part along the normal lays the axle direction in the ground plane; the rolling
    // direction is then perpendicular to it and to the normal.
    lateralDir = axleDir - n * axleDotNormal;
    longitudinalDir = Vector3::Cross(lateralDir, n);
    // The inner clamp matters because rounding can push the dot product just past 1, where asin
    // gives NaN. An axle tilted 3 degrees with 1 degree of static camber yields -4.
    camber = Mathf::Clamp(-(std::asin(Mathf::Clamp(axleDotNormal, -1.0f, 1.0f)) * Mathf::Rad2Deg + staticCamber),
                          -15.0f, 15.0f);

    longitudinalSpeed = Vector3::Dot(pointVelocity, longitudinalDir);
    lateralSpeed = Vector3::Dot(pointVelocity, lateralDir);

    CombinedForces(wheelLoad);

    const Vector3 total = longitudinalDir * longitudinalForce + lateralDir * lateralForce;
    // Torque about the hub times the step: 5000 at radius 0.5 over 0.02 s is 50. SpinRule
    // subtracts it from the drive.
    roadImpulse = longitudinalForce * rollingRadius * dt;
    // A closed-enough clutch in gear hands the wheel's road and resisting impulses to the gearbox.
    gearboxImpulse = 0.0f;
    if (drivetrain && drivetrain->clutch && drivetrain->totalRatio != 0.0f &&
        drivetrain->clutch->GetEngagement() != 0.0f) {
        gearboxImpulse = ClampedDriveImpulse(resistingImpulse, roadImpulse, totalInertia, angularVelocity);
    }
    return total;
}

void TyreWheel::LookUpSurface() {
    // Once a surface with keepSurface has been met, surfaceLocked stops further look-ups and its
    // values stay.
    if (surfaceLocked || !chassis || chassis->surfaces.empty()) return;
    Ref<PhysicMaterial> material = hit.collider ? hit.collider->sharedMaterial() : nullptr;
    // A collider without a material leaves the last surface in force.
    if (!material) return;
    currentMaterial = material;
    const auto& table = chassis->surfaces;
    // A material that is not in the table falls back to entry 0.
    int index = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].physicMaterial == material) {
            index = int(i);
            break;
        }
    }
    const SurfaceSettings& s = table[size_t(index)];
    surfaceIndex = index;
    surfaceGrip = s.grip;
    rollingResistance = s.rollingResistance;
    surfaceHold = s.holdFactor;
    smokeOnSurface = s.smoke;
    marksOnSurface = s.skidMarks;
    surfaceLocked = s.keepSurface;
    surfaceType = s.surfaceId;
}

namespace {

// The front share f and the wheel counts behind the holding-force shares.
struct LoadShareBasis {
    float f = 0.5f;
    int front = 0;  // front-axle wheels
    int back = 0;   // the wheels behind them: rear- and extra-axle wheels
};

LoadShareBasis ShareBasis(const VehicleChassis* chassis, const VehicleAxleSetup* axleSetup) {
    LoadShareBasis b;
    if (chassis) b.f = chassis->frontWeightShare;
    // A share of exactly 0 or 1 would leave one end of the truck without weight, so it counts as
    // an even split.
    if (b.f == 0.0f || b.f == 1.0f) b.f = 0.5f;
    if (axleSetup) {
        if (axleSetup->frontAxle) b.front = int(axleSetup->frontAxle->wheels.size());
        if (axleSetup->rearAxle) b.back = int(axleSetup->rearAxle->wheels.size());
        b.back += int(axleSetup->extraWheels.size());
    }
    return b;
}

}  // namespace

float TyreWheel::StaticLoadShare() const {
    const LoadShareBasis b = ShareBasis(chassis.get(), axleSetup.get());
    // The front wheels split the measured front share f between them and the wheels behind
    // split the rest, so a front tyre of a three-axle truck holds as much as on two axles.
    const bool rear = wheelIndex > 1;
    // A 10000 kg truck with front share 0.4, two front wheels and four behind gives 2000 per front
    // wheel and 1500 per rear one. The result is a mass; HoldingForces multiplies it by gravity.
    const int count = rear ? b.back : b.front;
    const float share = count > 0 ? (rear ? 1.0f - b.f : b.f) / float(count) : 0.0f;
    return share * (body ? body->mass() : 0.0f);
}

void TyreWheel::HoldingForces() {
    const Ref<Transform> own = transform();
    const float weight = -Physics::gravity().y * StaticLoadShare();
    const Vector3 up = Vector3::up;
    const float speedSquared = body->velocity().sqrMagnitude();
    const bool braking = brakeInput != 0.0f || handbrakeInput != 0.0f;
    const bool slow = speedSquared < 1.0f;

    Vector3 side = lateralDir;
    if (slow && braking) {
        const float h = Mathf::Max(brakeInput, handbrakeInput);
        // The more the wheel is braked, the more the hold turns from the steered axle to the
        // wheel's unsteered sideways axis; full braking uses that alone.
        side = axleDir * (1.0f - h) - Vector3::Cross(own->forward(), contactNormal) * h;
    }
    const float sideLimit = surfaceHold * grip * lateralGripScale * weight;
    // Balances the part of the weight that pulls sideways down a slope, up to what the grip
    // allows. A side axis rising by 0.1 under a weight of 20000 gets 2000 uphill; on level ground
    // the force is 0.
    const float s = Mathf::Clamp(-Vector3::Dot(side, up) * weight * contactCos, -Mathf::Abs(sideLimit),
                                 Mathf::Abs(sideLimit));
    body->AddForceAtPosition(side * -s, visualPosition);

    // The roll hold acts as static friction on a braked wheel whose contact stands (a moving one
    // is the tyre's): a reaction against the contact's motion along the ground, learnt over the
    // steps it stands so that it takes up whatever pulls the truck (the slope, a coupled
    // trailer), and bounded by the grip the tyre has left and the brakes. It cannot drive the
    // truck: any motion it caused would turn it round. A wheel whose brakes take no torque (the
    // front axle under a rear-only handbrake) holds nothing.
    const Vector3 roll = Vector3::Cross(own->right(), contactNormal);
    const float rolling = Vector3::Dot(pointVelocity, roll);
    if (!(slow && braking) || brakeTorque * brakeInput + handbrakeTorque * handbrakeInput <= 0.0f ||
        Mathf::Abs(rolling) > kStandingSpeed) {
        holdForce = 0.0f;
        return;
    }
    // Grip already spent on the rolling force is not available for holding.
    const float available = Mathf::Max(peakLongitudinalForce - Mathf::Abs(longitudinalForce), 0.0f);
    const float limit = Mathf::Min(available, resistingTorque) * Mathf::Max(brakeInput, handbrakeInput);
    // Half the force that would stop the mass this wheel carries in one step.
    const float stop = 0.5f * load / -Physics::gravity().y / Time::fixedDeltaTime() * rolling;
    // The stored part builds up over the steps, and the next line applies it with one more stop
    // term for the current creep. From rest, a stop of 500 stores -500 and applies -1000, if the
    // limit allows.
    holdForce = Mathf::Clamp(holdForce - stop, -limit, limit);
    body->AddForceAtPosition(roll * Mathf::Clamp(holdForce - stop, -limit, limit), visualPosition);
}

float TyreWheel::ClampedDriveImpulse(float limit, float road, float inertia, float spin) {
    // The resisting part is capped by the wheel's own angular momentum, so it cannot exceed what
    // stops the wheel: inertia 10, spin 2, limit 5 and road 3 give -(5 + 3) = -8.
    return -(Mathf::Clamp(inertia * spin, -limit, limit) + road);
}

// ---- tyre force model ----

float TyreWheel::CompressionSpeed(const Vector3& pointVelocity, const Vector3& contactNormal,
                                  const Vector3& suspensionDir, float contactCos) {
    // Positive means compressing. Near-upright contacts measure along the ground normal, the
    // others along the strut.
    if (contactCos >= 0.99f) return -Vector3::Dot(pointVelocity, contactNormal) * contactCos;
    return -Vector3::Dot(pointVelocity, suspensionDir);
}

float TyreWheel::FastAtan(float x) {
    const float ax = Mathf::Abs(x);
    // A cheap odd approximation that tends to pi/2 for large x; at 1 it gives about 0.772 against
    // the exact 0.785.
    return x * (1.0f + 1.1f * ax) / (1.0f + (2.0f / kPi) * (1.6f * ax + 1.1f * x * x));
}

float TyreWheel::LongitudinalForce(float fz, float s) {
    const auto& b = longitudinalCoefficients;
    const float c = Coefficient(b, 0);
    // fz is in kilonewtons. d is the peak force, bcd the slope at zero slip and e the curvature.
    const float d = longitudinalGripScale * grip * (Coefficient(b, 1) * fz * fz + Coefficient(b, 2) * fz);
    const float bcd = (Coefficient(b, 3) * fz * fz + Coefficient(b, 4) * fz) * std::exp(-Coefficient(b, 5) * fz);
    const float e = Coefficient(b, 6) * fz * fz + Coefficient(b, 7) * fz + Coefficient(b, 8);
    // The call also leaves results in members: HoldingForces reads this peak, and the next step's
    // relaxation length uses relaxStiffLong.
    peakLongitudinalForce = d;
    relaxStiffLong = (tyrePressure != 0.0f && tyreModel && longitudinalTyreStiffness > 0.0f)
                         ? bcd / longitudinalTyreStiffness
                         : 0.0f;
    // The curve expects slip in percent, hence the factor of 100.
    return Curve(c, d, SafeB(bcd, c, d), e, s * 100.0f);
}

float TyreWheel::LateralForce(float fz, float alpha, float gamma) {
    const auto& a = lateralCoefficients;
    const float c = Coefficient(a, 0);
    const float d = lateralGripScale * grip * (Coefficient(a, 1) * fz * fz + Coefficient(a, 2) * fz);
    const float a4 = Coefficient(a, 4);
    // This slope is greatest where fz equals a4, as sin(2 atan 1) = 1, and it falls off on both
    // sides. Camber reduces it further.
    const float bcd = Coefficient(a, 3) * std::sin(2.0f * std::atan(a4 != 0.0f ? fz / a4 : 0.0f)) *
                      (1.0f - Coefficient(a, 5) * Mathf::Abs(gamma));
    const float e = Coefficient(a, 6) * fz + Coefficient(a, 7);
    peakLateralForce = d;
    relaxStiffLat =
        (tyrePressure != 0.0f && tyreModel && lateralTyreStiffness > 0.0f) ? bcd / lateralTyreStiffness : 0.0f;
    // Fades the camber part of the shift in from standstill; it is complete from 0.01 m/s.
    // CombinedForces sets absLongitudinalSpeed beforehand.
    const float k = Mathf::Clamp01(100.0f * absLongitudinalSpeed);
    const float shift = Coefficient(a, 12) * fz - Coefficient(a, 11) * fz * Mathf::Abs(k * gamma) + Coefficient(a, 13);
    return shift + Curve(c, d, SafeB(bcd, c, d), e, alpha);
}

float TyreWheel::AligningMoment(float fz, float alpha, float gamma) {
    const auto& cc = aligningCoefficients;
    const float c = Coefficient(cc, 0);
    const float d = lateralGripScale * grip * (Coefficient(cc, 1) * fz * fz + Coefficient(cc, 2) * fz);
    const float bcd = (Coefficient(cc, 3) * fz * fz + Coefficient(cc, 4) * fz) *
                      (1.0f - Coefficient(cc, 6) * Mathf::Abs(gamma)) * std::exp(-Coefficient(cc, 5) * fz);
    const float e = (Coefficient(cc, 7) * fz * fz + Coefficient(cc, 8) * fz + Coefficient(cc, 9)) *
                    (1.0f - Coefficient(cc, 10) * Mathf::Abs(gamma));
    peakAligningMoment = d;
    const float bx = SafeB(bcd, c, d) * alpha;
    const float shift = (Coefficient(cc, 14) * fz * fz + Coefficient(cc, 15) * fz) * gamma +
                        Coefficient(cc, 16) * fz + Coefficient(cc, 17);
    // The same curve shape as Curve, with the E term's signs rearranged; the shift is added
    // outside it.
    return shift + d * std::sin(c * FastAtan(bx + e * (FastAtan(bx) - bx)));
}

void TyreWheel::CombinedForces(float loadN) {
    const float dt = Time::fixedDeltaTime();
    float fz = loadN * 0.001f;
    float loadScale = 1.0f;
    // The curves are evaluated up to 20 kN, and heavier loads scale the grip instead: 30000 N
    // becomes fz 20 with scale 1.5. From 40 kN on the grip grows no further.
    if (fz > 20.0f) {
        loadScale = Mathf::Clamp(fz / 20.0f, 1.0f, 2.0f);
        fz = 20.0f;
    }
    if (!peakSlipRatioTable.empty() && !peakSlipAngleTable.empty()) PeakSlipAtLoad(fz);

    surfaceSpeed = angularVelocity * rollingRadius;
    absLongitudinalSpeed = Mathf::Abs(longitudinalSpeed);

    const float scale = ChassisStepScale();
    // Stays at 1 up to 50 km/h and in reverse, and reaches 2 at 100 km/h.
    const float speedFactor = Mathf::Max(speedKmh * 0.02f, 1.0f);
    // relaxStiffLong dates from the previous force evaluation. The floor keeps the length above
    // zero, as the slip rates divide by it.
    relaxLengthLong = Mathf::Max(relaxStiffLong * 100.0f, 0.35f * scale) * speedFactor;
    relaxLengthLat = Mathf::Max(relaxStiffLat * 100.0f, 0.5f * scale) * speedFactor;

    // The lower bound keeps slip finite at standstill, where dividing by the true speed would blow
    // up.
    const float v = Mathf::Max(absLongitudinalSpeed, chassis ? chassis->relaxationMinSpeed : minSlipSpeed);

    // Slip builds up over a rolled distance instead of jumping. It settles where the rate is 0: a
    // tread speed of 11 on a ground speed of 10, with v = 10, ends at 0.1.
    slipRateX = (surfaceSpeed - longitudinalSpeed - v * slipStateX) / relaxLengthLong;
    slipStateX += slipRateX * dt;
    slipRatio = Mathf::Clamp(slipStateX, -1.5f, 1.5f);

    float w = 1.0f;
    const float half = 0.5f * peakSlipAngle;
    if ((wheelIndex == 2 || wheelIndex == 3) && Mathf::Abs(slipAngle) < half) {
        const float q = chassis ? chassis->rearSlipFactor : 1.0f;
        const float alpha = Mathf::Abs(slipAngle);
        // Rises from q at zero angle to 1 at half the peak angle: q 0.5, half 4 and an angle of 2
        // give 0.75. The slip angle is divided by w below, so these wheels answer small slips more
        // strongly when q is under 1.
        w = (alpha - alpha * q + half * q) / half;
    }
    if (!(w > 0.0f) || !Finite(w)) w = 1.0f;

    slipRateY = (lateralSpeed - v * slipStateY) / relaxLengthLat;
    slipStateY += slipRateY * dt;
    // Converted to degrees with the sign turned, so sliding towards positive lateralDir gives a
    // negative angle.
    slipAngle = Mathf::Clamp(-57.29578f * FastAtan(slipStateY) / w, -90.0f, 90.0f);

    // A peak of 0 (or not finite) would make the normalised slips infinite; they stay 0.
    normSlipX = (peakSlipRatio != 0.0f && Finite(peakSlipRatio)) ? slipRatio / peakSlipRatio : 0.0f;
    normSlipY = (peakSlipAngle != 0.0f && Finite(peakSlipAngle)) ? slipAngle / peakSlipAngle : 0.0f;
    if (!Finite(normSlipX)) normSlipX = 0.0f;
    if (!Finite(normSlipY)) normSlipY = 0.0f;

    // Must be set before the force calls below, which multiply their peaks by it.
    grip = loadScale * (surfaceGrip + gripBonusA + gripBonusB) * pressureGripScale;

    // Joins both slips into one, measured in peaks, so that braking and cornering share the grip.
    // Slips of 0.6 and 0.8 make rho 1: both curves are read at their peak slip and weighted by 0.6
    // and 0.8. The floor avoids 0/0 in a wheel without slip.
    const float rho = Mathf::Max(std::sqrt(normSlipX * normSlipX + normSlipY * normSlipY), 0.0001f);
    float fx = normSlipX / rho * LongitudinalForce(fz, rho * peakSlipRatio);
    float fy = normSlipY / rho * LateralForce(fz, rho * peakSlipAngle, camber);
    const bool aligning = chassis && chassis->aligningTorqueEnabled && maxSteerAngle != 0.0f;
    aligningMoment = aligning ? AligningMoment(fz, slipAngle, camber) : 0.0f;
    if (!Finite(fx)) fx = 0.0f;
    if (!Finite(fy)) fy = 0.0f;
    if (!Finite(aligningMoment)) aligningMoment = 0.0f;
    longitudinalForce = fx;
    lateralForce = fy;
}

void TyreWheel::BuildPeakSlipTables(int count) {
    if (count < 1) count = 1;
    peakSlipRatioTable.assign(size_t(count), 0.0f);
    peakSlipAngleTable.assign(size_t(count), 0.0f);
    // Entry i belongs to a load of (i + 1) x 0.5 kN, so 40 entries reach 20 kN, the highest load
    // CombinedForces looks up.
    for (int i = 0; i < count; ++i) FindPeakSlips(i, 400, float(i + 1) * 0.5f);
}

void TyreWheel::FindPeakSlips(int index, int steps, float fz) {
    if (steps < 1) steps = 1;
    float best = 0.0f;
    float bestSlip = 0.0f;
    const float ratioStep = 4.0f / float(steps);
    for (int i = 0; i < steps; ++i) {
        // Samples ratios from -2 in steps of 0.01 when steps is 400; the angles below run from -20
        // degrees in steps of 0.1.
        const float s = -2.0f + float(i) * ratioStep;
        const float f = LongitudinalForce(fz, s);
        // Only a positive force counts, so with grip at 0 the ratio entry stays 0 and
        // CombinedForces then keeps that normalised slip at 0. Each sample also overwrites the
        // peak and relaxation members.
        if (f > best) {
            best = f;
            bestSlip = s;
        }
    }
    peakSlipRatioTable[size_t(index)] = bestSlip;
    best = 0.0f;
    bestSlip = 0.0f;
    const float angleStep = 40.0f / float(steps);
    for (int i = 0; i < steps; ++i) {
        const float a = -20.0f + float(i) * angleStep;
        const float f = LateralForce(fz, a, 0.0f);
        if (f > best) {
            best = f;
            bestSlip = a;
        }
    }
    peakSlipAngleTable[size_t(index)] = bestSlip;
}

void TyreWheel::PeakSlipAtLoad(float fz) {
    // The shorter table sets the limit, so neither is read past its end.
    const int n = int(Mathf::Min(float(peakSlipRatioTable.size()), float(peakSlipAngleTable.size())));
    if (n == 0) return;
    if (fz < 0.5f) {
        peakSlipRatio = peakSlipRatioTable[0];
        peakSlipAngle = peakSlipAngleTable[0];
        return;
    }
    // Loads beyond the last entry use it unchanged, just as those under 0.5 kN use the first.
    if (fz >= float(n) * 0.5f || n == 1) {
        peakSlipRatio = peakSlipRatioTable[size_t(n - 1)];
        peakSlipAngle = peakSlipAngleTable[size_t(n - 1)];
        return;
    }
    // At 1.25 kN, j is 1 (the entry for 1.0 kN) and t is 0.5, halfway to the entry for 1.5 kN.
    int j = int(2.0f * fz) - 1;
    if (j < 0) j = 0;
    if (j > n - 2) j = n - 2;
    const float t = 2.0f * (fz - 0.5f * float(j + 1));
    peakSlipRatio = (1.0f - t) * peakSlipRatioTable[size_t(j)] + t * peakSlipRatioTable[size_t(j + 1)];
    peakSlipAngle = (1.0f - t) * peakSlipAngleTable[size_t(j)] + t * peakSlipAngleTable[size_t(j + 1)];
}

float TyreWheel::CombinedSlip() const { return std::sqrt(slipRatio * slipRatio + slipAngle * slipAngle); }

// The reflected name is the member's own spelling, so renaming a member also renames its field.
#define TW_FIELD(name) Field(#name, &TyreWheel::name)
// gripBonusA and gripBonusB are each registered under a second name as well, so both names reach
// the same member.
ENGINE_REFLECT_DEFINE(TyreWheel, "TyreWheel", Base<MonoBehaviour>(), TW_FIELD(wheelIndex), TW_FIELD(groundMask),
                      TW_FIELD(visual), TW_FIELD(secondVisual), TW_FIELD(showDebugLine), TW_FIELD(tyrePressure),
                      TW_FIELD(nominalPressure), TW_FIELD(flatTyre), TW_FIELD(tyreModel), TW_FIELD(wheelMass),
                      TW_FIELD(radius), TW_FIELD(rimRadius), TW_FIELD(tyreWidth), TW_FIELD(travel), TW_FIELD(spring),
                      TW_FIELD(bumpDamper), TW_FIELD(reboundDamper), TW_FIELD(fastBumpFactor),
                      TW_FIELD(fastReboundFactor), TW_FIELD(wheelInertia), TW_FIELD(brakeTorque),
                      TW_FIELD(handbrakeTorque), TW_FIELD(rollingResistance), TW_FIELD(bearingTorque),
                      TW_FIELD(maxSteerAngle), TW_FIELD(staticCamber), TW_FIELD(camberFollow),
                      TW_FIELD(effectSlipThreshold), TW_FIELD(axleWheelCount), TW_FIELD(axleCount),
                      TW_FIELD(lateralCoefficients), TW_FIELD(longitudinalCoefficients),
                      TW_FIELD(aligningCoefficients), TW_FIELD(surfaceGrip), TW_FIELD(lateralGripScale),
                      TW_FIELD(longitudinalGripScale), TW_FIELD(pressureGripScale), TW_FIELD(gripBonusA),
                      Field("slipGripBonus", &TyreWheel::gripBonusA), TW_FIELD(gripBonusB),
                      Field("speedGripBonus", &TyreWheel::gripBonusB), TW_FIELD(surfaceHold));
#undef TW_FIELD

}  // namespace longhaul
