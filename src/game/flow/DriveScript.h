#pragma once
// A drive script: what the headless run feeds the truck and when. The file format is described
// at the top of DriveScript.cpp. A script is read and checked in full before the first frame, so
// that a bad one is refused before anything runs.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"

namespace engine {
class Collider;
}

namespace longhaul {

class VehicleInput;
class TrafficWaypoint;

// What a step acts on when it is fed.
struct DriveTarget {
    Ref<GameObject> truck;
    Ref<VehicleInput> source;  // the truck's active input source
};

// The target of a waypoint step and the fixed rule that drives toward it (described at the top
// of DriveScript.cpp).
struct DriveWaypoint {
    static constexpr double kDefaultTimeout = 120.0;  // game seconds
    static constexpr float kFullSteerAngle = 30.0f;    // degrees off the heading for full lock
    static constexpr float kFullThrottleLag = 10.0f;   // km/h below the target speed for full throttle
    static constexpr float kBrakeExcess = 5.0f;        // km/h above the target speed before braking

    struct Controls {
        float steer = 0.0f;     // -1..1, positive to the right
        float throttle = 0.0f;  // 0..1
        bool brake = false;
    };

    Vector3 point;  // absolute
    float speed = 0.0f;   // km/h
    float radius = 0.0f;  // m
    double timeout = kDefaultTimeout;

    // The controls for a target at `local` in the truck's own space, at a forward speed in km/h.
    Controls Rule(const Vector3& local, float forwardKmh) const;
    // True when the truck's absolute position is within the radius of the point.
    bool Reached(const Vector3& absolutePosition) const;
};

// A step that holds the script clock until it reports its end (the route step), called once a
// frame with the game seconds it has held.
enum class DriveHold { Going, Done, Failed };

// The route step's values (described at the top of DriveScript.cpp).
struct DriveRoute {
    static constexpr double kRouteWait = 30.0;       // game seconds for a ready route
    static constexpr double kArrivalTimeout = 900.0;  // game seconds to arrive
    static constexpr float kLookAhead = 12.0f;        // m, plus kLookAheadPerSpeed x speed
    static constexpr float kLookAheadPerSpeed = 0.5f;  // s
    static constexpr float kGap = 10.0f;              // m, plus kGapPerSpeed x speed
    static constexpr float kGapPerSpeed = 2.0f;        // s
    static constexpr float kSignalStop = 5.0f;         // m before a junction entry at stop
    static constexpr float kClearanceRadius = 2.0f;    // m of the line ahead kept clear of traffic
    static constexpr float kClearanceStep = 1.5f;      // m between the line's tested points

    // Lower limits ahead are met braking at kLimitDecel: the truck is at a limit where it begins.
    static constexpr float kLimitDecel = 1.5f;        // m/s^2
    static constexpr float kLimitLineDistance = 4.0f;  // m from the line for a waypoint to be on it
    static constexpr int kLimitSteps = 200;            // waypoints walked at most
    static constexpr float kJunctionSpeed = 5.5f;      // m/s at most through a junction

    float speedOffset = 0.0f;  // m/s above the waypoint's limit
    bool stopAtSignals = true;
    bool detour = false;
    std::optional<float> metres;

    // Points `step` apart along the polyline `points` (absolute), from the one nearest to
    // `position` toward the front of the list (`towardFront`) or its back, up to `reach` metres
    // walked along it.
    static std::vector<Vector3> LineAhead(const std::vector<Vector3>& points, const Vector3& position, float reach,
                                          bool towardFront, float step = kClearanceStep);
    // The highest speed (m/s) from which the truck still slows at kLimitDecel to every waypoint's
    // speed ahead of `from`, over `reach` metres of the waypoints along `line` (absolute points a
    // step apart; at a fork the next waypoint on the line is taken); `from`'s own speed at most. A
    // waypoint's speed is its limit plus `offset`, not below 0, and in a junction at most
    // kJunctionSpeed plus a positive offset.
    static float LimitAhead(const TrafficWaypoint& from, const std::vector<Vector3>& line, float reach, float offset = 0.0f);
    // A collider on the traffic layer (triggers included) within kClearanceRadius of one of the
    // line's points (absolute) in front of the truck, the nearest point first; null when the line
    // is clear. Colliders of the truck's and the trailer's hierarchies never count.
    // `passable` colliders (when given) are skipped, and the nearest of them goes to `passed`
    // (when given); `radius` replaces kClearanceRadius.
    static Ref<Collider> TrafficOnLine(const std::vector<Vector3>& line, const GameObject& truck,
                                         const GameObject* trailer,
                                         const std::function<bool(const Collider&)>& passable = {},
                                         float radius = kClearanceRadius, Ref<Collider>* passed = nullptr);
    // A car that stands giving way to the truck (its player-in-path hold) is passed at this speed
    // unless it stands in front of the cab: kCabReach metres ahead of the truck's position along
    // its heading, within kCabHalfWidth. Below the impact-damage speed, a touch in passing costs nothing.
    static constexpr float kPassSpeed = 1.2f;  // m/s
    static constexpr float kCabReach = 7.0f;
    static constexpr float kCabHalfWidth = 1.5f;
    // A moving vehicle's next metres: kCommitMetres plus kCommitSeconds x its speed along its
    // planned path.
    static constexpr float kCommitMetres = 2.0f;
    static constexpr float kCommitSeconds = 1.5f;
    // A vehicle's centre within this of the line is on it (the clearance plus half a car's width).
    static constexpr float kPathClearance = 2.9f;
    // The polyline `path` (from the vehicle's position), over its first `reach` metres, comes
    // within kPathClearance of a point of `line` that lies in front of the truck at `truck`,
    // facing `forward` (all absolute or all scene positions).
    static bool PathMeetsLine(const std::vector<Vector3>& path, float reach, const std::vector<Vector3>& line,
                              const Vector3& truck, const Vector3& forward);
};

struct DriveStep {
    double at = 0.0;    // game seconds from the frame in which the truck was taken
    int index = 0;      // place in the file's step list
    std::string kind;   // the step kind's name
    // Feeds the step; false (with `error` set) when it cannot be fed, which ends the run.
    // A waypoint step holds the script clock until the truck is within its radius; while it
    // holds, `apply` feeds the rule once a frame.
    std::optional<DriveWaypoint> waypoint;
    std::function<bool(const DriveTarget&, std::string& error)> apply;
    // Set for a holding step other than a waypoint; `apply` is then unused.
    std::function<DriveHold(const DriveTarget&, double heldFor, std::string& error)> hold;
};

struct DriveScript {
    std::string file;
    std::optional<std::string> scene;   // the scene it is written for; none runs in any
    std::optional<std::string> source;  // a name of InputSourceKind; none keeps the truck's own
    std::optional<std::string> vehicle; // the name of the object to drive; none takes the first truck
    bool trailer = false;               // join the scene's trailer behind the truck
    double end = 0.0;                   // game seconds at which the run completes
    float trailerCargo = 0.0f;          // kg added to the trailer's body
    std::optional<int> steeringMode;    // the steering setting for the run; none keeps the player's
    std::vector<DriveStep> steps;
};

// Removes the leading waypoint steps that a truck at `absolutePosition` has already passed, so
// that a truck placed part way along the script's route drives on instead of turning back. A
// waypoint counts as passed when the truck is nearer to the next waypoint than the waypoint
// itself is, and so does every waypoint before a passed one; the last waypoint always stays.
// Answers how many steps were removed.
int DropPassedWaypoints(DriveScript& script, const Vector3& absolutePosition);

class DriveScriptReader {
public:
    static constexpr double kDefaultFixedStep = 0.02;
    // The scene a script names for a run in the career's game scene (a run without --scene).
    static constexpr std::string_view kCareerScene = "Game";

    // Reads and checks a script whose times are multiples of `fixedStep`. On a refusal returns
    // nothing and sets `error` to one line naming the file, the step's index and the field.
    static std::optional<DriveScript> Read(const std::filesystem::path& file, std::string& error,
                                           double fixedStep = kDefaultFixedStep);
    // The same from text; `file` names it in the error line.
    static std::optional<DriveScript> Parse(std::string_view text, const std::string& file, std::string& error,
                                            double fixedStep = kDefaultFixedStep);

    // The step kinds, in the order the reader tries them.
    static std::vector<std::string_view> StepKinds();
    // The events a `raise` step may name ("UIEvents.OnEngineStartPressed").
    static std::vector<std::string_view> RaisableEvents();
};

}  // namespace longhaul
