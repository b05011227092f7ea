// What a tyre wheel shows: its visuals, smoke, skid marks and the spring-force line.
#include <cmath>

#include "game/vehicle/SkidMarkMesh.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/assets/Material.h"
#include "platform/assets/Shader.h"
#include "platform/math/Random.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleEmitter.h"

namespace longhaul {
namespace {

// The slip speed above effectSlipThreshold at which smoke and skid intensity reach 1. With the
// threshold at 4, a slip speed of 11.5 gives (11.5 - 4) / 15 = 0.5; nothing caps the result at 1
// here.
constexpr std::string_view kDebugLineShader = "Sprites/Default";
constexpr Color kDebugLineColour{1.0f, 0.92156863f, 0.015686275f, 1.0f};
constexpr float kEffectRange = 15.0f;
constexpr float kSpringLineScale = 0.0005f;

}  // namespace

// The chassis reference has to be set before this runs. Without it both skidMarks and smokeEmitter
// stay null, which turns marks and smoke off, while the debug line is still built.
void TyreWheel::SetUpEffects() {
    skidMarks = chassis ? chassis->skidMarkMesh : nullptr;
    smokeEmitter = skidMarks ? skidMarks->GetComponentInChildren<ParticleEmitter>(true) : nullptr;

    debugLine = GetComponent<LineRenderer>();
    if (!debugLine) debugLine = gameObject()->AddComponent<LineRenderer>();
    Ref<Material> material = Object::Create<Material>(Shader::Find(kDebugLineShader));
    material->SetColor(kDebugLineColour);
    debugLine->SetMaterial(material);
    debugLine->startWidth = 0.01f;
    debugLine->endWidth = 0.1f;
    // The points are in the wheel's own frame, so UpdateDebugLine can give point 1 as a plain
    // height and the line follows the wheel.
    debugLine->useWorldSpace = false;
    debugLine->shadowCastingMode = ShadowCastingMode::Off;
    debugLine->SetPositionCount(2);
    debugLine->SetEnabled(showDebugLine);
}

void TyreWheel::Update() {
    if (smokeEmitter) EmitSmoke();
    UpdateVisuals();
}

// Has to read the visual before UpdateVisuals moves it, otherwise the suspension offset would
// become part of the rest point. restVisual is recorded even when null, so a visual assigned later
// counts as new.
void TyreWheel::TakeVisualRest() {
    restVisual = visualTransform;
    if (!visualTransform) {
        visualRest = Vector3::zero;
        return;
    }
    // A visual on the wheel itself keeps its exact local position; one elsewhere is brought into
    // the wheel's frame.
    visualRest = visualTransform->parent() == transform() ? visualTransform->localPosition()
                                                         : transform()->InverseTransformPoint(visualTransform->position());
}

// With travel 0.2 and compression 0.05 the visual sits 0.15 below its parent's origin before
// invVisualScale is applied; at full compression it reaches the origin.
void TyreWheel::UpdateVisuals() {
    if (!visual || !visualTransform) return;
    if (visualTransform != restVisual) TakeVisualRest();
    visualAngle += angularVelocity * Time::deltaTime();
    // The angle is a running sum, so a single NaN or infinite spin would otherwise stay in it for
    // good.
    if (!std::isfinite(visualAngle)) visualAngle = 0.0f;
    const float steer = maxSteerAngle * steerInput;
    // The hub rides on the compression; the forces stay at the rest point (visualRest).
    visualTransform->SetLocalPosition(Vector3::up * (compression - travel) * invVisualScale);
    visualTransform->SetLocalRotation(Quaternion::Euler(visualAngle * Mathf::Rad2Deg, steer, 0.0f));
    const Vector3 angles = transform()->localEulerAngles();
    if (angles.z != staticCamber) transform()->SetLocalEulerAngles(Vector3(angles.x, angles.y, staticCamber));
    // The second visual follows the height and steering but not the spin.
    if (secondVisualTransform) {
        secondVisualTransform->SetLocalPosition(visualTransform->localPosition());
        secondVisualTransform->SetLocalRotation(Quaternion::Euler(0.0f, steer, 0.0f));
    }
}

void TyreWheel::EmitSmoke() {
    if (!smokeEmitter || slipSpeedSmoke <= effectSlipThreshold || !smokeOnSurface) return;
    smokeIntensity = (slipSpeedSmoke - effectSlipThreshold) / kEffectRange;
    const Vector3 base = transform()->rotation() * smokeEmitter->localVelocity + smokeEmitter->worldVelocity;
    const Vector3 jitter(Random::Range(-0.1f, 0.1f), Random::Range(-0.1f, 0.1f), Random::Range(-0.1f, 0.1f));
    const float size = Random::Range(smokeEmitter->minSize, smokeEmitter->maxSize) *
                       Mathf::Clamp(smokeIntensity * 0.1f, 0.5f, 1.0f);
    const float lifetime = Random::Range(smokeEmitter->minEnergy, smokeEmitter->maxEnergy);
    smokeEmitter->Emit(hit.point + jitter, base + pointVelocity * 0.05f, size, lifetime, Color::white);
}

void TyreWheel::UpdateSkidMarks() {
    if (!skidMarks) return;
    if (grounded && slipSpeedCombined > effectSlipThreshold && marksOnSurface) {
        skidIntensity = (slipSpeedCombined - effectSlipThreshold) / kEffectRange;
        skidMarks->stripWidth = tyreWidth;
        // AddMark takes the previous index and returns the new one, which links the marks into one
        // strip. Passing -1 after a break starts a new strip instead of joining across the gap.
        skidIndex = skidMarks->AddMark(hit.point, hit.normal, skidIntensity, skidIndex);
    } else {
        skidIndex = -1;
    }
}

void TyreWheel::UpdateDebugLine() {
    if (!debugLine) return;
    if (!grounded) {
        debugLine->SetEnabled(false);
        return;
    }
    debugLine->SetEnabled(showDebugLine);
    if (debugLine->positionCount() < 2) debugLine->SetPositionCount(2);
    debugLine->SetPosition(1, Vector3(0.0f, suspensionForce * kSpringLineScale, 0.0f));
}

}  // namespace longhaul
