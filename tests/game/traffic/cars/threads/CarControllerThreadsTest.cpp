/*
 * Runs real car controllers on the manager's worker thread while the main thread sounds horns,
 * switches cars on and off, unloads lanes and resets the platform. The fixture builds a road of
 * lane pairs and puts cars on it by index; activating a car is what hands it to the worker. Frames
 * matter in two ways: they run the main thread's share of each car, and they start a worker
 * whenever none is running. The tests therefore watch pass and think counters to know that the
 * worker has really been at work before they check anything.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../CarFixture.h"
#include "game/events/TruckEvents.h"
#include "game/traffic/cars/TrafficCarController.h"
#include "platform/core/Engine.h"
#include "support/PlatformFixture.h"

namespace longhaul::cars::test {
namespace {

// A car whose think throws once when asked to.
class ThrowingCar : public TrafficCarController {
public:
    // Runs on the worker thread. The exchange takes the request and clears it in one step, so one
    // request gives exactly one throw. A think that throws is not counted, since the counter goes
    // up only after the base think has returned; relaxed order is enough because tests read
    // nothing but the number.
    void Think(float dt) override {
        if (throwNext.exchange(false)) throw std::runtime_error("car think failed");
        TrafficCarController::Think(dt);
        thinks.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<bool> throwNext{false};
    std::atomic<int> thinks{0};
};

class CarControllerThreadsTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
        managerObject = GameObject::Create("Cars");
        manager = managerObject->AddComponent<TrafficCarManager>();
    }

    // Has no time limit, so a condition that never comes true hangs the test instead of failing
    // it.
    template <class Done>
    static void WaitFor(Done done) {
        while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Pairs of lanes along +z in groups of two, each continuing onto the next pair.
    void MakeRoad(int pairs) {
        // Pair i starts at z = i * 200 and is 200 long, so it ends where the next one begins. Left
        // lanes get the even places in `lanes` and right lanes the odd ones, which is why the last
        // two entries are the pair to link from. The last pair has no next lanes.
        for (int i = 0; i < pairs; ++i) {
            const float z = float(i) * 200.0f;
            Ref<TrafficCarLane> left = MakeLane("Left", Vector3(-3.5f, 0, z), Vector3(0, 0, 1), 200);
            Ref<TrafficCarLane> right = MakeLane("Right", Vector3(0, 0, z), Vector3(0, 0, 1), 200);
            Ref<TrafficCarLaneGroup> group = GameObject::Create("Group")->AddComponent<TrafficCarLaneGroup>();
            group->laneCount = 2;
            group->laneWidth = 3.5f;
            group->lanes = {left, right};
            left->group = group;
            right->group = group;
            right->groupIndex = 1;
            right->conflictingLanes = {left};
            left->conflictingLanes = {right};
            if (!lanes.empty()) {
                lanes[lanes.size() - 2]->nextLanes = {left, right};
                lanes.back()->nextLanes = {left, right};
            }
            lanes.push_back(left);
            lanes.push_back(right);
            groups.push_back(group);
        }
        Frames(1);
    }

    template <class Car = TrafficCarController>
    Ref<Car> MakeCar(size_t index) {
        Ref<Car> car = GameObject::Create("Car " + std::to_string(index))->template AddComponent<Car>();
        // Init comes before Place, because Place also activates the car and the worker may think
        // it from that moment.
        car->Init();
        Place(car, index);
        return car;
    }

    void Place(const Ref<TrafficCarController>& car, size_t index) {
        const Ref<TrafficCarLane>& lane = lanes[index % lanes.size()];
        // Distances run from 0 to 180, so even the farther look-ahead point at 180 + 16 = 196
        // stays on the 200 m lane. With 20 lanes and 19 distances a spot repeats only after 380
        // indices, so 200 cars all start apart.
        const float distance = float(index % 19) * 10.0f;
        const Vector3 at = lane->path.GetPositionAtDistance(distance);
        car->transform()->SetPosition(at);
        car->Place(lane.get(), distance, lane->path.GetPositionAtDistance(distance + 8),
                   lane->path.GetPositionAtDistance(distance + 16), true);
        car->SetPose(at, Quaternion::identity, 8.0f);
        car->SetActive(true);
    }

    Ref<GameObject> managerObject;
    Ref<TrafficCarManager> manager;
    std::vector<Ref<TrafficCarLane>> lanes;
    std::vector<Ref<TrafficCarLaneGroup>> groups;
};

TEST_F(CarControllerThreadsTest, TwoHundredCarsTakeHornRequestsAndActivationsWhileTheWorkerThinks) {
    MakeRoad(10);
    std::vector<Ref<TrafficCarController>> cars;
    for (size_t i = 0; i < 200; ++i) cars.push_back(MakeCar(i));
    Ref<GameObject> truck = GameObject::Create("Truck");
    const long passesBefore = manager->PassCount();
    // Each car gets 50 turns. The steps 7, 25 and 97 share no factor, so toggles, frames and
    // give-way requests keep falling together in new combinations.
    for (int round = 0; round < 10000; ++round) {
        const size_t index = size_t(round) % cars.size();
        const Ref<TrafficCarController>& car = cars[index];
        if (car->IsActive()) {
            // The horn comes from 20 m behind the car, as the road runs along +z.
            truck->transform()->SetPosition(car->GetPosition() - Vector3(0, 0, 20));
            car->OnHorn(truck);
        }
        if (round % 97 == 0) TruckEvents::GetInstance()->RaiseOnGiveWayRequested(truck);
        if (round % 7 == 0) {
            if (car->IsActive())
                car->SetActive(false);
            else
                Place(car, index + size_t(round));
        }
        // The main thread's frame: every car's frame update and pose pass.
        if (round % 25 == 0) Frames(1);
        // Readers from the main thread meet the worker's writes.
        (void)car->GetTargetSpeed();
        (void)car->IsManoeuvring();
        (void)car->distance();
    }
    // The rounds may finish quickly, so this makes sure that several passes have run before lanes
    // are taken away.
    WaitFor([&] { return manager->PassCount() > passesBefore + 5; });
    // A tile unloads: one group with its lanes goes while the worker runs.
    const TrafficCarLane* gone[] = {lanes[0].get(), lanes[1].get()};
    Object::DestroyImmediate(groups.front()->gameObject());
    Object::DestroyImmediate(lanes[0]->gameObject());
    Object::DestroyImmediate(lanes[1]->gameObject());
    for (const Ref<TrafficCarController>& car : cars) {
        const TrafficCarLane* lane = car->lane();
        EXPECT_TRUE(lane != gone[0] && lane != gone[1]) << "no car keeps a lane that went";
    }
    Frames(2);
    manager->StopWorker();
    EXPECT_GT(manager->PassCount(), passesBefore);
}

TEST_F(CarControllerThreadsTest, AThrowingCarThinkStopsTheWorkerForAFrameAndCarsGoOnAfterIt) {
    MakeRoad(1);
    Ref<ThrowingCar> car = MakeCar<ThrowingCar>(0);
    Ref<TrafficCarController> other = MakeCar(1);
    // The pause of 25 ms is longer than the 20 ms between two passes, so the worker gets a chance
    // to run after each frame.
    auto feed = [&] {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    };
    while (car->thinks.load() == 0) feed();
    car->throwNext = true;
    // Frames start a worker whenever none runs, so the failed worker's end can pass unseen: the throw
    // taken, the test runs no frame until that worker has logged and ended (or, when it ended during
    // a frame, until the one that frame started is seen running).
    while (car->throwNext.load()) feed();
    const int atThrow = car->thinks.load();
    // The limit turns a worker that never ends into failed expectations below instead of a hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (manager->WorkerRunning() && car->thinks.load() == atThrow && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(log().Contains(engine::LogType::Exception, "car think failed"));
    const int after = car->thinks.load();
    Frames(1);
    EXPECT_TRUE(manager->WorkerRunning()) << "the next frame starts a new worker";
    while (car->thinks.load() <= after) feed();
    // The lock the failed pass held was released: the main thread changes the car list.
    other->SetActive(false);
    // The car that threw stays registered; only the one switched off has left the list.
    EXPECT_EQ(manager->CarCount(), 1u);
    manager->StopWorker();
}

TEST_F(CarControllerThreadsTest, ThePlatformResetWithThinkingCarsStopsTheWorkerFirst) {
    MakeRoad(2);
    std::vector<Ref<TrafficCarController>> cars;
    for (size_t i = 0; i < 50; ++i) cars.push_back(MakeCar(i));
    // Three more passes prove that the worker is busy with the cars. The test does not call
    // StopWorker, so the reset has to end the thread itself before it destroys what the cars use.
    const long passes = manager->PassCount();
    while (manager->PassCount() < passes + 3) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    engine::Engine::Reset();
    EXPECT_EQ(TrafficCarManager::Instance(), nullptr);
}

}  // namespace
}  // namespace longhaul::cars::test
