/*
 * Measures in each physics step how far the body has come along a fixed line, turns it at the ends
 * and drives it on.
 */
#include "game/environment/MovingPlatform.h"

#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {

void MovingPlatform::Start() {
    body_ = GetComponent<Rigidbody>();
    start_ = transform()->position();
    // Start and axis are taken once, so a body that turns later still keeps to the same line.
    axis_ = transform()->forward();
}

void MovingPlatform::FixedUpdate() {
    if (!body_) return;
    const float along = Vector3::Dot(body_->position() - start_, axis_);
    // Between the ends the direction keeps its value.
    if (along >= travel) direction = -1.0f;
    if (along <= 0.0f) direction = 1.0f;
    const Vector3 velocity = axis_ * (speed * direction);
    if (body_->isKinematic()) {
        body_->MovePosition(body_->position() + velocity * Time::fixedDeltaTime());
        return;
    }
    // Only the speed along the path is set: across it and vertically the body answers to its loads.
    const float current = Vector3::Dot(body_->velocity(), axis_);
    // Adds just the missing speed: at +5 m/s with direction -1 and speed 5 the change is -10.
    body_->AddForce(axis_ * (speed * direction - current), ForceMode::VelocityChange);
}

ENGINE_REFLECT_DEFINE(MovingPlatform, "MovingPlatform", Base<MonoBehaviour>(), Field("speed", &MovingPlatform::speed),
                      Field("travel", &MovingPlatform::travel), Field("direction", &MovingPlatform::direction));

}  // namespace longhaul
