#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/io/Debug.h"

namespace engine::test {

// Every test starts from a clean platform: no objects or scenes but one untitled scene, the clock
// at zero, statics reset, and the persistent data folder in a fresh temporary directory that is
// removed afterwards. Log lines are captured so tests can assert on them.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs frames of a fixed delta (default 1/30 s).
    static void Frames(int count, double dt = 1.0 / 30.0);
    static void Seconds(double seconds, double dt = 1.0 / 30.0);
    // Two touches 100 pixels apart that each moved `move` pixels outwards this frame.
    static void SpreadTouches(float move);

    const std::filesystem::path& dataDir() const { return dataDir_; }
    const LogCapture& log() const { return *log_; }
    // Log entries of a type whose message contains `text`.
    int CountLog(LogType type, std::string_view text = {}) const;

private:
    std::filesystem::path dataDir_;
    std::unique_ptr<LogCapture> log_;
};

}  // namespace engine::test
