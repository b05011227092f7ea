/*
 * Three independent developer components. The gear readout fills a table of top speeds at start
 * and looks up the current gear on each speed event. The speed gates work as a pair, the entry
 * gate writing time and distance into its partner, which then works out the mean. The placement
 * frame rebuilds a matrix and its inverse from its transform every frame.
 */
#include "game/world/WorldTools.h"

#include <cstdio>
#include <string>

#include "game/events/TruckEvents.h"
#include "game/vehicle/Drivetrain.h"
#include "game/traffic/TrafficLane.h"
#include "game/vehicle/VehicleInput.h"
#include "game/world/NavLane.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"

namespace longhaul {

// With radius 0.5, 1000 rpm, final drive 4 and ratio 1 the result is about 29.66; doubling the
// ratio halves it. A ratio of 0 returns early to avoid dividing by zero, and finalDrive must not
// be 0 for the same reason.
float GearSpeedReadout::GearTopSpeed(float wheelRadius, float maxPowerRpm, float finalDrive, float ratio) {
    if (ratio == 0.0f) return 0.0f;
    return wheelRadius * 25.4f * 3.14f * maxPowerRpm * 3.1415927f / (finalDrive * ratio * 1056.0f);
}

void GearSpeedReadout::Start() {
    if (!drivetrain) drivetrain = GetComponent<Drivetrain>();
    if (!input) input = GetComponent<VehicleInput>();
    ComputeGearSpeeds();
}

void GearSpeedReadout::OnEnable() { TruckEvents::AddOnSpeedReadout(this, &GearSpeedReadout::OnSpeedReadout); }

void GearSpeedReadout::OnDisable() { TruckEvents::RemoveOnSpeedReadout(this, &GearSpeedReadout::OnSpeedReadout); }

// Adds one entry per ratio, zero ratios included, so that index i belongs to gear i. That holds
// only if gearSpeeds was empty beforehand.
void GearSpeedReadout::ComputeGearSpeeds() {
    if (!drivetrain) return;
    for (float ratio : drivetrain->gearRatios) {
        gearSpeeds.push_back(GearTopSpeed(wheelRadius, drivetrain->maxPowerRpm, drivetrain->finalDrive, ratio));
    }
}

// The event serves only as a trigger: its value is ignored and the speed is read from the input
// component.
void GearSpeedReadout::OnSpeedReadout(int) {
    if (!drivetrain) return;
    if (input) currentSpeed = input->displaySpeed;
    const int gear = drivetrain->gear;
    // A gear outside the table, such as -1 or any gear before Start has filled it, leaves the
    // previous top speed standing.
    if (gear >= 0 && static_cast<size_t>(gear) < gearSpeeds.size()) currentGearTopSpeed = gearSpeeds[gear];
}

void SpeedTrapGate::OnTriggerEnter(const Ref<Collider>& other) {
    if (!other) return;
    Ref<GameObject> object = other->gameObject();
    Debug::Log("SpeedTrapGate: " + object->name() + " / " + std::to_string(object->layer()), this);
    if (object->layer() != LayerMask::NameToLayer(kTrackedLayer)) return;
    Debug::Log("SpeedTrapGate: tracking " + object->name(), this);
    const float now = Time::time();
    // Having a partner marks the entry gate. It stores the start in the exit gate and stops; a
    // further entry overwrites that start, so a pair times one vehicle at a time.
    if (partner) {
        partner->startTime = now;
        partner->gateDistance = Vector3::Distance(transform()->position(), partner->transform()->position());
        return;
    }
    char speed[32];
    // For gates 50 m apart, entered at 12.0 s and left at 14.5 s, this prints 50 / 2.5 = 20.00.
    std::snprintf(speed, sizeof speed, "%.2f", gateDistance / (now - startTime));
    Debug::Log("SpeedTrapGate: mean speed " + std::string(speed) + " m/s", this);
}

void OrientedPlacementFrame::Update() { RebuildFrame(); }

void OrientedPlacementFrame::RebuildFrame() {
    const Vector3 worldDirection = transform()->TransformDirection(direction);
    const Quaternion rotation = Quaternion::LookRotation(worldDirection, Vector3::up);
    // The scale is fixed at one, so the object's own scale never enters the frame; inverseFrame
    // takes world points back into it.
    frame = Matrix4x4::TRS(transform()->position(), rotation, Vector3::one);
    inverseFrame = frame.inverse();
    if (direction == Vector3::zero) direction = transform()->forward();
}

void OrientedPlacementFrame::WalkLaneWaypoints(const std::vector<Ref<TrafficWaypoint>>& waypoints,
                                               const WaypointSet& visited) {
    for (const Ref<TrafficWaypoint>& waypoint : waypoints) {
        if (!waypoint) continue;
        waypoint->WalkConnected(&visited);
        // A waypoint without a lane or navigation lane is still walked; only this check is
        // skipped.
        if (waypoint->lane && waypoint->lane->navLane) waypoint->lane->navLane->CheckUsable();
    }
}

// input is not registered, so Start looks for it on the same object; drivetrain can be authored
// and is searched for only when empty.
ENGINE_REFLECT_DEFINE(GearSpeedReadout, "GearSpeedReadout", Base<MonoBehaviour>(),
                      Field("wheelRadius", &GearSpeedReadout::wheelRadius),
                      Field("drivetrain", &GearSpeedReadout::drivetrain), Field("gearSpeeds", &GearSpeedReadout::gearSpeeds),
                      Field("currentSpeed", &GearSpeedReadout::currentSpeed),
                      Field("currentGearTopSpeed", &GearSpeedReadout::currentGearTopSpeed));

ENGINE_REFLECT_DEFINE(SpeedTrapGate, "SpeedTrapGate", Base<MonoBehaviour>(), Field("partner", &SpeedTrapGate::partner),
                      Field("gateDistance", &SpeedTrapGate::gateDistance), Field("startTime", &SpeedTrapGate::startTime));

ENGINE_REFLECT_DEFINE(OrientedPlacementFrame, "OrientedPlacementFrame", Base<MonoBehaviour>(),
                      Field("firstSetting", &OrientedPlacementFrame::firstSetting),
                      Field("secondSetting", &OrientedPlacementFrame::secondSetting),
                      Field("thirdSetting", &OrientedPlacementFrame::thirdSetting),
                      Field("direction", &OrientedPlacementFrame::direction));

}  // namespace longhaul
