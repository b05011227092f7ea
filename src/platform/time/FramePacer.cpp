#include "platform/time/FramePacer.h"

namespace engine {

FramePacer::Clock::time_point FramePacer::Next(Clock::time_point now, int frameRate) {
    if (frameRate <= 0) {
        frameRate_ = 0;
        return deadline_ = now;
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / frameRate));
    deadline_ += period;
    // A new rate, the first frame, or the next deadline missed by more than a period: count
    // from now.
    if (frameRate != frameRate_ || now - deadline_ > period) {
        frameRate_ = frameRate;
        deadline_ = now + period;
    }
    return deadline_;
}

}  // namespace engine
