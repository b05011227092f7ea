#pragma once
// Cars of the sensor-driven model on straight lanes along +z (right is +x), stepped by the pass.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "CarFixture.h"
#include "game/traffic/cars/TrafficCarController.h"
#include "platform/physics/Collider.h"
#include "support/GameFixture.h"

namespace longhaul::cars::test {

// A car of any kind the sensors can find, answering what the test sets.
class ScriptedCar : public MonoBehaviour, public ITrafficCar {
public:
    void Think(float) override {}
    float GetSpeed() const override { return speed; }
    Vector3 GetPosition() const override { return transform()->position(); }
    Vector3 GetForward() const override { return forward; }
    Vector3 GetVelocity() const override { return forward * speed; }
    bool IsManoeuvring() const override { return manoeuvring; }
    TrafficCarLane* GetLane() const override { return nullptr; }
    bool IsActive() const override { return true; }

    float speed = 0.0f;
    Vector3 forward{0.0f, 0.0f, 1.0f};
    bool manoeuvring = false;
};

class CarTest : public longhaul::test::GameTest {
protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        GameTest::SetUp();
        AddTruckHub();
        // The manager's own worker stays stopped: the tests step the pass themselves.
        manager = GameObject::Create("Cars")->AddComponent<TrafficCarManager>();
        manager->StopWorker();
    }

    static Ref<TrafficCarLane> Lane(const std::string& name, float x, float length, float z = 0.0f) {
        Ref<TrafficCarLane> lane = MakeLane(name, Vector3(x, 0, z), Vector3(0, 0, 1), length);
        lane->CaptureLinks();
        return lane;
    }

    // A group of lanes from left to right, `width` apart; links recaptured.
    static Ref<TrafficCarLaneGroup> Group(const std::vector<Ref<TrafficCarLane>>& lanes, float width = 3.5f,
                                          bool noOvertaking = false) {
        Ref<TrafficCarLaneGroup> group = GameObject::Create("Group")->AddComponent<TrafficCarLaneGroup>();
        group->laneCount = int(lanes.size());
        group->laneWidth = width;
        group->noOvertaking = noOvertaking;
        group->lanes = lanes;
        for (size_t i = 0; i < lanes.size(); ++i) {
            lanes[i]->group = group;
            lanes[i]->groupIndex = int(i);
        }
        for (const Ref<TrafficCarLane>& lane : lanes) lane->CaptureLinks();
        return group;
    }

    static Ref<TrafficCarController> MakeCar(const std::string& name, float maxSpeed = 15.0f) {
        Ref<TrafficCarController> car = GameObject::Create(name)->AddComponent<TrafficCarController>();
        car->sensorMask = LayerMask(~0);
        car->Init();
        car->SetMaxSpeed(maxSpeed);
        return car;
    }

    // Active on `lane` at `distance`, facing along it at `speed`, `side` metres to the right of
    // it, aiming 10 m ahead and 20 m ahead.
    static void Put(const Ref<TrafficCarController>& car, const Ref<TrafficCarLane>& lane, float distance,
                    float speed, float side = 0.0f) {
        const Vector3 offset(side, 0, 0);
        car->Place(lane.get(), distance, lane->path.GetPositionAtDistance(distance + 10) + offset,
                   lane->path.GetPositionAtDistance(distance + 20) + offset, true);
        Pose(car, lane->path.GetPositionAtDistance(distance) + offset, speed);
        car->SetActive(true);
    }

    static void Pose(const Ref<TrafficCarController>& car, const Vector3& position, float speed) {
        car->transform()->SetPosition(position);
        car->SetPose(position, Quaternion::identity, speed);
    }

    // `passes` worker passes, each after a fresh pose of every car (the pose it has).
    void Think(std::initializer_list<Ref<TrafficCarController>> cars, int passes = 1) {
        for (int i = 0; i < passes; ++i) {
            for (const Ref<TrafficCarController>& car : cars) {
                const TrafficCarController::Input in = car->ReadInput();
                car->SetPose(in.position, in.rotation, in.speed);
            }
            manager->RunPass(kStep);
        }
    }

    // Three rounds of a frame and a pass: the first think sets the ray length, and the rays of the
    // frames after it reach the thinks.
    void SenseAndThink(std::initializer_list<Ref<TrafficCarController>> cars) {
        for (int i = 0; i < 3; ++i) {
            Frames(1);
            Think(cars);
        }
    }

    // The car counts among the lane's followers, as after the lane handed it targets.
    static void Follow(const Ref<TrafficCarController>& car, const Ref<TrafficCarLane>& lane) {
        std::lock_guard lock(TrafficCarManager::CarsLock());
        lane->followers.push_back(car.get());
    }

    // A 1 m box on a child of `owner` (or on its own object without one) at `position`.
    static Ref<GameObject> Box(const Vector3& position, const Ref<GameObject>& owner = {}) {
        Ref<GameObject> object = GameObject::Create("Box");
        if (owner) object->transform()->SetParent(owner->transform());
        object->transform()->SetPosition(position);
        object->AddComponent<BoxCollider>()->SetSize(Vector3(1, 1, 1));
        return object;
    }

    static Ref<ScriptedCar> Scripted(const Vector3& position, float speed) {
        Ref<ScriptedCar> car = GameObject::Create("Scripted")->AddComponent<ScriptedCar>();
        car->transform()->SetPosition(position);
        car->speed = speed;
        Box(position, car->gameObject());
        return car;
    }

    Ref<TrafficCarManager> manager;
};

}  // namespace longhaul::cars::test
