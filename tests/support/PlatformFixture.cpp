/*
 * Gives each platform test a private data folder, a freshly reset engine and a log capture started
 * after that reset, so the counts leave out the reset's own messages.
 */
#include "support/PlatformFixture.h"

#include <atomic>
#include <string>
#include <unistd.h>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/time/PlayerLoop.h"

namespace engine::test {

namespace {
std::filesystem::path MakeTempDir() {
    static std::atomic<int> counter{0};
    // The process id separates test programs run side by side, the counter the tests within one.
    auto base = std::filesystem::temp_directory_path() /
                ("longhaul-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // The data folder sits one level down, so "outside the data folder" is still private to
    // this test and no other process's files can show up there.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "data");
    return base / "data";
}
}  // namespace

void PlatformTest::SetUp() {
    dataDir_ = MakeTempDir();
    Engine::Reset(dataDir_);
    log_ = std::make_unique<LogCapture>();
}

void PlatformTest::TearDown() {
    // Reset runs while the folder still exists; the removal below takes its parent, and the error
    // code keeps a failed delete from throwing.
    Engine::Reset(dataDir_);
    log_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_.parent_path(), ec);
}

void PlatformTest::Frames(int count, double dt) { PlayerLoop::RunFrames(count, dt); }

void PlatformTest::Seconds(double seconds, double dt) { PlayerLoop::RunSeconds(seconds, dt); }

int PlatformTest::CountLog(LogType type, std::string_view text) const {
    int n = 0;
    for (const auto& e : log_->entries()) {
        if (e.type == type && (text.empty() || e.message.find(text) != std::string::npos)) ++n;
    }
    return n;
}

void PlatformTest::SpreadTouches(float move) {
    // With move 10 the fingers stand at 90 and 210, 120 apart against 100 before; a negative move
    // pinches.
    Touch a, b;
    b.fingerId = 1;
    a.position = Vector2(100.0f - move, 300.0f);
    a.deltaPosition = Vector2(-move, 0.0f);
    b.position = Vector2(200.0f + move, 300.0f);
    b.deltaPosition = Vector2(move, 0.0f);
    a.phase = b.phase = TouchPhase::Moved;
    Input::SetTouches({a, b});
}

}  // namespace engine::test
