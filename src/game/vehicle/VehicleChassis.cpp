/*
 * Holds the truck-wide state that links the body, the axles and the wheels, and decides which
 * input component drives the truck. Awake finds the components and selects the input source; Start
 * pushes the axle settings, brake balance and tyre data down to the wheels; FixedUpdate then reads
 * loads and compressions back from the wheels and derives speed, anti-roll forces and load ratios.
 * The centre-of-mass marker is the master copy of the body's centre of mass, and comX, comY and
 * comZ mirror it. A truck without a body, an axle setup or wheels stays not ready, and both Start
 * and FixedUpdate return early.
 */
#include "game/vehicle/VehicleChassis.h"

#include <cmath>
#include <string>

#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/TruckAudio.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {
namespace {

// SetInputSource searches this list, so a kind left out of it cannot be selected by name.
constexpr InputSourceKind kSourceOrder[] = {InputSourceKind::Keyboard, InputSourceKind::Mouse, InputSourceKind::Tilt,
                                            InputSourceKind::None, InputSourceKind::Touch};

// Visits the axles that exist and passes a kind with each: 0 for front, 1 for rear, 2 for any
// extra one. The callbacks use the kind to choose signs and shares, so these numbers must stay in
// step with them.
template <class F>
void ForEachAxle(VehicleAxleSetup& setup, F&& f) {
    if (setup.frontAxle) f(*setup.frontAxle, 0);
    if (setup.rearAxle) f(*setup.rearAxle, 1);
    for (const auto& axle : setup.extraAxles) {
        if (axle) f(*axle, 2);
    }
}

}  // namespace

VehicleChassis::VehicleChassis() : surfaces(4) {}

std::string_view VehicleChassis::InputSourceName(InputSourceKind kind) {
    switch (kind) {
        case InputSourceKind::Keyboard: return "Keyboard";
        case InputSourceKind::Mouse: return "Mouse";
        case InputSourceKind::Tilt: return "Tilt";
        case InputSourceKind::None: return "None";
        case InputSourceKind::Touch: return "Touch";
    }
    // A value outside the enum gives an empty name, which matches no kind, so SetInputSource
    // leaves the current source alone.
    return {};
}

void VehicleChassis::Awake() {
    body = GetComponent<Rigidbody>();
    axleSetup = GetComponent<VehicleAxleSetup>();
    // Every wheel divides by the wheel count and reads the body: without them there is no truck.
    const char* missing = !body                         ? "Rigidbody"
                          : !axleSetup                  ? "VehicleAxleSetup"
                          : axleSetup->allWheels.empty() ? "wheels"
                                                         : nullptr;
    if (missing) {
        // A bare truck object (no body or wheels yet) is a normal state, not a fault: one plain
        // line, and the chassis steps aside.
        Debug::Log("VehicleChassis on truck '" + gameObject()->name() + "' has no " + std::string(missing) +
                       "; the chassis is disabled",
                   this);
        // The flag keeps Start and FixedUpdate inactive even if something enables the component
        // again later.
        ready_ = false;
        SetEnabled(false);
        return;
    }
    ready_ = true;
    // Read before any marker can move the centre; PlaceMarker measures its offset from this value.
    initialCenterOfMass = body->centerOfMass();
    cachedTransform = transform();
    keyboardInput = GetComponent<KeyboardVehicleInput>();
    mouseInput = GetComponent<MouseVehicleInput>();
    tiltInput = GetComponent<MobileVehicleInput>();
    touchInput = GetComponent<TouchVehicleInput>();
    inputMaterialFader = GetComponent<InputMaterialFader>();
    truckAudio = GetComponent<TruckAudio>();
    speedGauge = GetComponentInChildren<SpeedGaugeGUI>();
    steeringWheel = GetComponentInChildren<SteeringWheelFollower>();
    // Comes after the lookups above because the selection hands the chosen input to the fader,
    // gauge, steering wheel and audio found there.
    SetInputSource(InputSourceName(inputSource));
    // Taken once, with empty entries in the list counted too. Code that changes the wheel list
    // must update it, or the averages below come out wrong.
    inverseWheelCount = 1.0f / float(axleSetup->allWheels.size());
    // The ratio of a 0.02 s step to the actual one: a 0.01 s step gives 2 and an inverse of 0.5.
    // It is set here so that it holds a usable value before the first physics step.
    stepScale = 0.02f / Time::fixedDeltaTime();
    stepScaleInverse = 1.0f / stepScale;
}

void VehicleChassis::Start() {
    if (!ready_) return;
    // This multiplies the body's current tensor, so running it a second time would scale the
    // inertia twice.
    body->SetInertiaTensor(body->inertiaTensor() * inertiaScale);
    // The camber as configured is saved before anything at run time changes it.
    ForEachAxle(*axleSetup, [](AxleSettings& axle, int) { axle.startCamber = axle.camber; });
    ApplyCenterOfMass();
    ApplyAxleSettingsToWheels();
    ApplyBrakeBalance();
    RefreshTyres();
    // Valid only after ApplyCenterOfMass, which fills comX, comY and comZ from the marker.
    comXStart = comX;
    comYStart = comY;
    comZStart = comZ;
}

void VehicleChassis::FixedUpdate() {
    if (!ready_) return;
    // The marker wins over the body: moving it is enough to shift the centre of mass, and a centre
    // set on the body alone is overwritten here. The comparison avoids setting an unchanged value
    // every step.
    if (comMarker && body->centerOfMass() != comMarker->localPosition()) {
        body->SetCenterOfMass(comMarker->localPosition());
    }
    // Recomputed because the fixed time step can change while the game runs.
    stepScale = 0.02f / Time::fixedDeltaTime();
    stepScaleInverse = 1.0f / stepScale;
    // The sign is dropped, so reversing at 10 m/s also reads 10; readers cannot tell the direction
    // from this field.
    forwardSpeed = Mathf::Abs(cachedTransform->InverseTransformDirection(body->velocity()).z);

    ForEachAxle(*axleSetup, [this](AxleSettings& axle, int) {
        if (!axle.leftWheel || !axle.rightWheel) return;
        // The two wheels get equal and opposite forces. Compressions of 0.75 and 0.5 with a
        // stiffness of 4000 give 1000 on the left and -1000 on the right.
        const float f = (axle.leftWheel->compression - axle.rightWheel->compression) * axle.antiRollStiffness;
        axle.leftWheel->antiRollForce = f;
        axle.rightWheel->antiRollForce = -f;
        // The chassis field keeps the value of the last axle that has both wheels, extra axles
        // coming after the rear one.
        antiRollForce = f;
    });

    const auto average = [](const std::shared_ptr<AxleSettings>& axle) {
        // A missing or empty axle averages to 0, which also avoids dividing by zero; a missing
        // wheel counts as one with no load.
        if (!axle || axle->wheels.empty()) return 0.0f;
        float sum = 0.0f;
        for (const auto& wheel : axle->wheels) sum += wheel ? wheel->load : 0.0f;
        return sum / float(axle->wheels.size());
    };
    // Only the front and rear axles enter the load figures; extra axles are left out.
    UpdateLoadShare(average(axleSetup->frontAxle), average(axleSetup->rearAxle));

    meanAligningTorque = 0.0f;
    if (aligningTorqueEnabled) {
        float sum = 0.0f;
        int count = 0;
        for (const auto& wheel : axleSetup->allWheels) {
            // Zero marks a wheel that does not steer. A rear axle's negative angle still counts as
            // steerable.
            if (!wheel || wheel->maxSteerAngle == 0.0f) continue;
            sum += wheel->aligningMoment;
            ++count;
        }
        // No steerable wheel: no aligning torque (its reader expects a finite value).
        meanAligningTorque = count > 0 ? sum / float(count) : 0.0f;
    }
}

void VehicleChassis::UpdateLoadShare(float frontAverage, float rearAverage) {
    frontAverageLoad = frontAverage;
    rearAverageLoad = rearAverage;
    // With no load on either axle, as in the air, the last share is kept instead of dividing by
    // zero.
    if (frontAverageLoad + rearAverageLoad != 0.0f) {
        // Loads of 3000 and 5000 give 0.375, which rounds to 0.38.
        frontWeightShare = RoundToDecimals(2, frontAverageLoad / (frontAverageLoad + rearAverageLoad));
    }
    // A quarter of the truck's weight, made positive because gravity's y is negative. With comZ at
    // 0.2 the front expects 1.2 quarters and the rear 0.8, a ratio of 1.5.
    const float quarter = (body ? body->mass() : 0.0f) * Physics::gravity().y * -0.25f;
    expectedFrontLoad = (comZ + 1.0f) * quarter;
    expectedRearLoad = (1.0f - comZ) * quarter;
    // Both ratios keep their previous value when the rear load is zero.
    if (rearAverageLoad != 0.0f) measuredLoadRatio = frontAverageLoad / rearAverageLoad;
    if (expectedRearLoad != 0.0f) expectedLoadRatio = expectedFrontLoad / expectedRearLoad;
    // Moves the expected ratio a quarter of the way towards 1: 1.5 becomes 1.5 - 0.5 * 0.25 =
    // 1.375.
    targetLoadRatio = expectedLoadRatio + (1.0f - expectedLoadRatio) * 0.25f;
    loadRatioError = Mathf::Abs(measuredLoadRatio - targetLoadRatio);
    // Too little front load lowers the factor, and so does too much. For a target of 1.375, a
    // measured 0.8 gives 0.8, and a measured 2.2 gives 1.375 - 0.825 = 0.55.
    rearSlipFactor = Mathf::Clamp(targetLoadRatio - loadRatioError, 0.25f, 1.0f);
}

float VehicleChassis::RoundToDecimals(int n, float x) {
    // The power of ten is an integer, so n must not exceed 18; zero or a negative n rounds to a
    // whole number.
    long long m = 1;
    for (int i = 0; i < n; ++i) m *= 10;
    const double y = double(x) * double(m);
    return float(std::nearbyint(y) / double(m));  // the default rounding mode: halves to even
}

// ---- input source ----

void VehicleChassis::HandInput(const Ref<VehicleInput>& input) {
    // Every consumer has to be given the same source here; one left out would keep reading the
    // previous input. Those not found are skipped, and the drivetrain is looked up on each call
    // because it is not cached.
    activeInput = input;
    if (inputMaterialFader) inputMaterialFader->input = input;
    if (speedGauge) speedGauge->inputSource = input;
    if (steeringWheel) steeringWheel->source = input;
    if (truckAudio) truckAudio->input = input;
    if (Ref<Drivetrain> drivetrain = GetComponent<Drivetrain>()) drivetrain->input = input;
}

void VehicleChassis::StopSource(const Ref<VehicleInput>& source) {
    if (!source) return;
    // A disabled source no longer writes the drivetrain, so the throttle it left there is
    // released here too; otherwise the truck would drive on with the pedal it last saw.
    if (Ref<Drivetrain> drivetrain = GetComponent<Drivetrain>()) drivetrain->throttle = 0.0f;
    source->throttle = 0.0f;
    source->SetEnabled(false);
}

// The slot is taken by reference, so a component that has to be added is also stored in the
// matching member for later calls.
template <class T>
Ref<T> VehicleChassis::EnableSource(Ref<T>& slot) {
    if (!slot) slot = gameObject()->AddComponent<T>();
    slot->SetEnabled(true);
    return slot;
}

void VehicleChassis::SetInputSource(std::string_view name) {
    // Looked up again because input components may have been added or removed since Awake.
    keyboardInput = GetComponent<KeyboardVehicleInput>();
    mouseInput = GetComponent<MouseVehicleInput>();
    tiltInput = GetComponent<MobileVehicleInput>();
    touchInput = GetComponent<TouchVehicleInput>();
    const InputSourceKind* chosen = nullptr;
    for (const InputSourceKind& kind : kSourceOrder) {
        if (InputSourceName(kind) == name) {
            chosen = &kind;
            break;
        }
    }
    // An unknown name changes nothing: the current source stays enabled and inputSource keeps its
    // value.
    if (!chosen) return;

    // This only switches the component off. StopSource also clears the throttle on the source and
    // on the drivetrain.
    const auto disable = [](const auto& source) {
        if (source) source->SetEnabled(false);
    };
    switch (*chosen) {
        case InputSourceKind::Keyboard:
            HandInput(EnableSource(keyboardInput));
            disable(mouseInput), disable(tiltInput), disable(touchInput);
            break;
        case InputSourceKind::Mouse:
            EnableSource(mouseInput)->smoothingEnabled = false;
            HandInput(mouseInput);
            disable(keyboardInput), disable(tiltInput), disable(touchInput);
            break;
        case InputSourceKind::Tilt:
            HandInput(EnableSource(tiltInput));
            disable(keyboardInput), disable(mouseInput), disable(touchInput);
            break;
        case InputSourceKind::None:
            StopSource(mouseInput);
            StopSource(keyboardInput);
            StopSource(tiltInput);
            disable(touchInput);
            break;
        case InputSourceKind::Touch:
            HandInput(EnableSource(touchInput));
            StopSource(mouseInput);
            StopSource(keyboardInput);
            StopSource(tiltInput);
            break;
    }
    // Recorded last, so the field names a source only once the switch to it has been made.
    inputSource = *chosen;
}

// ---- centre of mass ----

void VehicleChassis::ApplyCenterOfMass() { PlaceMarker(nullptr); }
void VehicleChassis::ApplyCenterOfMass(Vector3 localPosition) { PlaceMarker(&localPosition); }

// The first call creates the marker and puts it at the given position, or at the body's present
// centre if there is none. Later calls move the marker only when a position is given, then copy it
// to the body and record how far it lies from the initial centre.
void VehicleChassis::PlaceMarker(const Vector3* localPosition) {
    if (!body) return;
    if (!comMarker) {
        comMarkerObject = GameObject::Create(std::string(kMarkerName));
        comMarker = comMarkerObject->transform();
        // Passing false keeps the marker's local pose under the truck instead of preserving its
        // world position.
        comMarker->SetParent(transform(), false);
        if (localPosition) {
            comMarker->SetLocalPosition(*localPosition);
            body->SetCenterOfMass(*localPosition);
        } else {
            comMarker->SetLocalPosition(body->centerOfMass());
        }
    } else {
        if (localPosition) comMarker->SetLocalPosition(*localPosition);
        body->SetCenterOfMass(comMarker->localPosition());
        comOffset = initialCenterOfMass - comMarker->localPosition();
    }
    // VehicleBehaviour measures its drop from these copies, so they take the marker's position as
    // it stands at this call and do not follow moves made elsewhere.
    const Vector3 p = comMarker->localPosition();
    comX = p.x;
    comY = p.y;
    comZ = p.z;
}

void VehicleChassis::ResetCenterOfMass() {
    if (!body) return;
    body->SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
    body->SetCollisionDetectionMode(CollisionDetectionMode::Discrete);
    body->SetCenterOfMass(body->centerOfMass() - comOffset);
}

// ---- queries ----

float VehicleChassis::GetLateralForcePerMass() const {
    if (!axleSetup || !body || body->mass() == 0.0f) return 0.0f;
    float sum = 0.0f;
    for (const auto& wheel : axleSetup->allWheels) sum += wheel ? wheel->lateralForce : 0.0f;
    // The mean lateral force per wheel divided by the mass. Missing wheels add nothing but still
    // count in the divisor.
    return sum * inverseWheelCount / body->mass();
}

float VehicleChassis::GetAverageSlip() const {
    if (!axleSetup) return 0.0f;
    float sum = 0.0f;
    // Each slip is scaled as it is added, so the sum is already the mean.
    for (const auto& wheel : axleSetup->allWheels) sum += wheel ? wheel->CombinedSlip() * inverseWheelCount : 0.0f;
    return sum;
}

bool VehicleChassis::AnyWheelGrounded() const {
    if (!axleSetup) return false;
    for (const auto& wheel : axleSetup->allWheels) {
        if (wheel && wheel->grounded) return true;
    }
    return false;
}

// Adds up the world-space centres of the colliders' bounds. The result is a sum, not a mean, and
// the number of colliders skipped is not reported.
Vector3 VehicleChassis::SumColliderCenters(std::span<const Ref<Collider>> colliders) {
    const int ignoredLayer = LayerMask::NameToLayer(kCenterSumIgnoredLayer);
    Vector3 sum;
    for (const auto& collider : colliders) {
        if (!collider) continue;
        // NameToLayer gives -1 for a layer the project does not define; the layer filter is then
        // off and only the CenterOfMassIgnore component excludes a collider.
        if (ignoredLayer >= 0 && collider->gameObject()->layer() == ignoredLayer) continue;
        if (collider->GetComponent<CenterOfMassIgnore>()) continue;
        sum += collider->bounds().center();
    }
    return sum;
}

// ---- axle settings ----

void VehicleChassis::ApplyAxleSettingsToWheels() {
    if (!axleSetup) return;
    // The front and rear axles are always counted, even if one of them is missing.
    const int axleCount = int(axleSetup->extraAxles.size()) + 2;
    ForEachAxle(*axleSetup, [&](AxleSettings& axle, int kind) {
        for (const auto& wheel : axle.wheels) {
            if (!wheel) continue;
            wheel->longitudinalGripScale = axle.gripScale * axle.longitudinalGrip;
            wheel->lateralGripScale = axle.lateralGrip;
            wheel->travel = axle.suspensionTravel;
            wheel->spring = axle.springRate;
            wheel->bumpDamper = axle.bumpDamping;
            wheel->reboundDamper = axle.reboundDamping;
            wheel->fastBumpFactor = axle.fastBumpRatio;
            wheel->fastReboundFactor = axle.fastReboundRatio;
            wheel->tyrePressure = axle.tyrePressure;
            wheel->nominalPressure = axle.nominalTyrePressure;
            wheel->Initialize();
            // The rear axle steers against the front for the same positive setting: 5 degrees is
            // stored as -5.
            wheel->maxSteerAngle = kind == 1 ? -axle.steerAngle : axle.steerAngle;
            wheel->axleWheelCount = int(axle.wheels.size());
            wheel->axleCount = axleCount;
            // Front and rear right wheels are recognised by their index, 1 and 3. Extra axles have
            // no fixed index, so the wheel is compared with the axle's own right wheel.
            const bool right = kind == 0   ? wheel->wheelIndex == 1
                               : kind == 1 ? wheel->wheelIndex == 3
                                           : wheel == axle.rightWheel;
            // Camber is mirrored across the truck: a setting of 2 stays 2 on the left and becomes
            // -2 on the right, so both wheels lean symmetrically.
            wheel->camberFollow = right ? -axle.camberTilt : axle.camberTilt;
            wheel->staticCamber = right ? -axle.camber : axle.camber;
        }
    });
}

void VehicleChassis::ApplyBrakeBalance() {
    // The clamped values are written back to the fields, since the shares below rely on a range of
    // 0 to 1.
    brakeBalance = Mathf::Clamp01(brakeBalance);
    handbrakeBalance = Mathf::Clamp01(handbrakeBalance);
    if (!axleSetup) return;
    ForEachAxle(*axleSetup, [this](AxleSettings& axle, int kind) {
        float brakeShare = 1.0f;
        float handbrakeShare = 1.0f;
        if (kind == 0) {
            // The balance only ever takes torque away from one end. At 0.5 both axles brake fully;
            // at 0.7 the front share is 0.5 * 2 = 1 and the rear 0.3 * 2 = 0.6. Extra axles keep a
            // share of 1.
            brakeShare = Mathf::Min(brakeBalance, 0.5f) * 2.0f;
            handbrakeShare = Mathf::Min(handbrakeBalance, 0.5f) * 2.0f;
        } else if (kind == 1) {
            brakeShare = Mathf::Min(1.0f - brakeBalance, 0.5f) * 2.0f;
            handbrakeShare = Mathf::Min(1.0f - handbrakeBalance, 0.5f) * 2.0f;
        }
        for (const auto& wheel : axle.wheels) {
            if (!wheel) continue;
            wheel->brakeTorque = axle.brakeTorque * brakeShare;
            wheel->handbrakeTorque = axle.handbrakeTorque * handbrakeShare;
        }
    });
}

// Loads each wheel's tyre data from its axle's type; call it again after changing a tyreType, as
// nothing in the physics step does so.
void VehicleChassis::RefreshTyres() {
    if (!axleSetup) return;
    ForEachAxle(*axleSetup, [this](AxleSettings& axle, int) {
        for (const auto& wheel : axle.wheels) {
            if (wheel) ApplyTyreType(*wheel, TyreTypeName(axle.tyreType));
        }
    });
}

void VehicleChassis::ApplyTyreType(TyreWheel& wheel, std::string_view name) {
    // Set afresh on each call, so the flag describes the wheel handled last.
    tyreSetupValid = true;
    int found = -1;
    for (int k = 0; k < kTyreTypeCount; ++k) {
        if (TyreTypeName(TyreType(k)) == name) {
            found = k;
            break;
        }
    }
    // No table is fetched for an unknown name, and the wheel then keeps the coefficients it has.
    const Ref<TyreCoefficientSets> table = found >= 0 ? TyreCoefficientSets::Shared() : nullptr;
    const auto copy = [](const std::vector<float>* from, std::vector<float>& to) {
        if (!from) return;
        // Copies up to the shorter length and never resizes the wheel's array, so entries beyond
        // the source keep their old values.
        for (size_t i = 0; i < to.size() && i < from->size(); ++i) to[i] = (*from)[i];
    };
    if (!table) {
        tyreSetupValid = false;
    } else {
        copy(table->Lateral(found), wheel.lateralCoefficients);
        copy(table->Longitudinal(found), wheel.longitudinalCoefficients);
        copy(table->Aligning(found), wheel.aligningCoefficients);
    }
    // Runs after the copies so that it works from the new coefficients, and also when no table was
    // found.
    wheel.BuildPeakSlipTables(TyreWheel::kPeakTableSize);
}

// These names match the ones InputSourceName returns; a new kind needs an entry in both, and in
// kSourceOrder.
ENGINE_REFLECT_DEFINE(InputSourceKind, "InputSourceKind", Enumerator("Keyboard", InputSourceKind::Keyboard),
                      Enumerator("Mouse", InputSourceKind::Mouse), Enumerator("Tilt", InputSourceKind::Tilt),
                      Enumerator("None", InputSourceKind::None), Enumerator("Touch", InputSourceKind::Touch));

ENGINE_REFLECT_DEFINE(SurfaceSettings, "SurfaceSettings", Field("physicMaterial", &SurfaceSettings::physicMaterial),
                      Field("grip", &SurfaceSettings::grip),
                      Field("rollingResistance", &SurfaceSettings::rollingResistance),
                      Field("holdFactor", &SurfaceSettings::holdFactor), Field("skidMarks", &SurfaceSettings::skidMarks),
                      Field("smoke", &SurfaceSettings::smoke), Field("keepSurface", &SurfaceSettings::keepSurface),
                      Field("surfaceId", &SurfaceSettings::surfaceId));

ENGINE_REFLECT_DEFINE(CenterOfMassIgnore, "CenterOfMassIgnore", Base<MonoBehaviour>());

#define CH_FIELD(name) Field(#name, &VehicleChassis::name)
// The macro uses the member's own name as the reflected name, so renaming a member also changes
// the name other code or stored data would look up.
ENGINE_REFLECT_DEFINE(VehicleChassis, "VehicleChassis", Base<MonoBehaviour>(), CH_FIELD(inputSource),
                      CH_FIELD(damperKneeSpeed), CH_FIELD(comMarker), CH_FIELD(relaxationMinSpeed),
                      CH_FIELD(inertiaScale), CH_FIELD(frontWeightShare), CH_FIELD(brakeBalance),
                      CH_FIELD(handbrakeBalance), CH_FIELD(aligningTorqueEnabled), CH_FIELD(airDensity),
                      CH_FIELD(surfaces));
#undef CH_FIELD

}  // namespace longhaul
