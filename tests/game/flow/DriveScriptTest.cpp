#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "game/core/SettingsStore.h"
#include "game/events/UIEvents.h"
#include "game/flow/DriveScript.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/input/Input.h"
#include "platform/input/InputSettings.h"
#include "platform/io/Screen.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

class DriveScriptTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_TRUE(InputSettings::ApplyContentSettings());
        InputAxis pedal;
        pedal.name = "Pedal";
        pedal.type = AxisType::Analog;
        Input::ConfigureAxis(pedal);
    }
    std::filesystem::path Write(const std::string& text, const char* name = "drive.json") const {
        const auto file = dataDir() / name;
        std::ofstream(file) << text;
        return file;
    }
    // A script of one step after a valid one at 0.
    static std::string OneStep(const std::string& step) {
        return R"({ "end": 10, "steps": [ { "at": 0, "call": "PressThrottle" }, )" + step + " ] }";
    }
};

TEST_F(DriveScriptTest, ReadsTheTopLevelAndEveryStepKind) {
    std::string error;
    const auto script = ReadDriveScript(Write(R"({ "source": "Tilt", "trailer": true, "trailerCargo": 24500, "end": 60.0,
        "steps": [ { "at": 0.00, "raise": "UIEvents.OnEngineStartPressed" },
                   { "at": 1.50, "raise": "UIEvents.OnEngineStartReleased" },
                   { "at": 2.00, "call": "PressThrottle" },
                   { "at": 6.00, "call": "SetSteer", "value": -0.5 },
                   { "at": 9.00, "call": "ReleaseThrottle" },
                   { "at": 9.00, "call": "PressBrake" },
                   { "at": 9.02, "keys": { "W": true, "LeftArrow": false } },
                   { "at": 9.02, "axis": { "Pedal": 1.5 } },
                   { "at": 9.04, "mouse": { "position": [ 400, 300 ], "left": true } },
                   { "at": 9.04, "touches": [ { "id": 3, "position": [ 10, 20 ], "phase": "Began" } ] },
                   { "at": 9.04, "gyro": [ 0.0, 0.0, 0.0, 1.0 ] },
                   { "at": 9.06, "orientation": "Portrait" },
                   { "at": 9.06, "raise": "UIEvents.OnControlValueChanged", "args": [ 1, 1.0 ] } ] })"),
                                        error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->source, "Tilt");
    EXPECT_TRUE(script->trailer);
    EXPECT_FLOAT_EQ(script->trailerCargo, 24500.0f);
    EXPECT_FLOAT_EQ(script->end, 60.0f);
    ASSERT_EQ(script->steps.size(), 13u);
    EXPECT_FLOAT_EQ(script->steps[1].at, 1.5f);
    EXPECT_EQ(script->steps[6].kind, "keys");

    // Fed to a mobile source: the operations reach it, the events reach it through its hub.
    GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
    SettingsStore::GetInstance();
    auto truck = GameObject::Create("Truck");
    auto mobile = truck->AddComponent<MobileVehicleInput>();
    DriveTarget target{truck, mobile};
    std::string problem;
    for (const DriveStep& step : script->steps) EXPECT_TRUE(step.apply(target, problem)) << step.kind << ": " << problem;
    EXPECT_FALSE(mobile->starterHeld);  // pressed, then released
    EXPECT_FLOAT_EQ(mobile->throttleValue, 0.0f);
    EXPECT_FLOAT_EQ(mobile->brakeValue, 1.0f);
    EXPECT_FLOAT_EQ(mobile->steerValue, -0.5f);
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Pedal"), 1.0f);
    EXPECT_FLOAT_EQ(Input::mousePosition().x, 400.0f);
    EXPECT_TRUE(Input::GetMouseButton(0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Screen::orientation, ScreenOrientation::Portrait);

    // Without an active source a call does nothing and says so.
    DriveTarget none{truck, {}};
    EXPECT_FALSE(script->steps[2].apply(none, problem));
    EXPECT_NE(problem.find("no active input source"), std::string::npos);
}

TEST_F(DriveScriptTest, BadInputIsRefusedNamingTheFileTheStepAndTheField) {
    struct Row {
        std::string text;
        std::string where;  // expected after the file name
    };
    const Row rows[] = {
        {OneStep(R"({ "at": 0.02, "keys": { "Shift": true } })"), "step 1: keys.Shift: unknown key name"},
        {OneStep(R"({ "at": 0.02, "call": "Fly" })"), "step 1: call: unknown operation"},
        {OneStep(R"({ "at": 0.03, "call": "PressBrake" })"), "step 1: at: not a multiple"},
        {R"({ "end": 10, "steps": [ { "at": 1.0, "call": "PressBrake" }, { "at": 0.5, "call": "PressBrake" } ] })",
         "step 1: at: before the step above it"},
        {OneStep(R"({ "at": -0.02, "call": "PressBrake" })"), "step 1: at: negative"},
        {OneStep(R"({ "at": 0.02, "call": "SetSteer", "value": "left" })"), "step 1: value: not a number"},
        {OneStep(R"({ "at": 0.02, "call": "SetGearIndex", "value": 1.5 })"), "step 1: value: not a whole number"},
        {OneStep(R"({ "at": 0.02, "call": "SetSteer" })"), "step 1: value: missing"},
        {OneStep(R"({ "at": 0.02, "raise": "UIEvents.OnFly" })"), "step 1: raise: unknown event"},
        {OneStep(R"({ "at": 0.02, "raise": "UIEvents.OnControlValueChanged", "args": [ 1 ] })"), "step 1: args:"},
        {OneStep(R"({ "at": 0.02, "axis": { "Throttle": 1.0 } })"), "step 1: axis.Throttle: unknown analog axis"},
        {OneStep(R"({ "at": 0.02, "jump": 1 })"), "step 1: jump: unknown step kind"},
        {OneStep(R"({ "at": 0.02, "call": "PressBrake", "speed": 3 })"), "step 1: speed: unknown field"},
        {OneStep(R"({ "at": 0.02, "orientation": "Sideways" })"), "step 1: orientation:"},
        {R"({ "source": "Joystick", "end": 1, "steps": [] })", "source: unknown source"},
        {R"({ "end": 1, "steps": [], "speed": 3 })", "speed: unknown field"},
        {R"({ "steps": [] })", "end: missing"},
        {R"({ "end": 1, "steps": [ { "at": 2.0, "call": "PressBrake" } ] })", "end: before the last step"},
        {R"({ "end": 1, "steps": [ )", "(file): malformed JSON"},
    };
    for (const Row& row : rows) {
        std::string error;
        const auto file = Write(row.text);
        EXPECT_FALSE(ReadDriveScript(file, error)) << row.text;
        EXPECT_EQ(error.rfind("Drive script " + file.string() + ": " + row.where, 0), 0u) << error;
    }
    std::string error;
    EXPECT_FALSE(ReadDriveScript(dataDir() / "missing.json", error));
    EXPECT_NE(error.find("missing.json: (file): missing or unreadable"), std::string::npos) << error;
}

}  // namespace
}  // namespace longhaul::test
