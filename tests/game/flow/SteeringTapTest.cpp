// The steering key at speed, on the test ground's straight with the trailer coupled, fed as the
// window feeds keys: the window reads its event queue once, at the start of every frame, and the
// queue's event times are the time of that read, so a key pressed or released during a frame
// counts from the next frame start on. The same tap runs with frames of 20 ms and of 100 ms (a
// slow window).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DriveHarnessFixture.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"

namespace longhaul::test {
namespace {

constexpr float kDegrees = 57.29578f;
constexpr float kHalfLane = 1.75f;  // m, a 3.5 m lane
constexpr double kWatchSeconds = 3.0;  // after the press

// What one press of the left steering key did, from the moment it was pressed.
struct Press {
    float speedKmh = 0.0f;       // when pressed
    float rateLimit = 0.0f;      // the source's steering rate away from the centre at that speed, per s
    float peakSteering = 0.0f;   // the largest processed steering
    float settledOffset = 0.0f;  // the largest sideways move until 1 s after the release, m
    float headingDeg = 0.0f;     // the heading change after kWatchSeconds
    float offset = 0.0f;         // the sideways move after kWatchSeconds, m
    float tiltDeg = 0.0f;        // the largest lean of the truck or the trailer from upright
    bool done = false;
};

float HeadingDeg(const Transform& t) { return std::atan2(t.forward().x, t.forward().z) * kDegrees; }
float TiltDeg(const Transform& t) { return std::acos(std::clamp(t.up().y, -1.0f, 1.0f)) * kDegrees; }

class SteeringTapTest : public DriveHarnessTest {
protected:
    // Pulls away with the trailer, lets go of the throttle at 41 km/h, and a second later holds
    // the left key for `hold` seconds, pressed 30 % into a frame of `frame` seconds.
    Press Drive(double frame, double hold) {
        struct Change {
            double at;  // wall-clock seconds
            KeyCode key;
            bool down;
        };
        std::vector<Change> queue;
        // The window's read of its queue, in the frame phase where it runs.
        const int hook = PlayerLoop::AddHook(LoopPhase::FrameStart, [&queue] {
            const double now = Time::unscaledTimeAsDouble();
            while (!queue.empty() && queue.front().at <= now + 1e-9) {
                Input::SetKey(queue.front().key, queue.front().down);
                queue.erase(queue.begin());
            }
        });
        const DriveScript script = Script(R"({"scene": "TestGround", "source": "Keyboard", "trailer": true,
            "end": 90, "steps": [{"at": 0, "keys": {"I": true}}, {"at": 1.5, "keys": {"I": false}},
                                 {"at": 2.0, "keys": {"W": true}}]})");
        enum class Phase { Accelerating, Coasting, Pressed } phase = Phase::Accelerating;
        double coastFrom = 0.0, pressedAt = 0.0;
        float x0 = 0.0f, heading0 = 0.0f;
        Press press;
        const Run run = Play(script, frame, "TestGround", [&](const HeadlessSession& session) {
            const DrivePlayer* player = session.drivePlayer();
            if (!player || !player->truck() || !player->trailer()) return true;
            const Transform& truck = *player->truck()->transform();
            Ref<KeyboardVehicleInput> keys = player->truck()->GetComponent<KeyboardVehicleInput>();
            if (!keys) return true;
            const double now = Time::unscaledTimeAsDouble();
            switch (phase) {
                case Phase::Accelerating:
                    if (keys->speedKmh >= 41.0f) {
                        queue.push_back({now, KeyCode::W, false});
                        phase = Phase::Coasting;
                        coastFrom = now;
                    }
                    return true;
                case Phase::Coasting:
                    if (now - coastFrom < 1.0) return true;
                    pressedAt = now + 0.3 * frame;
                    queue.push_back({pressedAt, KeyCode::A, true});
                    queue.push_back({pressedAt + hold, KeyCode::A, false});
                    x0 = truck.position().x;
                    heading0 = HeadingDeg(truck);
                    press.speedKmh = keys->speedKmh;
                    press.rateLimit = 1.0f / (keys->steerOutBase + keys->speed * keys->steerOutSpeedGain);
                    phase = Phase::Pressed;
                    return true;
                case Phase::Pressed: break;
            }
            const float offset = truck.position().x - x0;
            press.peakSteering = std::max(press.peakSteering, std::fabs(keys->steering));
            if (now <= pressedAt + hold + 1.0) press.settledOffset = std::max(press.settledOffset, std::fabs(offset));
            press.tiltDeg = std::max({press.tiltDeg, TiltDeg(truck), TiltDeg(*player->trailer()->transform())});
            if (now < pressedAt + kWatchSeconds - 1e-9) return true;
            press.headingDeg = HeadingDeg(truck) - heading0;
            press.offset = offset;
            press.done = true;
            return false;
        });
        PlayerLoop::RemoveHook(hook);
        EXPECT_FALSE(run.failed) << (run.lines.empty() ? "" : run.lines.back());
        EXPECT_TRUE(press.done) << "the truck never reached 41 km/h with its trailer";
        return press;
    }
};

// A 0.2 s tap steers through the rate-limited branch: the wheels turn no further than the rate
// allows in 0.2 s, and the truck is still in its lane when the tap's steering has died out and the
// trailer has settled. A slow window neither stretches nor loses the tap: the heading it leaves
// is the same at 100 ms frames as at 20 ms frames. (That heading, some 4.6 degrees, carries the
// truck on sideways at about 0.9 m/s until the driver answers it.)
TEST_F(SteeringTapTest, ATapAtFortyIsASmallCorrectionWhateverTheFrameLength) {
    std::vector<Press> presses;
    for (const double frame : {0.02, 0.1}) {
        SCOPED_TRACE("frames of " + std::to_string(frame) + " s");
        const Press press = Drive(frame, 0.2);
        ASSERT_TRUE(press.done);
        EXPECT_NEAR(press.speedKmh, 40.0f, 2.0f);
        EXPECT_GT(press.peakSteering, 0.1f) << "the tap did not steer";
        EXPECT_LE(press.peakSteering, press.rateLimit * (0.2f + 0.02f)) << "the tap steered past the rate limit";
        EXPECT_LT(press.settledOffset, kHalfLane) << "the tap put the truck out of its lane";
        EXPECT_LT(press.headingDeg, 0.0f) << "the truck did not turn left";
        EXPECT_LT(press.tiltDeg, 5.0f);
        presses.push_back(press);
        TearDown();
        SetUp();
    }
    EXPECT_NEAR(presses[1].peakSteering, presses[0].peakSteering, 0.02f);
    EXPECT_NEAR(presses[1].headingDeg, presses[0].headingDeg, 0.5f);
    EXPECT_NEAR(presses[1].offset, presses[0].offset, 0.3f);
}

// Holding the key for a whole second at 40 km/h turns the rig hard, and neither the truck nor the
// trailer leans over.
TEST_F(SteeringTapTest, HoldingTheKeyForASecondAtFortyDoesNotRollTheRig) {
    for (const double frame : {0.02, 0.1}) {
        SCOPED_TRACE("frames of " + std::to_string(frame) + " s");
        const Press press = Drive(frame, 1.0);
        ASSERT_TRUE(press.done);
        EXPECT_NEAR(press.speedKmh, 40.0f, 2.0f);
        EXPECT_LT(press.headingDeg, -20.0f) << "the held key did not turn the truck";
        EXPECT_LT(press.tiltDeg, 5.0f) << "the rig leant over";
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace longhaul::test
