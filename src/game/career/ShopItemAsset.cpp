/*
 * Registers the purchase fields and the item list with reflection; ItemListAsset names
 * ShopItemAsset as its base, so it builds on the fields registered there.
 */
#include "game/career/ShopItemAsset.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(ShopItemAsset, "ShopItemAsset", Base<ScriptableObject>(), Field("itemId", &ShopItemAsset::itemId),
                      Field("price", &ShopItemAsset::price), Field("secondPrice", &ShopItemAsset::secondPrice),
                      Field("analyticsExempt", &ShopItemAsset::analyticsExempt));

ENGINE_REFLECT_DEFINE(ItemListAsset, "ItemListAsset", Base<ShopItemAsset>(), Field("items", &ItemListAsset::items));

}  // namespace longhaul
