#pragma once
// Wheel-collider cars built in code on a flat static ground.
#include <string>
#include <vector>

#include "game/vehicle/WheelColliderVehicle.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {

struct WheelCar {
    Ref<GameObject> object;
    Ref<Rigidbody> body;
    Ref<WheelColliderVehicle> vehicle;
    std::vector<Ref<WheelCollider>> colliders;
};

class WheelCarTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Time::SetFixedDeltaTime(0.02f);
    }

    // A static slab whose top is at y = 0, tilted about x by `slopeDegrees` (uphill along +z for
    // a negative angle).
    static Ref<GameObject> Ground(float slopeDegrees = 0.0f, Vector3 size = Vector3(400.0f, 1.0f, 2000.0f)) {
        auto ground = GameObject::Create("Ground");
        ground->transform()->SetRotation(Quaternion::Euler(slopeDegrees, 0.0f, 0.0f));
        ground->transform()->SetPosition(ground->transform()->rotation() * Vector3(0.0f, -0.5f, 0.0f));
        ground->AddComponent<BoxCollider>()->SetSize(size);
        return ground;
    }

    // 1400 kg, wheels 0.8 m out at z = +1.3 (front, steered) and -1.3 (rear, driven), radius
    // 0.33 m, 0.2 m of travel. The body's box sits above the wheel centres. The component is
    // added while the object is inactive, so `configure` can edit it before it is set up.
    template <class Configure>
    static WheelCar Car(Configure configure, Vector3 position = Vector3(0.0f, 0.55f, 0.0f),
                        Quaternion rotation = Quaternion::identity) {
        WheelCar car;
        car.object = GameObject::Create("WheelCar");
        car.object->SetActive(false);
        car.object->transform()->SetPositionAndRotation(position, rotation);
        car.body = car.object->AddComponent<Rigidbody>();
        car.body->SetMass(1400.0f);
        auto box = car.object->AddComponent<BoxCollider>();
        box->SetSize(Vector3(1.8f, 0.5f, 4.2f));
        box->SetCenter(Vector3(0.0f, 0.55f, 0.0f));
        car.vehicle = car.object->AddComponent<WheelColliderVehicle>();
        int index = 0;
        for (float z : {1.3f, -1.3f}) {
            for (float x : {-0.8f, 0.8f}) {
                auto go = GameObject::Create("Wheel" + std::to_string(index++));
                go->transform()->SetParent(car.object->transform(), false);
                go->transform()->SetLocalPosition(Vector3(x, 0.0f, z));
                auto c = go->AddComponent<WheelCollider>();
                c->radius = 0.33f;
                c->suspensionDistance = 0.2f;
                car.colliders.push_back(c);
                WheelSlot slot;
                slot.wheelCollider = c;
                slot.steer = z > 0.0f;
                slot.drive = z < 0.0f;
                slot.handbrake = z < 0.0f;
                car.vehicle->wheels.push_back(slot);
            }
        }
        configure(car);
        car.object->SetActive(true);
        car.vehicle->Setup();  // as a driver does; Start would do it before the first step
        return car;
    }
    static WheelCar Car() {
        return Car([](WheelCar&) {});
    }

    static void Steps(int n) { Frames(n, double(Time::fixedDeltaTime())); }
    static void Run(float seconds) { Steps(int(seconds / Time::fixedDeltaTime() + 0.5f)); }

    static float ForwardSpeed(const WheelCar& car) {
        return Vector3::Dot(car.body->velocity(), car.object->transform()->forward());
    }
};

}  // namespace longhaul::test
