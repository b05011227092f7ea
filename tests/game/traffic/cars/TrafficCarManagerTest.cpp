/*
 * Checks that there is a single manager, and how registered cars get their thinks and frame
 * updates. Thinks come from a worker thread, from RunPass called by hand, or once per frame in a
 * frame-stepped run, whereas frame updates come with the frames. The fake cars count both in
 * atomics, since the two may happen on different threads.
 */
#include <gtest/gtest.h>

#include "CarFixture.h"
#include "game/core/FrameStepping.h"
#include "platform/core/Engine.h"
#include "support/PlatformFixture.h"

namespace longhaul::cars::test {
namespace {

using TrafficCarManagerTest = engine::test::PlatformTest;

TEST_F(TrafficCarManagerTest, ASecondManagerDestroysItselfAndStartsNoWorker) {
    Ref<TrafficCarManager> first = GameObject::Create("Cars")->AddComponent<TrafficCarManager>();
    Ref<GameObject> secondObject = GameObject::Create("More cars");
    Ref<TrafficCarManager> second = secondObject->AddComponent<TrafficCarManager>();
    EXPECT_FALSE(second->WorkerRunning());
    EXPECT_TRUE(first->WorkerRunning());
    // The duplicate is removed with the frame, not inside AddComponent, so its object is still
    // valid up to here.
    Frames(1);
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(TrafficCarManager::Instance(), first.get());
    first->StopWorker();
}

TEST_F(TrafficCarManagerTest, APassThinksEveryRegisteredCarWithTheGivenStep) {
    Ref<TrafficCarManager> manager = GameObject::Create("Cars")->AddComponent<TrafficCarManager>();
    // A running worker would add thinks of its own and make the exact counts below unpredictable.
    manager->StopWorker();
    FakeCar a, b, unregistered;
    TrafficCarManager::RegisterCar(&a);
    TrafficCarManager::RegisterCar(&b);
    // Registering twice must not make the car think twice in a pass.
    TrafficCarManager::RegisterCar(&b);
    EXPECT_EQ(manager->CarCount(), 2u);
    manager->RunPass(0.02f);
    manager->RunPass(0.02f);
    EXPECT_EQ(a.thinks.load(), 2);
    EXPECT_EQ(b.thinks.load(), 2);
    EXPECT_FLOAT_EQ(a.lastStep.load(), 0.02f);
    EXPECT_EQ(unregistered.thinks.load(), 0);
    Frames(2);
    EXPECT_EQ(a.frames.load(), 2) << "the frame update runs on the main thread";
    TrafficCarManager::UnregisterCar(&a);
    manager->RunPass(0.02f);
    EXPECT_EQ(a.thinks.load(), 2);
}

TEST_F(TrafficCarManagerTest, AFrameSteppedRunThinksOncePerFrameWithTheFrameStepAndNoWorker) {
    // Has to be set before the manager is created, which decides then whether to start its worker.
    FrameStepping::Set(true);
    Ref<TrafficCarManager> manager = GameObject::Create("Cars")->AddComponent<TrafficCarManager>();
    EXPECT_FALSE(manager->WorkerRunning());
    FakeCar car;
    TrafficCarManager::RegisterCar(&car);
    Frames(3);
    EXPECT_FALSE(manager->WorkerRunning()) << "no worker is started for the next frames either";
    EXPECT_EQ(car.thinks.load(), 3);
    EXPECT_EQ(car.frames.load(), 3);
    EXPECT_NEAR(car.lastStep.load(), 1.0f / 30.0f, 1e-5f) << "the frame step";
    // The car lives on the stack, so it must leave the manager's list before the test ends.
    TrafficCarManager::UnregisterCar(&car);

    engine::Engine::Reset();
    EXPECT_FALSE(FrameStepping::On()) << "the platform reset ends it";
}

TEST_F(TrafficCarManagerTest, WithoutAManagerRegistrationDoesNothingAndTimeIsZero) {
    FakeCar car;
    TrafficCarManager::RegisterCar(&car);
    TrafficCarManager::UnregisterCar(&car);
    TrafficCarManager::RegisterWatchedLane(nullptr);
    // The static calls fall back to doing nothing, and to zero for the time, when no manager
    // exists.
    EXPECT_EQ(TrafficCarManager::GetTime(), 0.0f);
}

}  // namespace
}  // namespace longhaul::cars::test
