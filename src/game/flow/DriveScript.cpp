// Drive scripts of the headless run (`longhaul --scene TestGround --drive FILE`).
//
// A script is one JSON object:
//
//   { "scene": "TestGround",   optional: the scene the script is written for: a scene of the
//                              build list given by --scene, or "Game", the career's game scene
//                              (a run without --scene); a run in another scene refuses it
//     "source": "Tilt",        optional: the input source selected on the truck (a name of
//                              InputSourceKind); without it the truck's own source stays
//     "vehicle": "Car",        optional: the name of the object to drive; without it the first
//                              truck (an object with a VehicleChassis and a Drivetrain)
//     "trailer": true,         optional: join the scene's trailer at its kingpin
//     "trailerCargo": 24500,   optional: kg added to the trailer's body before the first step
//     "steeringMode": 1,       optional: the steering setting for this run (0 tilt by the
//                              gyroscope, 1 and 2 on-screen), set when the truck is taken and
//                              not written to the player's preferences
//     "end": 60.0,             game seconds after which the run completes with status 0
//     "steps": [ ... ] }
//
// Every step has "at" (game seconds from the frame in which the truck is taken: not negative, a
// multiple of the fixed step 0.02 s, never below the step before) and exactly one kind:
//
//   { "at": 0.5, "keys": { "W": true, "Space": false } }     keys held (true) or released, by
//                                                            key-code name
//   { "at": 0.5, "axis": { "Throttle": 0.8 } }               analog axes by name, -1..1
//   { "at": 0.5, "mouse": { "position": [640, 360],          the pointer in pixels and buttons
//                           "buttons": { "0": true } } }     0..6 held or released
//   { "at": 0.5, "touches": [ { "id": 0, "position": [100, 200], "phase": "Began" } ] }
//                                                            the touches of that frame
//   { "at": 0.5, "gyro": [10, 0, 0] }                        the gyroscope's attitude, Euler degrees
//   { "at": 0.5, "orientation": "LandscapeLeft" }            the device orientation
//   { "at": 0.5, "call": "SetSteer", "value": -0.5 }         an operation of the active source by
//                                                            name; "value" when it takes one
//   { "at": 0.5, "raise": "UIEvents.OnControlValueChanged", "args": [1, 1.0] }
//                                                            a hub event by name, with its arguments
//   { "at": 0.5, "waypoint": [x, y, z], "speed": 40,         drive to an absolute point at up to
//     "radius": 8, "timeout": 120 }                          "speed" km/h; see below
//
//   { "at": 0.5, "route": true, "speedOffset": 0,            drive the navigation's current route;
//     "stopAtSignals": true, "detour": false, "metres": 300 } see below
//   { "at": 0.5, "move": [x, y, z] }                         move the truck and its coupled trailer
//                                                            by the vector in one frame
//
// A step is fed at the start of the first frame whose script time has reached it, before any
// Update reads the input. Script time is game time from the taking of the truck, less the time
// spent in waypoint steps: a waypoint step holds the script clock (on which every "at" and the
// "end" count) until the truck's absolute position is within "radius" metres of the point.
// While it holds, it feeds the active source once a frame through its SetSteer, SetThrottle,
// PressBrake and ReleaseBrake operations by a fixed proportional rule:
//   steer    = clamp(a / 30, -1, 1), a the point's bearing off the truck's heading in degrees
//              (positive to the right), measured in the truck's horizontal plane;
//   throttle = clamp((speed - v) / 10, 0, 1), v the truck's forward speed in km/h;
//   brake    = held while v > speed + 5, else released.
// The tilt source takes SetSteer only in an on-screen steering mode ("steeringMode" 1 or 2);
// in the tilt mode the gyroscope steers and the rule's steering has no effect. The controls stay as last fed when
// the point is reached. "speed" (km/h) and "radius" (m) must
// be positive; "timeout" (game seconds, default 120) too. A point not reached within its timeout
// ends the run as failed, naming the step.
//
// A route step holds the script clock too. It waits for a ready route (the navigation manager's
// routeReady, no search running), then each frame steers toward the route point 12 m + 0.5 s x
// speed ahead (toward the goal) of the truck's nearest route point, at the speed limit of the
// player's agent's current waypoint plus "speedOffset" (m/s; without a waypoint, off the traffic
// lanes, at the junction speed of 5.5 m/s plus the offset), by the waypoint step's rule; a lower
// limit ahead on its line (in junctions at most 5.5 m/s, plus a positive offset) is met slowing at
// 1.5 m/s^2. It
// brakes to a stand (then held on the handbrake, clutch down, released as it goes on) while the agent ahead is within 10 m + 2 s x speed, or while
// any traffic vehicle, of the road network or a lane-following car, comes within 2 m of the line
// it follows or of the chord to its aim point, over the same distance ahead (in junctions too), or
// while a moving road-network vehicle's next 2 m + 1.5 s x its speed along its path come that
// near; a car that stands giving way to the truck is passed at a crawl unless it stands in front
// of the cab. It stops 5 m before a junction entry whose
// movement shows stop unless "stopAtSignals" is false. With "detour" it leaves the route at the
// next junction: it follows the lane of the first connection of the truck's lane that does not
// lead to the next route lane. It ends after "metres" (positive) of driving when given, else on
// arrival at the goal of the route it follows; a re-route replaces the points it follows. No ready
// route within 30 s of game time, or no end within 900 s, ends the run as failed, naming the step.
// Anything else is refused: unknown fields, kinds, keys, axes,
// operations, events or names; values of the wrong type; bad times; a key given twice; numbers
// out of their range (coordinates and moves within 100 km, mouse and touch positions within
// 100000 pixels, gyroscope angles within 3600 degrees, operation values and event arguments
// within 10000).
#include "game/flow/DriveScript.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/core/HorizontalMath.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/JunctionMovement.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/ui/UIWindowManager.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "game/world/NavLane.h"
#include "game/world/NavigationManager.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"
#include "platform/core/Messages.h"
#include "platform/input/Input.h"
#include "platform/input/KeyCodeNames.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {
namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxScriptBytes = 4u << 20;

// Sane ranges of the numbers a script gives, so that a typing slip cannot put the truck at
// infinity or feed a source a value no control has. The world spans a few kilometres.
constexpr double kMaxCoordinate = 1e5;   // m: waypoints and moves, each axis
constexpr double kMaxPixel = 1e5;        // pixels: mouse and touch positions, each axis
constexpr double kMaxDegrees = 3600.0;   // the gyroscope's Euler angles
constexpr double kMaxValue = 1e4;        // operation values and event arguments

// A refusal: the field (with the step's place when in a step) and what is wrong with it.
struct Refusal {
    std::string field;
    std::string problem;
};

std::string TypeName(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "a number";
    }
}

double Number(const json& j, const std::string& field) {
    if (!j.is_number()) throw Refusal{field, "expected a number, found " + TypeName(j)};
    const double v = j.get<double>();
    if (!std::isfinite(v)) throw Refusal{field, "not a finite number"};
    return v;
}

bool Boolean(const json& j, const std::string& field) {
    if (!j.is_boolean()) throw Refusal{field, "expected true or false, found " + TypeName(j)};
    return j.get<bool>();
}

std::string Text(const json& j, const std::string& field) {
    if (!j.is_string()) throw Refusal{field, "expected a string, found " + TypeName(j)};
    return j.get<std::string>();
}

int Integer(const json& j, const std::string& field) {
    const double v = Number(j, field);
    if (v != std::floor(v) || std::fabs(v) > 1e9) throw Refusal{field, "expected a whole number"};
    return int(v);
}

// A number within -limit..limit; `unit` names what it counts in the refusal.
double Bounded(const json& j, const std::string& field, double limit, std::string_view unit) {
    const double v = Number(j, field);
    if (std::fabs(v) > limit) {
        std::ostringstream range;
        range << "outside -" << limit << ".." << limit << (unit.empty() ? "" : " ") << unit;
        throw Refusal{field, range.str()};
    }
    return v;
}

Vector3 Vec(const json& j, const std::string& field, std::size_t minCount, double limit, std::string_view unit) {
    if (!j.is_array() || j.size() < minCount || j.size() > 3) {
        throw Refusal{field, "expected an array of " + std::to_string(minCount) + (minCount < 3 ? " or 3" : "") +
                                 " numbers"};
    }
    Vector3 v;
    float* parts[] = {&v.x, &v.y, &v.z};
    for (std::size_t i = 0; i < j.size(); ++i)
        *parts[i] = float(Bounded(j[i], field + "[" + std::to_string(i) + "]", limit, unit));
    return v;
}

template <class E>
E EnumByName(const json& j, const std::string& field, std::initializer_list<std::pair<std::string_view, E>> names) {
    const std::string name = Text(j, field);
    for (const auto& [n, e] : names) {
        if (n == name) return e;
    }
    throw Refusal{field, "unknown name \"" + name + "\""};
}

// ---- raise: the hub events a script may raise, with their argument kinds ----

using EventArgs = std::vector<json>;
struct RaiseRow {
    std::string_view name;
    std::string_view args;  // one letter per argument: i whole number, f number, b boolean
    std::function<bool(const EventArgs&)> raise;  // false without its hub
};

template <class Hub, class F>
std::function<bool(const EventArgs&)> OnHub(F f) {
    return [f](const EventArgs& a) {
        Ref<Hub> hub = Hub::GetInstance();
        if (!hub) return false;
        f(*hub, a);
        return true;
    };
}

int I(const json& j) { return int(j.get<double>()); }
float F(const json& j) { return float(j.get<double>()); }

const std::vector<RaiseRow>& RaiseTable() {
    static const std::vector<RaiseRow> rows = {
        {"UIEvents.OnEngineStartPressed", "", OnHub<UIEvents>([](UIEvents& h, const EventArgs&) { h.RaiseOnEngineStartPressed(); })},
        {"UIEvents.OnEngineStartReleased", "", OnHub<UIEvents>([](UIEvents& h, const EventArgs&) { h.RaiseOnEngineStartReleased(); })},
        {"UIEvents.OnEngineStopPressed", "", OnHub<UIEvents>([](UIEvents& h, const EventArgs&) { h.RaiseOnEngineStopPressed(); })},
        {"UIEvents.OnSteeringModeA", "", OnHub<UIEvents>([](UIEvents& h, const EventArgs&) { h.RaiseOnSteeringModeA(); })},
        {"UIEvents.OnSteeringModeB", "", OnHub<UIEvents>([](UIEvents& h, const EventArgs&) { h.RaiseOnSteeringModeB(); })},
        {"UIEvents.OnSteeringModeC", "", OnHub<UIEvents>([](UIEvents& h, const EventArgs&) { h.RaiseOnSteeringModeC(); })},
        {"UIEvents.OnEngineStartRequested", "", OnHub<UIEvents>([](UIEvents& h, const EventArgs&) { h.RaiseOnEngineStartRequested(); })},
        {"UIEvents.OnControlValueChanged", "if", OnHub<UIEvents>([](UIEvents& h, const EventArgs& a) {
             h.RaiseOnControlValueChanged(HudControlId(I(a[0])), F(a[1]));
         })},
        {"UIEvents.OnControlReleased", "i", OnHub<UIEvents>([](UIEvents& h, const EventArgs& a) {
             h.RaiseOnControlReleased(HudControlId(I(a[0])));
         })},
        {"UIEvents.OnControlOptionSelected", "i", OnHub<UIEvents>([](UIEvents& h, const EventArgs& a) {
             h.RaiseOnControlOptionSelected(HudControlId(I(a[0])));
         })},
        {"UIEvents.OnDriveDirectionSelected", "i", OnHub<UIEvents>([](UIEvents& h, const EventArgs& a) {
             h.RaiseOnDriveDirectionSelected(GearCommand(I(a[0])));
         })},
        {"UIEvents.OnGearCommand", "i", OnHub<UIEvents>([](UIEvents& h, const EventArgs& a) {
             h.RaiseOnGearCommand(GearCommand(I(a[0])));
         })},
        {"UIEvents.OnCruiseToggleRequested", "", OnHub<UIEvents>([](UIEvents& h, const EventArgs&) { h.RaiseOnCruiseToggleRequested(); })},
        {"UIEvents.OnSpeedHoldSet", "f", OnHub<UIEvents>([](UIEvents& h, const EventArgs& a) { h.RaiseOnSpeedHoldSet(F(a[0])); })},
        {"UIEvents.OnSpeedHoldCleared", "", OnHub<UIEvents>([](UIEvents& h, const EventArgs&) { h.RaiseOnSpeedHoldCleared(); })},
        {"UIEvents.OnClutchButtonPressed", "", OnHub<UIEvents>([](UIEvents& h, const EventArgs&) { h.RaiseOnClutchButtonPressed(); })},
        {"UIEvents.OnHornButton", "i", OnHub<UIEvents>([](UIEvents& h, const EventArgs& a) {
             h.RaiseOnHornButton(HornButtonState(I(a[0])));
         })},
        {"UIEvents.OnCameraButtonPressed", "", OnHub<UIEvents>([](UIEvents& h, const EventArgs&) { h.RaiseOnCameraButtonPressed(); })},
        {"TruckEvents.OnHeadlightModeChanged", "i", OnHub<TruckEvents>([](TruckEvents& h, const EventArgs& a) {
             h.RaiseOnHeadlightModeChanged(I(a[0]));
         })},
        {"TruckEvents.OnCollisionOffence", "", OnHub<TruckEvents>([](TruckEvents& h, const EventArgs&) { h.RaiseOnCollisionOffence(); })},
        {"GameEvents.OnGamePaused", "", OnHub<GameEvents>([](GameEvents& h, const EventArgs&) { h.RaiseOnGamePaused(); })},
        {"GameEvents.OnGameResumed", "", OnHub<GameEvents>([](GameEvents& h, const EventArgs&) { h.RaiseOnGameResumed(); })},
        {"UIEvents.OnModeButtonPressed", "i", OnHub<UIEvents>([](UIEvents& h, const EventArgs& a) {
             h.RaiseOnModeButtonPressed(TurnSignalSide(I(a[0])));
         })},
        {"UIEvents.OnHeadlightButtonPressed", "", OnHub<UIEvents>([](UIEvents& h, const EventArgs&) { h.RaiseOnHeadlightButtonPressed(); })},
        {"TruckEvents.OnLayerWatchAStarted", "", OnHub<TruckEvents>([](TruckEvents& h, const EventArgs&) { h.RaiseOnLayerWatchAStarted(); })},
        {"TruckEvents.OnLayerWatchAEnded", "", OnHub<TruckEvents>([](TruckEvents& h, const EventArgs&) { h.RaiseOnLayerWatchAEnded(); })},
        {"TruckEvents.OnTeleportRequested", "", OnHub<TruckEvents>([](TruckEvents& h, const EventArgs&) {
             h.RaiseOnTeleportRequested(Ref<GameObject>());
         })},
        {"TruckEvents.OnSteeringCentred", "", OnHub<TruckEvents>([](TruckEvents& h, const EventArgs&) { h.RaiseOnSteeringCentred(); })},
        {"UIWindowManager.WindowOpened", "", OnHub<UIWindowManager>([](UIWindowManager& h, const EventArgs&) { h.RaiseWindowOpened(); })},
        {"UIWindowManager.WindowClosed", "", OnHub<UIWindowManager>([](UIWindowManager& h, const EventArgs&) { h.RaiseWindowClosed(); })},
    };
    return rows;
}

// ---- call: the operations of the sources, checked on unawakened copies of each source ----

class SourcePrototypes {
public:
    SourcePrototypes() {
        holder_ = GameObject::Create("DriveScriptSourceCheck");
        holder_->SetActive(false);  // nothing wakes on it
        sources_ = {{"Keyboard", holder_->AddComponent<KeyboardVehicleInput>()},
                    {"Mouse", holder_->AddComponent<MouseVehicleInput>()},
                    {"Tilt", holder_->AddComponent<MobileVehicleInput>()},
                    {"Touch", holder_->AddComponent<TouchVehicleInput>()}};
    }
    ~SourcePrototypes() { Object::DestroyImmediate(holder_); }
    SourcePrototypes(const SourcePrototypes&) = delete;
    SourcePrototypes& operator=(const SourcePrototypes&) = delete;

    // The operation on the named source, or on any source when `source` is none.
    const engine::MessageEntry* Find(const std::string& op, const std::optional<std::string>& source) const {
        for (const auto& [name, input] : sources_) {
            if (source && *source != name) continue;
            if (const engine::MessageEntry* e = engine::MessageTable::Find(op, *input, false)) return e;
        }
        return nullptr;
    }

private:
    Ref<GameObject> holder_;
    std::vector<std::pair<std::string, Ref<VehicleInput>>> sources_;
};

// Calls `op` on the active source with the step's value: a number is offered as float, then as
// int; a boolean as bool.
bool CallOperation(const DriveTarget& target, const std::string& op, const std::optional<json>& value,
                   std::string& error) {
    if (!target.source) {
        error = "the truck has no active input source for " + op;
        return false;
    }
    const engine::MessageEntry* entry = engine::MessageTable::Find(op, *target.source, false);
    if (!entry) {
        error = "the active input source has no operation " + op;
        return false;
    }
    std::vector<std::any> tries;
    if (value && value->is_boolean()) {
        tries.emplace_back(value->get<bool>());
    } else if (value) {
        const double v = value->get<double>();
        tries.emplace_back(float(v));
        if (v == std::floor(v)) tries.emplace_back(int(v));
    }
    if (tries.empty()) {
        entry->call(*target.source, nullptr);
        return true;
    }
    for (const std::any& arg : tries) {
        try {
            entry->call(*target.source, &arg);
            return true;
        } catch (const std::invalid_argument&) {
            // the next form of the value
        }
    }
    error = "the operation " + op + " takes no value of that type";
    return false;
}

// ---- the step kinds: one row each ----

struct StepContext {
    const std::optional<std::string>& source;
    const SourcePrototypes& sources;
};

using StepApply = std::function<bool(const DriveTarget&, std::string&)>;
struct StepKind {
    std::string_view name;
    std::vector<std::string_view> extraFields;  // fields the kind allows besides "at" and its own
    // Checks the step (throwing a Refusal) and returns what feeds it.
    StepApply (*read)(const json& step, const std::string& at, const StepContext& context);
};

StepApply ReadKeys(const json& step, const std::string& at, const StepContext&) {
    const json& keys = step.at("keys");
    if (!keys.is_object() || keys.empty()) throw Refusal{at + "keys", "expected an object of key names"};
    std::vector<std::pair<KeyCode, bool>> changes;
    for (const auto& [name, held] : keys.items()) {
        const auto code = engine::KeyCodeFromName(name);
        if (!code || *code == KeyCode::None) throw Refusal{at + "keys." + name, "unknown key name"};
        changes.emplace_back(*code, Boolean(held, at + "keys." + name));
    }
    return [changes](const DriveTarget&, std::string&) {
        for (const auto& [code, held] : changes) Input::SetKey(code, held);
        return true;
    };
}

StepApply ReadAxis(const json& step, const std::string& at, const StepContext&) {
    const json& axes = step.at("axis");
    if (!axes.is_object() || axes.empty()) throw Refusal{at + "axis", "expected an object of axis names"};
    std::vector<std::pair<std::string, float>> values;
    for (const auto& [name, value] : axes.items()) {
        const std::optional<engine::AxisType> type = Input::AxisTypeOf(name);
        if (!type) throw Refusal{at + "axis." + name, "unknown axis"};
        if (*type != engine::AxisType::Analog) throw Refusal{at + "axis." + name, "not an analog axis"};
        const double v = Number(value, at + "axis." + name);
        if (v < -1.0 || v > 1.0) throw Refusal{at + "axis." + name, "outside -1..1"};
        values.emplace_back(name, float(v));
    }
    return [values](const DriveTarget&, std::string&) {
        for (const auto& [name, v] : values) Input::SetAxisValue(name, v);
        return true;
    };
}

StepApply ReadMouse(const json& step, const std::string& at, const StepContext&) {
    const json& mouse = step.at("mouse");
    if (!mouse.is_object()) throw Refusal{at + "mouse", "expected an object"};
    std::optional<Vector3> position;
    std::vector<std::pair<int, bool>> buttons;
    for (const auto& [key, value] : mouse.items()) {
        if (key == "position") {
            position = Vec(value, at + "mouse.position", 2, kMaxPixel, "pixels");
        } else if (key == "buttons") {
            if (!value.is_object()) throw Refusal{at + "mouse.buttons", "expected an object of button numbers"};
            for (const auto& [b, held] : value.items()) {
                if (b.size() != 1 || b[0] < '0' || b[0] > '6') throw Refusal{at + "mouse.buttons." + b, "not a button 0..6"};
                buttons.emplace_back(b[0] - '0', Boolean(held, at + "mouse.buttons." + b));
            }
        } else {
            throw Refusal{at + "mouse." + key, "unknown field"};
        }
    }
    return [position, buttons](const DriveTarget&, std::string&) {
        if (position) Input::SetMousePosition(Vector3(position->x, position->y, 0.0f));
        for (const auto& [b, held] : buttons) Input::SetMouseButton(b, held);
        return true;
    };
}

StepApply ReadTouches(const json& step, const std::string& at, const StepContext&) {
    const json& list = step.at("touches");
    if (!list.is_array()) throw Refusal{at + "touches", "expected an array of touches"};
    std::vector<engine::Touch> touches;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string f = at + "touches[" + std::to_string(i) + "]";
        const json& t = list[i];
        if (!t.is_object()) throw Refusal{f, "expected an object"};
        engine::Touch touch;
        for (const auto& [key, value] : t.items()) {
            if (key == "id") {
                touch.fingerId = Integer(value, f + ".id");
            } else if (key == "position") {
                const Vector3 p = Vec(value, f + ".position", 2, kMaxPixel, "pixels");
                touch.position = Vector2(p.x, p.y);
            } else if (key == "phase") {
                touch.phase = EnumByName<engine::TouchPhase>(value, f + ".phase",
                                                             {{"Began", engine::TouchPhase::Began},
                                                              {"Moved", engine::TouchPhase::Moved},
                                                              {"Stationary", engine::TouchPhase::Stationary},
                                                              {"Ended", engine::TouchPhase::Ended},
                                                              {"Canceled", engine::TouchPhase::Canceled}});
            } else {
                throw Refusal{f + "." + key, "unknown field"};
            }
        }
        touches.push_back(touch);
    }
    return [touches](const DriveTarget&, std::string&) {
        Input::SetTouches(touches);
        return true;
    };
}

StepApply ReadGyro(const json& step, const std::string& at, const StepContext&) {
    const Quaternion attitude = Quaternion::Euler(Vec(step.at("gyro"), at + "gyro", 3, kMaxDegrees, "degrees"));
    return [attitude](const DriveTarget&, std::string&) {
        Input::SetGyroAttitude(attitude);
        return true;
    };
}

StepApply ReadOrientation(const json& step, const std::string& at, const StepContext&) {
    using O = engine::DeviceOrientation;
    const O o = EnumByName<O>(step.at("orientation"), at + "orientation",
                              {{"Portrait", O::Portrait},
                               {"PortraitUpsideDown", O::PortraitUpsideDown},
                               {"LandscapeLeft", O::LandscapeLeft},
                               {"LandscapeRight", O::LandscapeRight},
                               {"FaceUp", O::FaceUp},
                               {"FaceDown", O::FaceDown}});
    return [o](const DriveTarget&, std::string&) {
        Input::SetDeviceOrientation(o);
        return true;
    };
}

StepApply ReadCall(const json& step, const std::string& at, const StepContext& context) {
    const std::string op = Text(step.at("call"), at + "call");
    const engine::MessageEntry* entry = context.sources.Find(op, context.source);
    if (!entry) {
        throw Refusal{at + "call", "unknown operation \"" + op + "\"" +
                                      (context.source ? " of the " + *context.source + " source" : std::string())};
    }
    std::optional<json> value;
    if (step.contains("value")) {
        const json& v = step.at("value");
        if (!v.is_number() && !v.is_boolean()) throw Refusal{at + "value", "expected a number or a boolean, found " + TypeName(v)};
        if (v.is_number()) (void)Bounded(v, at + "value", kMaxValue, "");
        value = v;
    }
    if (entry->takesArgument && !value) throw Refusal{at + "value", "the operation " + op + " needs a value"};
    if (!entry->takesArgument && value) throw Refusal{at + "value", "the operation " + op + " takes no value"};
    return [op, value](const DriveTarget& target, std::string& error) { return CallOperation(target, op, value, error); };
}

StepApply ReadRaise(const json& step, const std::string& at, const StepContext&) {
    const std::string name = Text(step.at("raise"), at + "raise");
    const RaiseRow* row = nullptr;
    for (const RaiseRow& r : RaiseTable()) {
        if (r.name == name) row = &r;
    }
    if (!row) throw Refusal{at + "raise", "unknown event \"" + name + "\""};
    EventArgs args;
    if (step.contains("args")) {
        const json& a = step.at("args");
        if (!a.is_array()) throw Refusal{at + "args", "expected an array"};
        args.assign(a.begin(), a.end());
    }
    if (args.size() != row->args.size()) {
        throw Refusal{at + "args", name + " takes " + std::to_string(row->args.size()) + " arguments"};
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string f = at + "args[" + std::to_string(i) + "]";
        if (row->args[i] == 'i') (void)Integer(args[i], f);
        if (row->args[i] == 'f') (void)Bounded(args[i], f, kMaxValue, "");
        if (row->args[i] == 'b') (void)Boolean(args[i], f);
    }
    const auto raise = row->raise;
    return [raise, args, name](const DriveTarget&, std::string& error) {
        if (raise(args)) return true;
        error = "no hub object to raise " + name;
        return false;
    };
}

DriveWaypoint WaypointOf(const json& step, const std::string& at) {
    DriveWaypoint w;
    w.point = Vec(step.at("waypoint"), at + "waypoint", 3, kMaxCoordinate, "m");
    if (!step.contains("speed")) throw Refusal{at + "speed", "missing"};
    const double speed = Number(step.at("speed"), at + "speed");
    if (speed <= 0.0 || speed > 1000.0) throw Refusal{at + "speed", "not a positive speed up to 1000 km/h"};
    if (!step.contains("radius")) throw Refusal{at + "radius", "missing"};
    const double radius = Number(step.at("radius"), at + "radius");
    if (radius <= 0.0 || radius > 1e6) throw Refusal{at + "radius", "not a positive radius up to 1000000 m"};
    if (step.contains("timeout")) {
        w.timeout = Number(step.at("timeout"), at + "timeout");
        if (w.timeout <= 0.0 || w.timeout > 1e6) throw Refusal{at + "timeout", "not a positive time up to 1000000 s"};
    }
    w.speed = float(speed);
    w.radius = float(radius);
    return w;
}

// The truck's speed along its heading, m/s (backing reads negative).
float ForwardSpeed(const GameObject& truck) {
    Ref<Rigidbody> body = truck.GetComponent<Rigidbody>();
    return body ? truck.transform()->InverseTransformDirection(body->velocity()).z : 0.0f;
}

constexpr std::string_view kWaypointOperations[] = {"SetSteer", "SetThrottle", "PressBrake", "ReleaseBrake"};
// The route drive also holds the truck at a stand, on the handbrake with the clutch down.
constexpr std::string_view kRouteOperations[] = {"SetSteer",     "SetThrottle",  "PressBrake",
                                                 "ReleaseBrake", "SetHandbrake", "SetClutch"};

StepApply ReadWaypoint(const json& step, const std::string& at, const StepContext& context) {
    const DriveWaypoint w = WaypointOf(step, at);
    for (std::string_view op : kWaypointOperations) {
        if (!context.sources.Find(std::string(op), context.source)) {
            throw Refusal{at + "waypoint", "the " + (context.source ? *context.source : std::string("script's")) +
                                               " source has no operation " + std::string(op)};
        }
    }
    return [w](const DriveTarget& target, std::string& error) {
        if (!target.truck) {
            error = "no truck to drive to the waypoint";
            return false;
        }
        const Vector3 local = target.truck->transform()->InverseTransformPoint(WorldManager::ToLocal(w.point));
        const DriveWaypoint::Controls c = w.Rule(local, ForwardSpeed(*target.truck) * 3.6f);
        return CallOperation(target, "SetSteer", json(c.steer), error) &&
               CallOperation(target, "SetThrottle", json(c.throttle), error) &&
               CallOperation(target, c.brake ? "PressBrake" : "ReleaseBrake", std::nullopt, error);
    };
}

StepApply ReadRoute(const json& step, const std::string& at, const StepContext& context) {
    if (!Boolean(step.at("route"), at + "route")) throw Refusal{at + "route", "expected true"};
    for (std::string_view op : kRouteOperations) {
        if (!context.sources.Find(std::string(op), context.source)) {
            throw Refusal{at + "route", "the " + (context.source ? *context.source : std::string("script's")) +
                                            " source has no operation " + std::string(op)};
        }
    }
    return [](const DriveTarget&, std::string&) { return true; };
}

DriveRoute RouteOf(const json& step, const std::string& at) {
    DriveRoute r;
    if (step.contains("speedOffset")) {
        const double offset = Number(step.at("speedOffset"), at + "speedOffset");
        if (!std::isfinite(offset) || std::fabs(offset) > 1000.0) throw Refusal{at + "speedOffset", "not a finite speed"};
        r.speedOffset = float(offset);
    }
    if (step.contains("stopAtSignals")) r.stopAtSignals = Boolean(step.at("stopAtSignals"), at + "stopAtSignals");
    if (step.contains("detour")) r.detour = Boolean(step.at("detour"), at + "detour");
    if (step.contains("metres")) {
        const double metres = Number(step.at("metres"), at + "metres");
        if (!(metres > 0.0) || metres > 1e7) throw Refusal{at + "metres", "not a positive distance up to 10000000 m"};
        r.metres = float(metres);
    }
    return r;
}

// The truck's route drive, one frame at a time (see the top of the file).
class RouteDrive {
public:
    explicit RouteDrive(DriveRoute route) : route_(route) {}

    DriveHold Frame(const DriveTarget& target, double heldFor, std::string& error) {
        if (!target.truck) {
            error = "no truck to drive along the route";
            return DriveHold::Failed;
        }
        Ref<NavigationManager> navigation = NavigationManager::GetInstance();
        const Vector3 position = WorldManager::ToWorld(target.truck->transform()->position());
        const float forward = ForwardSpeed(*target.truck);
        if (!ready_) {
            if (navigation && navigation->routeReady && !NavigationManager::searchRunning.load(std::memory_order_acquire)) {
                ready_ = true;
                last_ = position;
            } else if (heldFor >= DriveRoute::kRouteWait) {
                error = "no route within " + std::to_string(int(DriveRoute::kRouteWait)) + " s of game time";
                return DriveHold::Failed;
            } else {
                return Feed(target, DriveWaypoint::Controls{0.0f, 0.0f, true}, forward, error) ? DriveHold::Going
                                                                                               : DriveHold::Failed;
            }
        }
        driven_ += HorizontalMath::DistanceXZ(position, last_);
        last_ = position;
        if (route_.metres ? driven_ >= *route_.metres : (navigation && navigation->arrived && navigation->routeReady))
            return ReleaseHold(target, error) ? DriveHold::Done : DriveHold::Failed;
        if (heldFor >= DriveRoute::kArrivalTimeout) {
            error = "not arrived within " + std::to_string(int(DriveRoute::kArrivalTimeout)) + " s of game time";
            return DriveHold::Failed;
        }
        return Feed(target, Controls(*target.truck, position, forward), forward, error) ? DriveHold::Going : DriveHold::Failed;
    }

private:
    // At a stand the brake pedal selects reverse in the automatic gearbox, and the truck would
    // back away while it waits: there it is held on the handbrake instead, the clutch down so
    // that the idling engine does not push it on, and both are released as it goes.
    bool Feed(const DriveTarget& target, DriveWaypoint::Controls c, float forward, std::string& error) {
        // Twice the gearbox's standstill speed: the input reads the speed a step apart.
        const bool hold = c.brake && std::fabs(forward) < 2.0f * VehicleInput::kStandstillSpeed;
        if (hold) c.brake = false;
        return CallOperation(target, "SetSteer", json(c.steer), error) &&
               CallOperation(target, "SetThrottle", json(c.throttle), error) &&
               CallOperation(target, c.brake ? "PressBrake" : "ReleaseBrake", std::nullopt, error) &&
               (hold == holding_ || SetHold(target, hold, error));
    }
    bool SetHold(const DriveTarget& target, bool on, std::string& error) {
        holding_ = on;
        return CallOperation(target, "SetHandbrake", json(on ? 1.0 : 0.0), error) &&
               CallOperation(target, "SetClutch", json(on ? 1.0 : 0.0), error);
    }
    // The steps after the route find the handbrake and the clutch released, as before it.
    bool ReleaseHold(const DriveTarget& target, std::string& error) { return !holding_ || SetHold(target, false, error); }

    // The point `ahead` metres on from the nearest of the points, in list order from `from`.
    static std::optional<Vector3> PointAhead(const std::vector<Vector3>& points, const Vector3& position, float ahead,
                                             bool towardFront) {
        if (points.empty()) return std::nullopt;
        size_t nearest = 0;
        for (size_t i = 1; i < points.size(); ++i)
            if (HorizontalMath::DistanceXZ(points[i], position) < HorizontalMath::DistanceXZ(points[nearest], position))
                nearest = i;
        float walked = 0.0f;
        size_t i = nearest;
        while (walked < ahead) {
            const size_t next = towardFront ? (i == 0 ? i : i - 1) : std::min(i + 1, points.size() - 1);
            if (next == i) break;
            walked += HorizontalMath::DistanceXZ(points[i], points[next]);
            i = next;
        }
        return points[i];
    }

    DriveWaypoint::Controls Controls(GameObject& truck, const Vector3& position, float forward) {
        const Ref<Transform> t = truck.transform();
        const float speed = std::max(forward, 0.0f);
        const float ahead = DriveRoute::kLookAhead + DriveRoute::kLookAheadPerSpeed * speed;
        Ref<PlayerRoadAgent> agent = truck.GetComponent<PlayerRoadAgent>();
        Ref<PlayerTruckTracker> tracker = truck.GetComponent<PlayerTruckTracker>();

        // The line the truck follows: the detour lane's points toward their end, else the route's
        // toward the goal.
        std::optional<Vector3> aim;
        const std::vector<Vector3>* line = nullptr;
        bool towardFront = true;
        if (route_.detour) aim = DetourPoint(tracker.get(), position, ahead);
        if (aim) {
            line = &detourLane_->component->points();
            towardFront = false;
        } else if (Ref<NavigationManager> navigation = NavigationManager::GetInstance()) {
            aim = PointAhead(navigation->routePoints, position, ahead, true);
            line = &navigation->routePoints;
        }
        if (!aim) return DriveWaypoint::Controls{0.0f, 0.0f, false};

        // Off the traffic lanes (a yard, or where a saved truck was left) there is no waypoint and
        // no limit: the truck goes on at the junction crawl until its agent takes a waypoint, rather
        // than standing at a limit of 0 for ever.
        float target = std::max(DriveRoute::kJunctionSpeed + route_.speedOffset, 0.0f);
        if (agent && agent->currentWaypoint) {
            const float reach = speed * speed / (2.0f * DriveRoute::kLimitDecel) + DriveRoute::kLookAhead;
            target = DriveRoute::LimitAhead(*agent->currentWaypoint, DriveRoute::LineAhead(*line, position, reach, towardFront),
                                            reach, route_.speedOffset);
        }
        const float gap = DriveRoute::kGap + DriveRoute::kGapPerSpeed * speed;
        bool yield = agent && agent->agentAhead && Vector3::Distance(agent->agentAhead->position(), t->position()) < gap &&
                     !GivesWay(*agent->agentAhead, agent.get());
        bool pass = false;
        if (!yield && line) {
            Ref<PlayerTruckController> coupling = truck.GetComponent<PlayerTruckController>();
            const GameObject* trailer = coupling && coupling->trailer ? coupling->trailer.get() : nullptr;
            // The truck steers toward the aim point and so cuts the line's bends: the chord to the
            // aim is tested with the line.
            std::vector<Vector3> lineAhead = DriveRoute::LineAhead(*line, position, gap, towardFront);
            const float chord = std::min(gap, Vector3::Distance(position, *aim));
            for (float along = DriveRoute::kClearanceStep; along <= chord; along += DriveRoute::kClearanceStep)
                lineAhead.push_back(Vector3::Lerp(position, *aim, along / Vector3::Distance(position, *aim)));
            // A car that waits for the truck would wait for ever while the truck waited for it: the
            // truck creeps past it, unless it stands in front of the cab.
            const auto givesWay = [&agent](const Collider& c) {
                Ref<TrafficVehicle> vehicle = c.gameObject()->GetComponentInParent<TrafficVehicle>();
                return vehicle && GivesWay(*vehicle, agent.get());
            };
            Ref<Collider> waiting;
            yield = DriveRoute::TrafficOnLine(lineAhead, truck, trailer, givesWay, DriveRoute::kClearanceRadius, &waiting) ||
                    VehicleHeadingOntoLine(lineAhead, *t, gap);
            if (!yield && waiting) {
                std::vector<Vector3> cab;
                for (float along = 0.0f; along <= DriveRoute::kCabReach; along += 1.0f)
                    cab.push_back(WorldManager::ToWorld(t->position() + t->forward() * along));
                yield = bool(DriveRoute::TrafficOnLine(cab, truck, trailer, {}, DriveRoute::kCabHalfWidth));
                pass = !yield;
            }
        }
        if (yield) target = 0.0f;
        if (pass) target = std::min(target, DriveRoute::kPassSpeed);
        if (agent && route_.stopAtSignals && SignalAheadAtStop(*agent, t->position(), speed)) target = 0.0f;
        DriveWaypoint rule;
        rule.speed = std::max(target, 0.0f) * 3.6f;
        DriveWaypoint::Controls controls = rule.Rule(t->InverseTransformPoint(WorldManager::ToLocal(*aim)), forward * 3.6f);
        // Traffic in the way: the brake is held down to a stand, not only above the rule's margin.
        if (yield) controls.brake = true;
        return controls;
    }

    // The agent stands still, held because the player's truck or trailer is in its way, or held
    // at its stop in a junction where the truck's agent holds a movement: there it waits for the
    // truck, which would wait for it in turn.
    static bool GivesWay(const PathFollowerAgent& other, const PathFollowerAgent* truck) {
        return other.measuredSpeed < 0.5f && (other.playerInPath || other.HeldAtJunctionFor(truck));
    }

    // A moving road-network vehicle whose next metres along its path meet the line ahead: a car
    // turning across the truck's way is met before its body reaches the line. Its stop waypoint
    // does not shorten them: a car braking for one may still run past it.
    static bool VehicleHeadingOntoLine(const std::vector<Vector3>& lineAhead, const Transform& truck, float gap) {
        Ref<TrafficManager> traffic = TrafficManager::GetInstance();
        if (!traffic || lineAhead.empty()) return false;
        const Vector3 at = WorldManager::ToWorld(truck.position());
        std::vector<Vector3> path;
        for (const Ref<TrafficVehicle>& vehicle : traffic->vehicles) {
            if (!vehicle || !vehicle->active || vehicle->stopPassed || vehicle->measuredSpeed < 0.5f) continue;
            const Vector3 from = WorldManager::ToWorld(vehicle->position());
            if (Vector3::Distance(from, at) > gap + 30.0f) continue;
            path.assign(1, from);
            for (const Ref<TrafficWaypoint>& w : vehicle->path) {
                if (!w) break;
                path.push_back(WorldManager::ToWorld(w->position()));
            }
            const float reach = DriveRoute::kCommitMetres + DriveRoute::kCommitSeconds * vehicle->measuredSpeed;
            if (DriveRoute::PathMeetsLine(path, reach, lineAhead, at, truck.forward())) return true;
        }
        return false;
    }

    // A junction entry ahead of the agent whose movement shows stop, within the stopping distance.
    static bool SignalAheadAtStop(PlayerRoadAgent& agent, const Vector3& truck, float speed) {
        Ref<TrafficWaypoint> w = agent.currentWaypoint;
        for (int k = 0; w && k < 8; ++k) {
            if (w->junctionEntry && w->junction && w->junction->area && w->junction->area->trafficLights) {
                const float distance = Vector3::Distance(w->position(), truck);
                if (distance > DriveRoute::kSignalStop + 2.0f * speed) return false;
                for (const auto& movement : w->junction->FindMovementsContaining(w.get()))
                    if (movement && movement->light && movement->light->ShowsStop()) return true;
                return false;
            }
            w = w->next.empty() ? Ref<TrafficWaypoint>() : w->next.front();
        }
        return false;
    }

    // On the detour lane: the point ahead along its polyline; none while the truck is still on a
    // lane without a connection that leaves the route.
    std::optional<Vector3> DetourPoint(PlayerTruckTracker* tracker, const Vector3& position, float ahead) {
        Ref<NavigationManager> navigation = NavigationManager::GetInstance();
        if (!detourLane_ && tracker && tracker->currentLane && navigation) {
            const LaneRecord* next = NavigationManager::LastPathLane();
            for (const LaneConnection& c : tracker->currentLane->connections) {
                const LaneRecord* lane = navigation->GetLane(c.targetLaneId);
                if (lane && lane->component && (!next || lane->id != next->id) && lane->id != tracker->currentLane->id) {
                    detourLane_ = lane;
                    break;
                }
            }
        }
        if (!detourLane_ || !detourLane_->component) return std::nullopt;
        return PointAhead(detourLane_->component->points(), position, ahead, false);
    }

    DriveRoute route_;
    bool ready_ = false;
    bool holding_ = false;  // the handbrake and clutch this drive put on, so it releases them
    float driven_ = 0.0f;
    Vector3 last_;
    const LaneRecord* detourLane_ = nullptr;
};

StepApply ReadMove(const json& step, const std::string& at, const StepContext&) {
    const Vector3 by = Vec(step.at("move"), at + "move", 3, kMaxCoordinate, "m");
    return [by](const DriveTarget& target, std::string& error) {
        if (!target.truck) {
            error = "no truck to move";
            return false;
        }
        auto move = [&by](GameObject& object) {
            const Vector3 to = object.transform()->position() + by;
            object.transform()->SetPosition(to);
            if (Ref<Rigidbody> body = object.GetComponent<Rigidbody>()) body->SetPosition(to);
        };
        move(*target.truck);
        if (Ref<PlayerTruckController> coupling = target.truck->GetComponent<PlayerTruckController>())
            if (coupling->trailer) move(*coupling->trailer);
        return true;
    };
}

const std::vector<StepKind>& StepKindTable() {
    static const std::vector<StepKind> kinds = {
        {"keys", {}, ReadKeys},
        {"axis", {}, ReadAxis},
        {"mouse", {}, ReadMouse},
        {"touches", {}, ReadTouches},
        {"gyro", {}, ReadGyro},
        {"orientation", {}, ReadOrientation},
        {"call", {"value"}, ReadCall},
        {"raise", {"args"}, ReadRaise},
        {"waypoint", {"speed", "radius", "timeout"}, ReadWaypoint},
        {"route", {"speedOffset", "stopAtSignals", "detour", "metres"}, ReadRoute},
        {"move", {}, ReadMove},
    };
    return kinds;
}

bool IsSourceName(const std::string& name) {
    for (InputSourceKind kind : {InputSourceKind::Keyboard, InputSourceKind::Mouse, InputSourceKind::Tilt,
                                 InputSourceKind::None, InputSourceKind::Touch}) {
        if (VehicleChassis::InputSourceName(kind) == name) return true;
    }
    return false;
}

// The script's own fields besides "end" and "steps": one row each.
struct ScriptField {
    std::string_view name;
    void (*read)(const json& value, DriveScript& script);
};

const std::vector<ScriptField>& ScriptFieldTable() {
    static const std::vector<ScriptField> fields = {
        {"source",
         [](const json& v, DriveScript& s) {
             s.source = Text(v, "source");
             if (!IsSourceName(*s.source)) throw Refusal{"source", "unknown source \"" + *s.source + "\""};
         }},
        {"vehicle",
         [](const json& v, DriveScript& s) {
             s.vehicle = Text(v, "vehicle");
             if (s.vehicle->empty()) throw Refusal{"vehicle", "an empty object name"};
         }},
        {"scene",
         [](const json& v, DriveScript& s) {
             s.scene = Text(v, "scene");
             if (s.scene->empty()) throw Refusal{"scene", "an empty scene name"};
         }},
        {"trailer", [](const json& v, DriveScript& s) { s.trailer = Boolean(v, "trailer"); }},
        {"steeringMode",
         [](const json& v, DriveScript& s) {
             const int mode = Integer(v, "steeringMode");
             if (mode < 0 || mode > 2) throw Refusal{"steeringMode", "outside 0..2"};
             s.steeringMode = mode;
         }},
        {"trailerCargo",
         [](const json& v, DriveScript& s) {
             const double cargo = Number(v, "trailerCargo");
             if (cargo < 0.0 || cargo > 1e6) throw Refusal{"trailerCargo", "outside 0..1000000 kg"};
             s.trailerCargo = float(cargo);
         }},
    };
    return fields;
}

DriveScript ReadScript(const json& j, double fixedStep) {
    if (!j.is_object()) throw Refusal{"(file)", "expected a JSON object, found " + TypeName(j)};
    DriveScript script;
    for (const auto& [key, value] : j.items()) {
        if (key == "end" || key == "steps") continue;
        const ScriptField* field = nullptr;
        for (const ScriptField& f : ScriptFieldTable()) {
            if (f.name == key) field = &f;
        }
        if (!field) throw Refusal{key, "unknown field"};
    }
    // In table order, so that a refusal names the same field whatever the file's order.
    for (const ScriptField& f : ScriptFieldTable()) {
        const std::string name(f.name);
        if (j.contains(name)) f.read(j.at(name), script);
    }
    if (!j.contains("end")) throw Refusal{"end", "missing"};
    script.end = Number(j.at("end"), "end");
    if (script.end < 0.0 || script.end > 1e6) throw Refusal{"end", "outside 0..1000000 s"};

    if (!j.contains("steps")) return script;
    const json& steps = j.at("steps");
    if (!steps.is_array()) throw Refusal{"steps", "expected an array"};
    SourcePrototypes sources;
    const StepContext context{script.source, sources};
    double previous = 0.0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string at = "step " + std::to_string(i) + ": ";
        const json& step = steps[i];
        if (!step.is_object()) throw Refusal{at + "(step)", "expected an object, found " + TypeName(step)};
        const StepKind* kind = nullptr;
        for (const StepKind& k : StepKindTable()) {
            if (!step.contains(std::string(k.name))) continue;
            if (kind) throw Refusal{at + std::string(k.name), "a step has one kind; it already is " + std::string(kind->name)};
            kind = &k;
        }
        for (const auto& [key, value] : step.items()) {
            if (key == "at") continue;
            bool known = kind && key == kind->name;
            if (kind) {
                for (std::string_view extra : kind->extraFields) known = known || key == extra;
            }
            if (!known) throw Refusal{at + key, kind ? "unknown field" : "unknown step kind or field"};
        }
        if (!kind) throw Refusal{at + "(kind)", "no step kind"};
        if (!step.contains("at")) throw Refusal{at + "at", "missing"};
        const double t = Number(step.at("at"), at + "at");
        if (t < 0.0) throw Refusal{at + "at", "negative time"};
        const double ticks = t / fixedStep;
        if (std::fabs(ticks - std::nearbyint(ticks)) > 1e-6) {
            throw Refusal{at + "at", "not a multiple of the fixed step " + std::to_string(fixedStep) + " s"};
        }
        if (t < previous) throw Refusal{at + "at", "before the step before it"};
        previous = t;
        DriveStep s;
        s.at = std::nearbyint(ticks) * fixedStep;
        s.index = int(i);
        s.kind = std::string(kind->name);
        s.apply = kind->read(step, at, context);
        if (kind->name == "waypoint") s.waypoint = WaypointOf(step, at);
        if (kind->name == "route") {
            auto drive = std::make_shared<RouteDrive>(RouteOf(step, at));
            s.hold = [drive](const DriveTarget& target, double heldFor, std::string& error) {
                return drive->Frame(target, heldFor, error);
            };
        }
        script.steps.push_back(std::move(s));
    }
    return script;
}

}  // namespace

DriveWaypoint::Controls DriveWaypoint::Rule(const Vector3& local, float forwardKmh) const {
    Controls c;
    const float bearing = std::atan2(local.x, local.z) * (180.0f / 3.14159265358979f);
    c.steer = std::clamp(bearing / kFullSteerAngle, -1.0f, 1.0f);
    c.throttle = std::clamp((speed - forwardKmh) / kFullThrottleLag, 0.0f, 1.0f);
    c.brake = forwardKmh > speed + kBrakeExcess;
    return c;
}

std::vector<Vector3> DriveRoute::LineAhead(const std::vector<Vector3>& points, const Vector3& position, float reach,
                                           bool towardFront, float step) {
    std::vector<Vector3> line;
    if (points.empty() || !(step > 0.0f)) return line;
    size_t i = 0;
    for (size_t k = 1; k < points.size(); ++k)
        if (HorizontalMath::DistanceXZ(points[k], position) < HorizontalMath::DistanceXZ(points[i], position)) i = k;
    line.push_back(points[i]);
    float walked = 0.0f;
    float nextAt = step;
    while (walked < reach) {
        const size_t next = towardFront ? (i == 0 ? i : i - 1) : std::min(i + 1, points.size() - 1);
        if (next == i) break;
        const float length = Vector3::Distance(points[i], points[next]);
        while (nextAt <= walked + length && nextAt <= reach) {
            line.push_back(Vector3::Lerp(points[i], points[next], (nextAt - walked) / length));
            nextAt += step;
        }
        walked += length;
        i = next;
    }
    return line;
}

float DriveRoute::LimitAhead(const TrafficWaypoint& from, const std::vector<Vector3>& line, float reach, float offset) {
    const auto offLine = [&line](const TrafficWaypoint& w) {
        const Vector3 at = WorldManager::ToWorld(w.position());
        float nearest = std::numeric_limits<float>::max();
        for (const Vector3& p : line) nearest = std::min(nearest, HorizontalMath::DistanceXZ(p, at));
        return nearest;
    };
    const auto limitOf = [offset](const TrafficWaypoint& w) {
        Ref<TrafficLaneGroup> group = w.lane ? w.lane->GetGroup() : Ref<TrafficLaneGroup>();
        const float limit = std::max(w.GetSpeedLimit() + offset, 0.0f);
        return group && group->junction ? std::min(limit, kJunctionSpeed + std::max(offset, 0.0f)) : limit;
    };
    float allowed = limitOf(from);
    const TrafficWaypoint* w = &from;
    float walked = 0.0f;
    for (int step = 0; step < kLimitSteps && walked < reach; ++step) {
        const TrafficWaypoint* next = nullptr;
        float nextOff = kLimitLineDistance;
        for (const Ref<TrafficWaypoint>& candidate : w->next) {
            if (!candidate || candidate.get() == w) continue;
            const float off = offLine(*candidate);
            if (off < nextOff) {
                nextOff = off;
                next = candidate.get();
            }
        }
        if (!next) break;
        walked += HorizontalMath::DistanceXZ(w->position(), next->position());
        w = next;
        const float limit = limitOf(*w);
        allowed = std::min(allowed, std::sqrt(limit * limit + 2.0f * kLimitDecel * walked));
    }
    return allowed;
}

Ref<Collider> DriveRoute::TrafficOnLine(const std::vector<Vector3>& line, const GameObject& truck,
                                          const GameObject* trailer, const std::function<bool(const Collider&)>& passable,
                                          float radius, Ref<Collider>* passed) {
    const int trafficMask = LayerMask::GetMask({"Traffic"});
    if (trafficMask == 0) return nullptr;
    const Ref<Transform> t = truck.transform();
    auto own = [&](const GameObject& object) {
        const Ref<Transform> o = object.transform();
        return o->IsChildOf(*t) || (trailer && o->IsChildOf(*trailer->transform()));
    };
    for (const Vector3& absolute : line) {
        const Vector3 point = WorldManager::ToLocal(absolute);
        if (t->InverseTransformPoint(point).z <= 0.0f) continue;
        for (const Ref<Collider>& collider :
             Physics::OverlapSphere(point, radius, trafficMask, QueryTriggerInteraction::Collide)) {
            if (!collider || !collider->enabled()) continue;
            GameObject& object = *collider->gameObject();
            if (own(object)) continue;
            if (!(passable && passable(*collider))) return collider;
            if (passed && !*passed) *passed = collider;
        }
    }
    return nullptr;
}

bool DriveRoute::PathMeetsLine(const std::vector<Vector3>& path, float reach, const std::vector<Vector3>& line,
                               const Vector3& truck, const Vector3& forward) {
    std::vector<Vector3> ahead;
    for (const Vector3& point : line)
        if (Vector3::Dot(point - truck, forward) > 0.0f) ahead.push_back(point);
    if (ahead.empty() || path.empty()) return false;
    auto meets = [&](const Vector3& p) {
        for (const Vector3& q : ahead)
            if (Vector3::Distance(p, q) < kPathClearance) return true;
        return false;
    };
    if (meets(path.front())) return true;
    float walked = 0.0f;
    for (size_t i = 0; i + 1 < path.size() && walked < reach; ++i) {
        const float length = Vector3::Distance(path[i], path[i + 1]);
        for (float at = kClearanceStep; at <= length && walked + at <= reach; at += kClearanceStep)
            if (meets(Vector3::Lerp(path[i], path[i + 1], at / length))) return true;
        walked += length;
        if (walked <= reach && meets(path[i + 1])) return true;
    }
    return false;
}

bool DriveWaypoint::Reached(const Vector3& absolutePosition) const {
    return Vector3::Distance(absolutePosition, point) <= radius;
}

int DropPassedWaypoints(DriveScript& script, const Vector3& absolutePosition) {
    std::vector<std::size_t> waypoints;
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        if (script.steps[i].waypoint) waypoints.push_back(i);
    }
    // The furthest waypoint passed, so that a truck far along a densely stepped route skips
    // every step behind it, not only the first.
    std::size_t passed = 0;
    for (std::size_t k = 0; k + 1 < waypoints.size(); ++k) {
        const Vector3 point = script.steps[waypoints[k]].waypoint->point;
        const Vector3 next = script.steps[waypoints[k + 1]].waypoint->point;
        if (Vector3::Distance(absolutePosition, next) < Vector3::Distance(point, next)) passed = k + 1;
    }
    for (std::size_t k = passed; k-- > 0;) script.steps.erase(script.steps.begin() + std::ptrdiff_t(waypoints[k]));
    return int(passed);
}

namespace {

// Refuses a key given twice in one object, which the JSON reader would otherwise settle silently
// by keeping the last; the refusal names the place as the others do ("step 3: keys.W").
class DuplicateKeyCheck {
public:
    bool operator()(int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start: levels_.push_back({true}); break;
            case json::parse_event_t::array_start: levels_.push_back({false}); break;
            case json::parse_event_t::key: {
                Level& top = levels_.back();
                std::string key = parsed.get<std::string>();
                if (!top.keys.insert(key).second) throw Refusal{Where(key), "a key given twice"};
                top.key = std::move(key);
                break;
            }
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                levels_.pop_back();
                ValueDone();
                break;
            case json::parse_event_t::value: ValueDone(); break;
        }
        return true;
    }

private:
    struct Level {
        bool object = true;
        std::set<std::string> keys;
        std::string key;        // an object's current key
        std::size_t index = 0;  // an array's current element
    };

    void ValueDone() {
        if (!levels_.empty() && !levels_.back().object) ++levels_.back().index;
    }

    std::string Where(const std::string& key) const {
        std::string where;
        std::size_t from = 0;
        if (levels_.size() >= 3 && levels_[0].key == "steps" && !levels_[1].object) {
            where = "step " + std::to_string(levels_[1].index) + ": ";
            from = 2;
        }
        std::string path;
        for (std::size_t i = from; i + 1 < levels_.size(); ++i) {
            if (levels_[i].object) {
                path += (path.empty() ? "" : ".") + levels_[i].key;
            } else {
                path += "[" + std::to_string(levels_[i].index) + "]";
            }
        }
        return where + path + (path.empty() ? "" : ".") + key;
    }

    std::vector<Level> levels_;
};

}  // namespace

std::optional<DriveScript> DriveScriptReader::Parse(std::string_view text, const std::string& file,
                                                    std::string& error, double fixedStep) {
    json j;
    try {
        j = json::parse(text.begin(), text.end(), DuplicateKeyCheck());
    } catch (const Refusal& r) {
        error = file + ": " + r.field + ": " + r.problem;
        return std::nullopt;
    } catch (const json::parse_error& e) {
        error = file + ": (file): malformed JSON at byte " + std::to_string(e.byte);
        return std::nullopt;
    } catch (const json::exception& e) {
        // A number beyond the double range, and the like: refused, not thrown at the caller.
        error = file + ": (file): " + e.what();
        return std::nullopt;
    }
    try {
        DriveScript script = ReadScript(j, fixedStep);
        script.file = file;
        return script;
    } catch (const Refusal& r) {
        error = file + ": " + r.field + ": " + r.problem;
    } catch (const std::exception& e) {
        error = file + ": (file): " + e.what();
    }
    return std::nullopt;
}

std::optional<DriveScript> DriveScriptReader::Read(const std::filesystem::path& file, std::string& error,
                                                   double fixedStep) {
    const std::string name = file.string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = name + ": (file): missing or not a regular file";
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxScriptBytes) {
        error = name + ": (file): unreadable or larger than 4 MiB";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        error = name + ": (file): cannot be read";
        return std::nullopt;
    }
    return Parse(text.str(), name, error, fixedStep);
}

std::vector<std::string_view> DriveScriptReader::StepKinds() {
    std::vector<std::string_view> names;
    for (const StepKind& k : StepKindTable()) names.push_back(k.name);
    return names;
}

std::vector<std::string_view> DriveScriptReader::RaisableEvents() {
    std::vector<std::string_view> names;
    for (const RaiseRow& r : RaiseTable()) names.push_back(r.name);
    return names;
}

}  // namespace longhaul
