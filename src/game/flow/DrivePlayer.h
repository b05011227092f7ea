#pragma once
// Plays a drive script on the truck of the loaded scenes, frame by frame from a frame-start hook
// (so that a step belongs to its frame before any Update reads the input):
//   1. takes the truck: the object the script names, or else the first object, in the order of
//      the scene files, with both a VehicleChassis and a Drivetrain;
//   2. makes its body dynamic when it is kinematic;
//   3. selects the script's input source and steering mode, adds the trailer cargo and joins the
//      trailer if asked (its landing legs' colliders are switched off);
//   4. feeds the steps on the script clock and writes one trace line per 0.5 s of game time; a
//      waypoint step stops the script clock and drives by its rule until the truck is within its
//      radius;
//   5. reports success at the script's end, or failure when no truck turns up within 30 s of game
//      time, a step cannot be fed or a waypoint is not reached within its timeout.
#include <functional>
#include <string>

#include "game/Platform.h"
#include "game/flow/DriveScript.h"

namespace engine {
class Rigidbody;
}  // namespace engine

namespace longhaul {

class Drivetrain;
class VehicleChassis;

class DrivePlayer {
public:
    static constexpr double kTraceInterval = 0.5;      // game seconds between trace lines
    static constexpr double kTruckWaitSeconds = 30.0;  // game seconds to wait for a truck
    static constexpr float kTwistLimit = 80.0f;        // degrees either way about the kingpin
    static constexpr float kSwingLimit = 15.0f;        // degrees of pitch and roll at the kingpin
    static constexpr std::string_view kKingpinName = "Kingpin";
    static constexpr std::string_view kFifthWheelName = "FifthWheel";
    static constexpr std::string_view kSupportsName = "Supports";  // the trailer's landing legs

    using Say = std::function<void(const std::string&)>;
    using Finish = std::function<void(bool success, const std::string& line)>;

    DrivePlayer(DriveScript script, Say say, Finish finish);
    ~DrivePlayer();
    DrivePlayer(const DrivePlayer&) = delete;
    DrivePlayer& operator=(const DrivePlayer&) = delete;

    // The trace line of the truck's state at `t` seconds of the script.
    static std::string TraceLine(double t, const Rigidbody* body, const Drivetrain* drivetrain, float brake);

    const Ref<GameObject>& truck() const { return truck_; }
    const Ref<GameObject>& trailer() const { return trailer_; }

private:
    void OnFrameStart();
    // Feeds the steps due on the script clock and runs a holding waypoint; false once the run ended.
    bool Advance(double now);
    // False with `error` empty while the object has not turned up; with it set, the run ends.
    bool TakeTruck(std::string& error);
    bool JoinTrailer(std::string& error);
    void Trace(double t);
    void End(bool success, const std::string& line);

    DriveScript script_;
    Say say_;
    Finish finish_;
    int hook_ = 0;
    bool done_ = false;
    double waitStart_ = -1.0;
    double start_ = 0.0;
    double nextTrace_ = 0.0;
    std::size_t nextStep_ = 0;
    bool holding_ = false;    // the step before nextStep_ is a waypoint not yet reached
    double holdStart_ = 0.0;  // game time at which it began holding
    double held_ = 0.0;       // game seconds the script clock stood still
    Ref<GameObject> truck_;
    Ref<GameObject> trailer_;
    Ref<Rigidbody> body_;
    Ref<Drivetrain> drivetrain_;
    Ref<VehicleChassis> chassis_;
    DriveTarget target_;
};

}  // namespace longhaul
