#pragma once
// A developer overlay on the player truck: every GUI pass prints the drivetrain's internal state
// as a column of lines and a grid of per-wheel tyre diagnostics. It changes nothing.
#include <string>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class Drivetrain;
class VehicleAxleSetup;
class VehicleChassis;

class VehicleTelemetry : public MonoBehaviour {
public:
    static constexpr float kGridX = 300.0f;
    static constexpr float kGridWidth = 600.0f;
    static constexpr float kGridHeight = 200.0f;

    Ref<Drivetrain> drivetrain;
    Ref<VehicleAxleSetup> axleSetup;
    Ref<VehicleChassis> chassis;  // its input source kind is the printed state

    void Start() override;
    void OnGUI() override;

    // x rounded to `digits` decimals; exact halves go to the even neighbour.
    static float Round(float x, int digits);

private:
    void DrivetrainBlock() const;
    void WheelGrid() const;
};

ENGINE_REFLECT_DECLARE(VehicleTelemetry);

}  // namespace longhaul
