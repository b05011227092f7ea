/*
 * Turns offence events into money penalties while the component is enabled. OnEnable subscribes
 * the three handlers; each picks a fine asset, passes it to Charge and then shows its own toast.
 * Charge is the one place where money is taken, the job marked and the profile saved. The
 * collision and rule handlers each keep their own time of last charge, so one kind of offence does
 * not hold back the other.
 */
#include "game/career/PenaltyCharger.h"

#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/InGameWallet.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/SaveStore.h"
#include "game/career/TruckRecord.h"
#include "game/career/TutorialProgress.h"
#include "game/core/ToastCenter.h"
#include "game/events/TruckEvents.h"

namespace longhaul {

void PenaltyCharger::OnEnable() {
    TruckEvents::AddOnCollisionOffence(this, &PenaltyCharger::OnCollisionOffence);
    TruckEvents::AddOnTrafficVehicleOffence(this, &PenaltyCharger::OnTrafficVehicleOffence);
    TruckEvents::AddOnTrafficRuleOffence(this, &PenaltyCharger::OnTrafficRuleOffence);
}

// Each pair of object and method must match one added in OnEnable; a new subscription there needs
// its counterpart here.
void PenaltyCharger::OnDisable() {
    TruckEvents::RemoveOnCollisionOffence(this, &PenaltyCharger::OnCollisionOffence);
    TruckEvents::RemoveOnTrafficVehicleOffence(this, &PenaltyCharger::OnTrafficVehicleOffence);
    TruckEvents::RemoveOnTrafficRuleOffence(this, &PenaltyCharger::OnTrafficRuleOffence);
}

void PenaltyCharger::ShowToast(int id) {
    if (Ref<ToastCenter> toasts = ToastCenter::GetInstance()) toasts->ShowToastById(id);
}

void PenaltyCharger::OnCollisionOffence() {
    const float now = Time::time();
    // The comparison is strict. With a cooldown of 30, a charge at 50 blocks offences up to and
    // including 80. The starting value of -100 lets an offence at time 0 through, since 0 > -70.
    if (now > lastCollisionCharge + collisionCooldown) {
        // The cooldown starts with the offence, whether or not Charge then finds a fine and a
        // profile.
        lastCollisionCharge = now;
        Charge(collisionFine);
        ShowToast(kCollisionToast);
        TutorialProgress::ShowPage(kFinePage);
    } else {
        Debug::Log("Collision fine on cooldown, seconds since the last: " + std::to_string(static_cast<int>(now - lastCollisionCharge)));
    }
}

void PenaltyCharger::OnTrafficVehicleOffence() {
    Charge(vehicleFine);
    ShowToast(kVehicleToast);
    TutorialProgress::ShowPage(kFinePage);
}

void PenaltyCharger::OnTrafficRuleOffence() {
    const float now = Time::time();
    if (!(now > lastRuleCharge + ruleCooldown)) return;
    lastRuleCharge = now;
    CareerState* career = CareerContext::Get();
    // Without a career or a current truck this is false, so the unlimited truck's fine applies.
    const bool limited = career && career->currentTruck && career->currentTruck->IsSpeedLimited();
    Charge(limited ? limitedTruckFine : unlimitedTruckFine);
    ShowToast(kRuleToast);
    TutorialProgress::ShowPage(kFinePage);
}

void PenaltyCharger::Charge(const Ref<ShopItemAsset>& fine) {
    if (!fine) {
        Debug::LogError("PenaltyCharger.Charge: no fine is set");
        return;
    }
    TutorialProgress::ShowPage(kFinePage);
    auto profile = RequireCurrentProfile("PenaltyCharger.Charge");
    if (!profile) return;
    const float factor = GetFineFactor();
    InGameWallet::SpendForItem(fine, profile->GetStats()->money, factor);
    // The paid amount in the log is cut to a whole number: a price of 125 at factor 0.5 is logged
    // as 62.
    Debug::Log("Fine charged: " + fine->name() + ", price " + std::to_string(fine->price) + ", paid " +
               std::to_string(static_cast<int>(static_cast<float>(fine->price) * factor)));
    // A job that was taken but not begun stays unmarked. The mark is set before the save below, so
    // that the save holds it together with the payment.
    if (profile->currentJob && profile->currentJob->begun) profile->currentJob->penalised = true;
    SaveStore::GetInstance().SaveProfile(profile, ProfileSaveOrigin::Normal);
}

float PenaltyCharger::GetFineFactor() {
    auto profile = RequireCurrentProfile("PenaltyCharger.GetFineFactor");
    return profile ? profile->GetSkillValue(kFineSkill) : 1.0f;
}

ENGINE_REFLECT_DEFINE(PenaltyCharger, "PenaltyCharger", Base<MonoBehaviour>(), Field("collisionFine", &PenaltyCharger::collisionFine),
                      Field("vehicleFine", &PenaltyCharger::vehicleFine), Field("limitedTruckFine", &PenaltyCharger::limitedTruckFine),
                      Field("unlimitedTruckFine", &PenaltyCharger::unlimitedTruckFine),
                      Field("lastCollisionCharge", &PenaltyCharger::lastCollisionCharge),
                      Field("collisionCooldown", &PenaltyCharger::collisionCooldown),
                      Field("lastRuleCharge", &PenaltyCharger::lastRuleCharge), Field("ruleCooldown", &PenaltyCharger::ruleCooldown));

}  // namespace longhaul
