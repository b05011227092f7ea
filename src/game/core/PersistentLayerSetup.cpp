/*
 * Gathers the active objects whose layer is in a mask, then moves them to a named layer or keeps
 * them as a list. Both operations share one scan; Awake starts neither.
 */
#include "game/core/PersistentLayerSetup.h"

#include "game/core/PersistentService.h"

namespace longhaul {

void PersistentLayerSetup::Awake() { PersistentService::KeepAcrossLoads(*this); }

std::vector<Ref<GameObject>> PersistentLayerSetup::MaskedActiveObjects() const {
    std::vector<Ref<GameObject>> out;
    GameObject::ForEachInScenes([&](GameObject& go) {
        // Layer n is bit n of the mask: 0x300 accepts layers 8 and 9.
        if (go.activeInHierarchy() && (layerMask.value & (1 << go.layer())) != 0) out.push_back(MakeRef(&go));
        return true;
    });
    return out;
}

void PersistentLayerSetup::MoveMaskedObjectsToLayer() {
    const int target = LayerMask::NameToLayer(targetLayerName);
    if (target < 0) {
        Debug::LogError("PersistentLayerSetup: no layer is named '" + targetLayerName + "'", this);
        return;
    }
    // The list is complete before the first SetLayer, so moving objects cannot change which ones
    // are picked.
    for (const Ref<GameObject>& go : MaskedActiveObjects()) go->SetLayer(target);
}

void PersistentLayerSetup::CollectMaskedObjects() { collected = MaskedActiveObjects(); }

ENGINE_REFLECT_DEFINE(PersistentLayerSetup, "PersistentLayerSetup", Base<MonoBehaviour>(),
               Field("layerMask", &PersistentLayerSetup::layerMask),
               Field("targetLayerName", &PersistentLayerSetup::targetLayerName));

}  // namespace longhaul
