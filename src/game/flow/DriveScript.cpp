#include "game/flow/DriveScript.h"

#include <any>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/core/Messages.h"
#include "platform/input/Input.h"
#include "platform/input/KeyCodeNames.h"
#include "platform/io/Screen.h"

namespace longhaul {
namespace {

using Json = nlohmann::json;

struct Problem {
    std::string field;
    std::string text;
};
using Result = std::optional<Problem>;

Result Bad(std::string field, std::string text) { return Problem{std::move(field), std::move(text)}; }

bool FiniteNumber(const Json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

Result ReadXY(const Json& v, const std::string& field, Vector3& out) {
    if (!v.is_array() || v.size() != 2 || !FiniteNumber(v[0]) || !FiniteNumber(v[1])) {
        return Bad(field, "not two finite numbers [x, y]");
    }
    out = Vector3(v[0].get<float>(), v[1].get<float>(), 0.0f);
    return std::nullopt;
}

// ---- arguments of operations and events ----

enum class Arg { Float, Int, Bool };

const char* ArgName(Arg a) { return a == Arg::Float ? "a number" : a == Arg::Int ? "a whole number" : "true or false"; }

bool Fits(Arg a, const Json& v) {
    switch (a) {
        case Arg::Float: return FiniteNumber(v);
        case Arg::Int: return v.is_number_integer();
        case Arg::Bool: return v.is_boolean();
    }
    return false;
}

std::any ToAny(Arg a, const Json& v) {
    switch (a) {
        case Arg::Float: return v.get<float>();
        case Arg::Int: return v.get<int>();
        case Arg::Bool: return v.get<bool>();
    }
    return {};
}

// The operations of the input sources that a `call` reaches, with their argument.
struct Operation {
    std::string_view name;
    std::optional<Arg> arg;
};
constexpr Operation kOperations[] = {
    {"PressThrottle", {}},          {"SetThrottle", Arg::Float},  {"ReleaseThrottle", {}},
    {"PressBrake", {}},             {"ReleaseBrake", {}},         {"SteerLeft", {}},
    {"SteerRight", {}},             {"SetSteer", Arg::Float},     {"ReleaseSteer", {}},
    {"SetHandbrake", Arg::Float},   {"SetClutch", Arg::Float},    {"ToggleClutch", {}},
    {"SetGearIndex", Arg::Int},     {"SetForward", Arg::Bool},    {"ResetControls", {}},
    {"PressStarter", {}},           {"ReleaseStarter", {}},       {"StallEngine", {}},
    {"ChangeDirectionAfterDelay", Arg::Bool},
};

// ---- hub events a `raise` reaches ----

using Raise = std::function<bool(const Json& args, std::string& problem)>;

template <class Hub>
constexpr const char* kHubName = "";
template <>
constexpr const char* kHubName<UIEvents> = "UIEvents";
template <>
constexpr const char* kHubName<TruckEvents> = "TruckEvents";
template <>
constexpr const char* kHubName<GameEvents> = "GameEvents";

// Fires the event on the scene's hub; a scene without the hub fails the step.
template <class Hub, class Fire>
Raise On(Fire fire) {
    return [fire](const Json& args, std::string& problem) {
        const Ref<Hub> hub = Hub::GetInstance();
        if (!hub) {
            problem = std::string("no ") + kHubName<Hub> + " hub in the scene";
            return false;
        }
        fire(*hub, args);
        return true;
    };
}

struct HubEventRow {
    std::string_view name;
    std::vector<Arg> args;
    Raise raise;
};

HudControlId ControlId(const Json& args) { return static_cast<HudControlId>(args[0].get<int>()); }

const std::vector<HubEventRow>& HubEvents() {
    using U = UIEvents;
    using T = TruckEvents;
    using G = GameEvents;
    using J = const Json&;
    static const std::vector<HubEventRow> rows{
        {"UIEvents.OnEngineStartPressed", {}, On<U>([](U& h, J) { h.RaiseOnEngineStartPressed(); })},
        {"UIEvents.OnEngineStartReleased", {}, On<U>([](U& h, J) { h.RaiseOnEngineStartReleased(); })},
        {"UIEvents.OnEngineStopPressed", {}, On<U>([](U& h, J) { h.RaiseOnEngineStopPressed(); })},
        {"UIEvents.OnSteeringModeA", {}, On<U>([](U& h, J) { h.RaiseOnSteeringModeA(); })},
        {"UIEvents.OnSteeringModeB", {}, On<U>([](U& h, J) { h.RaiseOnSteeringModeB(); })},
        {"UIEvents.OnSteeringModeC", {}, On<U>([](U& h, J) { h.RaiseOnSteeringModeC(); })},
        {"UIEvents.OnControlValueChanged", {Arg::Int, Arg::Float},
         On<U>([](U& h, J a) { h.RaiseOnControlValueChanged(ControlId(a), a[1].get<float>()); })},
        {"UIEvents.OnControlReleased", {Arg::Int}, On<U>([](U& h, J a) { h.RaiseOnControlReleased(ControlId(a)); })},
        {"UIEvents.OnControlOptionSelected", {Arg::Int},
         On<U>([](U& h, J a) { h.RaiseOnControlOptionSelected(ControlId(a)); })},
        {"UIEvents.OnCruiseToggleRequested", {}, On<U>([](U& h, J) { h.RaiseOnCruiseToggleRequested(); })},
        {"UIEvents.OnGearCommand", {Arg::Int},
         On<U>([](U& h, J a) { h.RaiseOnGearCommand(static_cast<GearCommand>(a[0].get<int>())); })},
        {"UIEvents.OnClutchButtonPressed", {}, On<U>([](U& h, J) { h.RaiseOnClutchButtonPressed(); })},
        {"UIEvents.OnHornButton", {Arg::Int},
         On<U>([](U& h, J a) { h.RaiseOnHornButton(static_cast<HornButtonState>(a[0].get<int>())); })},
        {"TruckEvents.OnTrailerAttached", {}, On<T>([](T& h, J) { h.RaiseOnTrailerAttached(); })},
        {"TruckEvents.OnTrailerDetached", {}, On<T>([](T& h, J) { h.RaiseOnTrailerDetached(); })},
        {"GameEvents.OnGamePaused", {}, On<G>([](G& h, J) { h.RaiseOnGamePaused(); })},
        {"GameEvents.OnGameResumed", {}, On<G>([](G& h, J) { h.RaiseOnGameResumed(); })},
    };
    return rows;
}

// ---- step kinds ----

using Parse = std::function<Result(const Json& step, DriveStep& out)>;

struct StepKind {
    std::string_view name;
    std::vector<std::string_view> extraFields;  // fields beside `at` and the kind's own
    Parse parse;
};

Result ParseKeys(const Json& step, DriveStep& out) {
    const Json& keys = step["keys"];
    if (!keys.is_object() || keys.empty()) return Bad("keys", "not an object of key names and true or false");
    std::vector<std::pair<KeyCode, bool>> changes;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        const std::optional<KeyCode> code = KeyCodeFromName(it.key());
        if (!code || *code == KeyCode::None) return Bad("keys." + it.key(), "unknown key name");
        if (!it.value().is_boolean()) return Bad("keys." + it.key(), "not true or false");
        changes.emplace_back(*code, it.value().get<bool>());
    }
    out.apply = [changes](const DriveTarget&, std::string&) {
        for (const auto& [code, held] : changes) Input::SetKey(code, held);
        return true;
    };
    return std::nullopt;
}

Result ParseAxis(const Json& step, DriveStep& out) {
    const Json& axes = step["axis"];
    if (!axes.is_object() || axes.empty()) return Bad("axis", "not an object of analog axis names and values");
    std::vector<std::pair<std::string, float>> values;
    for (auto it = axes.begin(); it != axes.end(); ++it) {
        if (Input::AxisTypeOf(it.key()) != AxisType::Analog) return Bad("axis." + it.key(), "unknown analog axis");
        if (!FiniteNumber(it.value())) return Bad("axis." + it.key(), "not a finite number");
        values.emplace_back(it.key(), it.value().get<float>());
    }
    out.apply = [values](const DriveTarget&, std::string&) {
        for (const auto& [name, value] : values) Input::SetAxisValue(name, value);
        return true;
    };
    return std::nullopt;
}

Result ParseMouse(const Json& step, DriveStep& out) {
    const Json& mouse = step["mouse"];
    if (!mouse.is_object() || mouse.empty()) return Bad("mouse", "not an object");
    std::optional<Vector3> position;
    std::vector<std::pair<int, bool>> buttons;
    for (auto it = mouse.begin(); it != mouse.end(); ++it) {
        const std::string field = "mouse." + it.key();
        if (it.key() == "position") {
            Vector3 p;
            if (auto bad = ReadXY(it.value(), field, p)) return bad;
            position = p;
        } else if (it.key() == "left" || it.key() == "right" || it.key() == "middle") {
            if (!it.value().is_boolean()) return Bad(field, "not true or false");
            buttons.emplace_back(it.key() == "left" ? 0 : it.key() == "right" ? 1 : 2, it.value().get<bool>());
        } else {
            return Bad(field, "unknown field");
        }
    }
    out.apply = [position, buttons](const DriveTarget&, std::string&) {
        if (position) Input::SetMousePosition(*position);
        for (const auto& [button, held] : buttons) Input::SetMouseButton(button, held);
        return true;
    };
    return std::nullopt;
}

std::optional<TouchPhase> PhaseOf(std::string_view name) {
    static constexpr std::pair<std::string_view, TouchPhase> kPhases[] = {
        {"Began", TouchPhase::Began}, {"Moved", TouchPhase::Moved}, {"Stationary", TouchPhase::Stationary},
        {"Ended", TouchPhase::Ended}, {"Canceled", TouchPhase::Canceled}};
    for (const auto& [n, phase] : kPhases) {
        if (n == name) return phase;
    }
    return std::nullopt;
}

Result ParseTouches(const Json& step, DriveStep& out) {
    const Json& list = step["touches"];
    if (!list.is_array()) return Bad("touches", "not a list");
    std::vector<Touch> touches;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string base = "touches[" + std::to_string(i) + "]";
        const Json& e = list[i];
        if (!e.is_object()) return Bad(base, "not an object");
        Touch touch;
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string field = base + "." + it.key();
            if (it.key() == "id") {
                if (!it.value().is_number_integer()) return Bad(field, "not a whole number");
                touch.fingerId = it.value().get<int>();
            } else if (it.key() == "position") {
                Vector3 p;
                if (auto bad = ReadXY(it.value(), field, p)) return bad;
                touch.position = Vector2(p.x, p.y);
            } else if (it.key() == "phase") {
                const std::optional<TouchPhase> phase =
                    it.value().is_string() ? PhaseOf(it.value().get<std::string>()) : std::nullopt;
                if (!phase) return Bad(field, "not Began, Moved, Stationary, Ended or Canceled");
                touch.phase = *phase;
            } else {
                return Bad(field, "unknown field");
            }
        }
        touches.push_back(touch);
    }
    out.apply = [touches](const DriveTarget&, std::string&) {
        Input::SetTouches(touches);
        return true;
    };
    return std::nullopt;
}

Result ParseGyro(const Json& step, DriveStep& out) {
    const Json& q = step["gyro"];
    if (!q.is_array() || q.size() != 4 || !FiniteNumber(q[0]) || !FiniteNumber(q[1]) || !FiniteNumber(q[2]) ||
        !FiniteNumber(q[3])) {
        return Bad("gyro", "not four finite numbers [x, y, z, w]");
    }
    const Quaternion attitude(q[0].get<float>(), q[1].get<float>(), q[2].get<float>(), q[3].get<float>());
    out.apply = [attitude](const DriveTarget&, std::string&) {
        Input::SetGyroAttitude(attitude);
        return true;
    };
    return std::nullopt;
}

Result ParseOrientation(const Json& step, DriveStep& out) {
    static constexpr std::pair<std::string_view, ScreenOrientation> kOrientations[] = {
        {"Portrait", ScreenOrientation::Portrait},
        {"PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown},
        {"LandscapeLeft", ScreenOrientation::LandscapeLeft},
        {"LandscapeRight", ScreenOrientation::LandscapeRight}};
    const Json& v = step["orientation"];
    for (const auto& [name, orientation] : kOrientations) {
        if (v.is_string() && v.get<std::string>() == name) {
            out.apply = [orientation](const DriveTarget&, std::string&) {
                Screen::orientation = orientation;
                return true;
            };
            return std::nullopt;
        }
    }
    return Bad("orientation", "not Portrait, PortraitUpsideDown, LandscapeLeft or LandscapeRight");
}

Result ParseCall(const Json& step, DriveStep& out) {
    const Json& name = step["call"];
    const Operation* op = nullptr;
    if (name.is_string()) {
        for (const Operation& row : kOperations) {
            if (row.name == name.get<std::string>()) op = &row;
        }
    }
    if (!op) return Bad("call", "unknown operation");
    std::any argument;
    if (op->arg) {
        if (!step.contains("value")) {
            return Bad("value", "missing: " + std::string(op->name) + " takes " + ArgName(*op->arg));
        }
        if (!Fits(*op->arg, step["value"])) return Bad("value", std::string("not ") + ArgName(*op->arg));
        argument = ToAny(*op->arg, step["value"]);
    } else if (step.contains("value")) {
        return Bad("value", std::string(op->name) + " takes no value");
    }
    const std::string operation(op->name);
    const bool takesArgument = op->arg.has_value();
    out.apply = [operation, argument, takesArgument](const DriveTarget& target, std::string& problem) {
        if (!target.source) {
            problem = "the truck has no active input source";
            return false;
        }
        const MessageEntry* entry = MessageTable::Find(operation, *target.source, false);
        if (!entry) {
            problem = "the active source has no operation " + operation;
            return false;
        }
        try {
            entry->call(*target.source, takesArgument ? &argument : nullptr);
        } catch (const std::invalid_argument& e) {
            problem = e.what();
            return false;
        }
        return true;
    };
    return std::nullopt;
}

Result ParseRaise(const Json& step, DriveStep& out) {
    const Json& name = step["raise"];
    const HubEventRow* row = nullptr;
    if (name.is_string()) {
        for (const HubEventRow& r : HubEvents()) {
            if (r.name == name.get<std::string>()) row = &r;
        }
    }
    if (!row) return Bad("raise", "unknown event");
    const Json args = step.contains("args") ? step["args"] : Json::array();
    if (!args.is_array() || args.size() != row->args.size()) {
        return Bad("args", "not a list of " + std::to_string(row->args.size()) + " arguments");
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (!Fits(row->args[i], args[i])) {
            return Bad("args[" + std::to_string(i) + "]", std::string("not ") + ArgName(row->args[i]));
        }
    }
    out.apply = [raise = row->raise, args](const DriveTarget&, std::string& problem) { return raise(args, problem); };
    return std::nullopt;
}

const std::vector<StepKind>& StepKinds() {
    static const std::vector<StepKind> kinds{
        {"keys", {}, ParseKeys},         {"axis", {}, ParseAxis},       {"mouse", {}, ParseMouse},
        {"touches", {}, ParseTouches},   {"gyro", {}, ParseGyro},       {"orientation", {}, ParseOrientation},
        {"call", {"value"}, ParseCall},  {"raise", {"args"}, ParseRaise},
    };
    return kinds;
}

Result ParseStep(const Json& e, float previous, DriveStep& out) {
    if (!e.is_object()) return Bad("(step)", "not an object");
    if (!e.contains("at")) return Bad("at", "missing");
    const Json& at = e["at"];
    if (!FiniteNumber(at)) return Bad("at", "not a finite number");
    const double seconds = at.get<double>();
    if (seconds < 0.0) return Bad("at", "negative");
    const double steps = seconds / DriveStep::kFixedStep;
    if (std::fabs(steps - std::round(steps)) > 1e-3) return Bad("at", "not a multiple of the fixed step (0.02 s)");
    out.at = float(std::round(steps) * DriveStep::kFixedStep);
    if (out.at < previous) return Bad("at", "before the step above it");

    const StepKind* kind = nullptr;
    for (const StepKind& k : StepKinds()) {
        if (!e.contains(std::string(k.name))) continue;
        if (kind) return Bad(std::string(k.name), "a step has one kind; this one is also " + std::string(kind->name));
        kind = &k;
    }
    if (!kind) {
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (it.key() != "at") return Bad(it.key(), "unknown step kind");
        }
        return Bad("(step)", "no step kind (keys, axis, mouse, touches, gyro, orientation, call or raise)");
    }
    for (auto it = e.begin(); it != e.end(); ++it) {
        const std::string& key = it.key();
        if (key == "at" || key == kind->name) continue;
        bool known = false;
        for (std::string_view extra : kind->extraFields) known = known || key == extra;
        if (!known) return Bad(key, "unknown field");
    }
    out.kind = std::string(kind->name);
    return kind->parse(e, out);
}

}  // namespace

std::optional<DriveScript> ReadDriveScript(const std::filesystem::path& file, std::string& error) {
    const std::string name = file.string();
    const auto fail = [&](const std::string& where, const std::string& text) -> std::optional<DriveScript> {
        error = "Drive script " + name + ": " + where + ": " + text;
        return std::nullopt;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("(file)", "missing or unreadable");
    std::stringstream text;
    text << in.rdbuf();
    const Json j = Json::parse(text.str(), nullptr, false);
    if (j.is_discarded()) return fail("(file)", "malformed JSON");
    if (!j.is_object()) return fail("(file)", "not a JSON object");

    DriveScript script;
    script.file = name;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        if (key == "source") {
            bool known = false;
            for (int k = 0; k <= int(InputSourceKind::Touch); ++k) {
                const std::string_view kind = VehicleChassis::InputSourceName(InputSourceKind(k));
                known = known || (v.is_string() && v.get<std::string>() == kind);
            }
            if (!known) return fail("source", "unknown source (Keyboard, Mouse, Tilt, None or Touch)");
            script.source = v.get<std::string>();
        } else if (key == "trailer") {
            if (!v.is_boolean()) return fail("trailer", "not true or false");
            script.trailer = v.get<bool>();
        } else if (key == "trailerCargo") {
            if (!FiniteNumber(v) || v.get<double>() < 0.0) {
                return fail("trailerCargo", "not a finite number of 0 or more");
            }
            script.trailerCargo = v.get<float>();
        } else if (key == "end") {
            if (!FiniteNumber(v) || v.get<double>() < 0.0) return fail("end", "not a finite number of 0 or more");
            script.end = v.get<float>();
        } else if (key != "steps") {
            return fail(key, "unknown field");
        }
    }
    if (!j.contains("end")) return fail("end", "missing");
    if (!j.contains("steps") || !j["steps"].is_array()) return fail("steps", "not a list");
    const Json& steps = j["steps"];
    float previous = 0.0f;
    for (size_t i = 0; i < steps.size(); ++i) {
        DriveStep step;
        if (const Result bad = ParseStep(steps[i], previous, step)) {
            return fail("step " + std::to_string(i) + ": " + bad->field, bad->text);
        }
        previous = step.at;
        script.steps.push_back(std::move(step));
    }
    if (!script.steps.empty() && script.end < script.steps.back().at) return fail("end", "before the last step");
    return script;
}

}  // namespace longhaul
