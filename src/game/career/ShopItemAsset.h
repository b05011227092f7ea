#pragma once
// Data assets that can be bought: trucks, parts, fines. Every one carries an item id, a money
// price, a second-currency price and a flag that keeps its purchases out of the analytics.
#include <cstdint>
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class ShopItemAsset : public ScriptableObject {
public:
    std::string itemId;  // may be empty
    int price = 0;        // money
    int secondPrice = 0;  // second currency
    std::uint8_t analyticsExempt = 0;

    // The name a purchase is reported under: the item id, else the asset's name.
    std::string AnalyticsName() const { return itemId.empty() ? name() : itemId; }
};

// The transient selection of the appearance screens: a shop item with a list of items.
class ItemListAsset : public ShopItemAsset {
public:
    std::vector<Ref<ShopItemAsset>> items;
};

ENGINE_REFLECT_DECLARE(ShopItemAsset);
ENGINE_REFLECT_DECLARE(ItemListAsset);

}  // namespace longhaul
