#pragma once
// Measures every frame how far the truck's forward axis points above or below the horizontal.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Rigidbody;
}  // namespace engine

namespace longhaul {

class TruckPitchIndicator : public MonoBehaviour {
public:
    float pitchAngle = 0.0f;  // degrees, positive nose up
    float pitchDownLimit = -2.0f;
    float pitchUpLimit = 2.0f;
    bool noseDown = false;
    bool noseUp = false;
    Ref<Rigidbody> body;

    void Start() override;
    void Update() override;

    // The angle from a to b in degrees, signed by the turn about n.
    static float SignedAngle(const Vector3& a, const Vector3& b, const Vector3& n);
};

ENGINE_REFLECT_DECLARE(TruckPitchIndicator);

}  // namespace longhaul
