#pragma once
// Fines for traffic offences: a collision, a hit traffic vehicle and a broken traffic rule. The
// fine's price, scaled by the fine skill's value, is taken from the money (which may go below
// zero); a toast is shown, the charge logged, a begun job marked penalised and the profile saved.
// Collision and rule offences have a cooldown on the engine's scaled time (Time.time), which
// stands still while the game is paused; the cooldowns are not saved.
#include <string_view>

#include "game/Platform.h"
#include "game/career/PlayerProfile.h"
#include "game/career/ShopItemAsset.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class PenaltyCharger : public MonoBehaviour {
public:
    static constexpr std::string_view kFineSkill = PlayerProfile::kFineSkill;
    static constexpr std::string_view kFinePage = "fines";
    static constexpr int kCollisionToast = 5;
    static constexpr int kVehicleToast = 6;
    static constexpr int kRuleToast = 7;

    Ref<ShopItemAsset> collisionFine;
    Ref<ShopItemAsset> vehicleFine;
    Ref<ShopItemAsset> limitedTruckFine;    // rule offence of a speed-limited truck
    Ref<ShopItemAsset> unlimitedTruckFine;  // rule offence otherwise
    float lastCollisionCharge = -100.0f;
    float collisionCooldown = 30.0f;
    float lastRuleCharge = -100.0f;
    float ruleCooldown = 30.0f;

    void OnEnable() override;
    void OnDisable() override;

    // Charged when more than collisionCooldown seconds passed since the last charge; otherwise
    // the seconds since it are logged.
    void OnCollisionOffence();
    // Charged every time.
    void OnTrafficVehicleOffence();
    // Charged when more than ruleCooldown seconds passed since the last charge; silent otherwise.
    void OnTrafficRuleOffence();
    void Charge(const Ref<ShopItemAsset>& fine);
    // The current profile's value of kFineSkill (1 without its definition or a profile).
    static float GetFineFactor();

private:
    static void ShowToast(int id);
};

ENGINE_REFLECT_DECLARE(PenaltyCharger);

}  // namespace longhaul
