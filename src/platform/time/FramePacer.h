#pragma once
#include <chrono>

namespace engine {

// Holds the frame loop to a frame rate (Application::targetFrameRate): tells when the next frame
// may start. Deadlines follow each other by the period, so that short and long frames even out;
// a frame late by more than a period starts the count anew instead of bunching frames after it.
// Waiting is the caller's; nothing here reads the clock.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // The moment the next frame may start, given the time now (after the frame just run) and the
    // frame rate; `now` itself for a rate of 0 or less (as fast as the display allows).
    Clock::time_point Next(Clock::time_point now, int frameRate);

private:
    Clock::time_point deadline_{};
    int frameRate_ = 0;
};

}  // namespace engine
