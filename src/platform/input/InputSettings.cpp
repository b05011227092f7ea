/*
 * Reads named axes from a JSON file and registers them with Input. Control runs from
 * ApplyContentSettings through Apply to Load, which checks the file's outer shape and hands each
 * list entry to ReadAxis. Problems are handled at two levels: a wrong outer shape rejects the
 * whole file, while a bad entry is logged and skipped so that the rest still take effect. Nothing
 * reaches Input until the whole file has been read.
 */
#include "platform/input/InputSettings.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/input/KeyCodeNames.h"
#include "platform/io/Application.h"
#include "platform/io/Debug.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// The match is exact, including upper and lower case; anything else gives no value, which ReadAxis
// reports as a problem.
std::optional<AxisType> AxisTypeFromName(const std::string& name) {
    if (name == "KeyOrMouseButton") return AxisType::KeyOrMouseButton;
    if (name == "MouseMovement") return AxisType::MouseMovement;
    if (name == "Analog") return AxisType::Analog;
    return std::nullopt;
}

// Reads one entry into `axis`; on a bad field returns its name and the problem.
std::optional<std::pair<std::string, std::string>> ReadAxis(const Json& e, InputAxis& axis) {
    using Problem = std::pair<std::string, std::string>;
    // The name is read before the other fields so that a later problem can be reported with it.
    // When the name itself is bad, axis.name stays empty, and Load then identifies the entry by
    // its index.
    if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty()) {
        return Problem{"name", "not a text"};
    }
    axis.name = e["name"].get<std::string>();
    // Walking over the fields present, rather than asking for the known ones, is what catches
    // misspelled names. The first problem ends the reading, so an entry reports one at a time.
    for (auto f = e.begin(); f != e.end(); ++f) {
        const std::string& key = f.key();
        const Json& v = f.value();
        if (key == "name") continue;
        if (key == "negativeButton" || key == "positiveButton" || key == "altNegativeButton" ||
            key == "altPositiveButton" || key == "controllerButton") {
            if (!v.is_string()) return Problem{key, "not a key name"};
            const std::optional<KeyCode> code = KeyCodeFromName(v.get<std::string>());
            if (!code) return Problem{key, "unknown key name \"" + v.get<std::string>() + "\""};
            // altPositiveButton is what remains when no other name matches. A new button field
            // added to the condition above needs its own case here, or it would overwrite that
            // slot.
            KeyCode& slot = key == "negativeButton"    ? axis.negativeButton
                            : key == "positiveButton"  ? axis.positiveButton
                            : key == "altNegativeButton" ? axis.altNegativeButton
                            : key == "controllerButton"  ? axis.controllerButton
                                                         : axis.altPositiveButton;
            slot = *code;
        } else if (key == "gravity" || key == "dead" || key == "sensitivity") {
            if (!v.is_number()) return Problem{key, "not a number"};
            const float number = v.get<float>();
            // A negative gravity or sensitivity would make the smoothing step move away from its
            // target. Zero is allowed: with gravity 0, an axis keeps its value after its keys are
            // released.
            if (!std::isfinite(number) || number < 0.0f) return Problem{key, "not a finite number of 0 or more"};
            (key == "gravity" ? axis.gravity : key == "dead" ? axis.dead : axis.sensitivity) = number;
        } else if (key == "snap" || key == "invert") {
            if (!v.is_boolean()) return Problem{key, "not true or false"};
            (key == "snap" ? axis.snap : axis.invert) = v.get<bool>();
        } else if (key == "type") {
            // A type that is not text ends up as no value too, so it gets the same message as an
            // unknown name.
            const std::optional<AxisType> type = v.is_string() ? AxisTypeFromName(v.get<std::string>()) : std::nullopt;
            if (!type) return Problem{key, "not KeyOrMouseButton, MouseMovement or Analog"};
            axis.type = *type;
        } else if (key == "axis") {
            // The number has to be written as an integer: 2 is accepted, 2.0 is not.
            if (!v.is_number_integer()) return Problem{key, "not a whole number"};
            axis.axis = v.get<int>();
        } else {
            return Problem{key, "unknown field"};
        }
    }
    // Checked after the loop because the rule needs two fields together, and the type may not have
    // been read yet when the axis number is.
    if (axis.type == AxisType::MouseMovement && (axis.axis < 0 || axis.axis > 2)) {
        return Problem{"axis", "a mouse axis is 0, 1 or 2"};
    }
    return std::nullopt;
}

}  // namespace

// The file:
//   { "type": "InputSettings",
//     "fields": { "axes": [ { "name": "Brake", "positiveButton": "S", "altPositiveButton": "DownArrow",
//                             "gravity": 3, "sensitivity": 3, "dead": 0.001, "snap": false,
//                             "invert": false, "type": "KeyOrMouseButton", "axis": 0,
//                             "controllerButton": "JoystickButton0" }, ... ] } }
// Keys are KeyCode names; fields left out keep InputAxis's defaults.
bool InputSettings::Load(const std::filesystem::path& file, std::vector<InputAxis>& out) {
    // Logs the problem and returns false, so each check on the file as a whole can report and
    // leave in one statement.
    auto fail = [&](const std::string& problem) {
        Debug::LogError("The input settings " + file.string() + " are not used: " + problem);
        return false;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("the file cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns off parse exceptions; broken text comes back as a discarded value,
    // which the next line tests.
    const Json j = Json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    // The keys are tested with contains before they are indexed, as operator[] on a const object
    // requires an existing key. With both present, a size of 2 means there is no other top-level
    // field.
    if (!j.contains("type") || j["type"] != "InputSettings" || !j.contains("fields") || !j["fields"].is_object() ||
        j.size() != 2) {
        return fail("an input settings file holds { \"type\": \"InputSettings\", \"fields\": { ... } }");
    }
    const Json& fields = j["fields"];
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key() != "axes") return fail(it.key() + ": unknown field");
    }
    // An empty list passes: Load then succeeds and gives no axes.
    if (!fields.contains("axes") || !fields["axes"].is_array()) return fail("axes: not a list");

    std::vector<InputAxis> axes;
    const Json& list = fields["axes"];
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& e = list[i];
        const std::string entry = "axes[" + std::to_string(i) + "]";
        if (!e.is_object()) {
            Debug::LogError("The input settings " + file.string() + ": " + entry + " is not an object; it is skipped");
            continue;
        }
        // A new axis for each entry, so omitted fields get the defaults and not values from the
        // entry before.
        InputAxis axis;
        if (const auto problem = ReadAxis(e, axis)) {
            // Gives a label such as axes[3] "Brake", or just axes[3] when no name was read.
            const std::string who = axis.name.empty() ? entry : entry + " \"" + axis.name + "\"";
            Debug::LogError("The input settings " + file.string() + ": axis " + who + ": " + problem->first + ": " +
                            problem->second + "; the axis is skipped");
            continue;
        }
        axes.push_back(std::move(axis));
    }
    // The caller's list is replaced, not extended, and only on success; after a failure it is as
    // it was. Success includes files in which some or all entries were skipped.
    out = std::move(axes);
    return true;
}

// Axes that the file does not name stay as they are. If a name occurs twice in the file, the later
// entry wins, because ConfigureAxis replaces by name.
bool InputSettings::Apply(const std::filesystem::path& file) {
    std::vector<InputAxis> axes;
    if (!Load(file, axes)) return false;
    for (InputAxis& axis : axes) {
        // Copied because the axis is moved into the call, and the handler below still needs the
        // name.
        const std::string name = axis.name;
        // Caught per axis, so one refusal does not keep the following axes from being configured;
        // the result stays true.
        try {
            Input::ConfigureAxis(std::move(axis));
        } catch (const std::invalid_argument& e) {
            Debug::LogError("The input settings " + file.string() + ": axis \"" + name + "\": " + e.what());
        }
    }
    return true;
}

// If the file does not exist, this logs an error and returns false, and the axes already set up
// remain in use.
bool InputSettings::ApplyContentSettings() {
    return Apply(std::filesystem::path(Application::streamingAssetsPath()) / "config" / "Input.asset.json");
}

}  // namespace engine
