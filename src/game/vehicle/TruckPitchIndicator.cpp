/*
 * Each frame compares the truck's forward axis with its own level projection and turns the signed
 * angle into the noseDown and noseUp flags.
 */
#include "game/vehicle/TruckPitchIndicator.h"

#include <cmath>

#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {

void TruckPitchIndicator::Start() { body = GetComponent<Rigidbody>(); }

float TruckPitchIndicator::SignedAngle(const Vector3& a, const Vector3& b, const Vector3& n) {
    return std::atan2(Vector3::Dot(Vector3::Cross(a, b), n), Vector3::Dot(a, b)) * 57.29578f;
}

void TruckPitchIndicator::Update() {
    const Vector3 f = transform()->forward();
    const Vector3 h(f.x, 0.0f, f.z);
    // Turning about the right axis makes nose up positive: a forward of (0, 0.1, 0.995) gives
    // about 5.7 degrees, above the default limit of 2, so noseUp is set.
    pitchAngle = SignedAngle(f, h, transform()->right());
    noseDown = pitchAngle < pitchDownLimit;
    noseUp = pitchAngle > pitchUpLimit;
}

ENGINE_REFLECT_DEFINE(TruckPitchIndicator, "TruckPitchIndicator", Base<MonoBehaviour>(),
                      Field("pitchDownLimit", &TruckPitchIndicator::pitchDownLimit),
                      Field("pitchUpLimit", &TruckPitchIndicator::pitchUpLimit), Field("body", &TruckPitchIndicator::body));

}  // namespace longhaul
