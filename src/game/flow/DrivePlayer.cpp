/*
 * Drives a vehicle in the running game from a timed script and reports the outcome through a
 * callback. A hook at the start of each frame first waits for the vehicle, joins a trailer if
 * asked, and from then on applies the steps that have come due. Two clocks are in use: elapsed
 * game time paces the trace lines, and the script clock, elapsed time less held_, decides which
 * step is due. Failures and the normal finish both go through End, after which the hook does
 * nothing.
 */
#include "game/flow/DrivePlayer.h"

#include <cmath>

#include "game/core/SettingsStore.h"
#include "game/flow/FlowText.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/FuelTank.h"
#include "game/vehicle/JobTrailer.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TrailerRig.h"
#include "game/world/WorldManager.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"

namespace longhaul {
namespace {

// Half a fixed step: times within it count as reached.
constexpr double kTimeSlack = 1e-6;

// The first object, depth first in the order of the loaded scenes' files, that `pick` accepts.
template <class Pick>
Ref<GameObject> FindInScenes(Pick pick) {
    // A std::function lets the lambda call itself. A parent is tested before its children, so the
    // outermost match on a branch wins.
    std::function<Ref<GameObject>(const Ref<Transform>&)> walk = [&](const Ref<Transform>& t) -> Ref<GameObject> {
        if (!t) return nullptr;
        Ref<GameObject> go = t->gameObject();
        if (go && go->activeInHierarchy() && pick(*go)) return go;
        for (int i = 0; i < t->childCount(); ++i) {
            if (Ref<GameObject> found = walk(t->GetChild(i))) return found;
        }
        return nullptr;
    };
    for (int s = 0; s < SceneManager::sceneCount(); ++s) {
        for (const Ref<GameObject>& root : SceneManager::GetSceneAt(s).GetRootGameObjects()) {
            if (Ref<GameObject> found = root ? walk(root->transform()) : nullptr) return found;
        }
    }
    // Objects kept across loads (the player truck) belong to no loaded scene.
    for (const Ref<Transform>& t : Object::FindObjectsOfType<Transform>()) {
        // Only parentless transforms start a walk, as the others are reached from their root.
        if (t->parent()) continue;
        if (Ref<GameObject> found = walk(t)) return found;
    }
    return nullptr;
}

// Labels count away from neutral. With neutral at 2, gear 2 reads "N", 1 reads "R", 0 reads "R2"
// and 5 reads "3".
std::string GearLabel(const Drivetrain& d) {
    if (d.gear == d.neutralGear) return "N";
    if (d.gear < d.neutralGear) return "R" + (d.neutralGear - d.gear > 1 ? std::to_string(d.neutralGear - d.gear) : "");
    return std::to_string(d.gear - d.neutralGear);
}

// The point `name` of the object, in its own space; its origin when it has none.
Vector3 LocalPoint(const GameObject& object, std::string_view name) {
    Ref<Transform> point = object.transform()->Find(name);
    return point ? object.transform()->InverseTransformPoint(point->position()) : Vector3();
}

}  // namespace

DrivePlayer::DrivePlayer(DriveScript script, Say say, Finish finish)
    : script_(std::move(script)), say_(std::move(say)), finish_(std::move(finish)) {
    // The hook captures this object's address, so the player must stay in place while it is
    // registered; the destructor takes the hook out again.
    hook_ = PlayerLoop::AddHook(LoopPhase::FrameStart, [this] { OnFrameStart(); });
}

DrivePlayer::~DrivePlayer() { PlayerLoop::RemoveHook(hook_); }

std::string DrivePlayer::TraceLine(double t, const Rigidbody* body, const Drivetrain* drivetrain, float brake) {
    float kmh = 0.0f;
    if (body) {
        // Signed along the truck: backing reads negative.
        const Vector3 local = body->transform()->InverseTransformDirection(body->velocity());
        // Metres per second become km/h: 10 forward reads 36.0 and 2 backward reads -7.2.
        kmh = local.z * 3.6f;
    }
    // A vehicle without a drivetrain has no engine figures: they read "-".
    std::string fuel = "-";
    if (drivetrain) {
        float litres = 0.0f;
        // An empty tank reference counts as zero, so tanks of 150.5 and 49.5 with a gap between
        // them give "200.00 l".
        for (const Ref<FuelTank>& tank : drivetrain->fuelTanks) litres += tank ? tank->GetFuel() : 0.0f;
        fuel = FormatFixed(litres, 2) + " l";
    }
    return "t " + FormatFixed(t, 2) + " s, speed " + FormatFixed(kmh, 1) + " km/h, rpm " +
           (drivetrain ? FormatFixed(drivetrain->rpm, 0) : "-") + ", gear " + (drivetrain ? GearLabel(*drivetrain) : "-") +
           ", throttle " + FormatFixed(drivetrain ? drivetrain->throttle : 0.0f, 2) + ", brake " +
           FormatFixed(brake, 2) + ", fuel " + fuel;
}

void DrivePlayer::OnFrameStart() {
    if (done_) return;
    const double now = Time::timeAsDouble();
    if (!truck_) {
        // A negative waitStart_ means the wait has not begun; the limit counts from the first
        // frame that looked for the truck.
        if (waitStart_ < 0.0) waitStart_ = now;
        std::string error;
        if (!TakeTruck(error)) {
            // An error text means that waiting cannot help, so the drive ends at once; without one
            // the search is repeated next frame until the limit.
            if (!error.empty()) {
                End(false, "Drive " + script_.file + ": " + error);
            } else if (now - waitStart_ >= kTruckWaitSeconds - kTimeSlack) {
                const std::string missing =
                    script_.vehicle ? "no object named '" + *script_.vehicle + "'"
                                    : std::string("no truck (an object with a VehicleChassis and a Drivetrain)");
                End(false, "Drive " + script_.file + ": " + missing + " within " + FormatFixed(kTruckWaitSeconds, 0) +
                               " s of game time");
            }
            return;
        }
        // Script time zero is the moment the truck was taken, so the wait before it does not delay
        // any step.
        start_ = now;
        if (script_.trailer && !JoinTrailer(error)) {
            End(false, "Drive " + script_.file + ": " + error);
            return;
        }
        say_("Drive " + script_.file + ": truck '" + truck_->name() + "'" +
             (trailer_ ? " with trailer '" + trailer_->name() + "'" : std::string()) + ", source " +
             (chassis_ ? std::string(VehicleChassis::InputSourceName(chassis_->inputSource)) : std::string("-")));
    }
    if (!truck_ || !body_) {
        End(false, "Drive " + script_.file + ": the truck is gone");
        return;
    }
    const double elapsed = now - start_;
    target_.source = chassis_ ? chassis_->activeInput : nullptr;
    if (!Advance(now)) return;
    // Trace lines follow game time, so that they go on while a waypoint holds the script clock.
    while (nextTrace_ <= elapsed + kTimeSlack) {
        Trace(elapsed);
        // Adding the interval instead of jumping to the present keeps the lines on a steady grid.
        // A frame longer than several intervals prints a line for each, all with the same time.
        nextTrace_ += kTraceInterval;
    }
    // held_ may have changed in Advance, so the script time is worked out afterwards. A step due
    // exactly at the end has been applied by now, and an unfinished waypoint or hold puts the end
    // off.
    const double t = elapsed - held_;
    if (!holding_ && t >= script_.end - kTimeSlack) {
        End(true, "Drive " + script_.file + " complete at " + FormatFixed(elapsed, 2) + " s");
    }
}

// Runs every step that is due in this frame, in list order. Returns true when nothing more can be
// done until the next frame and false once End has been called, so the caller must then stop. Only
// the next step is looked at, which needs the list sorted by time.
bool DrivePlayer::Advance(double now) {
    for (;;) {
        // nextStep_ moved on when the step was taken, so the one being held is at nextStep_ - 1.
        if (holding_ && script_.steps[nextStep_ - 1].hold) {
            const DriveStep& step = script_.steps[nextStep_ - 1];
            std::string error;
            const DriveHold state = step.hold(target_, now - holdStart_, error);
            if (state == DriveHold::Failed) {
                End(false, "Drive " + script_.file + ": step " + std::to_string(step.index) + " (" + step.kind + "): " + error);
                return false;
            }
            if (state == DriveHold::Going) return true;
            holding_ = false;
            // Sets the script clock back to the step's own time. A step at 5 s that finishes at 12
            // s elapsed gives held_ = 7, so a step at 8 s comes due at 15 s. The value is
            // assigned, not added, because elapsed time already contains the earlier holds.
            held_ = now - start_ - step.at;
        }
        if (holding_) {
            const DriveStep& step = script_.steps[nextStep_ - 1];
            const DriveWaypoint& w = *step.waypoint;
            // Arrival is tested before the timeout, so a truck that gets there in the last frame
            // still passes.
            if (w.Reached(WorldManager::ToWorld(truck_->transform()->position()))) {
                // The script clock goes on from the step's time.
                holding_ = false;
                held_ = now - start_ - step.at;
            } else if (now - holdStart_ >= w.timeout - kTimeSlack) {
                End(false, "Drive " + script_.file + ": step " + std::to_string(step.index) +
                               " (waypoint) not reached within " + FormatFixed(w.timeout, 0) + " s of game time");
                return false;
            } else {
                std::string error;
                // A waypoint step is applied again in each frame until it is reached, so it can
                // keep steering from the truck's current position.
                if (!step.apply(target_, error)) {
                    End(false, "Drive " + script_.file + ": step " + std::to_string(step.index) + " (waypoint): " + error);
                    return false;
                }
                return true;
            }
        }
        const double t = now - start_ - held_;
        // The slack absorbs rounding: a step at 0.3 s is due when the clock reads 0.2999995.
        if (nextStep_ >= script_.steps.size() || script_.steps[nextStep_].at > t + kTimeSlack) return true;
        const DriveStep& step = script_.steps[nextStep_++];
        if (step.waypoint || step.hold) {
            holding_ = true;
            holdStart_ = now;
            // Goes round again to test the new step in this same frame, so a waypoint already
            // reached costs no time.
            continue;
        }
        std::string error;
        if (!step.apply(target_, error)) {
            End(false, "Drive " + script_.file + ": step " + std::to_string(step.index) + " (" + step.kind + ") at " +
                           FormatFixed(t, 2) + " s: " + error);
            return false;
        }
        // Read again after each step, so that if one switches the input source, the next in the
        // same frame acts on the new one.
        target_.source = chassis_ ? chassis_->activeInput : nullptr;
    }
}

// Returns false with an empty error while no object matches yet, and false with a text when the
// match cannot be driven as the script asks. The members are set only after these checks, so a
// failed try leaves truck_ empty.
bool DrivePlayer::TakeTruck(std::string& error) {
    Ref<GameObject> found;
    if (script_.vehicle) {
        const std::string& name = *script_.vehicle;
        // A named object needs no chassis or drivetrain; the checks below ask for a Rigidbody, and
        // for a chassis only if a source is selected.
        found = FindInScenes([&name](const GameObject& go) { return go.name() == name; });
    } else {
        found = FindInScenes([](const GameObject& go) {
            return go.GetComponent<VehicleChassis>() && go.GetComponent<Drivetrain>();
        });
    }
    if (!found) return false;
    // Only a chassis has input sources to select.
    if (script_.source && !found->GetComponent<VehicleChassis>()) {
        error = "the script selects the source " + *script_.source + " and the object '" + found->name() +
                "' has no VehicleChassis";
        return false;
    }
    if (!found->GetComponent<Rigidbody>()) {
        error = "the object '" + found->name() + "' has no Rigidbody to drive";
        return false;
    }
    truck_ = found;
    body_ = truck_->GetComponent<Rigidbody>();
    drivetrain_ = truck_->GetComponent<Drivetrain>();
    chassis_ = truck_->GetComponent<VehicleChassis>();
    target_.truck = truck_;
    // As the spawner releases a truck that waited kinematic.
    if (body_ && body_->isKinematic()) body_->SetIsKinematic(false);
    if (script_.source && chassis_) chassis_->SetInputSource(*script_.source);
    if (script_.steeringMode) {
        SettingsStore::GetInstance();  // the player's values are loaded before one is set
        SettingsStore::SetSteeringModeForSession(*script_.steeringMode);
    }
    return true;
}

// Couples the first active trailer in one of two ways: through the game's own controller when both
// sides have the parts for it, otherwise with a joint built here. The truck must have been taken
// first, as its body is the other end.
bool DrivePlayer::JoinTrailer(std::string& error) {
    trailer_ = FindInScenes([](const GameObject& go) {
        // Leaving out objects with a Drivetrain keeps the truck from being picked as its own
        // trailer.
        return go.GetComponent<TrailerRoot>() && go.GetComponent<Rigidbody>() && !go.GetComponent<Drivetrain>();
    });
    Ref<Rigidbody> trailerBody = trailer_ ? trailer_->GetComponent<Rigidbody>() : nullptr;
    if (!trailerBody || !body_) {
        error = "the script asks for a trailer and the scene holds none with a body";
        trailer_ = nullptr;
        return false;
    }
    // Cargo is added to the body's own mass before either way of coupling: 7000 with a cargo of
    // 12000 becomes 19000.
    if (script_.trailerCargo > 0.0f) trailerBody->SetMass(trailerBody->mass() + script_.trailerCargo);
    // A rigged trailer couples as in the game: through the truck's controller and the trailer's rig.
    Ref<PlayerTruckController> controller = truck_->GetComponent<PlayerTruckController>();
    if (controller && trailer_->GetComponent<TrailerRig>()) {
        controller->Couple(trailer_);
        // The result of Couple is read from the controller's state, so a refusal ends the drive
        // instead of letting the truck leave alone.
        if (!controller->IsCoupled()) {
            error = "the truck refused to couple the trailer";
            return false;
        }
        return true;
    }
    Ref<CharacterJoint> joint = trailer_->AddComponent<CharacterJoint>();
    joint->SetAxis(Vector3::up);             // twist: the trailer turns about the kingpin
    joint->SetSwingAxis(Vector3(1, 0, 0));   // swing: pitch, and roll about the third axis
    joint->SetLowTwistLimit(SoftJointLimit{-kTwistLimit});
    joint->SetHighTwistLimit(SoftJointLimit{kTwistLimit});
    joint->SetSwing1Limit(SoftJointLimit{kSwingLimit});
    joint->SetSwing2Limit(SoftJointLimit{kSwingLimit});
    joint->SetEnableCollision(true);
    // Each anchor is in the space of its own body: the kingpin in the trailer's, the fifth wheel
    // in the truck's. The joint holds the two points together.
    joint->SetAnchor(LocalPoint(*trailer_, kKingpinName));
    // Automatic placement is turned off first, or the engine would work out the truck-side anchor
    // itself instead of using the fifth wheel.
    joint->autoConfigureConnectedAnchor = false;
    joint->SetConnectedAnchor(LocalPoint(*truck_, kFifthWheelName));
    joint->SetConnectedBody(body_);
    // The coupled trailer stands on the fifth wheel: its landing legs come up off the ground.
    if (Ref<Transform> supports = trailer_->transform()->Find(kSupportsName)) {
        // Passing true takes in colliders on inactive children as well, so a leg that is activated
        // later does not touch the ground.
        for (const Ref<Collider>& leg : supports->gameObject()->GetComponentsInChildren<Collider>(true)) leg->SetEnabled(false);
    }
    return true;
}

void DrivePlayer::Trace(double t) {
    // Without an active input the brake reads 0.00.
    const float brake = target_.source ? target_.source->brake : 0.0f;
    std::string line = TraceLine(t, body_.get(), drivetrain_.get(), brake);
    // The truck's absolute position: continuous through origin shifts.
    if (truck_) {
        const Vector3 at = WorldManager::ToWorld(truck_->transform()->position());
        line += ", at (" + FormatFixed(at.x, 2) + ", " + FormatFixed(at.y, 2) + ", " + FormatFixed(at.z, 2) + ")";
    }
    say_(line);
}

void DrivePlayer::End(bool success, const std::string& line) {
    if (done_) return;
    // Set before the callback, so a further End, even one made from inside finish_, returns at
    // once and the outcome is reported a single time.
    done_ = true;
    finish_(success, line);
}

}  // namespace longhaul
