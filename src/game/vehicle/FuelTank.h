#pragma once
// One fuel tank of the player truck: drains by the drivetrain's flow every frame while the engine
// turns, mirrors its level into the current truck record and asks for the low-fuel page.
#include <memory>
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class Drivetrain;
class TruckRecord;

class FuelTank : public MonoBehaviour {
public:
    static constexpr std::string_view kLowFuelPage = "LowFuel";
    static constexpr float kLowFuelShare = 0.3f;

    Ref<Drivetrain> drivetrain;
    Ref<Transform> tankTransform;
    std::shared_ptr<TruckRecord> truckRecord;
    float capacity = 50.0f;
    // Litres. Double, so that a frame's drain (a few 1e-4 l) is not lost to rounding in a full
    // tank of hundreds of litres.
    double fuel = 50.0;
    float tuningValueA = 10.0f;
    float tuningValueB = 0.737f;
    float fuelUseMultiplier = 1.0f;  // the player's fuel-economy skill value

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnSkillUpgraded(std::string_view skillKey);

    float GetFuel() const { return static_cast<float>(fuel); }
    void SetFuel(float value);
    float GetCapacity() const { return capacity; }
    void SetCapacity(float value);
    float GetTuningValueA() const { return tuningValueA; }
    void SetTuningValueA(float value) { tuningValueA = value <= 0.0f ? 0.001f : value; }
    float GetTuningValueB() const { return tuningValueB; }
    void SetTuningValueB(float value) { tuningValueB = value <= 0.0f ? 0.0f : value; }
};

ENGINE_REFLECT_DECLARE(FuelTank);

}  // namespace longhaul
