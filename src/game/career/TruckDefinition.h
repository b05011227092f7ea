#pragma once
// An owned truck's definition: its shop item fields, base parameter values, brake torques and
// part slots.
#include <string>
#include <vector>

#include "game/Platform.h"
#include "game/career/PartDefinition.h"
#include "game/career/ShopItemAsset.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class TruckDefinition : public ShopItemAsset {
public:
    static constexpr int kDefaultBrakeTorque = 6500;

    std::string displayName;
    std::string modelName;
    std::string thumbnailName;
    int requiredLevel = 0;

    // Base parameter values, in the order the records cache them.
    float topSpeed = 0.0f;      // km/h
    float fuelCapacity = 0.0f;  // litres
    float enginePower = 0.0f;
    int parameter3 = 0;
    float parameter5 = 0.0f;
    float parameter4 = 0.0f;

    int frontBrakeTorque = kDefaultBrakeTorque;
    int rearBrakeTorque = kDefaultBrakeTorque;
    std::vector<Ref<PartSlot>> slots;  // in display order
    // The resource folder and name of the icon sprite the dealer's cards show.
    std::string iconFolder;
    std::string iconName;

    // The base value of a parameter (0 for 6, 7 and any other).
    float GetBaseParameter(TruckParameter parameter) const;
    // The money price with the current profile's price multiplier, truncated.
    int GetPrice() const;
    // Offered when the current profile's level reaches requiredLevel, or when it already owns a
    // truck of this definition.
    bool IsAvailable() const;
};

ENGINE_REFLECT_DECLARE(TruckDefinition);

}  // namespace longhaul
