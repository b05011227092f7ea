/*
 * Links parts to their slots and answers what a part adds to a truck parameter, where it stands in
 * its slot and what it costs. A slot fills in the back reference of its parts when it is enabled,
 * and IndexInSlot, SlotKind and the Parameter7 value depend on that link. Other parameters come
 * from two parallel lists in the part. The tables at the end register the types, with their field
 * and enumerator names, for reflection.
 */
#include "game/career/PartDefinition.h"

#include <algorithm>
#include <string>

#include "game/career/PlayerProfile.h"

namespace longhaul {

void PartSlot::OnEnable() {
    for (const auto& part : parts) {
        // A link that is already set is kept, so a part listed by two slots belongs to the one
        // enabled first.
        if (part && !part->slot) part->slot = MakeRef(this);
    }
}

float PartDefinition::GetValue(TruckParameter parameter) const {
    if (parameter == TruckParameter::Parameter7) {
        if (SlotKind() != PartKind::GearboxMode || !slot) return 0.0f;
        // The value follows the position in the slot: index 0 gives 0 and index 2 gives 20. The
        // max turns the -1 of a part its slot does not list into 0.
        return 10.0f * static_cast<float>(std::max(0, IndexInSlot()));
    }
    for (size_t i = 0; i < parameterTypes.size(); ++i) {
        // The first matching entry decides and later duplicates are ignored. If the value list is
        // too short for that entry, the result is 0 and the search does not go on.
        if (parameterTypes[i] == parameter) return i < parameterValues.size() ? parameterValues[i] : 0.0f;
    }
    return 0.0f;
}

int PartDefinition::IndexInSlot() const {
    if (!slot) return -1;
    for (size_t i = 0; i < slot->parts.size(); ++i) {
        // Compares addresses, so an equal copy of the part would not be found; null entries are
        // passed over but still count towards the index.
        if (slot->parts[i].get() == this) return static_cast<int>(i);
    }
    return -1;
}

int PartDefinition::GetPrice() const {
    // The cast drops the fraction: a price of 999 with a multiplier of 0.5 gives 499.5 and so 499.
    return static_cast<int>(static_cast<float>(price) * PlayerProfile::GetPriceMultiplier());
}

void PartDefinition::OnEnable() {
    // This only reports; the lists stay as loaded. With three types and two values, GetValue
    // returns 0 for the third type.
    if (parameterTypes.size() != parameterValues.size()) {
        Debug::LogError("The part " + name() + " lists " + std::to_string(parameterTypes.size()) + " parameter types but " +
                        std::to_string(parameterValues.size()) + " values; a type without a value adds 0");
    }
}

// The quoted names are separate from the C++ identifiers, so renaming an enumerator in code does
// not change its registered name, and a new enumerator needs its own entry here.
ENGINE_REFLECT_DEFINE(PartKind, "PartKind", Enumerator("Model", PartKind::Model), Enumerator("NoModel", PartKind::NoModel),
                      Enumerator("Paint", PartKind::Paint), Enumerator("Guided", PartKind::Guided),
                      Enumerator("GearboxMode", PartKind::GearboxMode), Enumerator("BodyVariant", PartKind::BodyVariant));

ENGINE_REFLECT_DEFINE(TruckParameter, "TruckParameter", Enumerator("TopSpeed", TruckParameter::TopSpeed),
                      Enumerator("FuelCapacity", TruckParameter::FuelCapacity),
                      Enumerator("EnginePower", TruckParameter::EnginePower),
                      Enumerator("Parameter3", TruckParameter::Parameter3),
                      Enumerator("Parameter4", TruckParameter::Parameter4),
                      Enumerator("Parameter5", TruckParameter::Parameter5),
                      Enumerator("SpeedLimiterOff", TruckParameter::SpeedLimiterOff),
                      Enumerator("Parameter7", TruckParameter::Parameter7));

ENGINE_REFLECT_DEFINE(PartSlot, "PartSlot", Base<ScriptableObject>(), Field("kind", &PartSlot::kind),
                      Field("parts", &PartSlot::parts), Field("workshopMode", &PartSlot::workshopMode));

// Inherited fields come in through the base entry. A new member has to be added by hand to be
// known to reflection.
ENGINE_REFLECT_DEFINE(PartDefinition, "PartDefinition", Base<ShopItemAsset>(),
                      Field("displayName", &PartDefinition::displayName),
                      Field("requiredLevel", &PartDefinition::requiredLevel), Field("modelName", &PartDefinition::modelName),
                      Field("frontWheelModel", &PartDefinition::frontWheelModel),
                      Field("rearWheelModel", &PartDefinition::rearWheelModel),
                      Field("useOwnColours", &PartDefinition::useOwnColours),
                      Field("materialAName", &PartDefinition::materialAName),
                      Field("materialBName", &PartDefinition::materialBName),
                      Field("defaultColours", &PartDefinition::defaultColours), Field("slot", &PartDefinition::slot),
                      Field("family", &PartDefinition::family), Field("notPainted", &PartDefinition::notPainted),
                      Field("usesBodyMaterial", &PartDefinition::usesBodyMaterial),
                      Field("copiesMaterialShader", &PartDefinition::copiesMaterialShader),
                      Field("hiddenInPaintShop", &PartDefinition::hiddenInPaintShop),
                      Field("parameterTypes", &PartDefinition::parameterTypes),
                      Field("parameterValues", &PartDefinition::parameterValues));

}  // namespace longhaul
