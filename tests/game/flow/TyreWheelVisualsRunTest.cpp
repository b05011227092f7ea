// The default truck's wheel visuals on a short scripted drive: each visual rides on its wheel's
// compression, and the physics does not see where it stands. The run's physics trace (every
// frame's body pose and velocities and every wheel's compression, spin and load, bit for bit) is
// the one recorded before the visuals moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "DriveHarnessFixture.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"

namespace longhaul::test {
namespace {

// FNV-1a over the bits of the values fed to it.
class TraceHash {
public:
    void Add(float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            hash_ ^= (bits >> (8 * i)) & 0xffu;
            hash_ *= 0x100000001b3ull;
        }
    }
    void Add(const Vector3& v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const Quaternion& q) {
        Add(q.x);
        Add(q.y);
        Add(q.z);
        Add(q.w);
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// A run's figures as recorded while the visuals stood still.
struct RecordedRun {
    const char* what;
    double frame;
    std::uint64_t trace;  // hash of the whole physics trace
    Vector3 endPosition;  // the body's position after the last frame
    float endSpeed;       // |v| after the last frame
    friend void PrintTo(const RecordedRun& run, std::ostream* os) { *os << run.what; }
};

// Start, pull away, brake hard: the truck squats and dives on its springs.
constexpr const char* kScript = R"({ "source": "Tilt", "end": 6, "steps": [
    { "at": 0.00, "raise": "UIEvents.OnEngineStartPressed" }, { "at": 1.50, "raise": "UIEvents.OnEngineStartReleased" },
    { "at": 2.0, "call": "PressThrottle" }, { "at": 4.5, "call": "ReleaseThrottle" }, { "at": 4.5, "call": "PressBrake" } ] })";

class TyreWheelVisualsRunTest : public DriveHarnessTest, public ::testing::WithParamInterface<RecordedRun> {};

TEST_P(TyreWheelVisualsRunTest, VisualsRideOnTheCompressionAndThePhysicsTraceIsUnchanged) {
    const RecordedRun& recorded = GetParam();
    TraceHash hash;
    Ref<Rigidbody> body;
    float lowest = 1e9f;
    float highest = -1e9f;
    int frames = 0;
    const Run run = Play(Script(kScript), recorded.frame, "TestGround", [&](const HeadlessSession& session) {
        const DrivePlayer* player = session.drivePlayer();
        Ref<GameObject> truck = player ? player->truck() : nullptr;
        if (!truck) return true;
        body = truck->GetComponent<Rigidbody>();
        hash.Add(body->position());
        hash.Add(body->rotation());
        hash.Add(body->velocity());
        hash.Add(body->angularVelocity());
        for (const Ref<TyreWheel>& w : truck->GetComponent<VehicleAxleSetup>()->allWheels) {
            hash.Add(w->compression);
            hash.Add(w->angularVelocity);
            hash.Add(w->load);
            hash.Add(w->visualPosition);
            const Vector3 shown = w->visualTransform->localPosition();
            const Vector3 expected = Vector3::up * ((w->compression - w->travel) * w->invVisualScale);
            EXPECT_LT(Vector3::Distance(shown, expected), 1e-6f) << "wheel " << w->wheelIndex << " frame " << frames;
            if (frames * recorded.frame < 1.0) continue;  // the spawn's settling
            lowest = std::min(lowest, shown.y);
            highest = std::max(highest, shown.y);
        }
        ++frames;
        return true;
    });
    ASSERT_TRUE(run.complete);
    ASSERT_TRUE(body);
    // Settled, the hubs ride inside their travel and move with the pull-away and the braking.
    EXPECT_GT(highest - lowest, 0.005f) << "the visuals move with the springs";
    EXPECT_LT(highest, 0.0f);
    EXPECT_GT(lowest, -0.2f);

    const Vector3 end = body->position();
    const float speed = body->velocity().magnitude();
    char figures[256];
    std::snprintf(figures, sizeof figures, "trace 0x%016llxull, end (%a, %a, %a), speed %a, %d frames",
                  static_cast<unsigned long long>(hash.value()), end.x, end.y, end.z, speed, frames);
    EXPECT_EQ(hash.value(), recorded.trace) << figures;
    EXPECT_EQ(end, recorded.endPosition) << figures;
    EXPECT_EQ(speed, recorded.endSpeed) << figures;
}

INSTANTIATE_TEST_SUITE_P(FrameRates, TyreWheelVisualsRunTest,
                         ::testing::Values(RecordedRun{"ThirtyFps", 1.0 / 30.0, 0xf9c9d25c9d9c728full,
                                                       Vector3(-0x1.bc5876p-9f, -0x1.2f368p-6f, -0x1.be191p+9f), 0x1.0db95ap+0f},
                                           RecordedRun{"SixtyFps", 1.0 / 60.0, 0x94dc80f0827d80c7ull,
                                                       Vector3(-0x1.b186d8p-9f, -0x1.2dcdp-6f, -0x1.be127ep+9f), 0x1.fd88aep-1f}),
                         [](const ::testing::TestParamInfo<RecordedRun>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace longhaul::test
