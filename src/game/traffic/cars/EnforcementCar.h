#pragma once
// A traffic car that watches the player: while active it sits in a class-wide registry, and an
// offence that needs a witness counts only when one of them is within 50 m of the player's
// truck. That car shows the offence's toast, raises the truck event and plays its sound.
#include <vector>

#include "game/Platform.h"
#include "game/traffic/cars/TrafficCarController.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class AudioClip;
}

namespace longhaul {
class ToastDefinition;
}

namespace longhaul::cars {

class EnforcementCar : public TrafficCarController {
public:
    static constexpr float kWitnessDistance = 50.0f;
    // Offence kinds.
    static constexpr int kRuleOffence = 0;
    static constexpr int kCollisionOffence = 1;
    static constexpr int kVehicleOffence = 2;

    Ref<ToastDefinition> ruleOffenceToast;
    Ref<ToastDefinition> collisionOffenceToast;
    Ref<ToastDefinition> vehicleOffenceToast;
    Ref<AudioClip> offenceSound;

    // The active enforcement cars in the order they were activated; null before the first use.
    static const std::vector<Ref<EnforcementCar>>* Registry();

    // The car's own activation, then the registry: joined when active (once), left otherwise.
    void SetActive(bool on) override;
    // A car that switches its object off (or goes) leaves the registry as well.
    void OnDisable() override;
    void OnDestroy() override;

    // True when a registered car within 50 m of the truck witnessed it; that car reacts.
    static bool ReportOffence(int kind);
    void RaiseOffence(int kind);
    static void ClearRegistry();
};

ENGINE_REFLECT_DECLARE(EnforcementCar);

}  // namespace longhaul::cars
