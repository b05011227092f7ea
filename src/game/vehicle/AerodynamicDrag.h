#pragma once
// Pushes the nearest rigid body down and back with the square of its horizontal speed.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Rigidbody;
}  // namespace engine

namespace longhaul {

class VehicleChassis;

class AerodynamicDrag : public MonoBehaviour {
public:
    float dragCoefficient = 0.05f;
    int downforceFactor = 1;
    float frontalArea = 1.0f;
    float downforce = 0.0f;  // N, last step
    float drag = 0.0f;       // N, last step
    Ref<Rigidbody> body;
    Ref<Transform> ownTransform;
    Ref<VehicleChassis> chassis;

    void Start() override;
    void FixedUpdate() override;
};

ENGINE_REFLECT_DECLARE(AerodynamicDrag);

}  // namespace longhaul
