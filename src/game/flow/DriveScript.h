#pragma once
// Drive scripts: timed input for a truck, read from JSON before the first frame and fed by the
// headless run. The file:
//
//   { "source": "Tilt", "trailer": true, "trailerCargo": 24500, "end": 60.0,
//     "steps": [ { "at": 0.00, "raise": "UIEvents.OnEngineStartPressed" },
//                { "at": 2.00, "call": "PressThrottle" },
//                { "at": 6.00, "call": "SetSteer", "value": -0.5 },
//                { "at": 8.00, "keys": { "W": true, "LeftArrow": false } },
//                { "at": 8.00, "axis": { "Throttle": 0.5 } },
//                { "at": 9.00, "mouse": { "position": [ 400, 300 ], "left": true } },
//                { "at": 9.00, "touches": [ { "id": 0, "position": [ 10, 20 ], "phase": "Began" } ] },
//                { "at": 9.00, "gyro": [ 0.0, 0.0, 0.0, 1.0 ] },
//                { "at": 9.00, "orientation": "LandscapeLeft" },
//                { "at": 9.00, "raise": "UIEvents.OnControlValueChanged", "args": [ 1, 1.0 ] } ] }
//
// Top level: `source` (an InputSourceKind name; without it the truck's source stays), `trailer`
// (join the default trailer), `trailerCargo` (kg added to the trailer, 0 or more), `end` (game
// seconds at which the run ends, at or after the last step) and `steps`. A step has its time
// `at` (game seconds from the frame the truck is taken; 0 or more, a multiple of the fixed step,
// not before the step above it) and exactly one kind:
//   keys         key names (KeyCode enumerators) held (true) or released (false)
//   axis         analog axes of the input settings and their values (-1..1 after clamping)
//   mouse        `position` [x, y] in pixels and the `left`, `right`, `middle` buttons
//   touches      the touches of this frame: `id`, `position` [x, y], `phase` (TouchPhase name)
//   gyro         the gyroscope attitude [x, y, z, w]
//   orientation  the screen orientation (ScreenOrientation name)
//   call         an operation of the active source by name, with its `value` when it takes one
//   raise        a hub event "Hub.Event" from the table in DriveScript.cpp, with its `args`
// A new kind is one row of the kind table in DriveScript.cpp.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/Platform.h"

namespace longhaul {

class VehicleInput;

// What a step acts on.
struct DriveTarget {
    Ref<GameObject> truck;
    Ref<VehicleInput> source;  // the truck's active input source
};

struct DriveStep {
    static constexpr float kFixedStep = 0.02f;  // s; step times are multiples of it

    float at = 0.0f;
    std::string kind;
    // Feeds the step; false, with `problem` set, when it could not act (no active source, no hub).
    std::function<bool(const DriveTarget& target, std::string& problem)> apply;
};

struct DriveScript {
    std::string file;
    std::optional<std::string> source;
    bool trailer = false;
    float trailerCargo = 0.0f;
    float end = 0.0f;
    std::vector<DriveStep> steps;
};

// Reads a script. Bad input gives none and one line in `error`, naming the file, the step's index
// and the field: a missing or unreadable file, malformed JSON, an unknown field, source, key,
// axis, operation, event or step kind, a time that is negative, off the fixed step or out of
// order, or an argument of the wrong type. Axis names are checked against the input settings in
// force, so read the script after they are applied.
std::optional<DriveScript> ReadDriveScript(const std::filesystem::path& file, std::string& error);

}  // namespace longhaul
