/*
 * Moves the wheel meshes onto their colliders, switches the trailer off once its car is gone or
 * inactive, and answers the car queries from the linked car. SetCar sets the link and the queries
 * read it on each call, so a new car shows in the answers at once. The link is an atomic pointer
 * without ownership. On destruction the trailer is unlinked from the manager first, and only then
 * loses its car.
 */
#include "game/traffic/cars/TrafficCarTrailer.h"

#include "game/traffic/cars/TrafficCarController.h"
#include "game/traffic/cars/TrafficCarManager.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/WheelCollider.h"

namespace longhaul::cars {

// The release store pairs with the acquire load in GetCar: a thread that sees the new pointer also
// sees what was written to the car before this call.
void TrafficCarTrailer::SetCar(TrafficCarController* owner) { car_.store(owner, std::memory_order_release); }

// Looked up once and kept; while no body is found, each call looks again.
Ref<Rigidbody> TrafficCarTrailer::GetRigidbody() {
    if (!body_) body_ = GetComponent<Rigidbody>();
    return body_;
}

void TrafficCarTrailer::Update() {
    if (showWheels) {
        const size_t count = std::min(wheelColliders.size(), wheelMeshes.size());
        for (size_t i = 0; i < count; ++i) {
            if (!wheelColliders[i] || !wheelMeshes[i]) continue;
            Vector3 position;
            Quaternion rotation;
            wheelColliders[i]->GetWorldPose(position, rotation);
            wheelMeshes[i]->SetPositionAndRotation(position, rotation);
        }
    }
    TrafficCarController* owner = GetCar();
    // Update does not run on an inactive object, so the trailer cannot switch itself back on from
    // here.
    if (!owner || !owner->gameObject()->activeInHierarchy()) gameObject()->SetActive(false);
}

// Cars that sensed this trailer drop it before it goes.
void TrafficCarTrailer::OnDisable() { TrafficCarManager::UnlinkCar(this); }

void TrafficCarTrailer::OnDestroy() {
    TrafficCarManager::UnlinkCar(this);
    SetCar(nullptr);
}

// Like the queries below, loads the pointer once into a local, so the null test and the call use
// the same car even if SetCar runs on another thread in between.
float TrafficCarTrailer::GetTargetSpeed() const {
    const TrafficCarController* owner = GetCar();
    return owner ? owner->GetTargetSpeed() : 0.0f;
}
float TrafficCarTrailer::GetSpeed() const {
    const TrafficCarController* owner = GetCar();
    return owner ? owner->GetSpeed() : 0.0f;
}
float TrafficCarTrailer::GetSteer() const {
    const TrafficCarController* owner = GetCar();
    return owner ? owner->GetSteer() : 0.0f;
}
bool TrafficCarTrailer::IsHolding() const {
    const TrafficCarController* owner = GetCar();
    return owner && owner->IsHolding();
}
// The car's position, not the trailer's own; the zero vector without a car.
Vector3 TrafficCarTrailer::GetPosition() const {
    const TrafficCarController* owner = GetCar();
    return owner ? owner->GetPosition() : Vector3::zero;
}
Vector3 TrafficCarTrailer::GetForward() const {
    const TrafficCarController* owner = GetCar();
    return owner ? owner->GetForward() : Vector3::zero;
}
Vector3 TrafficCarTrailer::GetVelocity() const {
    const TrafficCarController* owner = GetCar();
    return owner ? owner->GetVelocity() : Vector3::zero;
}
bool TrafficCarTrailer::IsManoeuvring() const {
    const TrafficCarController* owner = GetCar();
    return owner && owner->IsManoeuvring();
}
bool TrafficCarTrailer::IsOvertaking() const {
    const TrafficCarController* owner = GetCar();
    return owner && owner->IsOvertaking();
}
TrafficCarLane* TrafficCarTrailer::GetLane() const {
    const TrafficCarController* owner = GetCar();
    return owner ? owner->GetLane() : nullptr;
}
bool TrafficCarTrailer::IsActive() const {
    const TrafficCarController* owner = GetCar();
    return owner && owner->IsActive();
}

ENGINE_REFLECT_DEFINE(TrafficCarTrailer, "TrafficCarTrailer", Base<MonoBehaviour>(),
                      Field("hitch", &TrafficCarTrailer::hitch),
                      Field("wheelColliders", &TrafficCarTrailer::wheelColliders),
                      Field("wheelMeshes", &TrafficCarTrailer::wheelMeshes),
                      Field("showWheels", &TrafficCarTrailer::showWheels));

}  // namespace longhaul::cars
