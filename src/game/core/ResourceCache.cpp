/*
 * Loads each requested folder once into a map and answers name lookups by scanning that folder's
 * list in order.
 */
#include "game/core/ResourceCache.h"

#include "game/core/SceneSingleton.h"
#include "platform/assets/Resources.h"

namespace longhaul {

ResourceCache* ResourceCache::GetInstance() {
    auto& slot = LazyInstanceSlot<ResourceCache>();
    if (!slot) slot = std::make_unique<ResourceCache>();
    return slot.get();
}

Ref<Object> ResourceCache::GetResource(std::string_view folder, std::string_view name) {
    auto it = folders_.find(folder);
    if (it == folders_.end()) it = folders_.emplace(std::string(folder), Resources::LoadAll<Object>(folder)).first;
    // Map entries do not move when others are added, so this pointer outlives later insertions.
    lastFolder_ = &it->second;
    for (const Ref<Object>& asset : *lastFolder_) {
        if (asset && asset->name() == name) return asset;
    }
    return {};
}

}  // namespace longhaul
