#pragma once
// Developer tools a developer scene may hold: the truck's top speed per gear, and a pair of
// trigger gates that logs the mean speed of a vehicle between them.
#include <string_view>
#include <vector>

#include "game/Platform.h"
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

}  // namespace longhaul
