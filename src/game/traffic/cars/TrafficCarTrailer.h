#pragma once
// A trailer that a traffic car may pull: shows its wheels while the camera is near, follows its
// car's activity, and answers the car queries on behalf of its car, so that a sensor ray that hits
// the trailer sees the car that pulls it. Main thread, except the forwarding queries.
#include <atomic>
#include <vector>

#include "game/Platform.h"
#include "game/traffic/cars/ITrafficCar.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace longhaul::cars {

class TrafficCarController;

class TrafficCarTrailer : public MonoBehaviour, public ITrafficCar {
public:
    Ref<Transform> hitch;
    std::vector<Ref<WheelCollider>> wheelColliders;
    std::vector<Ref<Transform>> wheelMeshes;
    // Written by the car every frame: the main camera is nearer than 50 m.
    bool showWheels = false;

    void SetCar(TrafficCarController* owner);
    TrafficCarController* GetCar() const { return car_.load(std::memory_order_acquire); }
    Ref<Rigidbody> GetRigidbody();

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    // ITrafficCar: forwarded to the car.
    void Think(float) override {}
    float GetTargetSpeed() const override;
    float GetSpeed() const override;
    float GetSteer() const override;
    bool IsHolding() const override;
    void GiveWay() override {}
    Vector3 GetPosition() const override;
    Vector3 GetForward() const override;
    Vector3 GetVelocity() const override;
    bool IsManoeuvring() const override;
    bool IsOvertaking() const override;
    TrafficCarLane* GetLane() const override;
    bool IsActive() const override;
    bool RequiresHeadingCheck() const override { return false; }

private:
    std::atomic<TrafficCarController*> car_{nullptr};
    Ref<Rigidbody> body_;
};

ENGINE_REFLECT_DECLARE(TrafficCarTrailer);

}  // namespace longhaul::cars
