#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include "../CarFixture.h"
#include "platform/core/Engine.h"
#include "support/PlatformFixture.h"

namespace longhaul::cars::test {
namespace {

class CarWorkerTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        managerObject = GameObject::Create("Cars");
        manager = managerObject->AddComponent<TrafficCarManager>();
    }

    // Waits (without a time limit of its own: the test timeout ends a hang) until `done` holds.
    template <class Done>
    static void WaitFor(Done done) {
        while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Adds up the counters one after another, so during a pass the sum is no exact snapshot. It is
    // exact once the worker has stopped, which the tests for destruction and reset rely on.
    static int TotalThinks(const std::deque<FakeCar>& cars) {
        int total = 0;
        for (const FakeCar& car : cars) total += car.thinks.load();
        return total;
    }

    Ref<GameObject> managerObject;
    Ref<TrafficCarManager> manager;
};

TEST_F(CarWorkerTest, AnIdleWorkerSleepsBetweenFiftyPassesASecond) {
    ASSERT_TRUE(manager->WorkerRunning());
    clockid_t clock;
    // This clock counts only the CPU time of the worker thread, so sleeping costs nothing on it.
    // The handle needs a live thread, hence the check before it.
    ASSERT_EQ(pthread_getcpuclockid(manager->WorkerHandle(), &clock), 0);
    timespec before{}, after{};
    clock_gettime(clock, &before);
    const long passesBefore = manager->PassCount();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long passes = manager->PassCount() - passesBefore;
    clock_gettime(clock, &after);
    // The nanosecond part may be negative and still add up: from 1.9 s to 2.1 s gives 1 - 0.8 =
    // 0.2.
    const double cpu = double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) * 1e-9;
    // Bounds wide enough for a loaded machine or a sanitizer: a polling loop would use the whole
    // 2 s, and the 20 ms deadlines allow at most 101 passes.
    EXPECT_LT(cpu, 0.5) << "a polling loop would use the whole 2 s";
    EXPECT_GE(passes, 10);
    EXPECT_LE(passes, 101);
}

TEST_F(CarWorkerTest, AThrowingThinkEndsTheWorkerAndTheNextFrameStartsANewOne) {
    FakeCar car;
    TrafficCarManager::RegisterCar(&car);
    WaitFor([&] { return car.thinks.load() > 0; });
    car.throwNext = true;
    // No frame runs during this wait, so no new worker can take the place of the failed one before
    // its end is seen.
    WaitFor([&] { return !manager->WorkerRunning(); });
    EXPECT_TRUE(log().Contains(engine::LogType::Exception, "think failed"));
    const int thinksAfterFailure = car.thinks.load();
    Frames(1);
    EXPECT_TRUE(manager->WorkerRunning());
    WaitFor([&] { return car.thinks.load() > thinksAfterFailure; });
    // Worker first, then the car: the manager outlives this local car and must not keep its
    // address.
    manager->StopWorker();
    TrafficCarManager::UnregisterCar(&car);
}

TEST_F(CarWorkerTest, DestroyingTheManagerStopsAndJoinsItsWorker) {
    std::deque<FakeCar> cars(200);
    for (FakeCar& car : cars) TrafficCarManager::RegisterCar(&car);
    // 400 thinks for 200 cars are two each on average, so the worker is in full swing when the
    // manager goes.
    WaitFor([&] { return TotalThinks(cars) >= 400; });
    Object::DestroyImmediate(managerObject);
    EXPECT_EQ(TrafficCarManager::Instance(), nullptr);
    const int thinks = TotalThinks(cars);
    // 60 ms cover three pass intervals; a worker still alive would raise the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(TotalThinks(cars), thinks);
}

TEST_F(CarWorkerTest, ThePlatformResetStopsTheWorkerBeforeObjectsGo) {
    std::deque<FakeCar> cars(50);
    for (FakeCar& car : cars) TrafficCarManager::RegisterCar(&car);
    WaitFor([&] { return TotalThinks(cars) >= 100; });
    engine::Engine::Reset();
    EXPECT_EQ(TrafficCarManager::Instance(), nullptr);
    const int thinks = TotalThinks(cars);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(TotalThinks(cars), thinks);
}

TEST_F(CarWorkerTest, TheMainThreadChangesCarsAndLanesWhileTheWorkerRuns) {
    std::vector<Ref<TrafficCarLane>> lanes;
    for (int i = 0; i < 20; ++i) {
        lanes.push_back(MakeLane("Lane " + std::to_string(i), Vector3(0, 0, float(i) * 4), Vector3(1, 0, 0), 200));
        if (i > 0) {
            lanes[size_t(i - 1)]->nextLanes = {lanes.back()};
            lanes[size_t(i - 1)]->conflictingLanes = {lanes.back()};
        }
    }
    Frames(1);
    std::deque<FakeCar> cars(200);
    for (size_t i = 0; i < cars.size(); ++i) {
        // Ten cars share each of the 20 lanes.
        cars[i].lane = lanes[i % lanes.size()].get();
        TrafficCarManager::RegisterCar(&cars[i]);
    }
    const int thinksBefore = TotalThinks(cars);
    for (int round = 0; round < 10000; ++round) {
        FakeCar& car = cars[size_t(round) % cars.size()];
        // The list entry, the active flag and the lane change under one lock, so a pass sees them
        // all before or all after. Registering works with the lock held, as here, and without it,
        // as above.
        std::lock_guard lock(TrafficCarManager::CarsLock());
        TrafficCarLane* lane = car.lane.load();
        // A car's index has the same parity as the round, so even cars are unregistered again and
        // again and odd ones registered again and again. Both calls have to bear repeats.
        if (round % 2 == 0) {
            TrafficCarManager::UnregisterCar(&car);
            car.active = false;
        } else {
            car.active = true;
            TrafficCarManager::RegisterCar(&car);
        }
        if (lane) {
            if (round % 3 == 0)
                lane->AddCar(&car);
            else
                lane->SetStopFraction(round % 5 == 0 ? 0.5f : 1.0f);
        }
    }
    {
        std::lock_guard lock(TrafficCarManager::CarsLock());
        // The odd cars are already in the list. The count of 100 below comes out only if a second
        // registration adds no second entry.
        for (FakeCar& car : cars) {
            car.active = true;
            TrafficCarManager::RegisterCar(&car);
        }
    }
    // A tile unloads: every other lane goes while the worker ticks them.
    for (size_t i = 0; i < lanes.size(); i += 2) Object::DestroyImmediate(lanes[i]->gameObject());
    // Ten lanes with ten cars each are gone, which leaves 100 of 200. Car 22 was on lane 2 and
    // lost it; car 23 on lane 3 keeps its own.
    EXPECT_EQ(manager->CarCount(), cars.size() / 2) << "the cars of the lanes gone were switched off";
    for (size_t i = 0; i < cars.size(); ++i)
        EXPECT_EQ(cars[i].lane.load() == nullptr, (i % lanes.size()) % 2 == 0) << i;
    WaitFor([&] { return TotalThinks(cars) > thinksBefore; });
    // Ends the worker while the local cars still exist.
    Object::DestroyImmediate(managerObject);
}

}  // namespace
}  // namespace longhaul::cars::test
