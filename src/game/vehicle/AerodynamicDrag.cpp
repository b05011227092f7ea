#include "game/vehicle/AerodynamicDrag.h"

#include "game/vehicle/VehicleChassis.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {

void AerodynamicDrag::Start() {
    ownTransform = transform();
    body = GetComponentInParent<Rigidbody>();
    chassis = GetComponentInParent<VehicleChassis>();
}

void AerodynamicDrag::FixedUpdate() {
    if (!body) return;
    const Vector3 v = body->velocity();
    const float h = v.x * v.x + v.z * v.z;
    if (h <= 0.1f) return;
    // A part without a chassis above it (a trailer) flies in standard air.
    const float rho = chassis ? chassis->airDensity : VehicleChassis::kDefaultAirDensity;
    downforce = h * 0.5f * frontalArea * float(downforceFactor) * dragCoefficient * rho;
    drag = h * dragCoefficient * 0.5f * frontalArea * rho;
    // The drag acts against the part's forward axis whichever way it travels.
    const Vector3 at = ownTransform->position();
    body->AddForceAtPosition(-downforce * ownTransform->up(), at);
    body->AddForceAtPosition(-drag * ownTransform->forward(), at);
}

ENGINE_REFLECT_DEFINE(AerodynamicDrag, "AerodynamicDrag", Base<MonoBehaviour>(),
                      Field("dragCoefficient", &AerodynamicDrag::dragCoefficient),
                      Field("downforceFactor", &AerodynamicDrag::downforceFactor),
                      Field("frontalArea", &AerodynamicDrag::frontalArea));

}  // namespace longhaul
