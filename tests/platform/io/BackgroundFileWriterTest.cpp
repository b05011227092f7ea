// The background file writer: order of work, waiting per key and for everything, and the end.
#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/io/BackgroundFileWriter.h"

namespace engine {
namespace {

TEST(BackgroundFileWriterTest, WorkRunsInPostingOrderAcrossKeys) {
    BackgroundFileWriter writer;
    std::mutex mutex;
    std::vector<int> order;
    // Multiples of 3 go to "a" and the rest to "b", so the keys interleave as a, b, b, a. A
    // separate queue for each key could break the order; one shared queue keeps it.
    for (int i = 0; i < 200; ++i) {
        writer.Post(i % 3 == 0 ? "a" : "b", [&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
        });
    }
    // Must come before the checks and the end of the test: the items use mutex and order by
    // reference, and both are destroyed before writer.
    writer.WaitAll();
    std::lock_guard lock(mutex);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(writer.pendingCount(), 0u);
}

TEST(BackgroundFileWriterTest, WaitingForAKeyWaitsForItsLastItemOnly) {
    BackgroundFileWriter writer;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> done{0};
    writer.Post("file", [&] { done = 1; });
    // Blocks until release is set, so WaitFor("file") would hang here if it waited for later items
    // too.
    writer.Post("other", [released] { released.wait(); });
    writer.WaitFor("file");
    EXPECT_EQ(done.load(), 1);
    EXPECT_TRUE(writer.IsPending("other"));
    EXPECT_FALSE(writer.IsPending("file"));
    writer.WaitFor("never posted");  // returns at once
    release.set_value();
    writer.WaitFor("other");
    EXPECT_FALSE(writer.IsPending("other"));
}

TEST(BackgroundFileWriterTest, AThrowingItemDoesNotStopTheOnesAfterIt) {
    BackgroundFileWriter writer;
    std::atomic<bool> ran{false};
    // The exception must be caught on the writer's side, or the second item would not run.
    writer.Post("file", [] { throw std::runtime_error("disk gone"); });
    writer.Post("file", [&] { ran = true; });
    writer.WaitFor("file");
    EXPECT_TRUE(ran.load());
}

TEST(BackgroundFileWriterTest, TheEndFinishesEverythingPosted) {
    std::atomic<int> count{0};
    {
        // The inner scope ends the writer without any wait call, so its destructor has to finish
        // all 50 items. The counter lives outside and outlasts it.
        BackgroundFileWriter writer;
        for (int i = 0; i < 50; ++i) writer.Post("file", [&] { ++count; });
    }
    EXPECT_EQ(count.load(), 50);
}

}  // namespace
}  // namespace engine
