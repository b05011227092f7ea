#include "platform/time/FramePacer.h"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(FramePacerTest, FramesStartOnePeriodApartWhateverTheirLength) {
    FramePacer pacer;
    const Clock::time_point start{};
    // At 50 frames per second, frames of 5 ms and 15 ms wait for the same 20 ms grid.
    Clock::time_point next = pacer.Next(start, 50);
    EXPECT_EQ(next, start + 20ms);
    next = pacer.Next(next + 5ms, 50);
    EXPECT_EQ(next, start + 40ms);
    next = pacer.Next(next + 15ms, 50);
    EXPECT_EQ(next, start + 60ms);
    // A frame that ends 5 ms after the next deadline keeps the grid: the one after is on time.
    next = pacer.Next(next + 25ms, 50);
    EXPECT_EQ(next, start + 80ms);
    EXPECT_EQ(pacer.Next(next + 4ms, 50), start + 100ms);
}

TEST(FramePacerTest, AFrameLateByMoreThanAPeriodStartsTheCountAnew) {
    FramePacer pacer;
    const Clock::time_point start{};
    Clock::time_point next = pacer.Next(start, 50);
    const Clock::time_point late = next + 100ms;
    // No run of frames without a wait to catch up on the lost time.
    EXPECT_EQ(pacer.Next(late, 50), late + 20ms);
}

TEST(FramePacerTest, NoRateMeansNoWaitAndANewRateTakesHoldAtOnce) {
    FramePacer pacer;
    const Clock::time_point start{};
    EXPECT_EQ(pacer.Next(start, -1), start);
    EXPECT_EQ(pacer.Next(start + 3ms, 0), start + 3ms);
    EXPECT_EQ(pacer.Next(start + 5ms, 100), start + 15ms);
    EXPECT_EQ(pacer.Next(start + 16ms, 25), start + 56ms);
}

}  // namespace
}  // namespace engine::test
