/*
 * Checks how input axes are set up and read: by code through Input::ConfigureAxis, and from a JSON
 * file through InputSettings::Apply. Tests feed key states or analog values into Input and read
 * them back as raw values, processed values or button states. Key names tie the two together,
 * since files give keys by name, so the name table is checked in both directions first. The
 * remaining tests separate a faulty entry, which is skipped alone, from a faulty file, which is
 * refused whole.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <string>

#include "platform/input/Input.h"
#include "platform/input/InputSettings.h"
#include "platform/input/KeyCodeNames.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class InputSettingsTest : public test::PlatformTest {
protected:
    // Uses the same file name each time, so a later text replaces the earlier one. The stream
    // closes at the end of its statement, before the file is read.
    std::filesystem::path Write(const std::string& text) const {
        const auto file = dataDir() / "Input.asset.json";
        std::ofstream(file) << text;
        return file;
    }
    // Sets no more than name and type; the tests that need inversion or a dead zone change those
    // fields afterwards.
    static InputAxis Analog(std::string name) {
        InputAxis axis;
        axis.name = std::move(name);
        axis.type = AxisType::Analog;
        return axis;
    }
};

TEST_F(InputSettingsTest, KeyNamesMatchTheEnumeratorsBothWays) {
    struct Row {
        const char* name;
        KeyCode code;
    };
    for (const Row& row : {Row{"None", KeyCode::None}, Row{"A", KeyCode::A}, Row{"Alpha7", KeyCode::Alpha7},
                           Row{"Keypad9", KeyCode::Keypad9}, Row{"LeftShift", KeyCode::LeftShift},
                           Row{"F12", KeyCode::F12}, Row{"Mouse2", KeyCode::Mouse2},
                           Row{"JoystickButton19", KeyCode::JoystickButton19}}) {
        ASSERT_TRUE(KeyCodeFromName(row.name).has_value()) << row.name;
        EXPECT_EQ(*KeyCodeFromName(row.name), row.code) << row.name;
        EXPECT_EQ(NameOfKeyCode(row.code), row.name);
    }
    // Near misses: matching is case-sensitive, spaces are not trimmed, a shift key needs its side,
    // and the Alpha digits have no 10.
    for (const char* unknown : {"", "a", "Shift", "Alpha10", "LeftShift "}) {
        EXPECT_FALSE(KeyCodeFromName(unknown).has_value()) << '"' << unknown << '"';
    }
    // A number without a row gives an empty name rather than a failure.
    EXPECT_EQ(NameOfKeyCode(static_cast<KeyCode>(200)), "");

    // Every row round-trips, and names and numbers are unique.
    std::set<std::string_view> names;
    std::set<int> numbers;
    for (const KeyCodeName& row : KeyCodeNames()) {
        EXPECT_EQ(KeyCodeFromName(row.name), row.code) << row.name;
        // insert() reports false in `second` for a value already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_TRUE(numbers.insert(int(row.code)).second) << row.name;
    }
}

TEST_F(InputSettingsTest, AnalogAxisIsClampedHoldsItsValueAndRefusesNonFinite) {
    Input::ConfigureAxis(Analog("Pedal"));
    struct Row {
        float fed, read;
    };
    // Values beyond the range from -1 to 1 are cut to its ends: 1.5 reads as 1 and -3 as -1. The
    // last row leaves the axis at -0.5, which the checks below rely on.
    for (const Row& row : {Row{0.25f, 0.25f}, Row{1.5f, 1.0f}, Row{-3.0f, -1.0f}, Row{-0.5f, -0.5f}}) {
        Input::SetAxisValue("Pedal", row.fed);
        EXPECT_FLOAT_EQ(Input::GetAxisRaw("Pedal"), row.read) << row.fed;
        EXPECT_FLOAT_EQ(Input::GetAxis("Pedal"), row.read) << row.fed;
    }
    Input::BeginFrame(0.02f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Pedal"), -0.5f);  // a stick stays where it was put

    // A refused value logs one error and leaves the axis as it was. NaN needs its own test, since
    // comparisons with it are false and a plain clamp can let it through.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const int before = CountLog(LogType::Error);
        Input::SetAxisValue("Pedal", bad);
        EXPECT_EQ(CountLog(LogType::Error), before + 1);
        EXPECT_FLOAT_EQ(Input::GetAxisRaw("Pedal"), -0.5f);
    }
    // Only analog axes are fed so.
    Input::SetAxisValue("Horizontal", 1.0f);
    Input::SetAxisValue("NoSuchAxis", 1.0f);
    EXPECT_EQ(CountLog(LogType::Error, "no analog axis"), 2);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);

    // An analog value does not fall back by itself, so the reset is what brings it to 0.
    Input::ResetInputAxes();
    EXPECT_FLOAT_EQ(Input::GetAxis("Pedal"), 0.0f);

    EXPECT_EQ(Input::AxisTypeOf("Pedal"), AxisType::Analog);
    EXPECT_EQ(Input::AxisTypeOf("Mouse X"), AxisType::MouseMovement);
    // Asking for the type of an unknown axis gives an empty result, whereas reading its value
    // throws, as a later test shows.
    EXPECT_EQ(Input::AxisTypeOf("NoSuchAxis"), std::nullopt);
}

TEST_F(InputSettingsTest, AnalogAxisAppliesInvertAndDeadZone) {
    InputAxis axis = Analog("Stick");
    axis.invert = true;
    axis.dead = 0.1f;
    Input::ConfigureAxis(axis);
    Input::SetAxisValue("Stick", 0.05f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Stick"), 0.0f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Stick"), -0.05f);
    Input::SetAxisValue("Stick", 0.6f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Stick"), -0.6f);
}

TEST_F(InputSettingsTest, FileEntriesConfigureAxesWithTheirKeysByName) {
    const auto file = Write(R"({ "type": "InputSettings", "fields": { "axes": [
        { "name": "Brake", "positiveButton": "S", "altPositiveButton": "DownArrow", "gravity": 1000,
          "sensitivity": 1000 },
        { "name": "Steer", "negativeButton": "A", "positiveButton": "D", "snap": true, "dead": 0.01 },
        { "name": "Pedal", "type": "Analog" } ] } })");
    ASSERT_TRUE(InputSettings::Apply(file));
    // DownArrow is the alternative key, so this shows that the second key works by itself.
    Input::SetKey(KeyCode::DownArrow, true);
    EXPECT_TRUE(Input::GetButton("Brake"));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Brake"), 1.0f);
    // A is the negative key of Steer, hence -1. Entries without a "type" are driven by keys.
    Input::SetKey(KeyCode::A, true);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Steer"), -1.0f);
    Input::SetAxisValue("Pedal", 0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Pedal"), 0.5f);
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

TEST_F(InputSettingsTest, AControllerButtonHoldsItsButtonBesideTheKeys) {
    const auto file = Write(R"({ "type": "InputSettings", "fields": { "axes": [
        { "name": "GearUp", "positiveButton": "E", "altPositiveButton": "PageUp",
          "controllerButton": "JoystickButton10", "gravity": 1000, "sensitivity": 1000 } ] } })");
    ASSERT_TRUE(InputSettings::Apply(file));
    // Starts a frame before the press, so that the press counts as new in it. The next BeginFrame
    // ends that state, and the release then belongs to the second frame. No time needs to pass for
    // the raw value to be full.
    Input::BeginFrame(0.0f);
    Input::SetKey(KeyCode::JoystickButton10, true);
    EXPECT_TRUE(Input::GetButton("GearUp"));
    EXPECT_TRUE(Input::GetButtonDown("GearUp"));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("GearUp"), 1.0f);
    Input::BeginFrame(0.0f);
    Input::SetKey(KeyCode::JoystickButton10, false);
    EXPECT_FALSE(Input::GetButton("GearUp"));
    EXPECT_TRUE(Input::GetButtonUp("GearUp"));
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

TEST_F(InputSettingsTest, BadEntryIsReportedWithAxisAndFieldAndSkipped) {
    struct Row {
        const char* entry;
        const char* field;
    };
    for (const Row& row : {Row{R"({ "name": "Bad", "positiveButton": "Shift" })", "positiveButton"},
                           Row{R"({ "name": "Bad", "gravity": "fast" })", "gravity"},
                           Row{R"({ "name": "Bad", "sensitivity": -1 })", "sensitivity"},
                           Row{R"({ "name": "Bad", "snap": 1 })", "snap"},
                           Row{R"({ "name": "Bad", "type": "Wheel" })", "type"},
                           Row{R"({ "name": "Bad", "type": "MouseMovement", "axis": 4 })", "axis"},
                           Row{R"({ "name": "Bad", "colour": "red" })", "colour"},
                           Row{R"({ "positiveButton": "A" })", "name"}}) {
        const int errors = CountLog(LogType::Error);
        // The log is not cleared between rows, so all three counts are compared as differences.
        // The colons around the field name keep a mere mention of the word from counting.
        const int naming = CountLog(LogType::Error, std::string(": ") + row.field + ": ");
        const int bad = CountLog(LogType::Error, "\"Bad\"");
        // Releases the key held by the previous row; otherwise "Good" could read as pressed
        // without this row's press.
        Input::SetKey(KeyCode::G, false);
        const auto file = Write(std::string(R"({ "type": "InputSettings", "fields": { "axes": [ )") + row.entry +
                                R"(, { "name": "Good", "positiveButton": "G" } ] } })");
        // Apply still succeeds with a bad entry in the list, and the good entry after it must take
        // effect.
        ASSERT_TRUE(InputSettings::Apply(file)) << row.entry;
        EXPECT_EQ(CountLog(LogType::Error), errors + 1) << row.entry;
        EXPECT_EQ(CountLog(LogType::Error, std::string(": ") + row.field + ": "), naming + 1) << row.entry;
        // The entry without a name has no "Bad" to report.
        if (std::string(row.field) != "name") {
            EXPECT_EQ(CountLog(LogType::Error, "\"Bad\""), bad + 1) << row.entry;
        }
        // The throw shows that no axis was made, not even one with the faulty field left at its
        // default.
        EXPECT_THROW(Input::GetAxis("Bad"), std::invalid_argument) << row.entry;
        Input::SetKey(KeyCode::G, true);
        EXPECT_TRUE(Input::GetButton("Good")) << row.entry;
    }
}

// Here the fault is in the frame around the entries: no JSON, an array on top, no fields, another
// type, axes that are not an array, or an unknown field. Each gives one error and a false result.
TEST_F(InputSettingsTest, MalformedFileAppliesNothing) {
    for (const char* text : {"", "[]", "{ \"type\": \"InputSettings\" }",
                             R"({ "type": "Other", "fields": { "axes": [] } })",
                             R"({ "type": "InputSettings", "fields": { "axes": {} } })",
                             R"({ "type": "InputSettings", "fields": { "axes": [], "extra": 1 } })"}) {
        const int before = CountLog(LogType::Error);
        EXPECT_FALSE(InputSettings::Apply(Write(text))) << text;
        EXPECT_EQ(CountLog(LogType::Error), before + 1) << text;
    }
    // A missing file also returns false; its log lines are not checked.
    EXPECT_FALSE(InputSettings::Apply(dataDir() / "missing.json"));
}

}  // namespace
}  // namespace engine
