#pragma once
// Developer tools a developer scene may hold: the truck's top speed per gear, a pair of trigger
// gates that logs the mean speed of a vehicle between them, and a placement frame.
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/traffic/TrafficWaypoint.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector2.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class Drivetrain;
class VehicleInput;

// On the truck: the top speed of every gear, and the current speed and current gear's top speed.
class GearSpeedReadout : public MonoBehaviour {
public:
    float wheelRadius = 0.5f;
    Ref<Drivetrain> drivetrain;
    Ref<VehicleInput> input;
    std::vector<float> gearSpeeds;
    float currentSpeed = 0.0f;
    float currentGearTopSpeed = 0.0f;

    // 0 for a ratio of 0.
    static float GearTopSpeed(float wheelRadius, float maxPowerRpm, float finalDrive, float ratio);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    // Appends the top speed of every gear of the drivetrain.
    void ComputeGearSpeeds();
    void OnSpeedReadout(int speed);
};

ENGINE_REFLECT_DECLARE(GearSpeedReadout);

// A trigger gate. The entry gate names its exit gate as `partner`; the exit gate has none.
class SpeedTrapGate : public MonoBehaviour {
public:
    static constexpr std::string_view kTrackedLayer = "Vehicle";

    Ref<SpeedTrapGate> partner;
    float gateDistance = 0.0f;
    float startTime = 0.0f;

    void OnTriggerEnter(const Ref<Collider>& other) override;
};

ENGINE_REFLECT_DECLARE(SpeedTrapGate);

// A placement matrix from the object's position and a local direction, rebuilt every frame.
class OrientedPlacementFrame : public MonoBehaviour {
public:
    // Editor settings kept for placement work; no code reads them.
    Vector2 firstSetting{20.0f, 5.0f};
    Vector2 secondSetting{20.0f, 50.0f};
    Vector2 thirdSetting{2.0f, 50.0f};
    Vector3 direction{0.0f, 0.0f, 1.0f};
    Matrix4x4 frame = Matrix4x4::identity;
    Matrix4x4 inverseFrame = Matrix4x4::identity;

    void Update() override;
    void RebuildFrame();

    // Spreads the cleared active flag from each waypoint, skipping the waypoints in `visited`
    // (which stays as given), then re-checks the navigation use of the waypoint's lane.
    static void WalkLaneWaypoints(const std::vector<Ref<TrafficWaypoint>>& waypoints, const WaypointSet& visited);
};

ENGINE_REFLECT_DECLARE(OrientedPlacementFrame);

}  // namespace longhaul
