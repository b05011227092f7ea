// The headless run driving the test ground's truck by script: the trace, the end, the trailer
// join and the repeatability of a run.
#include <gtest/gtest.h>

#include "DriveHarnessFixture.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "game/flow/FlowText.h"
#include "platform/physics/Joint.h"

namespace longhaul::test {
namespace {

// Plays drive scripts through real frames of the headless session and checks the printed lines,
// the exit status and the objects the session took. Each test reads or parses a DriveScript and
// hands it to Play, which loads the scene and steps frames until the session completes, fails or
// uses up its frame budget. The returned Run keeps the lines and the two flags, while session_
// outlives the call, so the truck and trailer can still be inspected afterwards.
TEST_F(DriveHarnessTest, TheExampleScriptPrintsALineEveryHalfSecondAndCompletes) {
    std::string error;
    std::optional<DriveScript> script = DriveScriptReader::Read(Asset("drive/pull-away.json"), error);
    ASSERT_TRUE(script) << error;
    const Run run = Play(*script);
    EXPECT_TRUE(run.complete);
    EXPECT_FALSE(run.failed);
    EXPECT_EQ(Application::quitExitCode(), 0);
    const std::vector<std::string> trace = run.Trace();
    // One line per half second plus the one at time zero: an end of 5.0 gives 10 + 1 = 11 lines.
    // The cast drops a last part-interval.
    ASSERT_EQ(trace.size(), std::size_t(script->end / 0.5) + 1);
    for (std::size_t i = 0; i < trace.size(); ++i) {
        // Searching back from position 0 can only match at the start of the line; for i = 3 the
        // prefix is "t 1.50 s, speed ".
        EXPECT_EQ(trace[i].rfind("t " + FormatFixed(0.5 * double(i), 2) + " s, speed ", 0), 0u) << trace[i];
    }
}

TEST_F(DriveHarnessTest, TwoRunsOfOneScriptGiveTheSameTrace) {
    std::string error;
    std::optional<DriveScript> script = DriveScriptReader::Read(Asset("drive/pull-away.json"), error);
    ASSERT_TRUE(script) << error;
    const std::vector<std::string> first = Play(*script).Trace();
    // Rebuilds the fixture by hand so that the second run does not start on the first one's scene
    // and session. The calls stay paired, since gtest itself makes the first SetUp and the last
    // TearDown.
    TearDown();
    SetUp();
    const std::vector<std::string> second = Play(*script).Trace();
    // Two empty traces would compare equal and prove nothing.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST_F(DriveHarnessTest, TheTrailerIsJoinedAtItsKingpinWithItsCargo) {
    DriveScript script = Script(R"({ "source": "Keyboard", "trailer": true, "trailerCargo": 24500, "end": 1.0 })");
    const Run run = Play(script);
    EXPECT_TRUE(run.complete);
    ASSERT_TRUE(session_->drivePlayer());
    Ref<GameObject> truck = session_->drivePlayer()->truck();
    Ref<GameObject> trailer = session_->drivePlayer()->trailer();
    ASSERT_TRUE(truck && trailer);
    EXPECT_EQ(truck->name(), "StarterTruck");
    EXPECT_EQ(truck->GetComponent<VehicleChassis>()->inputSource, InputSourceKind::Keyboard);
    // The script's cargo comes on top of the trailer's own 7000, so the body weighs 31500.
    EXPECT_FLOAT_EQ(trailer->GetComponent<Rigidbody>()->mass(), 7000.0f + 24500.0f);
    // The truck's controller couples it: the joint sits on the truck and holds the trailer.
    Ref<CharacterJoint> joint = truck->GetComponent<CharacterJoint>();
    ASSERT_TRUE(joint);
    EXPECT_EQ(joint->connectedBody(), trailer->GetComponent<Rigidbody>());
    EXPECT_TRUE(truck->GetComponent<PlayerTruckController>()->IsCoupled());
    EXPECT_FLOAT_EQ(joint->highTwistLimit().limit, 80.0f);
    EXPECT_FLOAT_EQ(joint->lowTwistLimit().limit, -80.0f);
    EXPECT_FLOAT_EQ(joint->swing1Limit().limit, 15.0f);
    EXPECT_TRUE(joint->enableCollision());
    // The kingpin stays on the fifth wheel.
    const Vector3 kingpin = trailer->transform()->Find("Kingpin")->position();
    const Vector3 fifthWheel = truck->transform()->Find("FifthWheel")->position();
    // Measured after the run has ended, so the joint has to have held the two points together
    // while the physics was stepping.
    EXPECT_LT(Vector3::Distance(kingpin, fifthWheel), 0.05f);
}

TEST_F(DriveHarnessTest, WithoutATruckTheRunFailsAfterThirtySeconds) {
    DriveScript script = Script(R"({ "end": 5.0 })");
    const Run run = Play(script, kStep, "Gameplay");
    EXPECT_TRUE(run.failed);
    EXPECT_EQ(Application::quitExitCode(), 1);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_NE(run.lines.back().find("no truck"), std::string::npos) << run.lines.back();
    // The wait for a truck is not cut short by the script's end of 5 s. Play's budget of (5 + 40)
    // / 0.02, about 2250 frames, leaves room to reach 30 s.
    EXPECT_NEAR(Time::timeAsDouble(), 30.0, 0.1);
}

// The `vehicle` field: the named object is driven instead of the first truck.
struct VehicleCase {
    const char* what;
    const char* script;
    bool complete;            // else the run fails with status 1
    const char* expectLine;   // a line of the run holds this text
    // Null in the rows whose run fails, where no object may be taken.
    const char* expectTruck;  // the object taken, when one is
};

class DriveVehicleTest : public DriveHarnessTest, public ::testing::WithParamInterface<VehicleCase> {};

TEST_P(DriveVehicleTest, TheNamedObjectIsDrivenOrTheRunFails) {
    const VehicleCase& c = GetParam();
    const Run run = Play(Script(c.script));
    EXPECT_EQ(run.complete, c.complete) << c.what;
    EXPECT_EQ(run.failed, !c.complete) << c.what;
    EXPECT_EQ(Application::quitExitCode(), c.complete ? 0 : 1) << c.what;
    bool seen = false;
    for (const std::string& line : run.lines) seen = seen || line.find(c.expectLine) != std::string::npos;
    EXPECT_TRUE(seen) << c.what << ": no line holds \"" << c.expectLine << "\"";
    // The player exists after a refused run too; only its truck is missing.
    ASSERT_TRUE(session_->drivePlayer());
    const Ref<GameObject>& truck = session_->drivePlayer()->truck();
    if (c.expectTruck) {
        ASSERT_TRUE(truck) << c.what;
        EXPECT_EQ(truck->name(), c.expectTruck);
    } else {
        // An object that was found but refused, such as 'Asphalt', must not be left behind as the
        // truck.
        EXPECT_FALSE(truck) << c.what;
    }
}

// WheelCar appears twice: it can be driven without a chassis, but naming an input source makes the
// run fail, because the source is set on the VehicleChassis.
INSTANTIATE_TEST_SUITE_P(
    Table, DriveVehicleTest,
    ::testing::Values(
        VehicleCase{"the truck by name", R"({ "vehicle": "StarterTruck", "end": 1 })", true, "truck 'StarterTruck'", "StarterTruck"},
        VehicleCase{"an object without a drivetrain", R"({ "vehicle": "BoxTrailer", "end": 1 })", true,
                    "rpm -, gear -, throttle 0.00, brake 0.00, fuel -", "BoxTrailer"},
        VehicleCase{"a name no object carries", R"({ "vehicle": "NoSuchCar", "end": 1 })", false,
                    "no object named 'NoSuchCar'", nullptr},
        VehicleCase{"a car without a chassis or drivetrain", R"({ "vehicle": "WheelCar", "end": 1 })", true,
                    "rpm -, gear -, throttle 0.00, brake 0.00, fuel -", "WheelCar"},
        VehicleCase{"a source for a car without a chassis", R"({ "vehicle": "WheelCar", "source": "Keyboard", "end": 1 })",
                    false, "'WheelCar' has no VehicleChassis", nullptr},
        VehicleCase{"an object without a body", R"({ "vehicle": "Asphalt", "end": 1 })", false,
                    "'Asphalt' has no Rigidbody", nullptr}));

}  // namespace
}  // namespace longhaul::test
