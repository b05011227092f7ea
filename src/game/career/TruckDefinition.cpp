/*
 * Answers what a truck model offers by itself: its base parameters, its price and whether it can
 * be offered. Price and availability depend on the current profile, so a result can differ after a
 * change of profile or level.
 */
#include "game/career/TruckDefinition.h"

#include "game/career/CareerContext.h"
#include "game/career/PlayerProfile.h"
#include "game/career/TruckRecord.h"

namespace longhaul {

float TruckDefinition::GetBaseParameter(TruckParameter parameter) const {
    switch (parameter) {
        case TruckParameter::TopSpeed: return topSpeed;
        case TruckParameter::FuelCapacity: return fuelCapacity;
        case TruckParameter::EnginePower: return enginePower;
        case TruckParameter::Parameter3: return static_cast<float>(parameter3);
        case TruckParameter::Parameter4: return parameter4;
        case TruckParameter::Parameter5: return parameter5;
        default: return 0.0f;
    }
}

int TruckDefinition::GetPrice() const {
    // The product is computed in floating point and the cast drops the fraction: a price of 999
    // with a multiplier of 0.5 gives 499.5 and returns 499. A float holds every whole number
    // exactly only up to 16,777,216, so larger prices may be rounded first.
    return static_cast<int>(static_cast<float>(price) * PlayerProfile::GetPriceMultiplier());
}

bool TruckDefinition::IsAvailable() const {
    auto profile = RequireCurrentProfile("TruckDefinition.IsAvailable");
    // Without a profile there is no level to compare, so only definitions that require none are
    // available.
    if (!profile) return requiredLevel <= 0;
    if (profile->GetLevel() >= requiredLevel) return true;
    // Reached only below the required level: owning a truck of this very definition object still
    // makes it available.
    for (const auto& truck : profile->GetTrucks()) {
        if (truck && truck->definition.get() == this) return true;
    }
    return false;
}

// parameter5 comes before parameter4 here, as in the class, unlike in the switch of
// GetBaseParameter.
ENGINE_REFLECT_DEFINE(TruckDefinition, "TruckDefinition", Base<ShopItemAsset>(),
                      Field("displayName", &TruckDefinition::displayName), Field("modelName", &TruckDefinition::modelName),
                      Field("thumbnailName", &TruckDefinition::thumbnailName),
                      Field("requiredLevel", &TruckDefinition::requiredLevel), Field("topSpeed", &TruckDefinition::topSpeed),
                      Field("fuelCapacity", &TruckDefinition::fuelCapacity),
                      Field("enginePower", &TruckDefinition::enginePower), Field("parameter3", &TruckDefinition::parameter3),
                      Field("parameter5", &TruckDefinition::parameter5), Field("parameter4", &TruckDefinition::parameter4),
                      Field("frontBrakeTorque", &TruckDefinition::frontBrakeTorque),
                      Field("rearBrakeTorque", &TruckDefinition::rearBrakeTorque), Field("slots", &TruckDefinition::slots),
                      Field("iconFolder", &TruckDefinition::iconFolder), Field("iconName", &TruckDefinition::iconName));

}  // namespace longhaul
