/*
 * Checks that MainThreadQueue holds posted actions until a frame runs, then runs them in posting
 * order on the main thread, and that an engine reset discards them. The tests drive frames by
 * hand, so the results do not depend on thread timing.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/services/MainThreadQueue.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class MainThreadQueueTest : public test::PlatformTest {};

TEST_F(MainThreadQueueTest, ActionsPostedFromAnyThreadRunOnTheMainThreadAtTheNextFrameInOrder) {
    MainThreadQueue::Install();
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    auto record = [&](int n) {
        return [&, n] {
            order.push_back(n);
            threads.push_back(std::this_thread::get_id());
        };
    };
    MainThreadQueue::Post(record(1));
    // Joining before the frame makes the order certain: these posts follow the first one and are
    // all queued before the drain.
    std::thread([&] {
        MainThreadQueue::Post(record(2));
        MainThreadQueue::Post([] { throw std::runtime_error("broken action"); });
        // Posts action 4 during the drain, so it belongs to the following frame.
        MainThreadQueue::Post([&, record] { MainThreadQueue::Post(record(4)); });
        MainThreadQueue::Post(record(3));
    }).join();
    EXPECT_TRUE(order.empty());

    Frames(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3})) << "an action posted while draining waits for the next frame";
    EXPECT_EQ(CountLog(LogType::Exception, "broken action"), 1);
    Frames(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(MainThreadQueueTest, TheResetDropsPendingActions) {
    bool ran = false;
    MainThreadQueue::Install();
    MainThreadQueue::Post([&] { ran = true; });
    EXPECT_EQ(MainThreadQueue::pendingCount(), 1u);
    Engine::Reset(dataDir());
    // Installed again so that the frame would run the action had it survived the reset.
    MainThreadQueue::Install();
    Frames(1);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace engine
