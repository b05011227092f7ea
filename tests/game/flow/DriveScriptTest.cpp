// Drive scripts: what the reader accepts, what it refuses (with the file, the step and the field),
// and the headless run that plays them on the test ground.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "DriveHarnessFixture.h"
#include "game/core/SettingsStore.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/input/Input.h"
#include "platform/io/PlayerPrefs.h"

namespace longhaul::test {
namespace {

using DriveScriptTest = DriveHarnessTest;

// Both files are read straight from the asset folder, with no run. The failed read is an ASSERT
// because the lines after it dereference the optional, so the first unreadable script ends the
// test with the reader's own message.
TEST_F(DriveScriptTest, TheExampleScriptsAreReadWithEveryStep) {
    for (const char* file : {"drive/pull-away.json", "drive/loaded-ramp.json"}) {
        std::string error;
        std::optional<DriveScript> script = DriveScriptReader::Read(Asset(file), error);
        ASSERT_TRUE(script) << error;
        EXPECT_GT(script->end, 0.0) << file;
        EXPECT_GE(script->steps.size(), 5u) << file;
        // The source is optional, so it is compared with a wrapped string: a script that names no
        // source then fails as a mismatch instead of being dereferenced while empty.
        EXPECT_EQ(script->source, std::optional<std::string>("Tilt")) << file;
    }
    std::string error;
    // The loop's scripts are gone after each pass, so the ramp script is read once more for the
    // two fields that are checked on it alone.
    std::optional<DriveScript> loaded = DriveScriptReader::Read(Asset("drive/loaded-ramp.json"), error);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->trailer);
    EXPECT_FLOAT_EQ(loaded->trailerCargo, 24500.0f);
}

// Every shipped script names the scene it is written for: the test ground's by its name, the
// career's by the game scene's.
TEST_F(DriveScriptTest, EveryShippedScriptNamesItsScene) {
    int scripts = 0;
    // The walk is recursive because scripts also lie in subfolders, such as drive/career.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Asset("drive"))) {
        // The walk yields folders as well as files; the extension check drops them before the
        // reader is called.
        if (entry.path().extension() != ".json") continue;
        ++scripts;
        std::string error;
        std::optional<DriveScript> script = DriveScriptReader::Read(entry.path(), error);
        ASSERT_TRUE(script) << error;
        // A missing scene has to stop the test here, since the next check dereferences it.
        ASSERT_TRUE(script->scene) << entry.path();
        EXPECT_TRUE(*script->scene == "TestGround" || *script->scene == DriveScriptReader::kCareerScene)
            << entry.path() << ": " << *script->scene;
    }
    // Without this floor a walk that finds no script would pass with nothing checked. New scripts
    // need no change here, but taking the folder below eight does.
    EXPECT_GE(scripts, 8);
}

// The largest numbers of the range are taken as they stand.
TEST_F(DriveScriptTest, NumbersAtTheEdgeOfTheirRangeAreTaken) {
    // The limits themselves are accepted: 100000 either way for a move or a waypoint and -10000
    // for a call value. The refusal table holds the other side, such as a move of -2e5. All three
    // steps stand at time 0, so equal times count as being in order.
    const DriveScript script = Script(R"({ "source": "Tilt", "end": 1, "steps": [
        { "at": 0, "move": [100000, -100000, 0] },
        { "at": 0, "call": "SetSteer", "value": -10000 },
        { "at": 0, "waypoint": [-100000, 0, 100000], "speed": 20, "radius": 5 } ] })");
    // The next line indexes step 2 and dereferences its waypoint, so a wrong count must end the
    // test first.
    ASSERT_EQ(script.steps.size(), 3u);
    EXPECT_FLOAT_EQ(script.steps[2].waypoint->point.x, -100000.0f);
}

// Also shows that a script needs no steps: an end time alone is enough to be read.
TEST_F(DriveScriptTest, TheVehicleFieldNamesTheObjectToDrive) {
    EXPECT_EQ(Script(R"({ "vehicle": "Car", "end": 1 })").vehicle, std::optional<std::string>("Car"));
    // Leaving the field out gives an empty optional. That differs from an empty name, which the
    // refusal table expects to be an error.
    EXPECT_FALSE(Script(R"({ "end": 1 })").vehicle);
}

// The run's steering setting holds for the process and leaves the player's preference alone.
TEST_F(DriveScriptTest, TheSteeringModeIsSetForTheRunWithoutWritingThePreference) {
    // 2 is the edge of what is accepted, as the refusal table turns down 3. This line and the next
    // only read the field; the run below is what applies a mode.
    EXPECT_EQ(Script(R"({ "steeringMode": 2, "end": 1 })").steeringMode, std::optional<int>(2));
    EXPECT_FALSE(Script(R"({ "end": 1 })").steeringMode);
    const Run run = Play(Script(R"({ "source": "Tilt", "steeringMode": 1, "end": 0.1 })"));
    EXPECT_TRUE(run.complete);
    EXPECT_EQ(SettingsStore::GetSteeringMode(), 1);
    // This asks whether the key exists, not what it holds, so it relies on the test starting
    // without a stored steering mode.
    EXPECT_FALSE(PlayerPrefs::HasKey(SettingsStore::kSteeringModeKey));
}

// Every step kind is read, and its step feeds the platform input or the source.
TEST_F(DriveScriptTest, EveryStepKindIsReadAndFeedsItsInput) {
    // The order of the steps matters to the checks below, which go by index: the raise is step 6
    // and is kept apart. The times 0.02 and 0.04 lie on the fixed step, where 0.03 would be
    // refused.
    const DriveScript script = Script(R"({ "end": 1, "steps": [
        { "at": 0, "keys": { "W": true, "Space": false } },
        { "at": 0, "mouse": { "position": [640, 360], "buttons": { "1": true } } },
        { "at": 0, "touches": [ { "id": 3, "position": [10, 20], "phase": "Moved" } ] },
        { "at": 0, "gyro": [0, 90, 0] },
        { "at": 0, "orientation": "LandscapeRight" },
        { "at": 0.02, "call": "SetSteer", "value": -0.5 },
        { "at": 0.04, "raise": "UIEvents.OnEngineStartPressed" } ] })");
    ASSERT_EQ(script.steps.size(), 7u);
    std::vector<std::string> kinds;
    for (const DriveStep& s : script.steps) kinds.push_back(s.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"keys", "mouse", "touches", "gyro", "orientation", "call", "raise"}));
    // No session runs here. Each step is applied by hand to this target, so the steps' times play
    // no part and the effects can be read directly from the input and the component.
    DriveTarget target;
    target.truck = GameObject::Create("Truck");
    Ref<MobileVehicleInput> tilt = target.truck->AddComponent<MobileVehicleInput>();
    // The source is the same component the test holds in tilt, which is how the effect of the
    // SetSteer call can be read back from steerValue.
    target.source = tilt;
    std::string error;
    // Stops before step 6, the raise, which is expected to fail. The index in the message tells
    // which kind did not apply.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(script.steps[i].apply(target, error)) << i << ": " << error;
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    EXPECT_TRUE(Input::GetMouseButton(1));
    // The script gives two numbers and the platform reports three, with z at 0.
    EXPECT_EQ(Input::mousePosition(), Vector3(640, 360, 0));
    // GetTouch(0) needs a touch to be there. The 0 is a place in the list, while the 3 checked
    // next is the finger's id from the script.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::deviceOrientation(), engine::DeviceOrientation::LandscapeRight);
    EXPECT_FLOAT_EQ(tilt->steerValue, -0.5f);
    // Without its hub a raise fails its step and says so.
    EXPECT_FALSE(script.steps[6].apply(target, error));
    EXPECT_NE(error.find("UIEvents"), std::string::npos) << error;

    // The axis has to be configured before the script text is read, because the reader refuses
    // axis names it doesn't know, as the "Warp" row of the refusal table shows. It also refuses an
    // axis fed by keys, hence the analog type.
    InputAxis pedal;
    pedal.name = "TestPedal";
    pedal.type = engine::AxisType::Analog;
    Input::ConfigureAxis(pedal);
    const DriveScript axis = Script(R"({ "end": 1, "steps": [ { "at": 0, "axis": { "TestPedal": 0.5 } } ] })");
    ASSERT_EQ(axis.steps.size(), 1u);
    EXPECT_TRUE(axis.steps[0].apply(target, error)) << error;
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("TestPedal"), 0.5f);
}

// One row of the refusal table. The strings are literals, so nothing here owns or frees them. The
// description serves both as the failure message and, with other characters turned into
// underscores, as the test's name, so it must stay unique among the rows.
struct BadScript {
    const char* what;
    const char* text;  // null: the file is missing
    const char* field;  // the error names this field (with the step's place when in a step)
};

// Joins the harness, which supplies the data folder, with the parameter interface, so that one
// test body runs once for each row.
class DriveScriptRefusalTest : public DriveHarnessTest, public ::testing::WithParamInterface<BadScript> {};

// Writes the row's text to a file, reads it back through the file reader and checks the shape of
// the message: the file's path first, then the field somewhere after it, all on one line.
TEST_P(DriveScriptRefusalTest, IsRefusedWithTheFileTheStepAndTheField) {
    const BadScript& c = GetParam();
    const std::filesystem::path file = dataDir() / "bad-script.json";
    // A null text writes nothing, which is how the missing file row works. Otherwise the temporary
    // stream is destroyed at the end of this statement, so the text is flushed and the file closed
    // before the reader opens it.
    if (c.text) std::ofstream(file) << c.text;
    std::string error;
    EXPECT_FALSE(DriveScriptReader::Read(file, error)) << c.what;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test and not a search through the whole message.
    EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
    // The field is matched as a fragment, so a row may give as much of the message as it cares
    // about: "step 0: " for two kinds in one step, or "step 1: at: a key given twice" where the
    // reason matters too.
    EXPECT_NE(error.find(c.field), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Steps are counted from 0 in the messages, so a fault in the second step reads "step 1". A new
// row should be wrong in one respect only; with two, the reader could name the other field and the
// row would fail. Rows about calls and waypoints give a source, because the operations allowed
// depend on it.
INSTANTIATE_TEST_SUITE_P(
    Table, DriveScriptRefusalTest,
    ::testing::Values(
        BadScript{"unknown key name", R"({ "end": 10, "steps": [ { "at": 0, "keys": { "Wheel": true } } ] })",
                  "step 0: keys.Wheel"},
        BadScript{"unknown operation", R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "call": "Fly" } ] })",
                  "step 0: call"},
        BadScript{"time off the fixed step",
                  R"({ "end": 10, "steps": [ { "at": 0, "keys": { "W": true } }, { "at": 0.03, "keys": { "W": false } } ] })",
                  "step 1: at"},
        BadScript{"steps out of order",
                  R"({ "end": 10, "steps": [ { "at": 1.0, "keys": { "W": true } }, { "at": 0.5, "keys": { "W": false } } ] })",
                  "step 1: at"},
        BadScript{"missing file", nullptr, "(file)"},
        BadScript{"malformed JSON", R"({ "end": 10, "steps": [ )", "(file)"},
        BadScript{"negative time", R"({ "end": 10, "steps": [ { "at": -0.02, "keys": { "W": true } } ] })", "step 0: at"},
        BadScript{"unknown top field", R"({ "end": 10, "speed": 3 })", "speed"},
        BadScript{"unknown source", R"({ "source": "Joystick", "end": 10 })", "source"},
        BadScript{"vehicle name not a string", R"({ "vehicle": 3, "end": 10 })", "vehicle"},
        BadScript{"empty vehicle name", R"({ "vehicle": "", "end": 10 })", "vehicle"},
        BadScript{"steering mode out of range", R"({ "steeringMode": 3, "end": 10 })", "steeringMode"},
        BadScript{"steering mode not whole", R"({ "steeringMode": 0.5, "end": 10 })", "steeringMode"},
        BadScript{"unknown step kind", R"({ "end": 10, "steps": [ { "at": 0, "jump": true } ] })", "step 0: jump"},
        BadScript{"unknown field of a kind", R"({ "end": 10, "steps": [ { "at": 0, "keys": { "W": true }, "value": 1 } ] })",
                  "step 0: value"},
        BadScript{"two kinds in one step", R"({ "end": 10, "steps": [ { "at": 0, "keys": { "W": true }, "gyro": [0, 0, 0] } ] })",
                  "step 0: "},
        BadScript{"unknown axis", R"({ "end": 10, "steps": [ { "at": 0, "axis": { "Warp": 1 } } ] })", "step 0: axis.Warp"},
        BadScript{"axis fed by keys", R"({ "end": 10, "steps": [ { "at": 0, "axis": { "Steer": 1 } } ] })", "step 0: axis.Steer"},
        BadScript{"unknown event", R"({ "end": 10, "steps": [ { "at": 0, "raise": "UIEvents.OnTakeOff" } ] })", "step 0: raise"},
        BadScript{"operation of another source",
                  R"({ "source": "Touch", "end": 10, "steps": [ { "at": 0, "call": "ToggleClutch" } ] })", "step 0: call"},
        BadScript{"value of the wrong type", R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "call": "SetSteer", "value": "left" } ] })",
                  "step 0: value"},
        BadScript{"missing value", R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "call": "SetSteer" } ] })",
                  "step 0: value"},
        BadScript{"argument of the wrong type",
                  R"({ "end": 10, "steps": [ { "at": 0, "raise": "UIEvents.OnControlValueChanged", "args": [1, true] } ] })",
                  "step 0: args[1]"},
        BadScript{"wrong type of a flag", R"({ "end": 10, "trailer": "yes" })", "trailer"},
        BadScript{"waypoint radius of 0",
                  R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "waypoint": [0, 0, 50], "speed": 20, "radius": 0 } ] })",
                  "step 0: radius"},
        BadScript{"negative waypoint radius",
                  R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "waypoint": [0, 0, 50], "speed": 20, "radius": -3 } ] })",
                  "step 0: radius"},
        BadScript{"waypoint speed of 0",
                  R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "waypoint": [0, 0, 50], "speed": 0, "radius": 5 } ] })",
                  "step 0: speed"},
        BadScript{"negative waypoint speed",
                  R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "waypoint": [0, 0, 50], "speed": -20, "radius": 5 } ] })",
                  "step 0: speed"},
        BadScript{"waypoint without speed",
                  R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "waypoint": [0, 0, 50], "radius": 5 } ] })",
                  "step 0: speed"},
        BadScript{"waypoint without radius",
                  R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "waypoint": [0, 0, 50], "speed": 20 } ] })",
                  "step 0: radius"},
        BadScript{"waypoint of two numbers",
                  R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "waypoint": [0, 50], "speed": 20, "radius": 5 } ] })",
                  "step 0: waypoint"},
        BadScript{"waypoint timeout of 0",
                  R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "waypoint": [0, 0, 50], "speed": 20, "radius": 5, "timeout": 0 } ] })",
                  "step 0: timeout"},
        BadScript{"waypoint speed of the wrong type",
                  R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "waypoint": [0, 0, 50], "speed": "fast", "radius": 5 } ] })",
                  "step 0: speed"},
        BadScript{"waypoint on a source without pedals",
                  R"({ "source": "Keyboard", "end": 10, "steps": [ { "at": 0, "waypoint": [0, 0, 50], "speed": 20, "radius": 5 } ] })",
                  "step 0: waypoint"},
        // Numbers that read as finite doubles but put the truck at infinity or feed no control.
        BadScript{"move to the end of the range", R"({ "end": 10, "steps": [ { "at": 0, "move": [1e308, 0, 0] } ] })",
                  "step 0: move[0]"},
        BadScript{"move of 200 km", R"({ "end": 10, "steps": [ { "at": 0, "move": [0, 0, -2e5] } ] })", "step 0: move[2]"},
        BadScript{"waypoint at the end of the range",
                  R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "waypoint": [0, 1e308, 0], "speed": 20, "radius": 5 } ] })",
                  "step 0: waypoint[1]"},
        BadScript{"call value at the top of the range",
                  R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "call": "SetSteer", "value": 1e308 } ] })",
                  "step 0: value"},
        BadScript{"call value at the bottom of the range",
                  R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "call": "SetThrottle", "value": -1e308 } ] })",
                  "step 0: value"},
        BadScript{"event argument out of range",
                  R"({ "end": 10, "steps": [ { "at": 0, "raise": "UIEvents.OnSpeedHoldSet", "args": [1e300] } ] })",
                  "step 0: args[0]"},
        BadScript{"mouse far off the screen",
                  R"({ "end": 10, "steps": [ { "at": 0, "mouse": { "position": [1e30, 0] } } ] })", "step 0: mouse.position[0]"},
        BadScript{"touch far off the screen",
                  R"({ "end": 10, "steps": [ { "at": 0, "touches": [ { "id": 0, "position": [0, -1e9], "phase": "Began" } ] } ] })",
                  "step 0: touches[0].position[1]"},
        BadScript{"gyro angle out of range", R"({ "end": 10, "steps": [ { "at": 0, "gyro": [0, 1e40, 0] } ] })", "step 0: gyro[1]"},
        // A key given twice would be settled silently by keeping the last.
        BadScript{"top field given twice", R"({ "end": 10, "end": 20 })", "end: a key given twice"},
        BadScript{"step time given twice",
                  R"({ "end": 10, "steps": [ { "at": 0, "keys": { "W": true } }, { "at": 0, "at": 1, "keys": { "W": false } } ] })",
                  "step 1: at: a key given twice"},
        BadScript{"key name given twice", R"({ "end": 10, "steps": [ { "at": 0, "keys": { "W": true, "W": false } } ] })",
                  "step 0: keys.W: a key given twice"},
        BadScript{"touch field given twice",
                  R"({ "end": 10, "steps": [ { "at": 0, "touches": [ { "id": 0 }, { "id": 1, "id": 2 } ] } ] })",
                  "step 0: touches[1].id: a key given twice"},
        BadScript{"empty scene name", R"({ "scene": "", "end": 10 })", "scene"},
        BadScript{"wrong type in a later step",
                  R"({ "source": "Tilt", "end": 10, "steps": [ { "at": 0, "call": "PressThrottle" },
                      { "at": 0.5, "call": "SetSteer", "value": [1] } ] })",
                  "step 1: value"}),
    [](const ::testing::TestParamInfo<BadScript>& info) {
        // Test names may hold only letters, digits and underscores, so "waypoint speed of 0"
        // becomes "waypoint_speed_of_0". Two descriptions that differ only in punctuation would
        // collide. The cast is needed because isalnum is undefined for negative char values.
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

}  // namespace
}  // namespace longhaul::test
