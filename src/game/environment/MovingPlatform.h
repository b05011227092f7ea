#pragma once
// A platform that travels back and forth along its forward axis at a set speed. A kinematic body
// is moved with MovePosition, so that its point velocity is its move velocity; a dynamic body is
// pushed to the speed along its path each step and takes the reaction forces of what stands on it.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Rigidbody;
}  // namespace engine

namespace longhaul {

class MovingPlatform : public MonoBehaviour {
public:
    float speed = 5.0f;    // m/s
    float travel = 60.0f;  // metres from the start before it turns back

    float direction = 1.0f;  // +1 away from the start, -1 back

    void Start() override;
    void FixedUpdate() override;

private:
    Ref<Rigidbody> body_;
    Vector3 start_;
    Vector3 axis_;
};

ENGINE_REFLECT_DECLARE(MovingPlatform);

}  // namespace longhaul
