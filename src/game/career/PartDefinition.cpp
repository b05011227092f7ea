#include "game/career/PartDefinition.h"

#include <algorithm>
#include <string>

#include "game/career/PlayerProfile.h"

namespace longhaul {

void PartSlot::OnEnable() {
    for (const auto& part : parts) {
        if (part && !part->slot) part->slot = MakeRef(this);
    }
}

float PartDefinition::GetValue(TruckParameter parameter) const {
    if (parameter == TruckParameter::Parameter7) {
        if (SlotKind() != PartKind::GearboxMode || !slot) return 0.0f;
        return 10.0f * static_cast<float>(std::max(0, IndexInSlot()));
    }
    for (size_t i = 0; i < parameterTypes.size(); ++i) {
        if (parameterTypes[i] == parameter) return i < parameterValues.size() ? parameterValues[i] : 0.0f;
    }
    return 0.0f;
}

int PartDefinition::IndexInSlot() const {
    if (!slot) return -1;
    for (size_t i = 0; i < slot->parts.size(); ++i) {
        if (slot->parts[i].get() == this) return static_cast<int>(i);
    }
    return -1;
}

int PartDefinition::GetPrice() const {
    return static_cast<int>(static_cast<float>(price) * PlayerProfile::GetPriceMultiplier());
}

void PartDefinition::OnEnable() {
    if (parameterTypes.size() != parameterValues.size()) {
        Debug::LogError("The part " + name() + " lists " + std::to_string(parameterTypes.size()) + " parameter types but " +
                        std::to_string(parameterValues.size()) + " values; a type without a value adds 0");
    }
}

}  // namespace longhaul
