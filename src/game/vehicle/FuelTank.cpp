/*
 * Keeps one tank's level: Start brings the stored values into range and finds the drivetrain above
 * the tank, then Update burns fuel by the drivetrain's flow times the player's skill multiplier
 * and copies the level to the truck record. Skill upgrades reach the multiplier through an event
 * held while the component is enabled.
 */
#include "game/vehicle/FuelTank.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/career/TruckRecord.h"
#include "game/events/GameEvents.h"
#include "game/ui/TutorialManager.h"
#include "game/vehicle/Drivetrain.h"

namespace longhaul {

void FuelTank::OnEnable() { GameEvents::AddOnSkillUpgraded(this, &FuelTank::OnSkillUpgraded); }
void FuelTank::OnDisable() { GameEvents::RemoveOnSkillUpgraded(this, &FuelTank::OnSkillUpgraded); }

void FuelTank::Start() {
    tankTransform = transform();
    CareerState* career = CareerContext::Get();
    truckRecord = career ? career->currentTruck : nullptr;
    Ref<Transform> parent = transform()->parent();
    drivetrain = parent ? parent->GetComponentInParent<Drivetrain>() : nullptr;
    // Capacity is floored first, because std::clamp needs an upper bound that is not below the
    // lower one.
    capacity = Mathf::Max(capacity, 0.0f);
    fuel = std::clamp(fuel, 0.0, static_cast<double>(capacity));
    tuningValueB = Mathf::Max(tuningValueB, 0.0f);
    if (drivetrain) gameObject()->SetLayer(drivetrain->gameObject()->layer());
    // Called by hand to load the current skill value; the event reports later upgrades.
    OnSkillUpgraded(PlayerProfile::kFuelSkill);
}

void FuelTank::OnSkillUpgraded(std::string_view skillKey) {
    if (skillKey != PlayerProfile::kFuelSkill) return;
    CareerState* career = CareerContext::Get();
    // Without a profile the multiplier keeps its value, that of a skill without definition.
    if (career && career->profile) fuelUseMultiplier = career->profile->GetSkillValue(skillKey);
}

void FuelTank::SetFuel(float value) { fuel = Mathf::Clamp(value, 0.0f, capacity); }

void FuelTank::SetCapacity(float value) {
    // A NaN fails the comparison and becomes 0 as well.
    capacity = value > 0.0f ? value : 0.0f;
    if (fuel > capacity) fuel = capacity;
}

void FuelTank::Update() {
    // A NaN would fail the fuel >= 0 test below and stop the drain.
    if (std::isnan(fuel)) fuel = 0.0f;
    if (capacity == 0.0f || std::isnan(capacity)) {
        Debug::LogError("Fuel tank '" + gameObject()->name() + "' has no capacity", this);
        return;
    }
    if (capacity > 0.0f && fuel >= 0.0f && drivetrain->rpm >= Drivetrain::kStallRpm) {
        const double drained = static_cast<double>(drivetrain->fuelRate) * Time::deltaTime() * fuelUseMultiplier;
        fuel = std::clamp(fuel - drained, 0.0, static_cast<double>(capacity));
        // With a capacity of 50 the page is requested below 15 litres, again on each frame that
        // drains.
        if (fuel < kLowFuelShare * capacity) TutorialManager::ShowTutorial(kLowFuelPage);
    }
    if (std::isnan(fuel)) fuel = 0.0f;
    if (truckRecord) truckRecord->SetResourceLevel(GetFuel());
}

ENGINE_REFLECT_DEFINE(FuelTank, "FuelTank", Base<MonoBehaviour>(), Field("capacity", &FuelTank::capacity),
                      Field("fuel", &FuelTank::fuel), Field("tuningValueA", &FuelTank::tuningValueA),
                      Field("tuningValueB", &FuelTank::tuningValueB));

}  // namespace longhaul
