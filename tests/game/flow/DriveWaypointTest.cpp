// Waypoint steps: the steering and pedal rule, the held script clock on the test ground, and the
// run that fails when the point is not reached in time.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "DriveHarnessFixture.h"
#include "game/core/SettingsStore.h"
#include "game/flow/FlowText.h"
#include "game/world/WorldManager.h"
#include "platform/io/Application.h"

namespace longhaul::test {
namespace {

struct RuleCase {
    Vector3 local;  // the point in the truck's own space
    float kmh;      // forward speed
    float steer;
    float throttle;
    bool brake;
};

TEST(DriveWaypointRule, SteersByTheBearingAndHoldsTheSpeed) {
    DriveWaypoint w;
    w.speed = 20.0f;
    const RuleCase cases[] = {
        {{0.0f, 0.0f, 50.0f}, 0.0f, 0.0f, 1.0f, false},     // ahead, standing: full throttle
        {{50.0f, 0.0f, 50.0f}, 15.0f, 1.0f, 0.5f, false},   // 45 degrees right: full lock
        {{-50.0f, 0.0f, 50.0f}, 20.0f, -1.0f, 0.0f, false}, // left, at speed: no throttle
        {{0.0f, 30.0f, 50.0f}, 24.0f, 0.0f, 0.0f, false},   // height plays no part; 4 km/h over coasts
        {{0.0f, 0.0f, -50.0f}, 26.0f, 1.0f, 0.0f, true},    // behind: full lock; 6 km/h over brakes
    };
    for (const RuleCase& c : cases) {
        const DriveWaypoint::Controls got = w.Rule(c.local, c.kmh);
        EXPECT_FLOAT_EQ(got.steer, c.steer) << c.local.x << ", " << c.local.z;
        EXPECT_FLOAT_EQ(got.throttle, c.throttle) << c.kmh;
        EXPECT_EQ(got.brake, c.brake) << c.kmh;
    }
    const float fifteenDegreesRight = w.Rule(Vector3(std::tan(15.0f * 3.14159265f / 180.0f), 0.0f, 1.0f), 0.0f).steer;
    EXPECT_NEAR(fifteenDegreesRight, 0.5f, 1e-5f);
}

// A truck part way along the route drops the waypoints it has passed, keeping every other step;
// the last waypoint always stays.
TEST(DriveWaypointSkip, DropsTheLeadingWaypointsATruckHasPassed) {
    std::string error;
    const std::optional<DriveScript> script = DriveScriptReader::Parse(
        R"({ "end": 1.0, "steps": [
             { "at": 0.0, "raise": "UIEvents.OnEngineStartPressed" },
             { "at": 0.0, "waypoint": [0, 0, 10], "speed": 20, "radius": 2 },
             { "at": 0.0, "waypoint": [0, 0, 50], "speed": 20, "radius": 2 },
             { "at": 0.0, "waypoint": [0, 0, 90], "speed": 20, "radius": 2 },
             { "at": 0.0, "call": "PressBrake" } ] })",
        "skip.json", error);
    ASSERT_TRUE(script) << error;
    struct Case {
        Vector3 at;
        int dropped;
        std::vector<int> indices;  // the steps that stay, by their place in the file
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0, {0, 1, 2, 3, 4}},    // before the first point
        {{0.0f, 0.0f, 10.0f}, 0, {0, 1, 2, 3, 4}},   // on it: as near the next as the point itself
        {{0.0f, 0.0f, 20.0f}, 1, {0, 2, 3, 4}},      // past the first
        {{3.0f, 0.0f, 70.0f}, 2, {0, 3, 4}},         // past the second
        {{30.0f, 0.0f, 50.0f}, 1, {0, 2, 3, 4}},     // beside the second, nearer it than the first is
        {{0.0f, 0.0f, 89.0f}, 2, {0, 3, 4}},         // at the end: the last point stays
        {{0.0f, 0.0f, 95.0f}, 2, {0, 3, 4}},         // further past the second than it lies from the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.z);
        DriveScript copy = *script;
        EXPECT_EQ(DropPassedWaypoints(copy, c.at), c.dropped);
        std::vector<int> indices;
        for (const DriveStep& step : copy.steps) indices.push_back(step.index);
        EXPECT_EQ(indices, c.indices);
    }
}

using DriveWaypointTest = DriveHarnessTest;

// The delivery script of the career run ends at the harbour's marker, at up to 40 km/h.
TEST_F(DriveWaypointTest, TheDeliveryScriptDrivesToTheHarbourMarker) {
    std::string error;
    std::optional<DriveScript> script = DriveScriptReader::Read(Asset("drive/career/depot-to-harbour.json"), error);
    ASSERT_TRUE(script) << error;
    std::vector<DriveWaypoint> waypoints;
    for (const DriveStep& step : script->steps) {
        if (step.waypoint) waypoints.push_back(*step.waypoint);
    }
    ASSERT_FALSE(waypoints.empty());
    for (const DriveWaypoint& w : waypoints) EXPECT_LE(w.speed, 40.0f);
    EXPECT_EQ(waypoints.back().point, Vector3(990.0f, 4.0f, -3710.0f));
}

// The test ground's truck stands at (0, 0.02, -900) heading +z; the point is 50 m ahead, 8 m right.
constexpr const char* kReachScript = R"({ "source": "Tilt", "end": 3.0, "steps": [
    { "at": 0, "raise": "UIEvents.OnEngineStartPressed" },
    { "at": 1.5, "raise": "UIEvents.OnEngineStartReleased" },
    { "at": 2.0, "waypoint": [8, 0, -850], "speed": 20, "radius": 4 },
    { "at": 2.0, "call": "ReleaseThrottle" },
    { "at": 2.0, "call": "PressBrake" } ] })";

TEST_F(DriveWaypointTest, TheScriptClockWaitsUntilTheTruckIsWithinTheRadius) {
    SettingsStore::SetSteeringMode(1);  // on-screen steering: the source's steer reaches the truck
    const DriveScript script = Script(kReachScript);
    ASSERT_EQ(script.steps.size(), 5u);
    ASSERT_TRUE(script.steps[2].waypoint);
    EXPECT_EQ(script.steps[2].waypoint->timeout, DriveWaypoint::kDefaultTimeout);
    float nearest = std::numeric_limits<float>::infinity();
    double takenAt = -1.0;
    const Vector3 point(8.0f, 0.0f, -850.0f);
    const Run run = Play(script, kStep, "TestGround", [&](const HeadlessSession& session) {
        if (const Ref<GameObject>& truck = session.drivePlayer() ? session.drivePlayer()->truck() : Ref<GameObject>()) {
            nearest = std::min(nearest, Vector3::Distance(WorldManager::ToWorld(truck->transform()->position()), point));
            if (takenAt < 0.0) takenAt = Time::timeAsDouble();
        }
        return true;
    });
    EXPECT_TRUE(run.complete) << (run.lines.empty() ? "" : run.lines.back());
    EXPECT_EQ(Application::quitExitCode(), 0);
    EXPECT_LE(nearest, 4.0f) << "the truck came within the radius";
    // 50 m at up to 20 km/h: the clock stood still well beyond the script's 3 s.
    EXPECT_GT(Time::timeAsDouble() - takenAt, 10.0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_NE(run.lines.back().find("complete"), std::string::npos) << run.lines.back();
    // The trace goes on through the hold, on game time.
    EXPECT_GT(run.Trace().size(), std::size_t(3.0 / DrivePlayer::kTraceInterval) + 1);
}

TEST_F(DriveWaypointTest, APointNotReachedInTimeFailsTheRunNamingTheStep) {
    const DriveScript script = Script(R"({ "source": "Tilt", "end": 1.0, "steps": [
        { "at": 0, "call": "PressThrottle" },
        { "at": 0.5, "waypoint": [0, 0, 2000], "speed": 30, "radius": 5, "timeout": 4 } ] })");
    const Run run = Play(script);
    EXPECT_TRUE(run.failed);
    EXPECT_EQ(Application::quitExitCode(), 1);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_NE(run.lines.back().find("step 1 (waypoint) not reached within 4 s"), std::string::npos) << run.lines.back();
}

}  // namespace
}  // namespace longhaul::test
